/*
 * Reads a help file into numbered topics and accounts for its memory. OpenHelpFile checks the
 * path, the size and the free reserve, reads the whole text and passes it to ParseHelpFile, which
 * goes line by line and leaves the cross-references to ParseTextLine. The size read is charged to
 * the reserve only after a successful parse, and CloseHelpFile gives the same amount back. A parse
 * is all or nothing: one malformed line refuses the file.
 */
#include "common/help_file.h"

#include <cerrno>
#include <set>

#include "platform/dos/errors.h"
#include "platform/host/files.h"

namespace orv {

namespace {

constexpr std::string_view kSignature = "ORVHELP 1";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Blanks only, since ParseHelpFile has turned the tabs into blanks before it calls this.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A topic number: 1 to 65535 in decimal digits.
bool ParseNumber(std::string_view s, std::uint16_t* n) {
  // Five digits keep v within 99999, so it cannot overflow before the range test; 00012 passes as
  // 12, 000012 does not.
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v < 1 || v > 65535) return false;
  *n = static_cast<std::uint16_t>(v);
  return true;
}

// One text line with its cross-references; false for a malformed reference.
bool ParseTextLine(std::string_view raw, HelpLine* line) {
  // Builds the visible text and notes where each reference lands in it: "See {Keys|4} now" is
  // shown as "See Keys now", with a link at column 4, length 4, to topic 4. A doubled opening
  // brace stands for one brace.
  std::string shown;
  std::vector<HelpLink> links;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '{') {
      shown += raw[i++];
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '{') {
      shown += '{';
      i += 2;
      continue;
    }
    std::size_t close = raw.find('}', i);
    if (close == std::string_view::npos) return false;
    std::string_view inner = raw.substr(i + 1, close - i - 1);
    std::size_t bar = inner.rfind('|');
    if (bar == std::string_view::npos) return false;
    std::string_view text = inner.substr(0, bar);
    HelpLink link;
    // The number follows the last bar, so a bar left in the text means there were two, which is
    // refused.
    if (text.find('|') != std::string_view::npos ||
        !ParseNumber(inner.substr(bar + 1), &link.topic))
      return false;
    link.col = static_cast<int>(shown.size());
    link.len = static_cast<int>(text.size());
    shown += text;
    links.push_back(link);
    i = close + 1;
  }
  // Cut to the viewer's width, cross-references with it.
  if (shown.size() > static_cast<std::size_t>(kHelpTextWidth)) shown.resize(kHelpTextWidth);
  // A link at column 60 with 10 characters keeps 4; one starting at column 64 or later is dropped,
  // as is one without text.
  line->links.clear();
  for (HelpLink& l : links) {
    if (l.col >= kHelpTextWidth || l.len == 0) continue;
    l.len = std::min(l.len, kHelpTextWidth - l.col);
    line->links.push_back(l);
  }
  line->text = shown;
  return true;
}

}  // namespace

// ParseHelpFile refuses duplicate numbers, so the first match is the only one. The pointer leads
// into topics and must not be used after CloseHelpFile.
const HelpTopic* HelpFile::Find(std::uint16_t number) const {
  for (const HelpTopic& t : topics)
    if (t.number == number) return &t;
  return nullptr;
}

