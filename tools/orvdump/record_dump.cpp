/*
 * Cuts a file's bytes into fixed-size records and prints the chosen range as text, CSV or JSON,
 * one line per record. The columns are settled first, then the record range, then any heading, and
 * the loop decodes each record straight from the byte span. JSON gets no heading, as each line is
 * an object of its own.
 */
#include "tools/orvdump/record_dump.h"

#include <vector>

#include "tools/orvdump/columns.h"
#include "tools/orvdump/identify.h"

namespace orv::dump {

void DumpRecords(const std::string& file_name, const FileKind& kind,
                 std::span<const std::uint8_t> bytes, const DumpOptions& options,
                 std::ostream& out) {
  const std::uint16_t size = kind.layout->size;
  // Whole records only: 1000 bytes at size 128 give 7 records, and the 104 left over are not
  // dumped.
  const long records = static_cast<long>(bytes.size() / size);
  // Capped so that a file shorter than its headers never yields a negative data count.
  const long headers = std::min<long>(kind.headers, records);
  const Layout* layout = options.headers ? kind.header : kind.layout;
  std::vector<Column> columns;
  if (layout) columns = ColumnsOf(kind, *layout);
  // With no columns to name, the raw bytes still show the record.
  if (columns.empty() || options.hex) columns.push_back(BytesColumn(size));

  long first = options.headers ? 0 : headers;
  // Both ends are inclusive and count from the start of the file: 10 records with 1 header give
  // data 1 to 9. An empty file gives last = -1, so the loop does not run.
  long last = options.headers ? headers - 1 : records - 1;
  if (options.from >= 0) first = std::max(first, options.from);
  if (options.to >= 0) last = std::min(last, options.to);

  if (options.format == Format::Text) {
    out << "# " << file_name << ": " << SideName(kind.side) << ' ' << kind.ext << ' ' << kind.title
        << ", layout " << kind.layout->name << ", " << size << "-byte records: " << headers
        << " header, " << records - headers << " data"
        << (bytes.size() % size ? ", trailing bytes not shown" : "") << '\n';
  } else if (options.format == Format::Csv) {
    out << "RECORD";
    for (const Column& c : columns) out << ',' << CsvField(c.name);
    out << '\n';
  }
  for (long n = first; n <= last; ++n) {
    const std::uint8_t* r = bytes.data() + static_cast<std::size_t>(n) * size;
    switch (options.format) {
      case Format::Text:
        out << '#' << n;
        for (const Column& c : columns) {
          const std::string v = ColumnText(r, c);
          out << ' ' << c.name << '=' << (IsNumeric(c) ? v : QuotedText(v));
        }
        break;
      case Format::Csv:
        out << n;
        for (const Column& c : columns) out << ',' << CsvField(ColumnText(r, c));
        break;
      case Format::Json:
        out << "{\"RECORD\":" << n;
        for (const Column& c : columns) {
          const std::string v = ColumnText(r, c);
          out << ',' << JsonString(c.name) << ':' << (IsNumeric(c) ? v : JsonString(v));
        }
        out << '}';
        break;
    }
    out << '\n';
  }
}

}  // namespace orv::dump
