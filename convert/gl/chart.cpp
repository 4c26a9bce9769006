// "CONVERT CHART OF ACCOUNTS:" — the set's .CHR becomes the new account file .GLA; then,
// when the set has a .BUD, "CONVERT Budget:" writes each account's twelve monthly budget
// amounts into its .GLA record.
#include <string>

#include "common/bcd.h"
#include "common/guarded_io.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/gl/chart_table.h"
#include "convert/gl/gl_layouts.h"

namespace orv {

namespace {

// Record 0 of .GLA: the titles of old records 1 and 2 (the second and third header records).
void WriteChartHeader(Frame& f) {
  std::vector<std::uint8_t> header(GlaHeader::kSize, 0);
  rec::CopyText(header.data(), GlaHeader::TITLE_1, f.headers[1].data(), OldChr::ACCOUNT_NAME);
  rec::CopyText(header.data(), GlaHeader::TITLE_2, f.headers[2].data(), OldChr::ACCOUNT_NAME);
  // Written without the count display: the count shows data records only.
  f.new_file.Write(header.data());
}

// One account. The buffer is zero-filled once before the first account only, so a shorter
// name leaves the tail of the one before behind its length byte.
void MapAccount(Frame& f) {
  const std::uint8_t* o = f.old_rec.data();
  std::uint8_t* n = f.new_rec.data();
  const std::int32_t account = rec::GetInt16(o, OldChr::ACCOUNT_NO);
  rec::SetInt32(n, NewGla::STATUS, 0);
  rec::SetByte(n, NewGla::ACCOUNT_TYPE, rec::GetByte(o, OldChr::ACCOUNT_TYPE));
  rec::SetInt32(n, NewGla::ACCOUNT_NO, account);
  rec::CopyText(n, NewGla::ACCOUNT_NAME, o, OldChr::ACCOUNT_NAME);
  // Accounts ending in 9 are totals: type "2" for those ending in 99, "1" for the others,
  // and no balance. The remainder keeps the sign of the number, so only positive ones.
  if (account % 10 == 9) {
    rec::SetByte(n, NewGla::ACCOUNT_TYPE, account % 100 == 99 ? '2' : '1');
    rec::SetReal6(n, NewGla::BALANCE, Real6{});
  } else {
    rec::SetReal6(n, NewGla::BALANCE, BcdToCents(rec::Bytes(o, OldChr::BALANCE)));
  }
  f.Write();
}

Outcome ConvertChartOfAccounts(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT CHART OF ACCOUNTS:",
      .old_ext = ".CHR",
      .old_size = OldChr::kSize,
      .new_ext = ".GLA",
      .new_size = NewGla::kSize,
      .handling = OldFileHandling::kNewName,
      .skip_headers = kOldChrHeaders,
      .zero_header = false,
      .count = CountDisplay::kAfterWrite,  // every data record is written
      .skip_deleted = false,               // every data record is converted
      .count_start = 2,
  };
  ConverterHooks hooks;
  hooks.header = WriteChartHeader;
  hooks.map = MapAccount;
  return RunFrame(run, kSetup, hooks);
}

// Writes a count at a remembered absolute screen position.
void ShowCountAt(Machine& m, int col, int row, std::int32_t count) {
  const Rect& w = m.screen.Window();
  m.screen.GotoXY(col - w.x1 + 1, row - w.y1 + 1);
  m.screen.Write(std::to_string(count));
  m.Refresh();
}

void ConvertBudget(Run& run) {
  Machine& m = run.m;
  run.TableSetName = run.DataSetName.substr(0, 40);
  // Whatever the load gave: budgets of accounts that are not in the table are skipped.
  LoadChart(run);
  ChartOfAccounts& t = ChartOf(run);

  m.screen.Write("CONVERT Budget:");
  const int col = m.screen.CursorCol(), row = m.screen.CursorRow();
  RecordFile bud(m.dos);
  bud.Assign(run.SetFile(".BUD"));
  bud.ResetOnlyReading(OldBud::kSize);
  std::vector<std::uint8_t> old_rec(OldBud::kSize, 0);
  bud.Read(old_rec.data());
  std::int32_t count = 0;
  while (!bud.Eof()) {
    ++count;
    ShowCountAt(m, col, row, count);
    bud.Read(old_rec.data());
    // A failed read ends the loop with its result pending for the next check: the
    // account lookups below would take it, and the loop would read again for ever on
    // a disk that keeps failing.
    if (m.dos.PendingResult() != 0) break;
    const std::uint8_t* o = old_rec.data();
    if (!FindAccount(run, rec::GetInt16(o, OldBud::ACCOUNT_NO))) continue;
    if (!ReadAccountRecord(run, t.ChartIndex)) continue;
    for (int month = 0; month < 12; ++month) {
      const Real6 amount = BcdToCents(rec::Bytes(o, OldBud::BUDGET, month));
      rec::SetReal6(t.AccountRecord.data(), NewGla::BUDGET, amount, month);
    }
    RecordFile gla(m.dos);
    OpenRecordFile(run, gla, run.TableSetName + ".GLA", NewGla::kSize);
    if (!run.AbortFlag) {
      WriteRecordAt(run, gla, t.Entry(t.ChartIndex).RECORD_NO, t.AccountRecord.data());
      CloseRecordFile(run, gla);
    }
  }
  bud.Close();
  m.screen.WriteLn();
  m.Refresh();
}

}  // namespace

Outcome ConvertChart(Run& run) {
  // The budget phase and the test for its file are the converter's work too.
  const OutcomeWatch watch(run);
  Outcome outcome = ConvertChartOfAccounts(run);
  if (FileExists(run, run.SetFile(".BUD"))) ConvertBudget(run);
  return outcome.Then(watch.Result());
}

}  // namespace orv
