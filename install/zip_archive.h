#pragma once
// The ZIP layout as far as the installer needs it: telling a ZIP archive (also one
// behind a program stub, as self-extracting archives are) from other files, and
// writing archives of stored entries for the sample distribution and for tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::install {

// Whether the file ends in a ZIP archive: its end-of-central-directory record lies
// within the last 64 KB + 22 bytes.
bool IsZipArchive(const std::filesystem::path& file);

// CRC-32 as ZIP computes it.
std::uint32_t Crc32(std::string_view data);

// A ZIP archive of stored (uncompressed) entries. Entries are made as on a DOS
// machine unless a Unix mode is given (for links and the like in tests).
class ZipWriter {
 public:
  struct Entry {
    std::string name;  // as stored, "/" between directories; a trailing "/" for a directory
    std::string data;
    std::uint32_t unix_mode = 0;  // 0: a DOS entry
    std::uint16_t method = 0;     // the method named in the headers; the data is stored as given
  };

  void Add(std::string name, std::string data, std::uint32_t unix_mode = 0,
           std::uint16_t method = 0);
  void AddDirectory(std::string name);
  // The archive behind the stub, with offsets counted from the start of the file, as
  // a self-extracting archive has them.
  std::string Build(std::string_view stub = {}) const;

 private:
  std::vector<Entry> entries_;
};

// A small DOS program that writes the message and ends with exit code 1: the program
// in front of a self-extracting archive when it is not run by the installer.
std::string DosStubProgram(std::string_view message);

}  // namespace orv::install
