/*
 * Lets the user read help topics in a framed window, scroll, follow references, go back and pick
 * from a list. ViewHelpTopic opens the window and runs a Viewer, whose loop takes a key, changes
 * the topic, top line or selected reference, and redraws. PickTopic has a key loop of its own in a
 * second window over the first. The viewer keeps pointers into the HelpFile's topics, so the file
 * must stay open and unchanged until Run returns.
 */
#include "common/help_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/help.h"
#include "common/keyboard.h"
#include "common/message_box.h"
#include "common/popup.h"
#include "platform/screen/window.h"

namespace orv {

namespace {

constexpr std::uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kMoreAbove = 0x1E, kMoreBelow = 0x1F;
// 64 / 3 is 21, so three cells cover 63 of the 64 text columns.
constexpr int kListCellWidth = kHelpTextWidth / kHelpListColumns;  // 21
constexpr int kListPage = kHelpTextRows * kHelpListColumns;
constexpr char kViewerKeys[] = " Esc Close  F1 Topics  Tab Next  Enter Go  Bksp Back ";
constexpr char kListKeys[] = " \x18\x19\x1b\x1a Choose  Enter Show  Esc Back ";

// The fields stand in the order of the colour set's entries 0 to 7, because ColoursOf fills them
// by position.
struct Colours {
  std::uint8_t frame, text, title, selected, link, keys, more, list_title;
};

Colours ColoursOf(const Runtime& rt) {
  const Field& f = NewCnf::COLOUR_SET_4;
  return {rt.Cfg(f, 0), rt.Cfg(f, 1), rt.Cfg(f, 2), rt.Cfg(f, 3),
          rt.Cfg(f, 4), rt.Cfg(f, 5), rt.Cfg(f, 6), rt.Cfg(f, 7)};
}

// Rewrites a frame line of the window with a text centred in it.
void FrameLine(Screen& s, int row, std::string_view text, std::uint8_t frame_attr,
               std::uint8_t text_attr) {
  const int x1 = kHelpWindow.x1 + 1, room = kHelpWindow.Width() - 2;
  s.FastWrite(std::string(static_cast<std::size_t>(room), static_cast<char>(kHorizontal)), row, x1,
              frame_attr);
  if (text.size() > static_cast<std::size_t>(room))
    text = text.substr(0, static_cast<std::size_t>(room));
  if (!text.empty())
    s.FastWrite(text, row, x1 + (room - static_cast<int>(text.size())) / 2, text_attr);
}

std::string Padded(std::string_view text, int width) {
  std::string t(text.substr(0, static_cast<std::size_t>(width)));
  t.resize(static_cast<std::size_t>(width), ' ');
  return t;
}

class Viewer {
 public:
  Viewer(Runtime& rt, const HelpFile& file, std::string_view list_title)
      : rt_(rt), s_(rt.m.screen), file_(file), list_title_(list_title), c_(ColoursOf(rt)) {}

  void Run(const HelpTopic* first) {
    Show(first);
    for (;;) {
      const KeyCode k = GetKey(rt_);
      // The top line at which the last line stands on the bottom row: 40 lines give 24, 16 or
      // fewer give 0. Worked out anew for each key, as the topic may have changed.
      const int max_top = std::max(0, static_cast<int>(topic_->lines.size()) - kHelpTextRows);
      if (key::IsEsc(k) || k == key::kMouseRight) return;
      if (key::IsEnter(k) || k == key::kMouseLeft) {
        Follow();
      } else if (k == key::kTab || k == key::kShiftTab) {
        Select(k == key::kTab ? 1 : -1);
      } else if (k == key::kBackspace) {
        if (!history_.empty()) {
          const HelpTopic* back = history_.back();
          history_.pop_back();
          // Show and not Go, or going back would itself be added to the history; the topic opens
          // at its top again.
          Show(back);
        }
      } else if (k == key::kF1) {
        if (const HelpTopic* chosen = PickTopic()) Go(chosen);
      } else {
        int top = top_;
        if (k == key::kUp) --top;
        if (k == key::kDown) ++top;
        if (k == key::kPgUp) top -= kHelpTextRows;
        if (k == key::kPgDn) top += kHelpTextRows;
        if (k == key::kHome) top = 0;
        if (k == key::kEnd) top = max_top;
        // The keys above may overshoot either end; a key that is not handled leaves top as it was.
        top_ = std::clamp(top, 0, max_top);
        KeepSelectionVisible();
      }
      Draw();
    }
  }

