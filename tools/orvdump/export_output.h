#pragma once
// The files an export writes: into a folder of the user's choice, never into the data
// set's own folder or its backup, never over a file that is there already. Each file
// is written under a temporary name beside its own and given its name only when all of
// them are complete, by a link that fails rather than replace a file; a failed export
// leaves nothing behind.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orv::dump {

class ExportOutput {
 public:
  ExportOutput() = default;
  ~ExportOutput();  // removes what was not committed
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // Checks the folder for these file names (nothing is written yet): "" when the export
  // may go there, otherwise why not. `set_dir` and `backup_dir` may not hold it.
  std::string Check(const std::filesystem::path& dir, const std::vector<std::string>& names,
                    const std::filesystem::path& set_dir, const std::filesystem::path& backup_dir);
  // Makes the folder when it does not exist; "" or why it could not be made.
  std::string Prepare();

  // Opens the next file for writing (its temporary name); nullptr with *error set when
  // it cannot be made.
  std::FILE* Open(const std::string& name, std::string* error);
  // Closes every file and gives each its name; "" or why not (then nothing is left).
  std::string Commit();

  const std::filesystem::path& dir() const { return dir_; }

 private:
  struct File {
    std::string name;
    std::filesystem::path temp;
    std::FILE* f = nullptr;
    std::unique_ptr<char[]> buffer;
  };
  void RemoveAll();
  std::filesystem::path dir_;
  bool made_dir_ = false;
  std::vector<File> files_;
  std::vector<std::filesystem::path> named_;  // final names given so far
  bool committed_ = false;
};

}  // namespace orv::dump
