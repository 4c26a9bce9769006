#pragma once
// Rows of the number and date vectors in tests/common/data/numbers.tsv, computed by an
// independent implementation: operation, input, result (bytes in hexadecimal, file order).
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv::testing {

struct VectorRow {
  std::string input;
  std::string result;
  int line;
};

inline std::vector<VectorRow> VectorRows(const std::string& operation) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/common/data/numbers.tsv");
  std::vector<VectorRow> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string op;
    VectorRow row;
    row.line = line;
    std::getline(fields, op, '\t');
    std::getline(fields, row.input, '\t');
    std::getline(fields, row.result, '\t');
    if (op == operation) rows.push_back(row);
  }
  return rows;
}

// "8B 1F 85 EB 51 1A" -> bytes.
inline std::vector<std::uint8_t> ParseHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(hex);
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace orv::testing
