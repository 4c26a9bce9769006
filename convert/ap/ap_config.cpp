/*
 * Turns an old A/P configuration record into a new one and works out where on a check each item
 * goes and in what order the items print. For each old record the frame hands over, the hook maps
 * the fields and then has the layout built from the new record itself, so the positions must be in
 * place before that last step. The mapping also leaves the first G/L account in the run, where the
 * transaction converter takes it for later records of a batch, so this conversion has to come
 * first.
 */
#include "convert/ap/ap_config.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "convert/ap/ap_layouts.h"
#include "convert/converters.h"
#include "convert/frame.h"

namespace orv {

namespace {

// Row comes before column, the same byte order as in the POS_n fields and ITEM_POS.
struct Position {
  std::uint8_t row;
  std::uint8_t col;
};

// Fits only fields with two byte elements, such as POS_n; the old record keeps row and column in
// separate fields.
Position GetPos(const std::uint8_t* r, const Field& f) {
  return {rec::GetByte(r, f, 0), rec::GetByte(r, f, 1)};
}
void SetPos(std::uint8_t* r, const Field& f, Position p) {
  rec::SetByte(r, f, p.row, 0);
  rec::SetByte(r, f, p.col, 1);
}

// Rows are bytes: 255 + 1 gives 0.
std::uint8_t RowPlus(std::uint8_t row, int k) { return static_cast<std::uint8_t>(row + k); }

// Item n (1 to 297) of ITEM_POS.
std::uint8_t* ItemPos(std::uint8_t* r, int n) { return rec::Bytes(r, NewApf::ITEM_POS, n - 1); }

}  // namespace

void InitCheckLayout(Run& run, std::uint8_t* r) {
  run.m.screen.Write(" Initializing checkwriting parameters.");
  run.m.Refresh();

  // Entries not filled below stay at row 0, column 0, so unused detail lines still get a defined
  // place in the order.
  std::array<Position, kCheckItems + 1> pos{};  // item n at pos[n]
  const Position pos_4 = GetPos(r, NewApf::POS_4);
  pos[1] = GetPos(r, NewApf::POS_1);
  pos[2] = GetPos(r, NewApf::POS_2);
  pos[3] = GetPos(r, NewApf::POS_3);
  pos[4] = pos_4;
  // Items 5 to 7 are stacked under item 4: with POS_4 at row 11, they take rows 11 + 1 to 11 + 3
  // in the same column.
  for (int k = 1; k <= 3; ++k) pos[4 + k] = {RowPlus(pos_4.row, k), pos_4.col};
  pos[8] = GetPos(r, NewApf::POS_5);
  pos[9] = GetPos(r, NewApf::POS_6);

  // Each block has room for 18 lines.
  const int lines = std::min<int>(rec::GetByte(r, NewApf::DETAIL_LINES), 18);
  const std::uint8_t first_rows[2] = {rec::GetByte(r, NewApf::DETAIL1_FIRST_ROW),
                                      rec::GetByte(r, NewApf::DETAIL2_FIRST_ROW)};
  for (int block = 0; block < 2; ++block) {
    // The smallest index is 8 x 1 + 1 + 1 = 10, the largest 8 x 18 + 8 + 145 = 297, the last entry
    // of the array.
    const int base = 1 + 144 * block;
    for (int i = 1; i <= lines; ++i) {
      for (int c = 1; c <= 8; ++c) {
        Position& p = pos[static_cast<std::size_t>(8 * i + c + base)];
        // A first row of 0 leaves the block's rows at 0 while its columns are still set, so its
        // cells sort ahead of everything on row 1 or below.
        if (first_rows[block] > 0) p.row = RowPlus(first_rows[block], i - 1);
        p.col = rec::GetByte(r, NewApf::DETAIL_COLUMNS, c - 1);
      }
    }
  }

  std::array<std::int16_t, kCheckItems> order{};
  std::iota(order.begin(), order.end(), std::int16_t{1});
  // Many items can share a position, and only a stable sort over the ascending numbers keeps those
  // in item order.
  std::stable_sort(order.begin(), order.end(), [&pos](std::int16_t a, std::int16_t b) {
    const Position& pa = pos[static_cast<std::size_t>(a)];
    const Position& pb = pos[static_cast<std::size_t>(b)];
    return pa.row != pb.row ? pa.row < pb.row : pa.col < pb.col;
  });
  for (int n = 1; n <= kCheckItems; ++n) {
    std::uint8_t* p = ItemPos(r, n);
    p[0] = pos[static_cast<std::size_t>(n)].row;
    p[1] = pos[static_cast<std::size_t>(n)].col;
    rec::SetInt16(r, NewApf::PRINT_ORDER, order[static_cast<std::size_t>(n - 1)], n - 1);
  }
}

void MapApConfig(Run& run, const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  std::fill(n, n + NewApf::kSize, 0);
  SetByte(n, NewApf::CONFIG_CODE, 4);
  SetInt32(n, NewApf::AP_NUMBER_1, 0);
  SetInt32(n, NewApf::GL_ACCOUNT_1, GetInt16(o, OldApc::GL_ACCOUNT_1));
  SetInt32(n, NewApf::GL_ACCOUNT_2, GetInt16(o, OldApc::GL_ACCOUNT_2));
  // Overwritten by each record mapped, so the last one decides the account.
  run.ApConfigAccount = GetInt32(n, NewApf::GL_ACCOUNT_1);
  SetInt32(n, NewApf::AP_NUMBER_2, 0);
  SetByte(n, NewApf::DETAIL1_FIRST_ROW, GetByte(o, OldApc::DETAIL1_FIRST_ROW));
  SetByte(n, NewApf::DETAIL2_FIRST_ROW, 0);
  SetByte(n, NewApf::DETAIL_LINES, kDetailLines);

  const Position pos_3{GetByte(o, OldApc::POS_3_ROW), GetByte(o, OldApc::POS_3_COL)};
  SetPos(n, NewApf::POS_1, {GetByte(o, OldApc::POS_1_ROW), GetByte(o, OldApc::POS_1_COL)});
  SetPos(n, NewApf::POS_2, {GetByte(o, OldApc::POS_2_ROW), GetByte(o, OldApc::POS_2_COL)});
  SetPos(n, NewApf::POS_3, pos_3);
  SetPos(n, NewApf::POS_5, {GetByte(o, OldApc::POS_5_ROW), GetByte(o, OldApc::POS_5_COL)});
  SetPos(n, NewApf::POS_6, {GetByte(o, OldApc::POS_6_ROW), GetByte(o, OldApc::POS_6_COL)});
  SetPos(n, NewApf::POS_7, {GetByte(o, OldApc::POS_7_ROW), GetByte(o, OldApc::POS_7_COL)});
  // With BLOCK_FLAG "Y" four lines are printed below item 3.
  const bool block = GetByte(o, OldApc::BLOCK_FLAG) == 'Y';
  // With item 3 at row 10, column 5, POS_4 becomes row 11, column 5, and the layout puts items 4
  // to 7 on rows 11 to 14.
  SetPos(n, NewApf::POS_4, block ? Position{RowPlus(pos_3.row, 1), pos_3.col} : Position{0, 0});

  for (int c = 0; c < 8; ++c) SetByte(n, NewApf::DETAIL_COLUMNS, kDetailColumns[c], c);
  // Must stay last, since it reads the positions, detail rows and columns stored above.
  InitCheckLayout(run, n);
}

Outcome ConvertApConfig(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT A/P CONFIGURATION:",
      .old_ext = ".APC",
      .old_size = OldApc::kSize,
      .new_ext = ".APF",
      .new_size = NewApf::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 1,
      .zero_header = true,
  };
  ConverterHooks hooks;
  hooks.map = [&run](Frame& f) {
    MapApConfig(run, f.old_rec.data(), f.new_rec.data());
    f.Write();
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
