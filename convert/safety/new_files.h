#pragma once
// Telling the new version's files from the old ones by their own bytes: a set that was
// converted before (elsewhere, or its backup removed) must not be converted again,
// since a second run takes the new files for old ones and destroys them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The files among `names` (the set's own files in `dir`) that have the new version's
// layout: a whole number of new records, not a whole number of old records where the
// old file has the same name, and a record 0 that is zero bytes outside the new
// header's fields. An old file never fits that (a damaged one keeps its old size or
// its old header), so an old set is never taken for a new one.
std::vector<std::string> FilesInNewLayout(const std::filesystem::path& dir,
                                          const std::vector<std::string>& names,
                                          std::string_view set_name);

}  // namespace orv
