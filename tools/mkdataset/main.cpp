// mkdataset: writes a realistic old data set for trying out and testing the conversion.
//   mkdataset DIR [NAME] [--scale N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/mkdataset/sample.h"

int main(int argc, char** argv) {
  orv::sample::Context c;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::puts("Usage: mkdataset DIR [NAME] [--scale N]\nWrites an old data set NAME (default ACME) into DIR.");
      return 0;
    }
    if (a == "--scale" && i + 1 < argc) {
      c.scale = std::max(1, std::atoi(argv[++i]));
    } else if (positional == 0) {
      c.dir = a;
      ++positional;
    } else if (positional == 1) {
      c.name = a;
      ++positional;
    }
  }
  if (c.dir.empty()) {
    std::fputs("Usage: mkdataset DIR [NAME] [--scale N]\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(c.dir);
  orv::sample::WriteAll(c);
  std::printf("Wrote data set %s in %s:", c.name.c_str(), c.dir.c_str());
  for (const auto& g : orv::sample::Groups()) std::printf(" %s", g.c_str());
  std::printf("\n");
  return 0;
}
