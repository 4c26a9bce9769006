#pragma once
// The data sets of a batch: every set under the paths given, into subfolders but not
// into backup folders, each with what its directory says of it before anything runs.
//
// A set is a base name with at least one old file of a set's kinds (NAME.GLT,
// NAME.CHR, ...; in any case), or the backup folder NAME.orv-backup of a set whose old
// files are gone. The new version's shared tables (FEDERAL.TAX, STATE-xx.TAX,
// CITY-xx.TAX) are no sets. A set whose backup says it is done, or whose files are
// those of the new version, is found as already converted.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::batch {

enum class Found {
  kToConvert,  // old files, or a run that did not end (the child puts it back first)
  kConverted,  // converted before
  kNotAName,   // a base name that no data set can have ("notes 2019", "a.b")
};

struct FoundSet {
  std::string name;                 // as the files spell it (upper case from a backup folder)
  std::filesystem::path directory;  // as reached from the path given
  Found found = Found::kToConvert;
  std::string note;              // kConverted: when and where; kNotAName: why
  std::optional<bool> balanced;  // kConverted: what its report says, when there is one
};

// A folder under the paths that could not be read: the sets in it are not known.
struct UnreadableFolder {
  std::filesystem::path directory;  // as reached from the path given
  std::string why;                  // "Permission denied"
};

struct Discovery {
  std::vector<FoundSet> sets;                // by directory, then by name
  std::vector<UnreadableFolder> unreadable;  // in the order met
};

// Every set under the paths (folders; a path found twice counts once).
Discovery FindSets(const std::vector<std::filesystem::path>& paths);

// What the set's directory says now of a set converted before: its state is done, or
// its files are those of the new version. Nothing when it is not converted.
struct ConvertedSet {
  std::string note;
  std::optional<bool> balanced;
};
std::optional<ConvertedSet> FindConverted(const std::filesystem::path& dir,
                                          const std::string& name);

// The word `balanced` of the whole in a report in JSON, or nothing when the text holds
// no such word at its top level.
std::optional<bool> ReportBalanced(std::string_view json);

}  // namespace orv::batch
