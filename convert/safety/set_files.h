#pragma once
// The files of a data set: every name a conversion run could read, rename, replace or
// delete, found in the set's directory in any case, and the files that the sets of one
// directory share (the new tax tables and the start-up marker).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The extensions (upper case) of the set's own files that a run touches: the old files
// it converts or deletes, and the new files it writes.
const std::vector<std::string_view>& SetExtensions();

// Whether a file name (any case) is one of the files shared by the sets of a
// directory: FEDERAL.TAX, STATE-xx.TAX, CITY-xx.TAX (xx: up to two characters) and
// the marker ORV*.TMP.
bool IsSharedFileName(std::string_view name);

// Whether a file name (any case) is the start-up marker ORV*.TMP: a run's own, which a
// backup never holds.
bool IsMarkerFileName(std::string_view name);

// Whether a file name (any case) is the set's name followed by one of its extensions.
bool IsSetFileName(std::string_view name, std::string_view set_name);

struct SetListing {
  std::vector<std::string> own;     // the set's own files, as named on the disk, sorted
  std::vector<std::string> shared;  // the shared files present, sorted
  // Names that differ only in case, each group sorted ("ACME.GLT", "acme.glt").
  std::vector<std::vector<std::string>> clashes;
  std::string error;  // the directory could not be read
};

// The set's files in `dir` (regular files and links; a folder of such a name counts
// too, so that it is refused rather than passed over).
SetListing ListSetFiles(const std::filesystem::path& dir, std::string_view set_name);

// Of the listed files, the first that is neither a regular file nor a folder (a FIFO,
// a device, a socket, also through a link): "ACME.GLT is a FIFO", or "" when there is
// none. Reading one could wait for ever or never end, so a run refuses such a set.
std::string SpecialFileOf(const std::filesystem::path& dir, const SetListing& files);

// The name upper-cased as DOS does it (a to z only).
std::string DosUpper(std::string_view s);

}  // namespace orv
