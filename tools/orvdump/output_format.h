#pragma once
// The output forms of the dump and their quoting are those of the reconciliation report;
// its JSON strings follow the programs' one rule for JSON text (common/json_text.h).
#include <string>
#include <string_view>

#include "common/json_text.h"
#include "convert/reconcile/output_format.h"

namespace orv::dump {

using reconcile::CsvField;
using reconcile::Format;
using reconcile::QuotedText;

// A JSON string with its quotes.
inline std::string JsonString(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

}  // namespace orv::dump
