#pragma once
// The host calls that the DOS file layer's parts share (platform/dos only): DOS names
// compared and split, a file's status without its times, and an open that keeps no
// access times and waits out another program's lease on the file.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::dos_host {

std::string Upper(std::string_view s);
bool SameIgnoringCase(std::string_view a, std::string_view b);
// The last part of a DOS path, upper-cased.
std::string BaseName(std::string_view name);
// A DOS path's parts, split at '\\' and '/'.
std::vector<std::string> SplitPath(std::string_view s);
// The name in the folder `dir` that is `name` but for case (of several, the first in byte
// order), or "" when there is none or the folder cannot be read.
std::string NameIgnoringCase(const std::filesystem::path& dir, std::string_view name);
// Whether the path names anything (a link itself counts).
bool Exists(const std::filesystem::path& p);
// No write permission bits: the DOS read-only attribute.
bool IsReadOnly(const struct stat& st);
// The status of a file (not followed through a link) or of an open handle, without
// its times; 0 or -1 with errno.
int StatusOfPath(const std::filesystem::path& p, struct stat* st);
int StatusOfHandle(int fd, struct stat* st);
// Told when an open has waited for another program for a while (true), and when the
// wait is over (false); see Dos::on_wait.
using WaitNotice = std::function<void(std::string_view name, bool waiting)>;
// open(2) without access times, waiting out another program's lease; `name` is what
// `on_wait` is told.
int OpenWithoutAccessTimes(const char* path, int flags, mode_t mode,
                           const WaitNotice* on_wait = nullptr, std::string_view name = {});

// The kernel's word on kept files (kept_files.cpp): how many times it has come since the
// program started.
unsigned KernelWordCount();

}  // namespace orv::dos_host
