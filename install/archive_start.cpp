#include "install/archive_start.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "install/archive_child.h"
#include "install/target_move.h"
#include "install/zip_archive.h"
#include "platform/dos/errors.h"
#include "platform/host/files.h"
#include "platform/screen/cp437.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kEntriesLeaveTarget = doserr::kAccessDenied;
constexpr std::uint16_t kPasswordProtected = doserr::kAccessDenied;
constexpr std::uint16_t kNotADosName = doserr::kAccessDenied;
constexpr std::uint64_t kDefaultUnit = 4096;
constexpr std::size_t kDosBaseMax = 8;
constexpr std::size_t kDosExtensionMax = 3;
// What DOS does not allow in a file name, beside control characters (the "." only
// between the name and its extension).
constexpr std::string_view kNotInDosNames = " \"*+,/:;<=>?[\\]|";
// The devices of DOS: a file of that name (with any extension) is the device.
constexpr const char* kDosDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                       "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
constexpr char kPrivatePrefix[] = "$UNPACK.";
constexpr std::uint16_t kBadFormat = 11;
constexpr char kUnzip[] = "unzip";
constexpr std::uint8_t kChildOutputAttr = 0x17;

// Settings of the user's environment that would add options to unzip (and could so
// change where it writes); the child does not get them.
constexpr const char* kUnzipSettings[] = {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"};

class WithoutUnzipSettings {
 public:
  explicit WithoutUnzipSettings(Machine& m) : m_(m) {
    for (const char* name : kUnzipSettings) {
      auto it = m_.env.find(name);
      if (it != m_.env.end()) {
        saved_[name] = it->second;
        m_.env.erase(it);
      }
    }
  }
  ~WithoutUnzipSettings() {
    for (auto& [k, v] : saved_) m_.env[k] = v;
  }
  WithoutUnzipSettings(const WithoutUnzipSettings&) = delete;
  WithoutUnzipSettings& operator=(const WithoutUnzipSettings&) = delete;

 private:
  Machine& m_;
  std::map<std::string, std::string> saved_;
};

// The words of a text, separated by any of the blanks given.
std::vector<std::string> SplitWords(std::string_view text, std::string_view blanks = " ") {
  std::vector<std::string> words;
  std::string cur;
  for (char c : text) {
    if (blanks.find(c) != std::string_view::npos) {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

bool NamesDrive(const Dos& dos, std::string_view w) {
  return w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0])) &&
         dos.DriveExists(w[0]);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// UTF-8 to code page 437 where the page has the character; other bytes stay.
std::string ToCp437(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t cp = len == 1 ? b : (b & (0x3F >> (len - 1)));
    bool ok = len > 1 && i + static_cast<std::size_t>(len) <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    if (ok) {
      std::uint8_t ch = UnicodeToCp437(cp);
      out += ch ? static_cast<char>(ch) : '?';
      i += static_cast<std::size_t>(len);
    } else {
      out += static_cast<char>(b);
      ++i;
    }
  }
  return out;
}

// The child's output in the current window: lines end in CR LF, tabs become blanks.
// The text lands in the colours of the cleared window, as a DOS program's output does.
void ShowChildOutput(Machine& m, std::string_view output) {
  Screen& s = m.screen;
  const std::uint8_t attr = s.TextAttr();
  s.SetTextAttr(kChildOutputAttr);
  std::string text;
  for (char c : ToCp437(std::string(output))) {
    if (c == '\n') {
      text += "\r\n";
    } else if (c == '\t') {
      text += "        ";
    } else if (c != '\r') {
      text += c;
    }
  }
  s.Write(text);
  s.SetTextAttr(attr);
}

// What unzip's exit code means for the installation, when it is not 0: a full disk, a
// damaged archive, too little memory or a wrong password are failures to report,
// never a success. (1, warnings only, is looked at by the caller.)
std::uint16_t UnzipFailure(int exit_code) {
  switch (exit_code) {
    case 50:
      return doserr::kDiskWriteError;
    case 51:
      return doserr::kDiskReadError;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      return doserr::kNotEnoughMemory;
    case 82:
      return kPasswordProtected;
    default:
      return kBadFormat;
  }
}

// A name from an archive as a message shows it: control characters, which would act on
// the screen or the terminal, as "?".
std::string Printable(std::string_view name) {
  std::string out(name);
  for (char& ch : out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = '?';
  }
  return out;
}

// An entry's name in quotes, as the messages give it. (Appended: g++ 12 at -O3 warns on a
// literal + a string, -Wrestrict.)
std::string Quoted(std::string_view name) {
  std::string q(1, '"');
  q.append(Printable(name)).push_back('"');
  return q;
}

// The private folder an archive is unpacked into, inside the target; removed again
// with whatever is left in it.
class PrivateFolder {
 public:
  explicit PrivateFolder(const fs::path& target) {
    // Folders of runs that were killed while unpacking go first.
    std::error_code ec;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      if (n.rfind(kPrivatePrefix, 0) == 0 &&
          it->symlink_status().type() == fs::file_type::directory)
        fs::remove_all(it->path(), ec);
    }
    path_ = host::MakeUniqueFolder(target / kPrivatePrefix, &error_);
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const fs::path& path() const { return path_; }
  int error() const { return error_; }

 private:
  fs::path path_;
  int error_ = 0;
};

// Whether the files below a folder (links not followed) stay within what the archive's
// directory states: none larger than its largest entry, all together no more than its
// entries.
bool WithinStatedSizes(const fs::path& folder, std::uint64_t total, std::uint64_t largest) {
  std::uint64_t sum = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const host::PathStatus st = host::StatusOf(it->path(), false);
    if (st.kind != host::PathKind::kFile) continue;
    const std::uint64_t size = st.size;
    sum += size;
    if (size > largest || sum > total) return false;
  }
  return true;
}

