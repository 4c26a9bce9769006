/*
 * Answers a request for help. ShowHelp picks a file with FindHelpFile, opens it, turns the unit
 * and topic into the number to show, hands both to the viewer and closes the file. FindHelpFile
 * does not report failure: it ends with a default path, so a missing file first shows as a result
 * code from OpenHelpFile. Failed opens and unknown topics both end in ShowErrorBox.
 */
#include "common/help.h"

#include "common/error_report.h"
#include "common/help_file.h"
#include "common/help_viewer.h"
#include "common/keyboard.h"
#include "common/message_box.h"
#include "common/popup.h"
#include "platform/host/files.h"
#include "platform/screen/window.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr char kTopicListTitle[] = " Select Help Subject ";

bool IsFile(const fs::path& p) {
  if (p.empty()) return false;
  const host::PathKind kind = host::StatusOf(p, true).kind;
  return kind != host::PathKind::kMissing && kind != host::PathKind::kDirectory;
}

// The last part of a DOS name.
std::string FilePart(std::string_view name) {
  // The colon counts as a separator too, so C:HELP.HLP gives HELP.HLP; a name ending in a
  // separator gives an empty part.
  auto p = name.find_last_of("\\/:");
  return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

}  // namespace

HelpFileChoice FindHelpFile(Runtime& rt) {
  Machine& m = rt.m;
  const std::string& name = rt.HelpFileName;
  if (!name.empty()) {
    // A name without a host path becomes an empty path, which IsFile refuses, so the search goes
    // on.
    fs::path host = m.dos.HostPath(name).value_or(fs::path());
    if (IsFile(host)) return {name, host};
    // The program's own directory, then PATH (empty entries are skipped).
    const std::string file = FilePart(name);
    std::vector<std::string> dirs{m.program_dir};
    const std::string path = m.Env("PATH");
    // A PATH of "/a::/b" gives /a, an empty entry and /b; end + 1 passes the size after the last
    // entry and ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
      std::size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      dirs.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    for (const std::string& dir : dirs) {
      if (dir.empty() || file.empty()) continue;
      fs::path candidate = fs::path(dir) / file;
      if (IsFile(candidate)) return {candidate.string(), candidate};
    }
  }
  // Not tested for existence; an empty host path makes OpenHelpFile answer kMissing.
  HelpFileChoice fallback;
  fallback.name = rt.HelpDir + "ORV" + ".HLP";
  fallback.host = m.dos.HostPath(fallback.name).value_or(fs::path());
  return fallback;
}

std::uint16_t HelpTopicFor(std::uint8_t unit, std::uint16_t topic) {
  if (unit == help_unit::kHelpViewer) return kHelpViewerTopic;
  if (unit == help_unit::kPickList) return kPickListTopic;
  return topic == 0 ? 1 : topic;
}

void ShowHelp(Runtime& rt, std::uint8_t unit, std::uint16_t topic) {
  const HelpFileChoice choice = FindHelpFile(rt);
  HelpFile file;
  const int result = OpenHelpFile(rt, choice.host, &file);
  // A failed open has taken nothing from the memory reserve, so this branch returns without
  // CloseHelpFile.
  if (result != helperr::kNone) {
    std::string text;
    switch (result) {
      case helperr::kAccessDenied:
        text = "File access denied (Read Only?)";
        break;
      case helperr::kUnexpectedEnd:
        text = "Unexpected end of file reading " + choice.name;
        break;
      case helperr::kNotHelpFile:
        text = choice.name + " is not a valid help file";
        break;
      case helperr::kNoMemory:
        text = "Insufficient memory for help system";
        break;
      default:
        text = "Help file missing, file:" + choice.name;
        break;
    }
    ShowErrorBox(rt, "HELP ERROR", text);
    return;
  }
  // Mouse clicks arrive as keys, so the viewer needs nothing switched on for them.
  const std::uint16_t shown = HelpTopicFor(unit, topic);
  if (!ViewHelpTopic(rt, file, shown, kTopicListTitle))
    ShowErrorBox(rt, "HELP", "No help for topic " + std::to_string(shown));
  CloseHelpFile(rt, &file);
}

void ShowErrorBox(Runtime& rt, std::string_view title, std::string_view text) {
  Machine& m = rt.m;
  const SavedCursor cursor = SavedCursor::Of(m.screen);
  PopupWindow w;
  {
    BoxWindowOptions options(rt);
    if (OpenTextBox(rt, w, title, text, ErrorBoxColours(rt)) != BoxShown::kShown) Beep(rt);
  }
  ErrorTone(rt);
  // A key already waiting skips the pause. The second test keeps GetKey from waiting on when the
  // time runs out without a key.
  if (!m.KeyPressed()) WaitOrKey(rt, 2000);
  if (m.KeyPressed()) GetKey(rt);
  w.Erase(m.screen);
  cursor.Restore(m.screen);
}

}  // namespace orv
