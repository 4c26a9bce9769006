#pragma once
// A dry run: the set's files (and its backup folder, if it has one) are copied into a
// temporary folder, the conversion runs there, its report is shown, and the folder is
// removed: the set's own directory stays exactly as it was.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace orv {

// `convert` runs the conversion in the current directory and gives its exit status.
// The status of the dry run is that status (2 when nothing could be copied).
int DryRun(const std::filesystem::path& dir, const std::string& name,
           const std::function<int()>& convert, std::FILE* out, std::FILE* err);

}  // namespace orv