 private:
  // Indices into the lines of topic_, so links_ has to be rebuilt whenever topic_ changes, as Show
  // does.
  struct LinkRef {
    int line;
    int index;
  };
  const HelpLink& LinkOf(const LinkRef& r) const {
    return topic_->lines[static_cast<std::size_t>(r.line)].links[static_cast<std::size_t>(r.index)];
  }
  bool Visible(const LinkRef& r) const { return r.line >= top_ && r.line < top_ + kHelpTextRows; }

  void Show(const HelpTopic* t) {
    topic_ = t;
    top_ = 0;
    links_.clear();
    for (std::size_t i = 0; i < t->lines.size(); ++i)
      for (std::size_t j = 0; j < t->lines[i].links.size(); ++j)
        links_.push_back({static_cast<int>(i), static_cast<int>(j)});
    // Must be cleared before the next call, which would otherwise use the old topic's index on the
    // new links_.
    selected_ = -1;
    KeepSelectionVisible();
    Draw();
  }

  void Go(const HelpTopic* t) {
    history_.push_back(topic_);
    Show(t);
  }

  void Follow() {
    if (selected_ < 0) return;
    const std::uint16_t target = LinkOf(links_[static_cast<std::size_t>(selected_)]).topic;
    if (const HelpTopic* t = file_.Find(target)) {
      Go(t);
    } else {
      ShowErrorBox(rt_, "HELP", "No help for topic " + std::to_string(target));
    }
  }

  void Select(int step) {
    if (links_.empty()) return;
    const int n = static_cast<int>(links_.size());
    // Without a selection Tab takes the topic's first reference and Shift-Tab the last. Otherwise
    // the step wraps round: with 3 references, back from 0 is (0 - 1 + 3) % 3 = 2; adding n keeps
    // the remainder from going negative.
    selected_ = selected_ < 0 ? (step > 0 ? 0 : n - 1) : (selected_ + step + n) % n;
    const int line = links_[static_cast<std::size_t>(selected_)].line;
    if (line < top_) top_ = line;
    if (line >= top_ + kHelpTextRows) top_ = line - kHelpTextRows + 1;
  }

  // After a scroll the selection stays on the screen: the first visible reference.
  void KeepSelectionVisible() {
    if (selected_ >= 0 && Visible(links_[static_cast<std::size_t>(selected_)])) return;
    // If no reference is in view the selection stays at -1, and Follow then does nothing.
    selected_ = -1;
    for (std::size_t i = 0; i < links_.size(); ++i)
      if (Visible(links_[i])) {
        selected_ = static_cast<int>(i);
        return;
      }
  }

  void Draw() {
    const Rect& w = kHelpWindow;
    FrameLine(s_, w.y1, topic_->title.empty() ? std::string() : " " + topic_->title + " ", c_.frame,
              c_.title);
    FrameLine(s_, w.y2, kViewerKeys, c_.frame, c_.keys);
    for (int r = 0; r < kHelpTextRows; ++r) {
      const int line = top_ + r, row = w.y1 + 1 + r;
      const bool has = line < static_cast<int>(topic_->lines.size());
      s_.FastWrite(
          Padded(has ? topic_->lines[static_cast<std::size_t>(line)].text : "", kHelpTextWidth),
          row, w.x1 + 1, c_.text);
    }
    // References are written over the plain text, so they come after it. ParseTextLine cut col and
    // len to the shown text, so substr stays in range.
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (!Visible(links_[i])) continue;
      const HelpLink& l = LinkOf(links_[i]);
      const std::string& text = topic_->lines[static_cast<std::size_t>(links_[i].line)].text;
      s_.FastWrite(text.substr(static_cast<std::size_t>(l.col), static_cast<std::size_t>(l.len)),
                   w.y1 + 1 + links_[i].line - top_, w.x1 + 1 + l.col,
                   static_cast<int>(i) == selected_ ? c_.selected : c_.link);
    }
    const bool above = top_ > 0,
               below = top_ + kHelpTextRows < static_cast<int>(topic_->lines.size());
    // Both marks are rewritten at each draw, the frame's own line taking their place when there is
    // nothing more that way.
    s_.FastWrite(std::string(1, static_cast<char>(above ? kMoreAbove : kVertical)), w.y1 + 1, w.x2,
                 above ? c_.more : c_.frame);
    s_.FastWrite(std::string(1, static_cast<char>(below ? kMoreBelow : kVertical)), w.y2 - 1, w.x2,
                 below ? c_.more : c_.frame);
  }

