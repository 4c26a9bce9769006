// The Accounts Receivable files of the sample set: the A/R configuration, customers
// whose names clash in their first letters (one of them with a vendor's), long city
// lines and missing states, and transactions in batches of several lines, payments,
// credits, missing and impossible days of the month, and a deleted record.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/ar/ar_layouts.h"
#include "tools/mkdataset/sample.h"

namespace orv::sample {
namespace {

using Record = std::vector<std::uint8_t>;

void SetBcd(std::uint8_t* r, const Field& f, const std::string& decimal) {
  const Bcd10Bytes b = EncodeBcd(decimal);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f));
}

void WriteArf(const Context& c) {
  Record r(OldArf::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetText(p, OldArf::AR_TEXT_1, "ACME TRADING COMPANY");
  rec::SetText(p, OldArf::AR_TEXT_2, "400 Main Street");
  rec::SetText(p, OldArf::AR_TEXT_3, "Springfield, IL 62701");
  rec::SetText(p, OldArf::AR_TEXT_4, "(217) 555-0100");
  rec::SetInt16(p, OldArf::GL_ACCOUNT_1, 1200);
  rec::SetInt16(p, OldArf::GL_ACCOUNT_2, 4000);
  rec::SetText(p, OldArf::AR_NOTE_1, "Terms: net 30 days from the date of the invoice.");
  // The old program kept a second note longer than the new one's 50 characters: its
  // length byte and characters, written as they stand.
  const std::string note = "A finance charge of 1.5% per month is added to all past-due balances";
  std::uint8_t* note_2 = rec::Bytes(p, OldArf::AR_NOTE_2);
  note_2[0] = static_cast<std::uint8_t>(note.size());
  std::copy(note.begin(), note.end(), note_2 + 1);
  rec::SetByte(p, OldArf::AR_CODE, 3);
  WriteRecords(c.File(".ARF"), {Record(OldArf::kSize, 0), r});
}

struct Customer {
  const char* sort_name;
  const char* name;
  const char* address;
  const char* city;
  const char* state;
  const char* zip;
  const char* phone;
  const char* value_2;
  const char* value_3;
  const char* balance;
};

constexpr Customer kCustomers[] = {
    {"", "Acme Corp", "12 Commerce Drive", "Springfield", "IL", "62701", "217-555-0190", "1.5",
     "30", "1520.75"},
    {"Acme Corner", "Acme Corner Store", "1 Corner Plaza", "Springfield", "IL", "62702",
     "217-555-0191", "0", "15", "86.40"},
    // Named like a vendor: the customer may get the same alphabetic number.
    {"Smith Co", "Smith Co", "2200 Route 66", "Bloomington", "IL", "61701", "309-555-0190", "2",
     "30", "0"},
    {"Bakers Dozen", "Baker's Dozen Cafe", "3 Market Square", "NORTH SPRINGFIELDS", "IL",
     "62701-1234", "217-555-0142", "1.25", "45", "312.00"},
    {"Prairie Schools", "Prairie School District 5", "900 Learning Lane", "Chatham", "", "62629",
     "217-555-0177", "0", "60", "12500.00"},
    {"Lincoln", "Lincoln Home Restorations", "8 Eighth Street", "Springfield", "IL", "62703",
     "217-555-0120", "1", "30", "-45.10"},
};
constexpr int kCustomerKinds = sizeof kCustomers / sizeof kCustomers[0];

std::int16_t CustomerNumber(int copy, int kind) {
  return static_cast<std::int16_t>(100 + copy * 20 + kind);
}

// A larger set has about 0.8 customers a scale step (about 2,000 at --scale 2500): one
// copy of the customers above for every 8.75 steps, at most 285 copies, so that the
// customers' alphabetic numbers stay within NumberMap's 2000 entries.
int CustomerCopies(const Context& c) { return std::clamp((4 * c.scale + 34) / 35, 1, 285); }

// About 20 transaction lines a scale step (about 50,000 at --scale 2500): whole copies
// of the lines, each copy with the customers of one customer copy in turn.
int TransactionCopies(const Context& c) { return 2 * c.scale - 1; }

void WriteCus(const Context& c) {
  std::vector<Record> recs(1, Record(OldCus::kSize, 0));
  for (int copy = 0; copy < CustomerCopies(c); ++copy) {
    for (int k = 0; k < kCustomerKinds; ++k) {
      const Customer& cu = kCustomers[k];
      Record r(OldCus::kSize, 0);
      std::uint8_t* p = r.data();
      rec::SetInt16(p, OldCus::CUSTOMER_NO, CustomerNumber(copy, k));
      rec::SetText(p, OldCus::SORT_NAME, cu.sort_name);
      rec::SetText(p, OldCus::NAME, cu.name);
      rec::SetText(p, OldCus::ADDRESS, cu.address);
      rec::SetText(p, OldCus::CITY, cu.city);
      rec::SetText(p, OldCus::STATE, cu.state);
      rec::SetText(p, OldCus::ZIP, cu.zip);
      rec::SetText(p, OldCus::PHONE, cu.phone);
      rec::SetByte(p, OldCus::CODE_1, static_cast<std::uint8_t>(1 + k % 4));
      SetBcd(p, OldCus::VALUE_2, cu.value_2);
      SetBcd(p, OldCus::VALUE_3, cu.value_3);
      SetBcd(p, OldCus::VALUE_4, cu.balance);
      recs.push_back(r);
      if (k == 2) {
        // A customer the old program deleted, among the live ones.
        Record d(OldCus::kSize, 0);
        rec::SetInt16(d.data(), OldCus::DELETED, 1);
        rec::SetInt16(d.data(), OldCus::CUSTOMER_NO, CustomerNumber(copy, 19));
        rec::SetText(d.data(), OldCus::NAME, "Acme Closed Account");
        recs.push_back(d);
      }
    }
  }
  WriteRecords(c.File(".CUS"), recs);
}

struct Date {
  std::int16_t day, month, year;
};

struct Line {
  char mark;
  char type;
  int customer_kind;
  Date dates[3];  // transaction date, second and third date
  std::int16_t dr_account, cr_account;
  const char* amount;
  const char* doc_no;
  const char* doc_no_2;
  const char* description;
  const char* ref;
  std::int16_t deleted = 0;
};

const Line kLines[] = {
    // An invoice of three lines.
    {'A',
     'I',
     0,
     {{2, 3, 88}, {1, 4, 88}, {0, 0, 0}},
     1200,
     4000,
     "1200.00",
     "10231",
     "PO-55",
     "Widgets",
     "inv"},
    {'B',
     'I',
     0,
     {{2, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     1200,
     4010,
     "300.00",
     "10231",
     "PO-55",
     "Installation",
     "inv"},
    {'B',
     'I',
     0,
     {{2, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     1200,
     2300,
     "20.75",
     "10231",
     "PO-55",
     "Sales tax",
     "tax"},
    // A payment received.
    {' ',
     'P',
     1,
     {{7, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     1010,
     1200,
     "86.40",
     "CK 4471",
     "",
     "Payment, thank you",
     "pmt"},
    // An invoice with an impossible due date (31 April), repaired to the 30th.
    {' ',
     'I',
     3,
     {{31, 3, 88}, {31, 4, 88}, {15, 4, 88}},
     1200,
     4000,
     "312.00",
     "10232",
     "",
     "Catering",
     "inv"},
    // A credit memo of two lines, the second with its own type letter.
    {'A',
     'C',
     5,
     {{9, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     4000,
     1200,
     "40.00",
     "CM-12",
     "10198",
     "Returned tiles",
     "crm"},
    {'B',
     'X',
     5,
     {{9, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     2300,
     1200,
     "5.10",
     "CM-12",
     "10198",
     "Tax on return",
     "crm"},
    // A line the old program deleted.
    {' ',
     'I',
     4,
     {{10, 3, 88}, {0, 0, 0}, {0, 0, 0}},
     1200,
     4000,
     "99.00",
     "VOID",
     "",
     "Voided",
     "",
     1},
    {' ',
     'I',
     4,
     {{10, 3, 88}, {9, 4, 88}, {0, 0, 0}},
     1200,
     4020,
     "12500.00",
     "10233",
     "BID-88",
     "Gym floor",
     "inv"},
    {' ',
     'P',
     2,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
     1010,
     1200,
     "0",
     "",
     "",
     "No-charge adjustment",
     "adj"},
};

Record TransactionRecord(const Line& l, int customer_copy) {
  Record r(OldArt::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldArt::DELETED, l.deleted);
  rec::SetByte(p, OldArt::BATCH_MARK, static_cast<std::uint8_t>(l.mark));
  rec::SetByte(p, OldArt::TRANS_TYPE, static_cast<std::uint8_t>(l.type));
  rec::SetInt16(p, OldArt::CUSTOMER_NO, CustomerNumber(customer_copy, l.customer_kind));
  const Field* days[3][3] = {{&OldArt::DAY, &OldArt::MONTH, &OldArt::YEAR},
                             {&OldArt::DAY_2, &OldArt::MONTH_2, &OldArt::YEAR_2},
                             {&OldArt::DAY_3, &OldArt::MONTH_3, &OldArt::YEAR_3}};
  for (int d = 0; d < 3; ++d) {
    rec::SetInt16(p, *days[d][0], l.dates[d].day);
    rec::SetInt16(p, *days[d][1], l.dates[d].month);
    rec::SetInt16(p, *days[d][2], l.dates[d].year);
  }
  rec::SetText(p, OldArt::DESCRIPTION, l.description);
  rec::SetText(p, OldArt::REF_CODE, l.ref);
  rec::SetText(p, OldArt::DOC_NO, l.doc_no);
  rec::SetText(p, OldArt::DOC_NO_2, l.doc_no_2);
  rec::SetInt16(p, OldArt::DR_ACCOUNT, l.dr_account);
  rec::SetInt16(p, OldArt::CR_ACCOUNT, l.cr_account);
  SetBcd(p, OldArt::DR_AMOUNT, l.amount);
  SetBcd(p, OldArt::CR_AMOUNT, l.amount);
  rec::SetByte(p, OldArt::EXTRA_CODE, 'N');
  return r;
}

// A line of the --unusual-batches records, dated in March 1988.
Line Unusual(char mark, char type, int customer_kind, std::int16_t day, std::int16_t dr_account,
             std::int16_t cr_account, const char* amount, const char* doc_no,
             const char* description, const char* ref, std::int16_t deleted = 0) {
  Line l{mark,
         type,
         customer_kind,
         {{day, 3, 88}, {0, 0, 0}, {0, 0, 0}},
         dr_account,
         cr_account,
         amount,
         doc_no,
         "",
         description,
         ref};
  l.deleted = deleted;
  return l;
}

// With --unusual-batches: a record before the first head (it belongs to no batch) ...
const Line kBeforeFirstHead[] = {
    Unusual('B', 'I', 0, 1, 1200, 4000, "18.00", "10200", "Carried over", "co"),
};
// ... and at the end a deleted head whose later records belong to the batch before it,
// and marks ("Z", lower case) that mean nothing special here.
const Line kUnusualBatches[] = {
    Unusual('A', 'I', 1, 12, 1200, 4000, "64.00", "10240", "Voided head", "inv", 1),
    Unusual('B', 'I', 1, 12, 1200, 4010, "16.00", "10240", "After the voided head", "inv"),
    Unusual('Z', 'I', 1, 12, 1200, 2300, "1.28", "10240", "Marked Z", "tax"),
    Unusual('a', 'P', 2, 13, 1010, 1200, "9.99", "CK 5120", "Lower-case mark", "pmt"),
};

void WriteArt(const Context& c) {
  std::vector<Record> recs(2, Record(OldArt::kSize, 0));
  if (c.unusual_batches)
    for (const Line& l : kBeforeFirstHead) recs.push_back(TransactionRecord(l, 0));
  const int customer_copies = CustomerCopies(c);
  for (int copy = 0; copy < TransactionCopies(c); ++copy)
    for (const Line& l : kLines) recs.push_back(TransactionRecord(l, copy % customer_copies));
  if (c.unusual_batches)
    for (const Line& l : kUnusualBatches) recs.push_back(TransactionRecord(l, 0));
  WriteRecords(c.File(".ART"), recs);
}

void WriteAr(const Context& c) {
  WriteArf(c);
  WriteCus(c);
  WriteArt(c);
}

const Registrar kAr("AR", 50, WriteAr);

}  // namespace
}  // namespace orv::sample
