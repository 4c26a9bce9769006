// The Accounts Payable files of the sample set: vendors whose names clash in their
// first letters, the A/P configuration with a check layout, and transactions with
// unpaid and paid batches, deductions, batches of several lines ended by "Z", heads
// whose sides balance, debit memos and a deleted record; with --unusual-batches also
// records before the first head, batches closed twice, paid batches never closed,
// checks on later lines, deleted heads and closings and lower-case marks.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "tools/mkdataset/sample.h"

namespace orv::sample {
namespace {

using Record = std::vector<std::uint8_t>;

void SetBcd(std::uint8_t* r, const Field& f, const std::string& decimal) {
  const Bcd10Bytes b = EncodeBcd(decimal);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f));
}

struct Vendor {
  const char* name;
  const char* sort_name;
  const char* address;
  const char* city;
  const char* state;
  const char* zip;
  const char* phone;
  std::int16_t rate;
};

// Several vendors share their first letters: their alphabetic numbers clash.
constexpr Vendor kVendors[] = {
    {"Smith Supply Company", "Smith Supply", "400 Industrial Pkwy", "Springfield", "IL", "62702",
     "217-555-0140", 200},
    {"Smith Tools", "Smith Tools", "18 Forge Lane", "Decatur", "IL", "62521", "217-555-0177", 0},
    {"Smithers & Sons", "smithers", "9 Elm Street", "Peoria", "IL", "61602", "309-555-0113", 150},
    {"Smith Co", "Smith Co", "2200 Route 66", "Bloomington", "IL", "61701", "309-555-0190", 0},
    {"ACE HARDWARE", "", "77 Main Street", "Springfield", "IL", "62701", "217-555-0102", 0},
    {"Acme Paper Co", "Acme Paper", "5 Mill Road", "Champaign", "IL", "61820", "217-555-0155", 250},
    {"Acme Printing", "Acme Printing", "61 Press Court", "Urbana", "IL", "61801", "217-555-0166",
     0},
    {"Prairie Power & Light", "Prairie Power", "1 Utility Plaza", "Springfield", "IL", "62703",
     "217-555-0001", 0},
    {"Lincoln Office Furniture", "Lincoln Office", "300 Capitol Ave", "Springfield", "IL",
     "62704-1180", "217-555-0123", 100},
    {"Jones Freight Lines", "Jonesc", "45 Depot Street", "Normal", "IL", "61761", "309-555-0148",
     0},
    {"Jones Courier", "JONESC", "12 Depot Street", "Normal", "IL", "61761", "309-555-0149", 0},
};
constexpr int kVendorKinds = sizeof kVendors / sizeof kVendors[0];

std::int16_t VendorNumber(int copy, int kind) {
  return static_cast<std::int16_t>(10 + copy * 20 + kind);
}

// A larger set has about one vendor for every 1.25 scale steps (about 2,000 at --scale
// 2500): one copy of the vendors above every 15 steps, at most 166 copies, so that the
// vendors' alphabetic numbers stay within NumberMap's 2000 entries.
int VendorCopies(const Context& c) { return std::clamp((c.scale + 14) / 15, 1, 166); }

// About 20 transaction lines a scale step (about 50,000 at --scale 2500): whole copies
// of the lines, each copy with the vendors of one vendor copy in turn.
int TransactionCopies(const Context& c) { return std::max(1, 4 * c.scale / 3); }

void WriteApv(const Context& c) {
  std::vector<Record> recs(1, Record(OldApv::kSize, 0));
  for (int copy = 0; copy < VendorCopies(c); ++copy) {
    for (int k = 0; k < kVendorKinds; ++k) {
      const Vendor& v = kVendors[k];
      Record r(OldApv::kSize, 0);
      std::uint8_t* p = r.data();
      rec::SetInt16(p, OldApv::VENDOR_NO, VendorNumber(copy, k));
      rec::SetText(p, OldApv::NAME, v.name);
      rec::SetText(p, OldApv::SORT_NAME, v.sort_name);
      rec::SetText(p, OldApv::ADDRESS, v.address);
      rec::SetText(p, OldApv::CITY, v.city);
      rec::SetText(p, OldApv::STATE, v.state);
      rec::SetText(p, OldApv::ZIP, v.zip);
      rec::SetText(p, OldApv::PHONE, v.phone);
      rec::SetByte(p, OldApv::CODE_1, static_cast<std::uint8_t>(1 + k % 3));
      rec::SetByte(p, OldApv::CODE_2, static_cast<std::uint8_t>(k % 2));
      rec::SetInt16(p, OldApv::RATE, v.rate);
      recs.push_back(r);
    }
    // A vendor the old program deleted.
    Record d(OldApv::kSize, 0);
    rec::SetInt16(d.data(), OldApv::DELETED, 1);
    rec::SetInt16(d.data(), OldApv::VENDOR_NO, VendorNumber(copy, 19));
    rec::SetText(d.data(), OldApv::NAME, "Defunct Supplies");
    rec::SetText(d.data(), OldApv::SORT_NAME, "Smith Supply");
    recs.push_back(d);
  }
  WriteRecords(c.File(".APV"), recs);
}

