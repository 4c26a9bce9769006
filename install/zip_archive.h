#pragma once
// The ZIP layout as far as the installer needs it: reading an archive's directory
// (also of one behind a program stub, as self-extracting archives are) so that its
// entries can be checked before anything is unpacked, and writing archives of stored
// entries for the sample distribution and for tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::install {

// One entry of an archive's central directory.
struct ZipEntry {
  std::string name;               // as stored
  std::uint64_t size = 0;         // unpacked
  std::uint64_t packed_size = 0;  // in the archive
  bool directory = false;
  bool link = false;       // a symbolic link (an entry made on Unix with a link's mode)
  bool encrypted = false;  // password-protected
};

enum class ZipState {
  kOk,
  kNotZip,      // no ZIP archive in the file at all
  kCutShort,    // the file holds the start of an archive but not its directory at the end
  kDamaged,     // the directory is there but does not hold together (see `problem`)
  kUnreadable,  // the file cannot be read (see `read_error`)
};

struct ZipDirectory {
  ZipState state = ZipState::kNotZip;
  std::string problem;  // for kDamaged: what does not hold together, in a few words
  int read_error = 0;   // for kUnreadable: the errno
  std::vector<ZipEntry> entries;
};

// Reads the archive's central directory from its end record (ZIP64 included): the
// archive may stand behind a program, with its offsets counted from the start of the
// file or from the start of the archive. Each entry's local header and data must lie
// inside the file, before the directory.
ZipDirectory ReadZipDirectory(const std::filesystem::path& file);

// CRC-32 as ZIP computes it.
std::uint32_t Crc32(std::string_view data);

// A ZIP archive of stored (uncompressed) entries. Entries are made as on a DOS
// machine unless a Unix mode is given (for links and the like in tests).
class ZipWriter {
 public:
  struct Entry {
    std::string name;  // as stored, "/" between directories; a trailing "/" for a directory
    std::string data;
    std::uint32_t unix_mode = 0;    // 0: a DOS entry
    std::uint16_t method = 0;       // the method named in the headers; the data is stored as given
    std::int64_t stated_size = -1;  // the unpacked size the headers state; -1: the data's
  };

  void Add(std::string name, std::string data, std::uint32_t unix_mode = 0,
           std::uint16_t method = 0);
  void AddDirectory(std::string name);
  // An entry whose headers state another unpacked size than its data has, as an
  // archive that unpacks to far more than it holds states its true sizes.
  void AddStatingSize(std::string name, std::string data, std::uint32_t stated_size);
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
