#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tools/orvdump/file_kind.h"

namespace orv::dump {

std::span<const FileKind* const> AllKinds() {
  static const std::vector<const FileKind*> all = [] {
    std::vector<const FileKind*> v;
    for (auto group :
         {ConfigKinds(), GlKinds(), ApKinds(), ArKinds(), PayrollKinds(), EmptyFileKinds()})
      v.insert(v.end(), group.begin(), group.end());
    return v;
  }();
  return all;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string ExtensionOf(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(file_name.substr(dot));
}

bool NameMatches(const FileKind& kind, std::string_view file_name, std::string_view set_name) {
  const std::string ext = ExtensionOf(file_name);
  if (!SameText(ext, kind.ext)) return false;
  const std::string_view stem = file_name.substr(0, file_name.size() - ext.size());
  if (!kind.stems.empty()) {
    for (const char* pattern : kind.stems) {
      const std::string_view p(pattern);
      if (!p.empty() && p.back() == '*') {
        if (stem.size() >= p.size() - 1 &&
            SameText(stem.substr(0, p.size() - 1), p.substr(0, p.size() - 1)))
          return true;
      } else if (SameText(stem, p)) {
        return true;
      }
    }
    return false;
  }
  return set_name.empty() || SameText(stem, set_name);
}

bool IsComparedKey(std::string_view key) {
  static const std::set<std::string, std::less<>> compared = [] {
    std::set<std::string, std::less<>> old_keys, both;
    for (const FileKind* k : AllKinds())
      if (k->side == Side::Old)
        for (const Total& t : k->totals) old_keys.insert(t.key);
    for (const FileKind* k : AllKinds())
      if (k->side == Side::New)
        for (const Total& t : k->totals)
          if (old_keys.count(t.key)) both.insert(t.key);
    return both;
  }();
  return compared.count(key) != 0;
}

}  // namespace orv::dump