void WriteApc(const Context& c) {
  Record r(OldApc::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldApc::GL_ACCOUNT_1, 2000);
  rec::SetInt16(p, OldApc::GL_ACCOUNT_2, 1010);
  const std::pair<const Field*, std::uint8_t> bytes[] = {
      {&OldApc::POS_1_ROW, 3},          {&OldApc::POS_1_COL, 62}, {&OldApc::POS_2_ROW, 6},
      {&OldApc::POS_2_COL, 10},         {&OldApc::POS_3_ROW, 9},  {&OldApc::POS_3_COL, 8},
      {&OldApc::POS_5_ROW, 6},          {&OldApc::POS_5_COL, 66}, {&OldApc::POS_6_ROW, 8},
      {&OldApc::POS_6_COL, 12},         {&OldApc::POS_7_ROW, 17}, {&OldApc::POS_7_COL, 50},
      {&OldApc::DETAIL1_FIRST_ROW, 20},
  };
  for (const auto& [f, v] : bytes) rec::SetByte(p, *f, v);
  rec::SetByte(p, OldApc::BLOCK_FLAG, 'Y');
  WriteRecords(c.File(".APC"), {Record(OldApc::kSize, 0), r});
}

struct Line {
  char mark;
  char type;
  int vendor_kind;
  std::int16_t dr_account, cr_account;
  const char* dr_amount;
  const char* cr_amount;
  const char* deduction;
  const char* check_no;
  const char* doc_no;
  const char* dates[3];
  const char* description;
  const char* ref;
  std::int16_t deleted = 0;
};

// One copy of the transactions; vendor_kind picks the vendor of the copy.
const Line kLines[] = {
    // An unpaid invoice with a due date and a discount date.
    {' ',
     'I',
     0,
     5100,
     2000,
     "1250.00",
     "1250.00",
     "0",
     "0",
     "S-1041",
     {"03/02/88", "04/01/88", "03/12/88"},
     "Shelving",
     "inv"},
    // An invoice paid at once, less a prompt-payment deduction.
    {' ',
     'I',
     1,
     5200,
     2000,
     "342.17",
     "342.17",
     "6.84",
     "1187",
     "T-88-17",
     {"03/04/88", "", ""},
     "Drill bits and saws",
     "tl"},
    // A batch of three lines ended by "Z", paid; the check number stands on every line.
    {'A',
     'P',
     5,
     5300,
     2000,
     "480.00",
     "612.50",
     "0",
     "1188",
     "AP-2291",
     {"03/07/88", "03/31/88", ""},
     "Copy paper, 40 cases",
     "sup"},
    {'B',
     'P',
     5,
     5310,
     2000,
     "87.50",
     "87.50",
     "0",
     "1188",
     "AP-2291",
     {"", "", ""},
     "Toner",
     "sup"},
    {'Z',
     'P',
     5,
     5320,
     2000,
     "45.00",
     "45.00",
     "0",
     "1188",
     "AP-2291",
     {"", "", ""},
     "Delivery",
     "frt"},
    // A head whose two sides balance: a batch of its own, paid with it.
    {'A',
     'I',
     7,
     6100,
     2000,
     "215.40",
     "215.40",
     "0",
     "1189",
     "",
     {"03/09/88", "", ""},
     "Electricity February",
     "utl"},
    // A debit memo (returned goods), settled by check.
    {' ',
     'D',
     2,
     2000,
     5100,
     "96.00",
     "96.00",
     "0",
     "1190",
     "DM-7",
     {"03/10/88", "", ""},
     "Returned brackets",
     "ret"},
    // A credit, unpaid.
    {' ',
     'C',
     8,
     5400,
     2000,
     "1899.00",
     "1899.00",
     "0",
     "0",
     "LOF-5512",
     {"03/11/88", "04/10/88", ""},
     "Desk and chairs",
     "fur"},
    // A batch of two lines ended by "Z"; only the head carries the check number.
    {'A',
     'I',
     9,
     5500,
     2000,
     "150.00",
     "210.00",
     "4.20",
     "1191",
     "JF-301",
     {"03/14/88", "", ""},
     "Freight in",
     "frt"},
    {'Z',
     'I',
     9,
     5510,
     2000,
     "60.00",
     "60.00",
     "0",
     "0",
     "JF-301",
     {"", "", ""},
     "Fuel surcharge",
     "frt"},
    // A line the old program deleted.
    {' ',
     'I',
     3,
     5100,
     2000,
     "10.00",
     "10.00",
     "0",
     "0",
     "VOID",
     {"03/15/88", "", ""},
     "Voided",
     "",
     1},
    {' ',
     'I',
     3,
     5600,
     2000,
     "77.25",
     "77.25",
     "0",
     "0",
     "SC-19",
     {"03/15/88", "", ""},
     "Cleaning service",
     "svc"},
    {' ',
     'I',
     4,
     5700,
     2000,
     "12.60",
     "12.60",
     "0",
     "0",
     "",
     {"03/16/88", "", ""},
     "Keys cut",
     "hw"},
    {' ',
     'P',
     10,
     5800,
     2000,
     "33.00",
     "33.00",
     "0",
     "1192",
     "JC-4",
     {"03/17/88", "", ""},
     "Courier",
     "cou"},
    {' ',
     'I',
     6,
     5900,
     2000,
     "640.00",
     "640.00",
     "12.80",
     "1193",
     "AP-881",
     {"03/18/88", "04/17/88", ""},
     "Letterheads",
     "prt"},
};

