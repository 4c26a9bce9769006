/*
 * Carries one file conversion from the old record layout to the new. RunFrame drives a Frame
 * through opening, headers, data loop and closing, and the converter's hooks turn old_rec into
 * records they write through the same Frame. File calls are not checked one by one: a failed read
 * stays pending, ends the loop, and reaches the caller through the watch's Outcome.
 */
#include "convert/frame.h"

#include <charconv>

namespace orv {

// setup is kept by reference, so the caller's FrameSetup must outlive the Frame.
Frame::Frame(Run& r, const FrameSetup& s)
    : run(r),
      setup(s),
      old_file(r.m.dos),
      new_file(r.m.dos),
      old_rec(s.old_size, 0),
      new_rec(s.new_size, 0),
      count(s.count_start) {}

std::string Frame::OldName() const {
  return run.SetFile(setup.handling == OldFileHandling::kRenameToOld ? std::string_view(".OLD")
                                                                     : setup.old_ext);
}

std::string Frame::NewName() const { return run.SetFile(setup.new_ext); }

void Frame::Begin() {
  Screen& s = run.m.screen;
  s.Write(setup.title);
  progress_col = s.CursorCol();
  progress_row = s.CursorRow();
  if (setup.handling == OldFileHandling::kRenameToOld) {
    // DOS does not rename onto an existing name, so a leftover .OLD has to go first.
    if (setup.clear_old) DeleteOld(run);
    run.m.dos.Rename(run.SetFile(setup.old_ext), run.SetFile(".OLD"));
  }
  old_file.Assign(OldName());
  old_file.ResetOnlyReading(setup.old_size);
  new_file.Assign(NewName());
  new_file.Rewrite(setup.new_size);
  run.m.Refresh();
}

void Frame::ReadHeaders() {
  for (int i = 0; i < setup.skip_headers; ++i) {
    old_file.Read(old_rec.data());
    headers.push_back(old_rec);
  }
}

void Frame::WriteZeroHeader() {
  std::vector<std::uint8_t> zero(setup.new_size, 0);
  new_file.Write(zero.data());
}

void Frame::ShowCount() {
  Screen& s = run.m.screen;
  const Rect& w = s.Window();
  // GotoXY counts from the window's corner: saved column 30 in a window starting at column 5
  // becomes 26.
  s.GotoXY(progress_col - w.x1 + 1, progress_row - w.y1 + 1);
  char digits[12];  // an Int32 with its sign
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  s.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  run.m.Refresh();
}

void Frame::ReadNext() {
  old_file.Read(old_rec.data());
  ++count;
  if (setup.count == CountDisplay::kAfterRead) ShowCount();
}

void Frame::Write(const std::uint8_t* record) {
  new_file.Write(record);
  // Only ReadNext raises count, so an old record mapped into two new ones shows the same number
  // twice.
  if (setup.count == CountDisplay::kAfterWrite) ShowCount();
}

void Frame::CloseFiles() {
  old_file.Close();
  new_file.Close();
}

void Frame::End() {
  run.m.screen.WriteLn();
  run.m.Refresh();
}

Outcome RunFrame(Run& run, const FrameSetup& setup, const ConverterHooks& hooks) {
  const OutcomeWatch watch(run);
  Frame f(run, setup);
  f.Begin();
  f.ReadHeaders();
  if (setup.zero_header) {
    f.WriteZeroHeader();
  } else if (hooks.header) {
    hooks.header(f);
  }
  // Done once, not per record: bytes that a map hook leaves unset carry over from the record
  // before.
  std::fill(f.new_rec.begin(), f.new_rec.end(), 0);
  while (!f.AtEnd()) {
    f.ReadNext();
    if (f.ReadFailed()) break;
    bool deleted = hooks.deleted ? hooks.deleted(f) : (setup.skip_deleted && f.OldStatus() != 0);
    // ReadNext has already counted the record, so skipped ones leave gaps in a count shown after
    // writes.
    if (deleted) continue;
    if (hooks.map) hooks.map(f);
  }
  f.CloseFiles();
  if (hooks.post) hooks.post(f);
  f.End();
  return watch.Result();
}

}  // namespace orv