// The first file entry that is not among what unzip unpacked, if any.
std::optional<std::string> NotUnpacked(const std::vector<std::string>& files,
                                       const fs::path& folder) {
  for (const std::string& name : files) {
    std::string rel = name;
    for (char& c : rel)
      if (c == '\\') c = '/';
    std::error_code ec;
    if (fs::symlink_status(folder / rel, ec).type() != fs::file_type::regular) return name;
  }
  return std::nullopt;
}

ArchiveOutcome StartZip(InstallRun& run, const std::string& program, const fs::path& archive,
                        const ZipDirectory& directory, const fs::path& destination,
                        const std::string& target_name) {
  Machine& m = run.m;
  WithoutUnzipSettings clean_env(m);
  const std::string host = archive.string();
  // A refusal or failure is shown in the progress window, under unzip's own lines.
  auto fail = [&m](std::uint16_t code, std::string detail) {
    ShowChildOutput(m, detail + "\n");
    return ArchiveOutcome{code, std::move(detail)};
  };
  auto show = [&m, &host, &program](std::string_view line) {
    std::string text(line);
    ReplaceAll(text, host, program);
    ShowChildOutput(m, text);
  };

  // Every entry is looked at before anything is written.
  std::vector<std::string> files;
  for (const ZipEntry& e : directory.entries) {
    const std::string quoted = Quoted(e.name);
    if (!EntryStaysInside(e.name))
      return fail(kEntriesLeaveTarget,
                  program + ": refused, it holds " + quoted + ", outside " + target_name);
    if (std::optional<std::string> why = WhyNotDosNames(e.name))
      return fail(kNotADosName, program + ": refused, it holds " + quoted + ": " + *why);
    if (e.link) return fail(kEntriesLeaveTarget, program + ": refused, " + quoted + " is a link");
    if (e.encrypted)
      return fail(kPasswordProtected, program + ": " + Printable(e.name) +
                                          " is password-protected and cannot be unpacked");
    if (!e.directory) files.push_back(e.name);
  }
  if (files.empty()) return fail(kBadFormat, program + ": the archive is empty, it holds no files");
  // What the directory states is what unzip may write: no file larger than the largest
  // entry, no more in all than the entries' sizes together. An archive whose data
  // unpacks to more (its sizes lie) is stopped there, whatever unzip makes of it.
  std::uint64_t stated = 0, largest = 0;
  for (const ZipEntry& e : directory.entries) {
    if (e.directory) continue;
    stated = e.size > UINT64_MAX - stated ? UINT64_MAX : stated + e.size;
    largest = std::max(largest, e.size);
  }

  PrivateFolder folder(destination);
  if (folder.path().empty()) {
    DosError e = DosErrorOf(folder.error(), true);
    return fail(e.code ? e.code : doserr::kPathNotFound,
                program + ": no folder to unpack it into could be made in " + target_name);
  }
  ChildLimits limits;
  // One byte more than the largest entry, so that a file cut off there shows that it
  // was larger than stated.
  limits.file_size = largest == UINT64_MAX ? largest : largest + 1;
  limits.within = [&folder, stated, largest] {
    return WithinStatedSizes(folder.path(), stated, largest);
  };
  ArchiveChild r = RunArchiveProgram(m, kUnzip, {"-o", host}, folder.path(), show, limits);
  if (!r.started)
    return fail(r.dos_error ? r.dos_error : doserr::kFileNotFound,
                program + ": the unzip program could not be started");
  if (r.stopped || !WithinStatedSizes(folder.path(), stated, largest))
    return fail(kBadFormat, program + ": it unpacks to more than its directory states (" +
                                std::to_string(stated) + " bytes): the unpacking was stopped");
  if (r.exit_code != 0) {
    // Warnings only (1, such as for the program in front of the archive) are a
    // finished unpacking when every file is there; a file unzip passed over, and any
    // other status, fail the step.
    std::optional<std::string> missing = NotUnpacked(files, folder.path());
    if (r.exit_code != 1 || missing) {
      const std::string status = " (unzip ended with status " + std::to_string(r.exit_code) + ")";
      return fail(r.exit_code == 1 ? kBadFormat : UnzipFailure(r.exit_code),
                  program + ": " +
                      (missing ? *missing + " was not unpacked" : "the unpacking failed") + status);
    }
  }
  MoveOutcome moved = MoveIntoTarget(folder.path(), destination, target_name);
  if (moved.code != 0) return fail(moved.code, program + ": " + moved.detail);
  return {};
}