int ParseHelpFile(std::string_view text, HelpFile* out) {
  out->topics.clear();
  // Topics gather here and are handed over only on success, so a failure leaves out without
  // topics.
  std::vector<HelpTopic> topics;
  std::set<std::uint16_t> seen;
  bool first = true;
  bool ended = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line(raw);
    for (char& c : line)
      if (c == '\t') c = ' ';
    if (first) {
      // A first line cut short by the end of the file is an unexpected end.
      if (line != kSignature)
        return nl == std::string_view::npos && StartsWith(kSignature, line)
                   ? helperr::kUnexpectedEnd
                   : helperr::kNotHelpFile;
      first = false;
      continue;
    }
    std::string_view l = line;
    if (StartsWith(l, "@#")) continue;
    if (l == "@end") {
      ended = true;
      break;
    }
    if (StartsWith(l, "@topic ")) {
      std::string_view rest = Trim(l.substr(7));
      std::size_t sp = rest.find(' ');
      HelpTopic t;
      // Without a title, sp is npos and the whole rest is the number. The insert fails for a
      // number used before. "@topic 12 Using lists" gives number 12 and title "Using lists".
      if (!ParseNumber(rest.substr(0, sp), &t.number) || !seen.insert(t.number).second)
        return helperr::kNotHelpFile;
      if (sp != std::string_view::npos) t.title = std::string(Trim(rest.substr(sp + 1)));
      if (t.title.size() > kHelpTitleMax) t.title.resize(kHelpTitleMax);
      topics.push_back(std::move(t));
      continue;
    }
    // Tested after the commands: @@ begins a text line that starts with one @, and what else
    // starts with @ is refused as unknown.
    if (StartsWith(l, "@@")) {
      l.remove_prefix(1);
    } else if (StartsWith(l, "@")) {
      return helperr::kNotHelpFile;
    }
    if (topics.empty()) {
      if (Trim(l).empty()) continue;  // blank lines before the first topic say nothing
      return helperr::kNotHelpFile;
    }
    HelpLine hl;
    if (!ParseTextLine(l, &hl)) return helperr::kNotHelpFile;
    topics.back().lines.push_back(std::move(hl));
  }
  // Without @end the file counts as cut short, even when its lines were valid; an empty file ends
  // here too.
  if (first || !ended) return helperr::kUnexpectedEnd;
  // Blank lines at the end of a topic are not shown.
  for (HelpTopic& t : topics)
    while (!t.lines.empty() && Trim(t.lines.back().text).empty()) t.lines.pop_back();
  out->topics = std::move(topics);
  return helperr::kNone;
}

int OpenHelpFile(Runtime& rt, const std::filesystem::path& host_path, HelpFile* out) {
  out->topics.clear();
  out->memory_bytes = 0;
  if (host_path.empty()) return helperr::kMissing;
  const host::PathStatus st = host::StatusOf(host_path, true);
  if (st.kind == host::PathKind::kMissing)
    return st.error == EACCES ? helperr::kAccessDenied : helperr::kMissing;
  if (st.kind == host::PathKind::kDirectory) return helperr::kAccessDenied;
  const std::uintmax_t size = st.size;
  // Refused before reading: with a reserve of 100 and 60 in use, 40 bytes fit and 41 do not.
  if (size > kHelpFileMaxBytes ||
      rt.memory_reserve_bytes - rt.memory_used_bytes < static_cast<std::int64_t>(size))
    return helperr::kNoMemory;
  std::string text;
  {
    host::ReadOnlyFile file(host_path);
    if (const int e = file.error(); e != 0) {
      if (e == ENOENT) return helperr::kMissing;
      std::uint16_t code = DosErrorOf(e, false).code;
      return code == doserr::kNotEnoughMemory ? helperr::kNoMemory : helperr::kAccessDenied;
    }
    const int e = file.ReadAll(kHelpFileMaxBytes, &text);
    if (e == EFBIG) return helperr::kNoMemory;
    if (e != 0) return helperr::kUnexpectedEnd;
  }
  int result = ParseHelpFile(text, out);
  if (result != helperr::kNone) return result;
  // The charge is what was read, not the size from the status, as the file may have changed in
  // between.
  out->memory_bytes = text.size();
  rt.memory_used_bytes += static_cast<std::int64_t>(out->memory_bytes);
  return helperr::kNone;
}

void CloseHelpFile(Runtime& rt, HelpFile* file) {
  // Setting memory_bytes to 0 afterwards makes a second close subtract nothing.
  rt.memory_used_bytes -= static_cast<std::int64_t>(file->memory_bytes);
  file->memory_bytes = 0;
  file->topics.clear();
}

}  // namespace orv
