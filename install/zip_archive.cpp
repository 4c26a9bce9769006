/*
 * Reads the directory of a ZIP archive without unpacking it, and builds small archives and a DOS
 * stub program in memory. ReadZipDirectory works from the end of the file backwards: end record,
 * ZIP64 record if needed, directory, then the local header of each entry, and it reports success
 * only when the data of every entry fits in front of the directory. ZipWriter collects entries
 * first and lays them out in Build, which can put a stub such as the one from DosStubProgram in
 * front. The little-endian helpers and signatures are shared by both directions.
 */
#include "install/zip_archive.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/host/files.h"

namespace orv::install {

namespace {

// Signatures are compared as little-endian numbers: 0x04034b50 stands in the file as the bytes 50
// 4B 03 04, "PK" and two more.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::size_t kEndRecordSize = 22;
// The comment length is a 16-bit field, so an end record that ends the file starts at most 22 +
// 65535 = 65557 bytes before its end.
constexpr std::size_t kMaxComment = 0xFFFF;

// The date and time every sample entry carries: 15 June 1988, 10:00.
constexpr std::uint16_t kDosTime = (10 << 11);
// Year since 1980 from bit 9 up, month in bits 5 to 8, day in bits 0 to 4.
constexpr std::uint16_t kDosDate = ((1988 - 1980) << 9) | (6 << 5) | 15;
constexpr std::uint16_t kMadeByDos = 20;              // version 2.0, MS-DOS
// The high byte names the host system and decides how the reader interprets the attributes; the
// low byte is the version times ten.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;  // version 2.0, Unix
constexpr std::uint16_t kNeeded = 10;
constexpr std::uint32_t kDosArchiveAttr = 0x20;
constexpr std::uint32_t kDosDirectoryAttr = 0x10;

// Writes the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so the
// caller keeps the value in range.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Entry i is what eight single-bit steps make of byte i, which lets Crc32 advance a whole byte
// with one lookup. The polynomial is in its bit-reversed form, hence the shifts to the right.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
// These are the fixed parts only; the name, extra field and comment follow and are measured by
// length fields inside the header.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kHostUnix = 3;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint32_t kUnixDirectory = 0040000;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
// A truncated archive keeps its start: the first entry follows the program in front
// of it, which is small.
constexpr std::size_t kStartScan = 256 * 1024;

// The caller guarantees that both bytes exist. The casts to unsigned char keep a byte of 0x80 or
// more from being sign-extended over the other half.
std::uint16_t Get16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}
std::uint32_t Get32(std::string_view s, std::size_t at) {
  return Get16(s, at) | (static_cast<std::uint32_t>(Get16(s, at + 2)) << 16);
}
std::uint64_t Get64(std::string_view s, std::size_t at) {
  return Get32(s, at) | (static_cast<std::uint64_t>(Get32(s, at + 4)) << 32);
}

using InputFile = host::ReadOnlyFile;

ZipDirectory Unreadable(int error) {
  ZipDirectory d;
  d.state = ZipState::kUnreadable;
  d.read_error = error;
  return d;
}

ZipDirectory Damaged(std::string problem) {
  ZipDirectory d;
  d.state = ZipState::kDamaged;
  d.problem = std::move(problem);
  return d;
}

// Where the end record stands in the file's tail: the one that ends the file exactly,
// else the last one whose comment fits inside the file; npos when there is none.
std::size_t FindEndRecord(const std::string& tail) {
  std::size_t fitting = std::string::npos;
  // Needs a tail of at least 22 bytes, or the start value wraps; the caller checks this. A tail of
  // exactly 22 bytes tests position 0 alone.
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (Get32(tail, at) != kEndRecord) continue;
    const std::size_t end = at + kEndRecordSize + Get16(tail, at + 20);
    // An exact end is preferred because the signature bytes can also occur by chance inside a
    // comment or in data.
    if (end == tail.size()) return at;
    // The scan runs backwards, so the first fit met is the last one in the file. It allows for
    // bytes appended after the archive.
    if (end < tail.size() && fitting == std::string::npos) fitting = at;
  }
  return fitting;
}

