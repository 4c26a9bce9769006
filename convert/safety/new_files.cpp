/*
 * Picks out, from a set's own file names, those whose size and first record fit the new record
 * layout. Each name is matched by extension to a row of one table, which gives the record sizes
 * and the header fields to test with. Only record 0 is read, and nothing is written.
 * SafeRun::Begin refuses the run when the list comes back non-empty, so it must be asked before
 * the backup is made.
 */
#include "convert/safety/new_files.h"

#include <fstream>

#include "common/config_record.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "convert/config_convert.h"
#include "convert/end_of_run.h"
#include "convert/gl/gl_layouts.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "convert/safety/set_files.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

struct NewKind {
  std::string_view ext;
  std::uint16_t size;      // the new record size
  std::uint16_t old_size;  // the old file of the same name, or 0 when the name is new
  const Layout* header;    // the fields record 0 may hold, or nullptr: all zero bytes
};

// Keep one row per extension: the search does not stop at a match, so a repeated one could list a
// file twice.
const NewKind kKinds[] = {
    {".CNF", NewCnf::kSize, OldCnf::kSize, nullptr},
    {".GLA", NewGla::kSize, 0, &GlaHeader::kLayout},
    {".GLT", NewGlt::kSize, OldGlt::kSize, &GltHeader::kLayout},
    {".APA", NewApa::kSize, 0, nullptr},
    {".APF", NewApf::kSize, 0, nullptr},
    {".APT", NewApt::kSize, OldApt::kSize, &NewTransactionHeader::kLayout},
    {".ARF", NewArf::kSize, OldArf::kSize, nullptr},
    {".ARA", NewAra::kSize, 0, nullptr},
    {".ART", NewArt::kSize, OldArt::kSize, &NewTransactionHeader::kLayout},
    {".PRF", NewPrf::kSize, OldPrf::kSize, nullptr},
    {".TAX", NewTax::kSize, OldTax::kSize, nullptr},
    {".PRA", NewEmp::kSize, 0, nullptr},
    {".PRT", NewPrt::kSize, OldPrt::kSize, &NewPrtHeader::kLayout},
    {kEmptyFiles[0].ext, kEmptyFiles[0].size, 0, nullptr},
    {kEmptyFiles[1].ext, kEmptyFiles[1].size, 0, nullptr},
    {kEmptyFiles[2].ext, kEmptyFiles[2].size, 0, nullptr},
    {kEmptyFiles[3].ext, kEmptyFiles[3].size, 0, nullptr},
};

// Marks the bytes the header's fields cover, then requires zero in the rest; with no header the
// whole record must be zero.
bool ZeroOutsideHeader(const std::vector<char>& r, const Layout* header) {
  std::vector<bool> named(r.size(), false);
  if (header)
    for (const Field& f : header->fields)
      for (std::size_t b = f.offset; b < f.End() && b < r.size(); ++b) named[b] = true;
  for (std::size_t b = 0; b < r.size(); ++b)
    if (!named[b] && r[b] != 0) return false;
  return true;
}

bool InNewLayout(const fs::path& p, const NewKind& k) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  const std::uintmax_t size = fs::file_size(p, ec);
  // An empty file has no record 0 to judge, so it does not count as new.
  if (ec || size == 0 || size % k.size != 0) return false;
  if (k.old_size != 0 && size % k.old_size == 0) return false;  // fits the old layout too
  std::ifstream in(p, std::ios::binary);
  std::vector<char> r(k.size);
  // A file that cannot be opened or read also ends here, as not new.
  if (!in.read(r.data(), static_cast<std::streamsize>(r.size()))) return false;
  return ZeroOutsideHeader(r, k.header);
}

}  // namespace

std::vector<std::string> FilesInNewLayout(const fs::path& dir,
                                          const std::vector<std::string>& names,
                                          std::string_view set_name) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    // The set name plus a dot and three characters; this also keeps substr below within the name.
    if (n.size() != set_name.size() + 4) continue;
    const std::string ext = DosUpper(std::string_view(n).substr(set_name.size()));
    for (const NewKind& k : kKinds)
      if (ext == k.ext && InNewLayout(dir / n, k)) out.push_back(n);
  }
  return out;
}

}  // namespace orv
