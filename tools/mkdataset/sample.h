#pragma once
// The sample data-set maker: each module group adds the old files of its own through
// a registered writer, built from the same layout tables as the converters.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::sample {

struct Context {
  std::filesystem::path dir;
  std::string name = "ACME";  // the data set's name
  int scale = 1;              // multiplies the number of data records (for benchmarks)
  // Situations of sets kept for years, each added only when asked for, so that the plain
  // set stays as it is.
  bool stale_tax_tables = false;   // another state's withholding tables in the directory
  bool unusual_batches = false;    // batch marks, closings and paid records out of order
  bool duplicate_account = false;  // a chart account number twice
  // The file of the set with an extension, e.g. File(".GLT").
  std::filesystem::path File(const std::string& ext) const { return dir / (name + ext); }
};

using Writer = void (*)(const Context&);

// Registers a writer; `order` sets the order in which writers run.
struct Registrar {
  Registrar(const char* group, int order, Writer w);
};

// Writes records of one size one after the other into a new file.
void WriteRecords(const std::filesystem::path& path, const std::vector<std::vector<std::uint8_t>>& records);

// Runs every registered writer.
void WriteAll(const Context& c);
// Names of the registered groups, in order.
std::vector<std::string> Groups();

}  // namespace orv::sample
