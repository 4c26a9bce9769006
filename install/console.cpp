/*
 * Reads keys into the run's shared fields and sets colours and text on the screen; WaitAnyKey and
 * PollEscape both go through ReadKeyCode, so an Esc met in either sets Aborted, which nothing here
 * clears.
 */
#include "install/console.h"

#include "common/keyboard.h"

namespace orv::install {

namespace {
constexpr char kPressAnyKey[] = " PRESS ANY KEY TO CONTINUE ";
constexpr int kPromptRow = 25, kPromptCol = 27;
constexpr std::uint8_t kPromptAttr = 0x8F, kClearedAttr = 0x00;
}  // namespace

std::int16_t ReadKeyCode(InstallRun& run) {
  run.ExtendedKey = false;
  KeyCode k = run.m.ReadKey();
  std::uint8_t ch = key::CharOf(k);
  // An extended key has character 0 and its scan code in the high byte: 0x4800 gives 72, kUp.
  if (ch == 0) {
    ch = static_cast<std::uint8_t>(k >> 8);
    run.ExtendedKey = true;
  }
  run.KeyCode = ch;
  run.KeyChar = static_cast<char>(ch);
  if (run.KeyCode == code::kEsc) run.Aborted = true;
  return run.KeyCode;
}

void ShortBeep(InstallRun& run) {
  run.m.Sound(800);
  run.m.Delay(200);
  run.m.NoSound();
}

void WaitAnyKey(InstallRun& run) {
  Screen& s = run.m.screen;
  s.FastWrite(kPressAnyKey, kPromptRow, kPromptCol, kPromptAttr);
  run.KeyCode = ReadKeyCode(run);
  s.FastWrite(RepeatChar(' ', sizeof kPressAnyKey - 1), kPromptRow, kPromptCol, kClearedAttr);
}

void PollEscape(InstallRun& run) {
  // Takes one key at most, and a key other than Esc is used up too.
  if (run.m.KeyPressed()) run.KeyCode = ReadKeyCode(run);
}

void TextColor(Machine& m, std::uint8_t colour) {
  // Colour 30 (0x1E) becomes 0x8E; on background 1 the attribute is then 0x9E.
  if (colour > 0x0F) colour = static_cast<std::uint8_t>((colour & 0x0F) | 0x80);
  m.screen.SetTextAttr(static_cast<std::uint8_t>((m.screen.TextAttr() & 0x70) | colour));
}

void TextBackground(Machine& m, std::uint8_t colour) {
  m.screen.SetTextAttr(
      static_cast<std::uint8_t>((m.screen.TextAttr() & 0x8F) | ((colour & 0x07) << 4)));
}

std::string Centre(std::string_view text, int width) {
  int len = static_cast<int>(text.size());
  if (len >= width) return std::string(text);
  // An odd spare blank goes to the right: 3 characters in width 8 get 2 before and 3 after.
  int left = (width - len) / 2;
  std::string r = RepeatChar(' ', left);
  r += text;
  r += RepeatChar(' ', width - len - left);
  return r;
}

void WriteAt(Machine& m, int x, int y, std::string_view text) {
  m.screen.GotoXY(x, y);
  m.screen.Write(text);
}

}  // namespace orv::install