  // The topic list in three columns; nullptr when the user goes back with Esc.
  const HelpTopic* PickTopic() {
    const std::vector<HelpTopic>& all = file_.topics;
    if (all.empty()) return nullptr;
    PopupWindow list;
    if (OpenBox(rt_.m, list, kHelpWindow, {c_.text, c_.frame, c_.list_title}, list_title_) !=
        BoxShown::kShown)
      return nullptr;
    FrameLine(s_, kHelpWindow.y2, kListKeys, c_.frame, c_.keys);
    const int n = static_cast<int>(all.size());
    int at = 0;
    // Comparing addresses works because topic_ points into this same vector; the list opens on the
    // current topic.
    for (int i = 0; i < n; ++i)
      if (&all[static_cast<std::size_t>(i)] == topic_) at = i;
    const HelpTopic* chosen = nullptr;
    for (;;) {
      const int page = at / kListPage;
      for (int slot = 0; slot < kListPage; ++slot) {
        const int i = page * kListPage + slot;
        // Cells run down a column and then on to the next: slot 20 is column 1, row 4, counted
        // from 0, at x 8 + 1 + 21 = 30 and y 5 + 1 + 4 = 10. Slots past the last topic are written
        // blank, which wipes the page before.
        const int col = kHelpWindow.x1 + 1 + slot / kHelpTextRows * kListCellWidth;
        const int row = kHelpWindow.y1 + 1 + slot % kHelpTextRows;
        std::string cell = i < n ? " " + all[static_cast<std::size_t>(i)].title : std::string();
        s_.FastWrite(Padded(cell, kListCellWidth - 1) + " ", row, col,
                     i == at ? c_.selected : c_.text);
      }
      const KeyCode k = GetKey(rt_);
      if (key::IsEsc(k) || k == key::kMouseRight) break;
      if (key::IsEnter(k) || k == key::kMouseLeft) {
        chosen = &all[static_cast<std::size_t>(at)];
        break;
      }
      int next = at;
      if (k == key::kUp) --next;
      if (k == key::kDown) ++next;
      if (k == key::kLeft) next -= kHelpTextRows;
      if (k == key::kRight) next += kHelpTextRows;
      if (k == key::kPgUp) next -= kListPage;
      if (k == key::kPgDn) next += kListPage;
      if (k == key::kHome) next = 0;
      if (k == key::kEnd) next = n - 1;
      // Moves past either end stop at the first or last topic; n is at least 1, as an empty file
      // returned above.
      at = std::clamp(next, 0, n - 1);
    }
    list.Erase(s_);
    return chosen;
  }

  Runtime& rt_;
  Screen& s_;
  const HelpFile& file_;
  std::string_view list_title_;
  Colours c_;
  const HelpTopic* topic_ = nullptr;
  std::vector<const HelpTopic*> history_;
  std::vector<LinkRef> links_;
  int top_ = 0;
  int selected_ = -1;
};

}  // namespace

bool ViewHelpTopic(Runtime& rt, const HelpFile& file, std::uint16_t topic,
                   std::string_view list_title) {
  const HelpTopic* t = file.Find(topic);
  if (!t) return false;
  Machine& m = rt.m;
  const SavedCursor cursor = SavedCursor::Of(m.screen);
  const Colours c = ColoursOf(rt);
  PopupWindow w;
  if (OpenBox(m, w, kHelpWindow, {c.text, c.frame, c.title}, {}) != BoxShown::kShown) {
    Beep(rt);
    // True although nothing was shown: false would make ShowHelp report the topic as missing.
    return true;
  }
  m.screen.SetCursorVisible(false);
  Viewer(rt, file, list_title).Run(t);
  w.Erase(m.screen);
  cursor.Restore(m.screen);
  return true;
}

}  // namespace orv