// Takes the 64-bit values of an entry's ZIP64 extra field for those of its 32-bit
// fields that are all ones; false when the field is missing or too short.
bool TakeZip64Sizes(std::string_view extra, std::uint64_t* size, std::uint64_t* packed,
                    std::uint64_t* offset) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = Get16(extra, at);
    const std::uint16_t len = Get16(extra, at + 2);
    if (at + 4 + len > extra.size()) return false;
    if (id == kZip64Extra) {
      std::string_view field = extra.substr(at + 4, len);
      std::size_t pos = 0;
      // The field holds values only for those that did not fit in 32 bits, in this fixed order.
      // When only the offset is all ones, the first eight bytes are therefore the offset and not
      // the size.
      for (std::uint64_t* v : {size, packed, offset}) {
        if (*v != 0xFFFFFFFFu) continue;
        if (pos + 8 > field.size()) return false;
        *v = Get64(field, pos);
        pos += 8;
      }
      return true;
    }
    // Other kinds of extra data are stepped over by their 4-byte head and stated length.
    at += 4 + len;
  }
  return false;
}

}  // namespace

ZipDirectory ReadZipDirectory(const std::filesystem::path& file) {
  InputFile in(file);
  if (in.error() != 0) return Unreadable(in.error());
  const std::uint64_t size = in.size();

  std::string tail;
  std::size_t end_at = std::string::npos;
  // A file shorter than 65557 bytes is read whole.
  const std::uint64_t tail_len = std::min<std::uint64_t>(size, kEndRecordSize + kMaxComment);
  if (size >= kEndRecordSize) {
    if (!in.Read(size - tail_len, static_cast<std::size_t>(tail_len), &tail))
      return Unreadable(in.error());
    end_at = FindEndRecord(tail);
  }
  if (end_at == std::string::npos) {
    // No directory: the start of an archive (its first local header) makes the file a
    // ZIP archive cut short; anything else is no archive.
    std::string head;
    // Searching beyond position 0 finds the first entry behind a self-extracting program.
    if (!in.Read(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, kStartScan)), &head))
      return Unreadable(in.error());
    static const std::string kLocal("PK\x03\x04", 4);
    ZipDirectory d;
    d.state = head.find(kLocal) != std::string::npos ? ZipState::kCutShort : ZipState::kNotZip;
    return d;
  }
  // Turns the position in the tail into one in the file: with 100000 bytes, a tail of 65557 and
  // end_at 65535, it is 34443 + 65535 = 99978.
  const std::uint64_t end_pos = size - tail_len + end_at;
  const std::string_view end(tail.data() + end_at, kEndRecordSize);
  if (Get16(end, 4) != 0 || Get16(end, 6) != 0 || Get16(end, 8) != Get16(end, 10))
    return Damaged("it is one part of an archive split over several disks");
  std::uint64_t count = Get16(end, 10);
  std::uint64_t dir_size = Get32(end, 12);
  std::uint64_t dir_offset = Get32(end, 16);
  std::uint64_t dir_end = end_pos;

  // All ones in a field means that the real value is in the ZIP64 record. Without a locator the
  // values are used as they stand, so an ordinary archive with exactly 65535 entries can still be
  // read.
  if (count == 0xFFFF || dir_size == 0xFFFFFFFFu || dir_offset == 0xFFFFFFFFu) {
    // A ZIP64 archive: the locator stands right before the end record, and the ZIP64
    // end record (whose offset may be counted from the start of the archive) before it.
    std::string loc;
    // The size test comes first: it keeps the subtractions here and below from wrapping under
    // zero.
    if (end_pos >= kZip64LocatorSize + kZip64EndRecordSize &&
        in.Read(end_pos - kZip64LocatorSize, kZip64LocatorSize, &loc) &&
        Get32(loc, 0) == kZip64Locator) {
      const std::uint64_t loc_pos = end_pos - kZip64LocatorSize;
      std::string rec;
      std::uint64_t rec_pos = Get64(loc, 8);
      // The stated offset is tried first. It misses when a program was put in front without
      // recounting, and then the place directly before the locator is tried.
      if (rec_pos > loc_pos - kZip64EndRecordSize || !in.Read(rec_pos, kZip64EndRecordSize, &rec) ||
          Get32(rec, 0) != kZip64EndRecord) {
        rec_pos = loc_pos - kZip64EndRecordSize;
        if (!in.Read(rec_pos, kZip64EndRecordSize, &rec)) return Unreadable(in.error());
      }
      if (Get32(rec, 0) != kZip64EndRecord) return Damaged("its ZIP64 end record is missing");
      if (Get32(rec, 16) != 0 || Get32(rec, 20) != 0 || Get64(rec, 24) != Get64(rec, 32))
        return Damaged("it is one part of an archive split over several disks");
      count = Get64(rec, 32);
      dir_size = Get64(rec, 40);
      dir_offset = Get64(rec, 48);
      // In a ZIP64 archive the directory ends at this record, not at the ordinary end record.
      dir_end = rec_pos;
    } else if (in.error() != 0) {
      return Unreadable(in.error());
    }
  }

  // The directory stands right before its end record; the distance from where the
  // end record says it starts is the length of what was put in front of the archive
  // without its offsets being counted anew.
  if (dir_size > dir_end) return Damaged("its directory is larger than the file");
  const std::uint64_t dir_pos = dir_end - dir_size;
  if (dir_offset > dir_pos) return Damaged("its directory does not stand where it says");
  // With dir_end 5000, dir_size 300 and dir_offset 4200, the directory is at 4700 and shift is
  // 500. Stated entry offsets need this added before they can be used in the file.
  const std::uint64_t shift = dir_pos - dir_offset;
  // Bounds count before memory is reserved for it: a directory of 460 bytes can hold at most 10
  // entries. Dividing avoids the overflow that multiplying a huge count could cause.
  if (count > dir_size / kCentralHeaderSize)
    return Damaged("its directory is shorter than its entries");
  std::string dir;
  if (!in.Read(dir_pos, static_cast<std::size_t>(dir_size), &dir)) return Unreadable(in.error());

  ZipDirectory d;
  d.state = ZipState::kOk;
  d.entries.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  std::string local;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (at + kCentralHeaderSize > dir.size() || Get32(dir, at) != kCentralHeader)
      return Damaged("entry " + std::to_string(i + 1) + " of its directory is damaged");
    const std::uint16_t made_by = Get16(dir, at + 4);
    const std::uint16_t flags = Get16(dir, at + 8);
    const std::size_t name_len = Get16(dir, at + 28);
    const std::size_t extra_len = Get16(dir, at + 30);
    const std::size_t comment_len = Get16(dir, at + 32);
    const std::uint32_t attrs = Get32(dir, at + 38);
    std::uint64_t packed = Get32(dir, at + 20), unpacked = Get32(dir, at + 24);
    std::uint64_t offset = Get32(dir, at + 42);
    // Checked against the directory's size before the name and extra field are taken, since the
    // three lengths come from the file.
    const std::size_t next = at + kCentralHeaderSize + name_len + extra_len + comment_len;
    if (next > dir.size())
      return Damaged("entry " + std::to_string(i + 1) + " of its directory is damaged");
    ZipEntry e;
    e.name = dir.substr(at + kCentralHeaderSize, name_len);
    const std::string_view extra(dir.data() + at + kCentralHeaderSize + name_len, extra_len);
    if ((packed == 0xFFFFFFFFu || unpacked == 0xFFFFFFFFu || offset == 0xFFFFFFFFu) &&
        !TakeZip64Sizes(extra, &unpacked, &packed, &offset))
      return Damaged("the sizes of " + e.name + " are missing");
    e.size = unpacked;
    e.packed_size = packed;
    e.encrypted = (flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0;
    // The upper half of the attributes is a Unix mode only if the entry was made on Unix, so both
    // uses below also test from_unix.
    const std::uint32_t unix_type = (attrs >> 16) & kUnixTypeMask;
    const bool from_unix = (made_by >> 8) == kHostUnix;
    e.link = from_unix && unix_type == kUnixLink;
    // A trailing slash of either kind is enough, whichever system made the entry; otherwise the
    // attribute of that system decides.
    e.directory = (!e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\')) ||
                  (from_unix && unix_type == kUnixDirectory) ||
                  (!from_unix && (attrs & kDosDirectoryAttr) != 0);

    // The entry's local header and its data lie in the file, before the directory.
    if (offset > dir_offset || dir_offset - offset < kLocalHeaderSize)
      return Damaged("the data of " + e.name + " is missing");
    // The test above compares two stated offsets, so shift is added only now, for the actual read.
    const std::uint64_t local_pos = offset + shift;
    if (!in.Read(local_pos, kLocalHeaderSize, &local)) return Unreadable(in.error());
    if (Get32(local, 0) != kLocalHeader) return Damaged("the data of " + e.name + " is missing");
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // directory's, so the data position must come from here.
    const std::uint64_t data_pos =
        local_pos + kLocalHeaderSize + Get16(local, 26) + Get16(local, 28);
    // Comparing packed with the room that is left, rather than adding it to data_pos, keeps a huge
    // 64-bit size from wrapping round and passing. An empty entry may end right at the directory.
    if (data_pos > dir_pos || packed > dir_pos - data_pos)
      return Damaged("the data of " + e.name + " is cut short");
    d.entries.push_back(std::move(e));
    at = next;
  }
  return d;
}

