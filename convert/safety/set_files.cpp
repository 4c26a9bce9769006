/*
 * Sorts the names found in one directory into a set's own files and the shared ones, by name
 * alone. Names are upper-cased before each test, so the case on the disk never decides, while the
 * listing keeps the names as the disk spells them. ListSetFiles builds the listing, and
 * SpecialFileOf then asks the file system what kind of file each listed name is.
 */
#include "convert/safety/set_files.h"

#include <algorithm>
#include <map>

namespace orv {

namespace fs = std::filesystem;

// Every entry is four characters, dot included and in upper case: IsSetFileName counts on both, so
// an extension of another length would never match.
const std::vector<std::string_view>& SetExtensions() {
  // Old files the converters read (.BUD and .PRK beside their main files), files the
  // run deletes (.USE, .BAK, .OLD, .APK), the new files, and the empty files the end
  // of the run creates.
  static const std::vector<std::string_view> kExt = {
      ".CNF", ".USE", ".BAK", ".OLD", ".CHR", ".BUD", ".GLT", ".GLA", ".GLR", ".APV",
      ".APC", ".APT", ".APA", ".APF", ".APK", ".APR", ".ARF", ".CUS", ".ART", ".ARA",
      ".ARR", ".PRF", ".PRK", ".TAX", ".EMP", ".PRT", ".PRA", ".CKF"};
  return kExt;
}

std::string DosUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool IsSharedFileName(std::string_view name) {
  const std::string n = DosUpper(name);
  auto ends = [&](std::string_view tail) {
    return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
  };
  auto starts = [&](std::string_view head) { return n.compare(0, head.size(), head) == 0; };
  if (n == "FEDERAL.TAX") return true;
  if (ends(".TAX")) {
    // The head and ".TAX" cannot overlap, so the unsigned subtraction does not wrap. CITY-NY.TAX
    // gives 11 - 5 - 4 = 2 and is shared; CITY-NYC.TAX gives 3 and is not.
    for (std::string_view head : {std::string_view("STATE-"), std::string_view("CITY-")})
      if (starts(head) && n.size() - head.size() - 4 <= 2) return true;
    return false;
  }
  return IsMarkerFileName(n);
}

bool IsMarkerFileName(std::string_view name) {
  const std::string n = DosUpper(name);
  // Seven characters is ORV.TMP, with nothing between head and tail; the length test comes first
  // so that `size - 4` cannot wrap.
  return n.size() >= 7 && n.compare(0, 3, "ORV") == 0 && n.compare(n.size() - 4, 4, ".TMP") == 0 &&
         n.find_first_of("\\/:") == std::string::npos;
}

bool IsSetFileName(std::string_view name, std::string_view set_name) {
  // The exact length makes the rest after the set's name just the extension: for ACME, ACME2.GLT
  // is refused here.
  if (name.size() != set_name.size() + 4) return false;
  const std::string n = DosUpper(name);
  if (n.compare(0, set_name.size(), DosUpper(set_name)) != 0) return false;
  const std::string_view ext = std::string_view(n).substr(set_name.size());
  const auto& all = SetExtensions();
  return std::find(all.begin(), all.end(), ext) != all.end();
}

SetListing ListSetFiles(const fs::path& dir, std::string_view set_name) {
  SetListing out;
  std::map<std::string, std::vector<std::string>> by_upper;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    const bool own = IsSetFileName(n, set_name);
    // A set whose name begins like a shared file's (ORV, FEDERAL) has its own files
    // counted once, as its own.
    if (own) {
      out.own.push_back(n);
    } else if (IsSharedFileName(n)) {
      out.shared.push_back(n);
    } else {
      continue;
    }
    by_upper[DosUpper(n)].push_back(n);
  }
  // After a failed read the lists hold only what was found before it, so `error` must be looked at
  // before they are relied on.
  if (ec) out.error = ec.message();
  std::sort(out.own.begin(), out.own.end());
  std::sort(out.shared.begin(), out.shared.end());
  for (auto& [upper, names] : by_upper)
    if (names.size() > 1) {
      std::sort(names.begin(), names.end());
      out.clashes.push_back(names);
    }
  return out;
}

std::string SpecialFileOf(const fs::path& dir, const SetListing& files) {
  for (const std::vector<std::string>* names : {&files.own, &files.shared})
    for (const std::string& n : *names) {
      std::error_code ec;
      // A status that cannot be had, as for a dangling link, throws nothing and falls to the
      // default: the name is passed over.
      switch (fs::status(dir / n, ec).type()) {
        case fs::file_type::fifo:
          return n + " is a FIFO";
        case fs::file_type::socket:
          return n + " is a socket";
        case fs::file_type::block:
        case fs::file_type::character:
          return n + " is a device";
        default:
          break;
      }
    }
  return {};
}

}  // namespace orv
