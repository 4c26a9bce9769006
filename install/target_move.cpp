#include "install/target_move.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/dos/errors.h"
#include "platform/dos/host_files.h"
#include "platform/host/files.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

using Kind = host::PathKind;

Kind KindOf(const fs::path& p) { return host::StatusOf(p, false).kind; }

// The entries of `dir` that are `name` for DOS: the one spelt in upper case first,
// then the others in name order.
std::vector<std::string> DosMatches(const fs::path& dir, std::string_view name) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (SameDosName(n, name)) found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  // Callers take the first match as the directory to go into, so the order decides: where the host
  // holds both "Data" and "DATA", the second is used.
  const std::string upper = DosUpper(name);
  auto exact = std::find(found.begin(), found.end(), upper);
  if (exact != found.end()) std::rotate(found.begin(), exact, exact + 1);
  return found;
}

// One thing the archive unpacked: its path below the private folder, in parts.
struct Item {
  fs::path from;
  std::vector<std::string> parts;
  bool directory = false;
};

// Joins the first `count` parts to the target's name for a message, adding a backslash only where
// one is needed: "C:\ORV\" and DATA give "C:\ORV\DATA", while "E:" and DATA give "E:DATA".
std::string DosJoin(std::string_view target_name, const std::vector<std::string>& parts,
                    std::size_t count) {
  std::string s(target_name);
  for (std::size_t i = 0; i < count; ++i) {
    if (!s.empty() && s.back() != '\\' && s.back() != ':') s += '\\';
    s += parts[i];
  }
  return s;
}

// A host error that maps to DOS code 0 becomes a write error, since code 0 would tell the caller
// that the move succeeded.
MoveOutcome HostFailure(int e, const std::string& what) {
  DosError d = DosErrorOf(e, true);
  return {d.code ? d.code : doserr::kDiskWriteError, what};
}

class Mover {
 public:
  Mover(const fs::path& target, std::string_view target_name)
      : target_(target), target_name_(target_name) {}

  // Where the item's directories lie in the target (existing ones in their own
  // spelling), or why it cannot go there. Makes no change.
  MoveOutcome Check(const Item& item) const {
    fs::path cur = target_;
    // The last part of a file is its own name: the file DATA/A.TXT has one directory level, the
    // directory DATA/SUB has two.
    const std::size_t dirs = item.directory ? item.parts.size() : item.parts.size() - 1;
    for (std::size_t i = 0; i < item.parts.size(); ++i) {
      std::vector<std::string> m = DosMatches(cur, item.parts[i]);
      const std::string shown = DosJoin(target_name_, item.parts, i + 1);
      if (i < dirs) {
        if (m.empty()) return {};  // created when moving: nothing below it exists yet
        const Kind k = KindOf(cur / m.front());
        if (k == Kind::kLink)
          return {doserr::kAccessDenied,
                  shown + " is a link; the archive is not unpacked through it"};
        if (k != Kind::kDirectory)
          return {doserr::kAccessDenied, shown + " is a file where the archive has a directory"};
        cur /= m.front();
      } else {
        // Looks at each spelling, not just the first, since Move clears them all. A link passes
        // here, because rename replaces the link itself.
        for (const std::string& n : m)
          if (KindOf(cur / n) == Kind::kDirectory)
            return {doserr::kAccessDenied, shown + " is a directory where the archive has a file"};
      }
    }
    return {};
  }

  MoveOutcome Move(const Item& item) const {
    fs::path cur = target_;
    const std::size_t dirs = item.directory ? item.parts.size() : item.parts.size() - 1;
    for (std::size_t i = 0; i < dirs; ++i) {
      std::vector<std::string> m = DosMatches(cur, item.parts[i]);
      if (m.empty()) {
        m.push_back(DosUpper(item.parts[i]));
        if (const int e = host::MakeFolder(cur / m.front(), 0777); e != 0 && e != EEXIST)
          return HostFailure(e, DosJoin(target_name_, item.parts, i + 1) + " could not be made");
      }
      cur /= m.front();
    }
    if (item.directory) return {};
    const std::string& name = item.parts.back();
    const std::string upper = DosUpper(name);
    std::vector<std::string> others = DosMatches(cur, name);
    // The new file takes its place first, then the names that differ in case go, so
    // that the target always has one of them.
    if (const int e = host::RenameFile(item.from, cur / upper, nullptr); e != 0)
      return HostFailure(
          e, DosJoin(target_name_, item.parts, item.parts.size()) + " could not be written");
    for (const std::string& n : others)
      if (n != upper && KindOf(cur / n) != Kind::kDirectory) host::RemoveFile(cur / n, nullptr);
    return {};
  }

 private:
  fs::path target_;
  std::string target_name_;
};

}  // namespace

std::string DosUpper(std::string_view name) {
  std::string s(name);
  // Compares the letters directly instead of calling toupper, so the locale has no influence on
  // the result.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool SameDosName(std::string_view a, std::string_view b) { return DosUpper(a) == DosUpper(b); }

MoveOutcome MoveIntoTarget(const fs::path& unpacked, const fs::path& target,
                           std::string_view target_name) {
  std::vector<Item> items;
  std::error_code ec;
  // Parents come before what lies in them; links are listed, never followed.
  for (fs::recursive_directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec)) {
    Item item;
    item.from = it->path();
    for (const fs::path& part : it->path().lexically_relative(unpacked))
      item.parts.push_back(part.string());
    const Kind k = KindOf(item.from);
    if (k != Kind::kFile && k != Kind::kDirectory)
      return {doserr::kAccessDenied,
              DosJoin(target_name, item.parts, item.parts.size()) + " is no plain file"};
    item.directory = k == Kind::kDirectory;
    items.push_back(std::move(item));
  }
  // An error while listing ends the loop above, so an incomplete list is caught here, before
  // anything is moved.
  if (ec) return HostFailure(ec.value(), "the unpacked files could not be read");

  Mover mover(target, target_name);
  for (const Item& item : items)
    if (MoveOutcome o = mover.Check(item); o.code != 0) return o;
  for (const Item& item : items)
    if (MoveOutcome o = mover.Move(item); o.code != 0) return o;
  return {};
}

}  // namespace orv::install
