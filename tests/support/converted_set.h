#pragma once
// Test support: a data set converted by the built programs as a user would, with a copy
// of its old files kept apart (standing for the run's backup) and the names of the
// files that the run wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {

// Copies every file of one directory into another (folders in it, such as a backup
// folder, are left out).
inline void CopyFiles(const ScratchDir& from, const ScratchDir& to) {
  for (const std::string& name : from.Files())
    if (std::filesystem::is_regular_file(from / name)) to.Write(name, from.Read(name));
}

// The names of the files that are new in `dir` or whose bytes changed since `before`.
inline std::vector<std::string> ChangedFiles(const std::map<std::string, Bytes>& before,
                                             const ScratchDir& dir) {
  std::vector<std::string> changed;
  for (const std::string& name : dir.Files()) {
    const auto it = before.find(name);
    if (it == before.end() || it->second != dir.Read(name)) changed.push_back(name);
  }
  return changed;
}

struct ConvertedSet {
  ScratchDir old_files;  // the set as it was before the run
  ScratchDir set;        // the set after the run
  std::vector<std::string> written;
  ProgramRun run;

  // Converts the files of `old_files` (already written there) in `set`, typing the set
  // name ACME and `answers` to the questions.
  void Convert(const std::string& answers) {
    CopyFiles(old_files, set);
    std::map<std::string, Bytes> before;
    for (const std::string& name : set.Files()) before[name] = set.Read(name);
    run = RunBuilt(BuiltProgram("convert"), {}, set.path(), "ACME\n" + answers);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    ASSERT_EQ(run.out.find("CONVERSION ABORTED"), std::string::npos) << run.out;
    written = ChangedFiles(before, set);
  }

  // Makes the sample set with mkdataset and these options, and converts it.
  void MakeAndConvert(const std::vector<std::string>& mkdataset_options,
                      const std::string& answers) {
    std::vector<std::string> args = mkdataset_options;
    args.push_back(old_files.path().string());
    const ProgramRun made = RunBuilt(BuiltProgram("mkdataset"), args, old_files.path(), "");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    Convert(answers);
  }
};

}  // namespace orv::testing
