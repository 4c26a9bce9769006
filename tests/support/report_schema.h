#pragma once
// Test support: a reconciliation report validated against docs/report.schema.json by
// Python's jsonschema (Debian's python3-jsonschema), strictly (no duplicated key, no
// NaN, UTF-8 only).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace orv::testing {

inline constexpr char kSchemaPython[] = "/usr/bin/python3";

// Whether the validator can run here; CI installs it, so a test skips only locally.
inline bool SchemaValidatorPresent() {
  if (!std::filesystem::exists(kSchemaPython)) return false;
  const ProgramRun r = RunBuilt(kSchemaPython, {"-c", "import jsonschema"}, ".", "");
  return r.exit_code == 0;
}

// "" when every report is valid, else the validator's word on the first that is not.
inline std::string SchemaFaults(const std::vector<std::filesystem::path>& reports) {
  std::vector<std::string> args = {
      std::string(ORV_SOURCE_DIR) + "/tests/support/validate_report.py",
      std::string(ORV_SOURCE_DIR) + "/docs/report.schema.json"};
  for (const auto& p : reports) args.push_back(p.string());
  const ProgramRun r = RunBuilt(kSchemaPython, args, ".", "");
  if (r.exit_code == 0) return "";
  return r.out.empty() ? "the validator ended with " + std::to_string(r.exit_code) : r.out;
}

#define ORV_SKIP_WITHOUT_SCHEMA_VALIDATOR()                                     \
  if (!::orv::testing::SchemaValidatorPresent())                                \
  GTEST_SKIP() << "python3-jsonschema is not installed here (CI installs it): " \
                  "the reports are not validated"

}  // namespace orv::testing