// An unusual line of the --unusual-batches block: vendor of the first copy, credit on
// the A/P account, dated in April.
Line Unusual(char mark, char type, int vendor_kind, std::int16_t dr_account, const char* dr,
             const char* cr, const char* deduction, const char* check_no, const char* description,
             std::int16_t deleted = 0) {
  Line l{mark,      type,     vendor_kind, dr_account,           2000,        dr,  cr,
         deduction, check_no, "UB",        {"04/02/88", "", ""}, description, "ub"};
  l.deleted = deleted;
  return l;
}

// Records before the first head of the file: they belong to no batch's head, so neither
// their check numbers nor the "Z" among them make a payment.
const Line kBeforeFirstHead[] = {
    Unusual('B', 'I', 0, 5100, "25.00", "25.00", "0", "1201", "Carried over, no head"),
    Unusual('Z', 'I', 0, 5100, "5.00", "5.00", "0", "1202", "Closing without a head"),
};

// Batches as old programs and hand repairs left them, after the usual transactions; the
// file ends with a paid batch that is never closed.
const Line kUnusualBatches[] = {
    // A paid head of a batch of its own (" "), then a "Z": closed twice.
    Unusual(' ', 'I', 1, 5200, "300.00", "300.00", "0", "1301", "Paid head of its own"),
    Unusual('B', 'I', 1, 5210, "20.00", "20.00", "0", "0", "Line after it"),
    Unusual('Z', 'I', 1, 5220, "10.00", "10.00", "0", "1301", "Closing after it"),
    // A paid "A" head whose sides are equal (a batch of its own), then a "Z".
    Unusual('A', 'P', 5, 5300, "150.00", "150.00", "5.00", "1302", "Equal sides, paid"),
    Unusual('Z', 'P', 5, 5310, "40.00", "40.00", "0", "0", "Closing after it"),
    // A "Z" in the middle of a paid batch, and another at its end.
    Unusual('A', 'I', 7, 6100, "500.00", "450.00", "0", "1303", "Paid batch"),
    Unusual('Z', 'I', 7, 6110, "50.00", "50.00", "0", "0", "Closing in the middle"),
    Unusual('B', 'I', 7, 6120, "30.00", "30.00", "0", "0", "Line after the closing"),
    Unusual('Z', 'I', 7, 6130, "20.00", "20.00", "0", "0", "Second closing"),
    // A paid batch that the next head cuts short: never closed.
    Unusual('A', 'I', 2, 5400, "800.00", "700.00", "16.00", "1304", "Paid, never closed"),
    Unusual('B', 'I', 2, 5410, "100.00", "100.00", "0", "0", "Its last line"),
    // A batch whose head has no check number, its later lines have one: not paid.
    Unusual('A', 'I', 3, 5500, "60.00", "90.00", "0", "0", "Head without a check"),
    Unusual('B', 'I', 3, 5510, "30.00", "30.00", "0", "1305", "Check on a later line"),
    Unusual('Z', 'I', 3, 5520, "10.00", "10.00", "0", "1305", "Check on the closing"),
    // A deleted closing, then the live one: paid once.
    Unusual('A', 'C', 8, 5600, "75.00", "120.00", "0", "1306", "Paid credit"),
    Unusual('Z', 'C', 8, 5610, "45.00", "45.00", "0", "0", "Deleted closing", 1),
    Unusual('Z', 'C', 8, 5620, "45.00", "45.00", "0", "0", "Live closing"),
    // A paid batch whose only closing was deleted: never closed.
    Unusual('A', 'I', 4, 5700, "210.00", "200.00", "0", "1307", "Paid, closing deleted"),
    Unusual('Z', 'I', 4, 5710, "10.00", "10.00", "0", "0", "Deleted closing", 1),
    // A paid batch closed; then a deleted head, whose lines belong to the batch before
    // it, and whose "Z" closes that batch again.
    Unusual('A', 'I', 6, 5800, "95.00", "90.00", "0", "1308", "Paid batch"),
    Unusual('Z', 'I', 6, 5810, "5.00", "5.00", "0", "0", "Its closing"),
    Unusual('A', 'I', 6, 5820, "44.00", "40.00", "0", "1309", "Deleted head", 1),
    Unusual('Z', 'I', 6, 5830, "4.00", "4.00", "0", "0", "Closing of the deleted head"),
    // Marks in lower case are later lines, not heads or closings.
    Unusual('A', 'I', 9, 5900, "70.00", "80.00", "0", "1310", "Paid batch"),
    Unusual('a', 'I', 9, 5910, "5.00", "5.00", "0", "0", "Lower-case a"),
    Unusual('z', 'I', 9, 5920, "5.00", "5.00", "0", "0", "Lower-case z"),
    Unusual('Z', 'I', 9, 5930, "5.00", "5.00", "0", "0", "Its closing"),
    // The last batch of the file: paid and never closed.
    Unusual('A', 'I', 10, 5950, "120.00", "100.00", "2.40", "1311", "Last batch, paid"),
    Unusual('B', 'I', 10, 5960, "20.00", "20.00", "0", "0", "Its last line"),
};