bool IsRegularFile(const fs::path& p) {
  return host::StatusOf(p, true).kind == host::PathKind::kFile;
}

bool IsExecutable(const fs::path& p) {
  const host::PathStatus st = host::StatusOf(p, true);
  return st.kind != host::PathKind::kMissing && (st.mode & 0111) != 0;
}

}  // namespace

bool EntryStaysInside(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  // "C:" in front names a drive: the name is absolute on DOS.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> WhyNotDosName(std::string_view part) {
  const std::string quoted = Quoted(part);
  const std::size_t dot = part.find('.');
  const std::string_view base = part.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
  for (char ch : part) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || kNotInDosNames.find(ch) != std::string_view::npos)
      return quoted + " holds a character that DOS names cannot hold";
  }
  if (base.empty() || ext.find('.') != std::string_view::npos)
    return quoted + " is not a DOS file name";
  if (base.size() > kDosBaseMax || ext.size() > kDosExtensionMax)
    return quoted + " is longer than DOS names are (8 characters, a dot and 3)";
  // A device's name stands for the device, with any extension.
  const std::string upper = DosUpper(base);
  for (const char* device : kDosDevices)
    if (upper == device) return quoted + " is the name of a DOS device";
  return std::nullopt;
}

std::optional<std::string> WhyNotDosNames(std::string_view name) {
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // An empty part (a name ending in "/", a doubled "/") and "." add no name.
    if (!part.empty() && part != ".")
      if (std::optional<std::string> why = WhyNotDosName(part)) return why;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> UnpackedRoom(const fs::path& archive, const fs::path& target) {
  const ZipDirectory d = ReadZipDirectory(archive);
  if (d.state != ZipState::kOk) return std::nullopt;
  // Each file and directory takes whole allocation units of the target's disk.
  std::uint64_t unit = kDefaultUnit;
  if (const std::uint64_t u = host::AllocationUnit(target); u > 0) unit = u;
  constexpr std::uint64_t kMost = UINT64_MAX;
  std::uint64_t room = 0;
  for (const ZipEntry& e : d.entries) {
    const std::uint64_t units = e.directory ? 1 : e.size / unit + (e.size % unit != 0);
    const std::uint64_t bytes = units > kMost / unit ? kMost : units * unit;
    room = bytes > kMost - room ? kMost : room + bytes;
  }
  return room;
}

ArchiveOutcome StartArchive(InstallRun& run, const std::string& program,
                            const std::string& params) {
  Machine& m = run.m;
  Dos& dos = m.dos;
  std::optional<fs::path> archive = dos.HostPath(program);
  if (!archive) return {doserr::kPathNotFound, program + ": no such drive or directory"};
  if (!IsRegularFile(*archive)) return {doserr::kFileNotFound, program + ": not found"};

  // The parameter words, with DOS names on a drive translated to host paths.
  std::vector<std::string> words = SplitWords(params);
  std::vector<std::string> host_words;
  std::optional<fs::path> destination;
  std::string target_name;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    if (NamesDrive(dos, w)) {
      std::optional<fs::path> p = dos.HostPath(w);
      if (!p) return {doserr::kPathNotFound, w + ": no such drive or directory"};
      if (i > 0 && words[i - 1] == "-o") {
        destination = *p;
        target_name = w;
      }
      w = p->string();
    }
    host_words.push_back(w);
  }
  std::optional<fs::path> here = dos.HostPath(dos.CurrentDir());
  if (!destination) {
    destination = here;
    target_name = dos.CurrentDir();
  }
  if (!destination) return {doserr::kPathNotFound, target_name + ": no such drive or directory"};

  const ZipDirectory directory = ReadZipDirectory(*archive);
  switch (directory.state) {
    case ZipState::kOk:
      return StartZip(run, program, *archive, directory, *destination, target_name);
    case ZipState::kDamaged:
      return {kBadFormat, program + ": a damaged ZIP archive: " + directory.problem};
    case ZipState::kUnreadable: {
      DosError e = DosErrorOf(directory.read_error, false);
      return {e.code ? e.code : doserr::kDiskReadError, program + ": cannot be read"};
    }
    case ZipState::kCutShort:
      // A program may hold the bytes of a ZIP entry's start; it is run as a program.
      if (IsExecutable(*archive)) break;
      return {kBadFormat, program +
                              ": a damaged ZIP archive: the directory at its end is missing (the "
                              "file may be cut short)"};
    case ZipState::kNotZip:
      break;
  }
  if (!IsExecutable(*archive))
    return {kBadFormat, program + ": neither a ZIP archive nor a program"};

  ArchiveChild r = RunArchiveProgram(m, archive->string(), host_words, here ? *here : *destination,
                                     [&m](std::string_view line) { ShowChildOutput(m, line); });
  if (!r.started)
    return {r.dos_error ? r.dos_error : kBadFormat, program + ": the program could not be started"};
  if (r.exit_code != 0)
    return {kBadFormat, program + ": ended with exit status " + std::to_string(r.exit_code)};
  return {};
}

}  // namespace orv::install
