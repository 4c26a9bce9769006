// A file of the fixture of the layers' check that keeps the rule: ::open( named in a
// comment, member calls and calls of a namespace's own functions of the same names.
#include <fstream>
#include <string>

#include "platform/host/files.h"

bool Clean(std::ifstream& in, std::string* s) {
  s->resize(4);
  in.read(s->data(), 4);  // not ::read(
  return orv::host::StatusOf("x", true).kind == orv::host::PathKind::kFile;
}