std::uint32_t Crc32(std::string_view data) {
  // Built on the first call and kept for later ones.
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  // Starting with all ones makes leading zero bytes count. The final inversion gives 0 for empty
  // data; "123456789" gives 0xCBF43926.
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ZipWriter::Add(std::string name, std::string data, std::uint32_t unix_mode,
                    std::uint16_t method) {
  // The -1 means that Build states the real length of the data. The method is only recorded: the
  // data goes out as given, so a compressed method needs data that is already packed.
  entries_.push_back({std::move(name), std::move(data), unix_mode, method, -1});
}

// Only the unpacked size takes the stated value; the packed size stays the real length, so the
// entries after it are still found.
void ZipWriter::AddStatingSize(std::string name, std::string data, std::uint32_t stated_size) {
  entries_.push_back({std::move(name), std::move(data), 0, 0, stated_size});
}

void ZipWriter::AddDirectory(std::string name) {
  // The trailing slash is what marks a directory, both for Build and for ReadZipDirectory.
  if (name.empty() || name.back() != '/') name += '/';
  entries_.push_back({std::move(name), {}, 0, 0, -1});
}

std::string ZipWriter::Build(std::string_view stub) const {
  std::string out(stub);
  std::string central;
  for (const Entry& e : entries_) {
    // Taken before the local header is written, and it includes the stub. Offsets thus count from
    // the start of the whole file, and reading the result back gives a shift of 0.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(e.data);
    const std::uint32_t packed = static_cast<std::uint32_t>(e.data.size());
    const std::uint32_t size =
        e.stated_size >= 0 ? static_cast<std::uint32_t>(e.stated_size) : packed;
    Put32(out, kLocalHeader);
    Put16(out, kNeeded);
    Put16(out, 0);  // flags
    Put16(out, e.method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, packed);
    Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);  // extra field
    out += e.name;
    out += e.data;

    const bool dir = !e.name.empty() && e.name.back() == '/';
    std::uint32_t attrs = dir ? kDosDirectoryAttr : kDosArchiveAttr;
    // A Unix mode goes into the upper half and replaces the DOS archive attribute; mode 0 means an
    // entry made by DOS.
    if (e.unix_mode != 0) attrs = (e.unix_mode << 16) | (dir ? kDosDirectoryAttr : 0);
    // The directory record is built in the same pass but kept apart, because it has to follow the
    // data of the last entry.
    Put32(central, kCentralHeader);
    Put16(central, e.unix_mode != 0 ? kMadeByUnix : kMadeByDos);
    Put16(central, kNeeded);
    Put16(central, 0);  // flags
    Put16(central, e.method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, packed);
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
  const std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, kEndRecord);
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then in total; the reader takes unequal counts for a split archive.
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, central_at);
  Put16(out, 0);  // comment
  return out;
}

