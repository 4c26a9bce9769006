#pragma once
// The output forms of the dump and their quoting are those of the reconciliation report.
#include "convert/reconcile/output_format.h"

namespace orv::dump {

using reconcile::CsvField;
using reconcile::Format;
using reconcile::JsonString;
using reconcile::QuotedText;

}  // namespace orv::dump
