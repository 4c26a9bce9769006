/*
 * Joins the file kinds of the separate groups into one list and matches a kind against a file
 * name.
 */
#include <vector>

#include "tools/orvdump/file_kind.h"

namespace orv::dump {

std::span<const FileKind* const> AllKinds() {
  // Built on the first call and kept for the program's life, so the returned span stays valid.
  static const std::vector<const FileKind*> all = [] {
    std::vector<const FileKind*> v;
    for (auto group :
         {ConfigKinds(), GlKinds(), ApKinds(), ArKinds(), PayrollKinds(), EmptyFileKinds()})
      v.insert(v.end(), group.begin(), group.end());
    return v;
  }();
  return all;
}

bool NameMatches(const FileKind& kind, std::string_view file_name, std::string_view set_name) {
  return reconcile::NameMatches(kind.ext, kind.stems, file_name, set_name);
}

}  // namespace orv::dump
