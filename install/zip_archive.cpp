/*
 * Recognises ZIP archives by their end record and builds archives of stored entries in memory.
 * ZipWriter gathers entries, and Build lays them out in one pass: each local header, name and data
 * goes to the output while the matching central record collects in a second string, which is
 * appended after the last entry and closed by the end record. A program from DosStubProgram can be
 * put in front. Numbers are written low byte first throughout.
 */
#include "install/zip_archive.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace orv::install {

namespace {

// Put32 writes these low byte first, so 0x04034b50 comes out as 50 4B 03 04, beginning with the
// letters PK.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
// The fixed part of the end record. A comment with a 16-bit length may follow, so the record
// starts at most 22 + 65535 = 65557 bytes before the end of the file.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;

// The date and time every sample entry carries: 15 June 1988, 10:00.
constexpr std::uint16_t kDosTime = (10 << 11);
// Years since 1980 lie above bit 8, the month in the next four bits and the day in the low five:
// 4096 + 192 + 15 = 4303.
constexpr std::uint16_t kDosDate = ((1988 - 1980) << 9) | (6 << 5) | 15;
constexpr std::uint16_t kMadeByDos = 20;              // version 2.0, MS-DOS
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;  // version 2.0, Unix
constexpr std::uint16_t kNeeded = 10;
constexpr std::uint32_t kDosArchiveAttr = 0x20;
constexpr std::uint32_t kDosDirectoryAttr = 0x10;

// 0x1234 gives the bytes 34 12. Higher bits are dropped, so lengths and counts passed here must
// stay below 65536.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Works out the effect of each byte value in advance, low bit first, so that Crc32 needs one
// lookup per byte instead of eight shifts.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

// The four bytes from `at` must lie within the string. The cast to unsigned char keeps bytes from
// 0x80 up from being sign-extended.
std::uint32_t Read32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

}  // namespace

bool IsZipArchive(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Also keeps the start of the search below from wrapping round, as the buffer then holds at
  // least one whole record.
  if (size < static_cast<std::streamoff>(kEndRecordSize)) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, kEndRecordSize + kMaxComment);
  std::string buf(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(buf.data(), tail);
  if (!in) return false;
  // Searches backwards from the last place where a whole record fits. For a 100-byte file `at`
  // starts at 79, and the decrement in the condition makes 78 the first place looked at and 0 the
  // last.
  for (std::size_t at = buf.size() - kEndRecordSize + 1; at-- > 0;)
    if (Read32(buf, at) == kEndRecord) return true;
  return false;
}

std::uint32_t Crc32(std::string_view data) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  // The register starts with all bits set and is inverted at the end; empty data gives 0, and
  // "123456789" gives 0xCBF43926.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ZipWriter::Add(std::string name, std::string data, std::uint32_t unix_mode,
                    std::uint16_t method) {
  entries_.push_back({std::move(name), std::move(data), unix_mode, method});
}

void ZipWriter::AddDirectory(std::string name) {
  // The trailing slash is the only thing by which Build tells a directory from a file.
  if (name.empty() || name.back() != '/') name += '/';
  entries_.push_back({std::move(name), {}, 0, 0});
}

std::string ZipWriter::Build(std::string_view stub) const {
  std::string out(stub);
  std::string central;
  for (const Entry& e : entries_) {
    // `out` already holds the stub, so behind a stub of 100 bytes the first entry gets offset 100.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(e.data);
    const std::uint32_t size = static_cast<std::uint32_t>(e.data.size());
    Put32(out, kLocalHeader);
    Put16(out, kNeeded);
    Put16(out, 0);  // flags
    Put16(out, e.method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    // Compressed and uncompressed size, equal because the data is stored as given.
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);  // extra field
    out += e.name;
    out += e.data;

    const bool dir = !e.name.empty() && e.name.back() == '/';
    std::uint32_t attrs = dir ? kDosDirectoryAttr : kDosArchiveAttr;
    // The Unix mode goes into the upper 16 bits, and the made-by field tells readers to look for
    // it there. A link with octal mode 120777 gives 0xA1FF0000.
    if (e.unix_mode != 0) attrs = (e.unix_mode << 16) | (dir ? kDosDirectoryAttr : 0);
    Put32(central, kCentralHeader);
    Put16(central, e.unix_mode != 0 ? kMadeByUnix : kMadeByDos);
    Put16(central, kNeeded);
    Put16(central, 0);  // flags
    Put16(central, e.method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, static_cast<std::uint32_t>(e.name.size()));
    Put16(central, 0);  // extra field
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk number
    Put16(central, 0);  // internal attributes
    Put32(central, attrs);
    Put32(central, offset);
    central += e.name;
  }
  // Taken before the central records are appended, since the end record must name the place where
  // they begin.
  const std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, kEndRecord);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, central_at);
  Put16(out, 0);  // comment
  return out;
}

// The code finds its text at offset 14, the size of kCode, so the two must change together. DOS
// function 9 prints up to the first "$", so the message must not contain one.
std::string DosStubProgram(std::string_view message) {
  // push cs; pop ds; mov dx,14; mov ah,9; int 21h; mov ax,4C01h; int 21h; then the text.
  static constexpr unsigned char kCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                            0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  std::string code(reinterpret_cast<const char*>(kCode), sizeof kCode);
  code += message;
  code += "\r\n$";
  const std::size_t header = 32;  // two paragraphs
  const std::size_t image = header + code.size();
  std::string exe;
  exe += "MZ";
  // A 40-byte message makes 14 + 40 + 3 = 57 bytes of code and an image of 89: one page with 89
  // bytes used.
  Put16(exe, image % 512);          // bytes on the last page
  Put16(exe, (image + 511) / 512);  // pages
  Put16(exe, 0);                    // relocations
  Put16(exe, header / 16);          // header paragraphs
  Put16(exe, 0x0010);               // extra paragraphs needed (room for the stack)
  Put16(exe, 0xFFFF);               // extra paragraphs wanted
  Put16(exe, 0);                    // SS
  // Rounded down to a multiple of 16 with at least 256 bytes left above the code: 57 bytes give
  // 320.
  Put16(exe, static_cast<std::uint32_t>((code.size() + 0x10F) & ~0xFu));  // SP, above the code
  Put16(exe, 0);                                                          // checksum
  Put16(exe, 0);                                                          // IP
  Put16(exe, 0);                                                          // CS
  Put16(exe, 0x1C);                                                       // relocation table
  Put16(exe, 0);                                                          // overlay
  // The fields so far take 28 bytes; the rest is filled so that the code starts where the header
  // paragraphs say.
  exe.resize(header, '\0');
  exe += code;
  return exe;
}

}  // namespace orv::install
