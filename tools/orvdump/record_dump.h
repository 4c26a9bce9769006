#pragma once
// The record dump: the records of one file, one per line, with named fields.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "tools/orvdump/file_kind.h"
#include "tools/orvdump/output_format.h"

namespace orv::dump {

struct DumpOptions {
  Format format = Format::Text;
  bool headers = false;  // the header records instead of the data records
  bool hex = false;      // a BYTES column with the whole record in hexadecimal
  long from = -1;        // first and last record number to show (-1: no limit)
  long to = -1;
};

void DumpRecords(const std::string& file_name, const FileKind& kind,
                 std::span<const std::uint8_t> bytes, const DumpOptions& options,
                 std::ostream& out);

}  // namespace orv::dump
