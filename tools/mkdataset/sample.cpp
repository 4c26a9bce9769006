/*
 * Collects the writers of the module groups in one shared list and runs them in ascending order to
 * produce the set's files. Registrar objects fill the list, which has to happen before WriteAll or
 * Groups is called; both sort a copy of it in the same way.
 */
#include "tools/mkdataset/sample.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace orv::sample {

namespace {
struct Entry {
  const char* group;
  int order;
  Writer writer;
};
// The local static is built on first use, so namespace-scope Registrars in other source files can
// add to it during start-up, whatever their initialization order.
std::vector<Entry>& Registry() {
  static std::vector<Entry> r;
  return r;
}
}  // namespace

Registrar::Registrar(const char* group, int order, Writer w) {
  Registry().push_back({group, order, w});
}

void WriteRecords(const std::filesystem::path& path,
                  const std::vector<std::vector<std::uint8_t>>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& r : records)
    out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  // Closing flushes the buffered bytes, so a late write error also shows in the test below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteAll(const Context& c) {
  auto entries = Registry();
  // Writers with an equal order keep the order in which they registered.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (const Entry& e : entries) e.writer(c);
}

std::vector<std::string> Groups() {
  auto entries = Registry();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::vector<std::string> g;
  for (const Entry& e : entries) g.emplace_back(e.group);
  return g;
}

}  // namespace orv::sample
