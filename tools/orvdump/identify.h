#pragma once
// Which kind of file a file is. The extension names the candidates (old and new files
// share .CNF, .GLT, .APT, .ARF, .ART, .PRF, .PRT and .TAX; a set's .OLD may hold any
// old file that a converter moved aside); then
//   1. a kind fits when the file size is a whole number of its records;
//   2. of the kinds that fit, those whose records are plausible for their layout count:
//      every text's length byte within its field, every packed-decimal digit 0 to 9,
//      every day number a date or -1, and for a new file a header record 0 of zero
//      bytes outside its header fields;
//   3. one kind left is the answer; two left (a file that both layouts fit) needs
//      --old or --new; none left takes the one kind whose size fits, with a warning.
// --old, --new and --as EXT narrow the candidates first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/orvdump/file_kind.h"

namespace orv::dump {

struct IdentifyOptions {
  std::optional<Side> side;  // --old or --new
  std::string as_ext;        // --as EXT: take the file as one with this extension
  std::string set_name;      // the set's name; empty: any name
};

struct Identification {
  const FileKind* kind = nullptr;
  std::string error;    // no kind (kind is nullptr)
  std::string warning;  // a kind, with a doubt
};

// Visits records of one size in file order until `visit` returns false.
using RecordVisitor = std::function<bool(long record_no, const std::uint8_t* record)>;
using ForEachRecord = std::function<void(std::size_t record_size, const RecordVisitor& visit)>;

// A file of `file_size` bytes whose records `each` visits.
Identification IdentifyRecords(std::string_view file_name, std::uintmax_t file_size,
                               const ForEachRecord& each, const IdentifyOptions& options);
// A file's bytes in memory.
Identification Identify(std::string_view file_name, std::span<const std::uint8_t> bytes,
                        const IdentifyOptions& options);
// A file read record by record, in constant memory.
Identification IdentifyFile(const std::filesystem::path& path, const IdentifyOptions& options);

// The kinds that a file of this name may be, before its contents are looked at.
std::vector<const FileKind*> Candidates(std::string_view file_name, const IdentifyOptions& options);

// The first field of a record that is not plausible for the layout, or "" when all are.
std::string ImplausibleField(const FileKind& kind, const Layout& layout,
                             const std::uint8_t* record);

}  // namespace orv::dump
