#pragma once
// Test support: a page opened in a real browser, Debian's chromium without a window
// (CI installs it; a test skips only where it is absent). Each opening has a profile
// folder of its own, no network of its own making and no sandbox only when run as root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace orv::testing {

inline constexpr char kChromium[] = "/usr/bin/chromium";

inline bool BrowserPresent() { return std::filesystem::exists(kChromium); }

#define ORV_SKIP_WITHOUT_BROWSER()       \
  if (!::orv::testing::BrowserPresent()) \
  GTEST_SKIP() << "chromium is not installed here (CI installs it): the page is not opened"

// The browser run on `page` with `what` ("--dump-dom", "--screenshot=FILE"), its profile
// in `profile` (an empty folder); what it wrote on stdout (its messages on stderr are
// left out).
inline ProgramRun OpenInBrowser(const std::filesystem::path& page,
                                const std::filesystem::path& profile, const std::string& what) {
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--window-size=1280,2000",
                                   "--user-data-dir=" + profile.string()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back(what);
  args.push_back("file://" + page.string());
  std::string command = "exec 2>/dev/null; exec timeout 120";
  command += std::string(" '") + kChromium + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  return RunBuilt("/bin/sh", {"-c", command}, profile, "");
}

}  // namespace orv::testing
