// The proof of the A/R configuration and of the files the end of the run creates.
//
// Every old A/R configuration record (from record 1) becomes the next new one, made of
// zero bytes: the four text lines and the two notes (each at most 50 characters), the
// two G/L accounts widened with their sign, the code, and the new version's settings 1
// to 9 set to 5, 1, 66, 4, 1, 42, 0, 0 and 2; record 0 is zero bytes.
//
// Every old A/P configuration record becomes the next new one, made of zero bytes: code
// 4, the two G/L accounts, the first detail row, 15 detail lines, the check items'
// positions (item 4 under item 3 when the block flag is "Y"), the detail columns 1, 9,
// 20, 30, 44, 58, 71, 0, every item's row and column (items 5 to 7 under item 4, the
// first block's lines from its first row, both blocks' columns) and the items in print
// order by row, then column, then number.
//
// Every old configuration record becomes the next new one, made of zero bytes: the sound
// switch, the fixed switches and settings, the date picture by the old date order, the
// time picture, the printer port of "LPT2", "COM1" or "COM2" (0 for any other), the
// texts and flags carried over, and the screen attributes and colour sets of either a
// colour or a monochrome screen (which the run found; one set or the other as a whole).
//
// The end of the run creates .GLR, .APR, .ARR and .CKF as one record of zero bytes each.
#include <algorithm>
#include <vector>

#include "common/config_record.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ar/ar_layouts.h"
#include "convert/config_convert.h"
#include "convert/end_of_run.h"
#include "convert/reconcile/proof.h"
#include "convert/reconcile/record_stream.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

bool AllZero(R r, std::size_t size) {
  return std::all_of(r, r + size, [](std::uint8_t b) { return b == 0; });
}

void ProveArConfig(const ProofFiles& files, Proof& proof) {
  const std::string old_name = files.Old(".ARF"), new_name = files.New(".ARF");
  RecordCheck check;
  check.old_file = old_name.empty() ? "A/R configuration (.ARF)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no A/R configuration";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldArf::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewArf::kSize);
  if (old_name.empty()) cmp.Extra("a new A/R configuration without an old one");
  if (new_name.empty()) cmp.Missing("the new A/R configuration (.ARF)");
  if (R h = new_name.empty() ? nullptr : new_in.Next()) {
    ++check.new_headers;
    cmp.At(-1, 0, "the file's header");
    if (!AllZero(h, NewArf::kSize)) cmp.Text("record 0", "header record", "zero", "not zero");
  }
  std::vector<std::uint8_t> want(NewArf::kSize);
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 1) {
      ++check.old_headers;
      continue;
    }
    ++check.old_live;
    std::fill(want.begin(), want.end(), 0);
    std::uint8_t* x = want.data();
    const std::pair<const Field*, const Field*> texts[] = {
        {&OldArf::AR_TEXT_1, &NewArf::AR_TEXT_1}, {&OldArf::AR_TEXT_2, &NewArf::AR_TEXT_2},
        {&OldArf::AR_TEXT_3, &NewArf::AR_TEXT_3}, {&OldArf::AR_TEXT_4, &NewArf::AR_TEXT_4},
        {&OldArf::AR_NOTE_1, &NewArf::AR_NOTE_1}, {&OldArf::AR_NOTE_2, &NewArf::AR_NOTE_2}};
    for (const auto& [from, to] : texts) rec::SetText(x, *to, rec::GetText(r, *from));
    rec::SetInt32(x, NewArf::GL_ACCOUNT_1, rec::GetInt16(r, OldArf::GL_ACCOUNT_1));
    rec::SetInt32(x, NewArf::GL_ACCOUNT_2, rec::GetInt16(r, OldArf::GL_ACCOUNT_2));
    rec::SetByte(x, NewArf::AR_CODE, rec::GetByte(r, OldArf::AR_CODE));
    const std::pair<const Field*, std::uint8_t> settings[] = {
        {&NewArf::AR_SETTING_1, 5}, {&NewArf::AR_SETTING_2, 1}, {&NewArf::AR_SETTING_3, 66},
        {&NewArf::AR_SETTING_4, 4}, {&NewArf::AR_SETTING_5, 1}, {&NewArf::AR_SETTING_6, 42},
        {&NewArf::AR_SETTING_7, 0}, {&NewArf::AR_SETTING_8, 0}, {&NewArf::AR_SETTING_9, 2}};
    for (const auto& [field, value] : settings) rec::SetByte(x, *field, value);
    R w = new_name.empty() ? nullptr : new_in.Next();
    cmp.At(n, w ? new_in.Number() : -1, "the A/R configuration");
    if (!w) {
      if (!new_name.empty()) cmp.Missing("the configuration's record");
      continue;
    }
    ++check.new_records;
    ++check.matched;
    cmp.Record(NewArf::kLayout, x, w);
  }
  while (R w = new_name.empty() ? nullptr : new_in.Next()) {
    (void)w;
    ++check.new_records;
    cmp.At(-1, new_in.Number(), "the A/R configuration");
    cmp.Extra("a configuration that no old record makes");
  }
  proof.files.push_back(std::move(check));
}

