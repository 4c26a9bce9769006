#pragma once
// A dry run: the set's files (and its backup folder, if it has one) are copied into a
// temporary folder, the conversion runs there, its report is shown, and the folder is
// removed: the set's own directory stays exactly as it was.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orv {

// A new folder of its own under $TMPDIR (else /tmp), named `prefix` and six random
// characters; empty, with *error set to the errno, when none can be made.
std::filesystem::path MakeTemporaryFolder(std::string_view prefix, int* error);

// `convert` runs the conversion in the current directory and gives its exit status.
// The status of the dry run is that status (2 when nothing could be copied, 128 + n
// when signal n stopped it before the conversion began).
//
// With `keep_in`, the copy is made in that folder instead, which must not exist yet (it
// is made, so that nothing already there is ever converted or overwritten), and it is
// left there for the caller, who reads the copy's result and removes it. Neither the
// report nor the dry run's closing line is written then: what the run writes is the
// converted set's screen and its report's line, as a run in the set's directory
// writes them. This is how `convert --batch --dry-run` learns what became of each set.
// Each message on `err` begins with `program`, the program's name as called.
int DryRun(const std::filesystem::path& dir, const std::string& name,
           const std::function<int()>& convert, std::FILE* out, std::FILE* err,
           const std::filesystem::path& keep_in = {}, std::string_view program = "convert");

}  // namespace orv