Record TransactionRecord(const Line& l, int vendor_copy) {
  Record r(OldApt::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldApt::DELETED, l.deleted);
  rec::SetByte(p, OldApt::BATCH_MARK, static_cast<std::uint8_t>(l.mark));
  rec::SetByte(p, OldApt::TRANS_TYPE, static_cast<std::uint8_t>(l.type));
  rec::SetInt16(p, OldApt::VENDOR_NO, VendorNumber(vendor_copy, l.vendor_kind));
  rec::SetInt16(p, OldApt::DR_ACCOUNT, l.dr_account);
  rec::SetInt16(p, OldApt::CR_ACCOUNT, l.cr_account);
  rec::SetInt16(p, OldApt::RATE, kVendors[l.vendor_kind].rate);
  rec::SetByte(p, OldApt::EXTRA_CODE, 'N');
  rec::SetText(p, OldApt::DOC_NO, l.doc_no);
  rec::SetText(p, OldApt::DATE_TEXT_1, l.dates[0]);
  rec::SetText(p, OldApt::DATE_TEXT_2, l.dates[1]);
  rec::SetText(p, OldApt::DATE_TEXT_3, l.dates[2]);
  rec::SetText(p, OldApt::DESCRIPTION, l.description);
  rec::SetText(p, OldApt::REF_CODE, l.ref);
  SetBcd(p, OldApt::DR_AMOUNT, l.dr_amount);
  SetBcd(p, OldApt::CR_AMOUNT, l.cr_amount);
  SetBcd(p, OldApt::DEDUCTION, l.deduction);
  SetBcd(p, OldApt::CHECK_NO, l.check_no);
  return r;
}

void WriteApt(const Context& c) {
  std::vector<Record> recs(2, Record(OldApt::kSize, 0));
  if (c.unusual_batches)
    for (const Line& l : kBeforeFirstHead) recs.push_back(TransactionRecord(l, 0));
  const int vendor_copies = VendorCopies(c);
  for (int copy = 0; copy < TransactionCopies(c); ++copy)
    for (const Line& l : kLines) recs.push_back(TransactionRecord(l, copy % vendor_copies));
  if (c.unusual_batches)
    for (const Line& l : kUnusualBatches) recs.push_back(TransactionRecord(l, 0));
  WriteRecords(c.File(".APT"), recs);
}

void WriteAp(const Context& c) {
  WriteApv(c);
  WriteApc(c);
  WriteApt(c);
}

const Registrar kAp("AP", 40, WriteAp);

}  // namespace
}  // namespace orv::sample
