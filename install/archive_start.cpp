#include "install/archive_start.h"

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "install/zip_archive.h"
#include "platform/dos/errors.h"
#include "platform/dos/exec.h"
#include "platform/screen/cp437.h"

namespace orv::install {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kEntriesLeaveTarget = doserr::kAccessDenied;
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

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : text) {
    if (c == ' ') {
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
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
void ShowChildOutput(Machine& m, const std::string& output) {
  Screen& s = m.screen;
  const std::uint8_t attr = s.TextAttr();
  s.SetTextAttr(kChildOutputAttr);
  std::string text;
  for (char c : ToCp437(output)) {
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

// What unzip's exit code means for the installation: 0 and 1 (warnings only) are a
// finished unpacking; a full disk, a damaged archive or too little memory are failures
// to report, never a success.
std::uint16_t UnzipFailure(int exit_code) {
  switch (exit_code) {
    case 0:
    case 1:
      return 0;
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
    default:
      return kBadFormat;
  }
}

std::uint16_t StartZip(InstallRun& run, const std::string& program, const fs::path& archive,
                       const fs::path& destination, const std::string& target_name) {
  Machine& m = run.m;
  WithoutUnzipSettings clean_env(m);
  const std::string host = archive.string();

  // The entry list as unzip itself reads it, before anything is written.
  ChildResult names = RunChild(m, kUnzip, {"-Z1", host}, destination, true);
  if (!names.started) {
    ShowChildOutput(m, "The unzip program could not be started.\n");
    return names.dos_error ? names.dos_error : doserr::kFileNotFound;
  }
  if (names.exit_code > 1) {
    ReplaceAll(names.output, host, program);
    ShowChildOutput(m, names.output);
    return kBadFormat;
  }
  for (const std::string& name : Lines(names.output)) {
    if (!EntryStaysInside(name)) {
      ShowChildOutput(
          m, "Refused: " + program + " holds \"" + name + "\", outside " + target_name + "\n");
      return kEntriesLeaveTarget;
    }
  }
  ChildResult modes = RunChild(m, kUnzip, {"-Z", "-s", host}, destination, true);
  if (!modes.started || modes.exit_code > 1) return modes.started ? kBadFormat : modes.dos_error;
  for (const std::string& line : Lines(modes.output)) {
    if (!line.empty() && line[0] == 'l') {
      ShowChildOutput(m, "Refused: " + program + " holds a link: " + line + "\n");
      return kEntriesLeaveTarget;
    }
  }

  ChildResult r = RunChild(m, kUnzip, {"-o", host}, destination, true);
  if (!r.started) return r.dos_error ? r.dos_error : doserr::kFileNotFound;
  ReplaceAll(r.output, host, program);
  ShowChildOutput(m, r.output);
  return UnzipFailure(r.exit_code);
}

bool IsRegularFile(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutable(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & 0111) != 0;
}

}  // namespace

bool EntryStaysInside(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::uint16_t StartArchive(InstallRun& run, const std::string& program, const std::string& params) {
  Machine& m = run.m;
  Dos& dos = m.dos;
  std::optional<fs::path> archive = dos.HostPath(program);
  if (!archive) return doserr::kPathNotFound;
  if (!IsRegularFile(*archive)) return doserr::kFileNotFound;

  // The parameter words, with DOS names on a drive translated to host paths.
  std::vector<std::string> words = SplitWords(params);
  std::vector<std::string> host_words;
  std::optional<fs::path> destination;
  std::string target_name;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    if (NamesDrive(dos, w)) {
      std::optional<fs::path> p = dos.HostPath(w);
      if (!p) return doserr::kPathNotFound;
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
  if (!destination) return doserr::kPathNotFound;

  if (IsZipArchive(*archive)) return StartZip(run, program, *archive, *destination, target_name);
  if (!IsExecutable(*archive)) return kBadFormat;

  ChildResult r = RunChild(m, archive->string(), host_words, here ? *here : *destination, true);
  if (!r.started) return r.dos_error ? r.dos_error : kBadFormat;
  ShowChildOutput(m, r.output);
  return 0;
}

}  // namespace orv::install
