#pragma once
// The installer's file and directory tests and its check of the pending I/O result.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_run.h"

namespace orv::install {

// Whether the file (name cut to 34 characters) opens for reading and writing and
// closes again; a read-only file counts as missing. Takes its own I/O result.
bool FileExists(InstallRun& run, std::string_view name);
// Makes the path's drive the current drive (also when the directory is missing), then
// the path the current directory of that drive; true when that succeeded. Drive and
// directory stay current. Takes its own I/O result.
bool DirectoryExists(InstallRun& run, std::string_view path);
// Takes the pending I/O result and reports it when it is not 0, naming the file in the
// line for standard error when given. A DOS critical error recorded beside it is
// reported as the run-time error 150 + its code, as the product's run-time library
// turns critical errors into I/O results.
void CheckInstallIo(InstallRun& run, std::string_view file = {});
// The DOS name ("C:\ORV\X.TXT", "C:\" for a root) of a host file or directory, when
// it lies on a mapped drive.
std::optional<std::string> DosNameOf(const Dos& dos, const std::filesystem::path& host);

}  // namespace orv::install