// The new configuration record that an old one makes on a colour or a monochrome screen.
void MakeConfig(R r, bool mono, std::uint8_t* x) {
  std::fill(x, x + NewCnf::kSize, 0);
  rec::SetByte(x, NewCnf::SOUND_ON, rec::GetByte(r, OldCnf::SOUND_ON));
  rec::SetByte(x, NewCnf::TONE_ON, 1);
  rec::SetByte(x, NewCnf::EXPLODE_ON, 1);
  rec::SetByte(x, NewCnf::POINT_CHAR, '.');
  rec::SetText(x, NewCnf::DATE_FORMAT,
               rec::GetByte(r, OldCnf::DATE_ORDER) != 0 ? "mm-dd-yy" : "dd.mm.yy");
  rec::SetText(x, NewCnf::TIME_FORMAT, "hh:mm:sste");
  const std::string device = rec::GetText(r, OldCnf::PRINTER_DEVICE);
  rec::SetByte(x, NewCnf::PRINTER_PORT,
               device == "LPT2"   ? 1
               : device == "COM1" ? 6
               : device == "COM2" ? 7
                                  : 0);
  rec::SetByte(x, NewCnf::FLAG_80, rec::GetByte(r, OldCnf::FLAG_80));
  rec::SetByte(x, NewCnf::SETTING_162, 1);
  rec::SetByte(x, NewCnf::SETTING_163, 2);
  rec::SetText(x, NewCnf::TEXT_1, rec::GetText(r, OldCnf::TEXT_1));
  rec::SetText(x, NewCnf::TEXT_2, rec::GetText(r, OldCnf::TEXT_2));
  rec::SetText(x, NewCnf::TEXT_3, rec::GetText(r, OldCnf::TEXT_3));
  rec::SetByte(x, NewCnf::FLAG_42, rec::GetByte(r, OldCnf::FLAG_42));
  rec::SetByte(x, NewCnf::FLAG_43, rec::GetByte(r, OldCnf::FLAG_43));
  rec::SetByte(x, NewCnf::NORMAL_ATTR, mono ? 15 : 127);
  rec::SetByte(x, NewCnf::SHELL_ATTR, mono ? 7 : 15);
  struct Set {
    const Field* field;
    std::uint8_t colour[8], mono[8];
  };
  static const Set kSets[] = {
      {&NewCnf::COLOUR_SET_1,
       {0x1A, 0x1F, 0x1E, 0x1B, 0x1B, 0x3E},
       {0x07, 0x07, 0x0F, 0x0F, 0x07, 0x70}},
      {&NewCnf::COLOUR_SET_2,
       {0x1A, 0x1F, 0x1E, 0x1B, 0x1B, 0x3E},
       {0x07, 0x07, 0x0F, 0x0F, 0x07, 0x70}},
      {&NewCnf::COLOUR_SET_3,
       {0x31, 0x30, 0x30, 0x31, 0x31, 0x7E},
       {0x07, 0x07, 0x0F, 0x0F, 0x07, 0x70}},
      {&NewCnf::COLOUR_SET_4,
       {0x1E, 0x1F, 0x1E, 0x0E, 0x19, 0x1A, 0x1C, 0x1D},
       {0x0F, 0x07, 0x0F, 0x70, 0x07, 0x70, 0x70, 0x70}},
      {&NewCnf::COLOUR_SET_5,
       {0x1E, 0x1E, 0x1F, 0x0E, 0x1C, 0x70, 0x19, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_6,
       {0x04, 0x0C, 0x0F, 0x1E, 0x0A, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_7,
       {0x02, 0x0A, 0x0F, 0x1E, 0x0C, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_8,
       {0x01, 0x09, 0x0F, 0x1E, 0x0B, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_9,
       {0x03, 0x0B, 0x0F, 0x1E, 0x0D, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_10,
       {0x03, 0x0B, 0x0F, 0x1E, 0x0E, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_11,
       {0x05, 0x0D, 0x0F, 0x1E, 0x0E, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_12,
       {0x06, 0x0E, 0x0F, 0x1E, 0x0A, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_13,
       {0x01, 0x09, 0x0F, 0x1E, 0x0B, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
      {&NewCnf::COLOUR_SET_14,
       {0x02, 0x0A, 0x0F, 0x1E, 0x0C, 0x70, 0x07, 0x78},
       {0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}},
  };
  for (const Set& set : kSets)
    std::copy_n(mono ? set.mono : set.colour, set.field->width, rec::Bytes(x, *set.field));
}

void ProveConfig(const ProofFiles& files, Proof& proof) {
  const std::string old_name = files.Old(".CNF"), new_name = files.New(".CNF");
  RecordCheck check;
  check.old_file = old_name.empty() ? "configuration (.CNF)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no configuration";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldCnf::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewCnf::kSize);
  if (old_name.empty()) cmp.Extra("a new configuration without an old one");
  if (new_name.empty()) cmp.Missing("the new configuration (.CNF)");
  if (R h = new_name.empty() ? nullptr : new_in.Next()) {
    ++check.new_headers;
    cmp.At(-1, 0, "the file's header");
    if (!AllZero(h, NewCnf::kSize)) cmp.Text("record 0", "header record", "zero", "not zero");
  }
  std::vector<std::uint8_t> want(NewCnf::kSize);
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 1) {
      ++check.old_headers;
      continue;
    }
    ++check.old_live;
    R w = new_name.empty() ? nullptr : new_in.Next();
    cmp.At(n, w ? new_in.Number() : -1, "the configuration");
    if (!w) {
      if (!new_name.empty()) cmp.Missing("the configuration's record");
      continue;
    }
    ++check.new_records;
    ++check.matched;
    // The screen the run found decides the attributes: the one the record's first
    // attribute shows, every other attribute of that screen with it.
    MakeConfig(r, rec::GetByte(w, NewCnf::NORMAL_ATTR) == 15, want.data());
    cmp.Record(NewCnf::kLayout, want.data(), w);
  }
  while (R w = new_name.empty() ? nullptr : new_in.Next()) {
    (void)w;
    ++check.new_records;
    cmp.At(-1, new_in.Number(), "the configuration");
    cmp.Extra("a configuration that no old record makes");
  }
  proof.files.push_back(std::move(check));
}

// The new A/P configuration record that an old one makes.
void MakeApConfig(R r, std::uint8_t* x) {
  std::fill(x, x + NewApf::kSize, 0);
  rec::SetByte(x, NewApf::CONFIG_CODE, 4);
  rec::SetInt32(x, NewApf::GL_ACCOUNT_1, rec::GetInt16(r, OldApc::GL_ACCOUNT_1));
  rec::SetInt32(x, NewApf::GL_ACCOUNT_2, rec::GetInt16(r, OldApc::GL_ACCOUNT_2));
  const std::uint8_t first_row = rec::GetByte(r, OldApc::DETAIL1_FIRST_ROW);
  rec::SetByte(x, NewApf::DETAIL1_FIRST_ROW, first_row);
  constexpr int kDetailLines = 15;
  rec::SetByte(x, NewApf::DETAIL_LINES, kDetailLines);
  struct Pos {
    std::uint8_t row, column;
  };
  const auto old_pos = [&](const Field& row, const Field& column) {
    return Pos{rec::GetByte(r, row), rec::GetByte(r, column)};
  };
  const Pos p1 = old_pos(OldApc::POS_1_ROW, OldApc::POS_1_COL);
  const Pos p2 = old_pos(OldApc::POS_2_ROW, OldApc::POS_2_COL);
  const Pos p3 = old_pos(OldApc::POS_3_ROW, OldApc::POS_3_COL);
  const Pos p5 = old_pos(OldApc::POS_5_ROW, OldApc::POS_5_COL);
  const Pos p6 = old_pos(OldApc::POS_6_ROW, OldApc::POS_6_COL);
  const Pos p7 = old_pos(OldApc::POS_7_ROW, OldApc::POS_7_COL);
  const Pos p4 = rec::GetByte(r, OldApc::BLOCK_FLAG) == 'Y'
                     ? Pos{static_cast<std::uint8_t>(p3.row + 1), p3.column}
                     : Pos{0, 0};
  const std::pair<const Field*, Pos> positions[] = {
      {&NewApf::POS_1, p1}, {&NewApf::POS_2, p2}, {&NewApf::POS_3, p3}, {&NewApf::POS_4, p4},
      {&NewApf::POS_5, p5}, {&NewApf::POS_6, p6}, {&NewApf::POS_7, p7}};
  for (const auto& [field, pos] : positions) {
    rec::SetByte(x, *field, pos.row, 0);
    rec::SetByte(x, *field, pos.column, 1);
  }
  static constexpr std::uint8_t kColumns[] = {1, 9, 20, 30, 44, 58, 71, 0};
  for (int c = 0; c < 8; ++c) rec::SetByte(x, NewApf::DETAIL_COLUMNS, kColumns[c], c);
  // Every item's position, item n at index n.
  std::vector<Pos> item(kCheckItems + 1, Pos{0, 0});
  item[1] = p1;
  item[2] = p2;
  item[3] = p3;
  item[4] = p4;
  for (int k = 1; k <= 3; ++k)
    item[static_cast<std::size_t>(4 + k)] = {static_cast<std::uint8_t>(p4.row + k), p4.column};
  item[8] = p5;
  item[9] = p6;
  for (int i = 1; i <= kDetailLines; ++i)
    for (int c = 1; c <= 8; ++c) {
      const auto first = static_cast<std::size_t>(8 * i + c + 1);
      if (first_row > 0) item[first].row = static_cast<std::uint8_t>(first_row + i - 1);
      item[first].column = kColumns[c - 1];
      item[first + 144].column = kColumns[c - 1];
    }
  std::vector<int> order(kCheckItems);
  for (int n = 1; n <= kCheckItems; ++n) {
    std::uint8_t* at = rec::Bytes(x, NewApf::ITEM_POS, n - 1);
    at[0] = item[static_cast<std::size_t>(n)].row;
    at[1] = item[static_cast<std::size_t>(n)].column;
    order[static_cast<std::size_t>(n - 1)] = n;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Pos pa = item[static_cast<std::size_t>(a)], pb = item[static_cast<std::size_t>(b)];
    return pa.row != pb.row ? pa.row < pb.row : pa.column < pb.column;
  });
  for (int n = 0; n < kCheckItems; ++n)
    rec::SetInt16(x, NewApf::PRINT_ORDER,
                  static_cast<std::int16_t>(order[static_cast<std::size_t>(n)]), n);
}

void ProveApConfig(const ProofFiles& files, Proof& proof) {
  const std::string old_name = files.Old(".APC"), new_name = files.New(".APF");
  RecordCheck check;
  check.old_file = old_name.empty() ? "A/P configuration (.APC)" : old_name;
  check.new_file = new_name.empty() ? "A/P configuration (.APF)" : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no A/P configuration";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldApc::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewApf::kSize);
  if (old_name.empty()) cmp.Extra("a new A/P configuration without an old one");
  if (new_name.empty()) cmp.Missing("the new A/P configuration (.APF)");
  if (R h = new_name.empty() ? nullptr : new_in.Next()) {
    ++check.new_headers;
    cmp.At(-1, 0, "the file's header");
    if (!AllZero(h, NewApf::kSize)) cmp.Text("record 0", "header record", "zero", "not zero");
  }
  std::vector<std::uint8_t> want(NewApf::kSize);
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 1) {
      ++check.old_headers;
      continue;
    }
    ++check.old_live;
    MakeApConfig(r, want.data());
    R w = new_name.empty() ? nullptr : new_in.Next();
    cmp.At(n, w ? new_in.Number() : -1, "the A/P configuration");
    if (!w) {
      if (!new_name.empty()) cmp.Missing("the configuration's record");
      continue;
    }
    ++check.new_records;
    ++check.matched;
    cmp.Record(NewApf::kLayout, want.data(), w);
  }
  while (R w = new_name.empty() ? nullptr : new_in.Next()) {
    (void)w;
    ++check.new_records;
    cmp.At(-1, new_in.Number(), "the A/P configuration");
    cmp.Extra("a configuration that no old record makes");
  }
  proof.files.push_back(std::move(check));
}

void ProveEmptyFiles(const ProofFiles& files, Proof& proof) {
  for (const auto& empty : kEmptyFiles) {
    const std::string ext = empty.ext;
    const std::string name = files.New(ext);
    RecordCheck check;
    check.old_file = "made by the end of the run";
    check.new_file = name.empty() ? ext : name;
    if (name.empty()) {
      // A run always makes them; a comparison without them says so.
      check.absent = "no " + ext + " file (the end of the run makes it empty)";
      proof.files.push_back(std::move(check));
      continue;
    }
    Comparer cmp(check);
    RecordStream in(files.new_dir / name, empty.size);
    while (R r = in.Next()) {
      cmp.At(-1, in.Number(), "the empty file " + ext);
      if (in.Number() == 0) {
        ++check.new_headers;
        ++check.matched;
        if (!AllZero(r, empty.size))
          cmp.Text("record 0", "record of zero bytes", "zero", "not zero");
      } else {
        ++check.new_records;
        cmp.Extra("a record in a file made empty");
      }
    }
    if (check.new_headers == 0) {
      cmp.At(-1, -1, "the empty file " + ext);
      cmp.Missing("its one record of zero bytes");
    } else if (in.Trailing() != 0) {
      cmp.At(-1, in.Number() + 1, "the empty file " + ext);
      cmp.Extra("bytes after its record");
    }
    proof.files.push_back(std::move(check));
  }
}

}  // namespace

void ProveConfigsAndEmptyFiles(const ProofFiles& files, Proof& proof) {
  ProveConfig(files, proof);
  ProveApConfig(files, proof);
  ProveArConfig(files, proof);
  ProveEmptyFiles(files, proof);
}

}  // namespace orv::reconcile
