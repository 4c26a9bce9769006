// The child processes of the programs: input given as text, settings over the
// environment, the reason a child could not start, and a stop that reaches what the
// child started in its session.
#include "platform/host/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/test_run.h"

namespace orv::host {
namespace {

namespace fs = std::filesystem;

ChildPlan Shell(const std::string& script) {
  ChildPlan plan;
  plan.file = "/bin/sh";
  plan.argv = {"sh", "-c", script};
  plan.input = ChildInput::kNull;
  plan.output = ChildOutput::kPipe;
  plan.errors = ChildOutput::kPipe;
  return plan;
}

// Reads both pipes to their end; the child's exit code.
int ReadToEnd(ChildProcess& c, std::string* out, std::string* err) {
  while (c.reading()) {
    EXPECT_TRUE(WaitForOutput({&c}, 1000));
    *out += c.ReadOutput();
    *err += c.ReadErrors();
  }
  return c.Wait();
}

TEST(ChildProcess, TakesItsInputAsTextAndItsSettingsOverTheEnvironment) {
  ChildPlan plan = Shell("cat; echo \"[$ORV_CHILD_TEST] [$PATH]\"; echo oops >&2; exit 3");
  plan.input = ChildInput::kText;
  plan.input_text = "keys\r";
  plan.environment = std::vector<std::string>{"PATH=/bin", "ORV_CHILD_TEST=old"};
  plan.env_set = {{"ORV_CHILD_TEST", "new"}};
  ChildProcess c;
  ASSERT_FALSE(c.Start(plan));
  std::string out, err;
  EXPECT_EQ(ReadToEnd(c, &out, &err), 3);
  EXPECT_EQ(out, "keys\r[new] [/bin]\n");
  EXPECT_EQ(err, "oops\n");
}

TEST(ChildProcess, SaysWhetherItsDirectoryOrItsProgramKeptItFromStarting) {
  const testing::ScratchDir dir;
  const fs::path missing = dir / "none";
  std::ofstream(dir / "file") << "not a folder";
  const fs::path a_file = dir / "file";
  struct Case {
    fs::path file, cwd;
    bool directory;
  };
  for (const Case& k : {Case{"/bin/sh", missing, true}, Case{"/bin/sh", a_file, true},
                        Case{missing / "prog", "/", false}}) {
    ChildPlan plan = Shell("exit 0");
    plan.file = k.file;
    plan.cwd = k.cwd;
    ChildProcess c;
    const std::optional<StartFailure> f = c.Start(plan);
    ASSERT_TRUE(f) << k.file << " in " << k.cwd;
    EXPECT_EQ(f->directory, k.directory) << k.file << " in " << k.cwd;
    EXPECT_NE(f->error, 0);
    EXPECT_FALSE(c.started());
  }
}

TEST(ChildProcess, AStopEndsTheChildAndWhatItStartedInItsSession) {
  // The background sleep keeps the pipes open: they end only when it is gone too.
  ChildPlan plan = Shell("sleep 30 & echo started; sleep 30");
  plan.own_session = true;
  ChildProcess c;
  ASSERT_FALSE(c.Start(plan));
  std::string out;
  while (out.empty() && c.output_open()) {
    WaitForOutput({&c}, 1000);
    out += c.ReadOutput();
  }
  ASSERT_EQ(out, "started\n");
  const auto start = std::chrono::steady_clock::now();
  c.Stop();
  std::string err;
  EXPECT_EQ(ReadToEnd(c, &out, &err), 128 + 9);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace orv::host