// The code is 14 bytes long, so the text starts at offset 14, the value loaded into dx. DS is set
// from CS because DOS starts an EXE with DS at the program's prefix. The program prints the text
// and exits with code 1. DOS function 9 stops at "$", so a "$" in the message would cut it short.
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
  // For a message of 20 characters the code is 14 + 20 + 3 = 37 bytes and the image 69: one page
  // with 69 bytes used. A remainder of 0 stands for a full last page.
  Put16(exe, image % 512);          // bytes on the last page
  Put16(exe, (image + 511) / 512);  // pages
  Put16(exe, 0);                    // relocations
  Put16(exe, header / 16);          // header paragraphs
  Put16(exe, 0x0010);               // extra paragraphs needed (room for the stack)
  Put16(exe, 0xFFFF);               // extra paragraphs wanted
  Put16(exe, 0);                    // SS
  // Rounded down to a paragraph, yet at least 256 bytes above the code: 37 bytes give 304.
  Put16(exe, static_cast<std::uint32_t>((code.size() + 0x10F) & ~0xFu));  // SP, above the code
  Put16(exe, 0);                                                          // checksum
  Put16(exe, 0);                                                          // IP
  Put16(exe, 0);                                                          // CS
  Put16(exe, 0x1C);                                                       // relocation table
  Put16(exe, 0);                                                          // overlay
  // The fields take 28 bytes; the zeros fill the header up to the two paragraphs it declares,
  // where the code must begin.
  exe.resize(header, '\0');
  exe += code;
  return exe;
}

}  // namespace orv::install
