#pragma once
// Test support: every file under a directory with its bytes (links as their targets'
// names), to see that a run changed nothing, or exactly what it changed; and the
// sample data set that mkdataset writes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace orv::testing {

using Snapshot = std::map<std::string, std::string>;  // relative path -> bytes, or "-> target"

inline Snapshot TakeSnapshot(const std::filesystem::path& dir) {
  Snapshot s;
  for (auto it = std::filesystem::recursive_directory_iterator(dir);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      s[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      s[rel + "/"] = "";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      s[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return s;
}

// The regular files at the top of a directory, with their bytes.
inline Snapshot TopFiles(const std::filesystem::path& dir) {
  Snapshot s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    s[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return s;
}

// The names whose bytes differ between two snapshots (or that only one of them has): a
// short message where a whole snapshot would be pages of binary.
inline std::vector<std::string> DifferingFiles(const Snapshot& a, const Snapshot& b) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end() || it->second != bytes) out.push_back(name);
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out.push_back(name);
  return out;
}

// The bytes of one file ("" when it cannot be read).
inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFiles(const std::filesystem::path& dir, const Snapshot& files) {
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir / name, std::ios::binary);
    out << bytes;
  }
}

// The sample data set ACME as mkdataset writes it (extra arguments: --scale N, ...).
inline Snapshot SampleSet(const std::vector<std::string>& extra = {}) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("orv-sample-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::string> args{dir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  RunBuilt(BuiltProgram("mkdataset"), args, dir, "");
  Snapshot s = TopFiles(dir);
  std::filesystem::remove_all(dir);
  return s;
}

}  // namespace orv::testing
