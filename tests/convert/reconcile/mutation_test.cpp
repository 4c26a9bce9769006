// The proof against planted faults: each fault of the table, planted in the new files of
// correctly converted sample sets one at a time, makes the report not balance and is
// named down to the record (the new file, the record number and the field); the sample
// sets themselves, under every option of the sample maker and every answer, give no
// false alarm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "convert/gl/gl_layouts.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/prf_layout.h"
#include "convert/payroll/prt_layout.h"
#include "convert/payroll/tax_layout.h"
#include "convert/reconcile/reconcile.h"
#include "convert/reconcile/report.h"
#include "support/converted_set.h"

namespace orv::testing {
namespace {

using reconcile::Difference;
using reconcile::ReconcileResult;
using reconcile::RecordCheck;

// A file of fixed-size records to plant a fault in.
struct RecordFile {
  // The file's whole content, record 0 (the header, where the file has one) included. Plants
  // change it in place; the test then writes it back as the new file.
  Bytes bytes;
  std::size_t size;
  // Whole records only: a piece left at the end is not counted. With a size of 100, 1,000 bytes
  // are 10 records and 995 bytes are 9.
  std::size_t Count() const { return bytes.size() / size; }
  // Points into `bytes`, so a pointer taken before Erase, Cut or Double must not be used after it;
  // the plants call At again each time they need a record. `n` is not checked against Count().
  std::uint8_t* At(std::size_t n) { return bytes.data() + n * size; }
  // The first data record (from `from`) for which `pick` holds; 0 when none does.
  std::size_t Find(const std::function<bool(const std::uint8_t*)>& pick, std::size_t from = 1) {
    // Bounded by whole records, so `pick` can read a full record each time, even in a file that
    // was cut.
    for (std::size_t n = from; n < Count(); ++n)
      if (pick(At(n))) return n;
    // With the search starting at 1 or later, 0 cannot be a match, which frees it to mean that
    // nothing was found.
    return 0;
  }
  // The records after `n` move up by one: with ten records, erasing record 4 leaves nine, and
  // number 4 is then the former record 5. A plant that erases therefore still returns `n`, the
  // place where the new file first departs from the old one.
  void Erase(std::size_t n) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(n * size),
                bytes.begin() + static_cast<std::ptrdiff_t>((n + 1) * size));
  }
  // The last `n` bytes cut off (the file is longer).
  void Cut(std::size_t n) {
    // The cut is limited to the file's length, so a cut longer than the file empties it instead of
    // moving the iterator before its beginning.
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min(n, bytes.size())), bytes.end());
  }
  // The copy goes in before the original, which moves to `n` + 1. The two are the same bytes, so
  // record `n` still agrees with the old side and `n` + 1 is the surplus one that the plants
  // return.
  void Double(std::size_t n) {
    // Copied out first because vector::insert may not be given a range of the vector it inserts
    // into: the insertion can move the storage the range points to.
    const Bytes copy(At(n), At(n) + size);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(n * size), copy.begin(), copy.end());
  }
};

// `i` picks an element of a repeated field and counts from 0, while the names in the report count
// from 1: element 6 of BUDGET is reported as "BUDGET[7]".
double AmountOf(const std::uint8_t* r, const Field& f, int i = 0) {
  return rec::GetReal6(r, f, i).ToDouble();
}
// The last argument is the element, not part of the amount. The value goes through a double, which
// holds more bits than the Real6's 40, so adding 1 to a whole number of cents below 2^40 is exact.
void SetAmount(std::uint8_t* r, const Field& f, double v, int i = 0) {
  rec::SetReal6(r, f, Real6::FromDouble(v), i);
}
// Exchanges the raw bytes, so nothing is rounded on the way and the sum of the field over the file
// stays what it was. A check of file totals alone cannot see such a fault. The two ranges must not
// overlap.
void SwapField(std::uint8_t* a, std::uint8_t* b, const Field& f) {
  std::swap_ranges(a + f.offset, a + f.offset + f.width, b + f.offset);
}

// A planted fault: in which new file, what it does, and where the report must name it.
struct Fault {
  // Also becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  const char* ext;  // of the new file (".GLT": the set's), or the whole name
  // The step in which RecordFile walks the file. It has to be the size of that file's records, or
  // the numbers a plant returns would not be the report's record numbers.
  std::size_t record_size;
  // Plants the fault; gives the number of the new record the report must name (-1: a
  // record the old side names, as for records cut off at the end), or 0 with nothing
  // planted when the file holds no record it applies to.
  std::function<long(RecordFile&)> plant;
  // A nullptr leaves the field unchecked. Dropped and doubled records in the middle of a file use
  // it: there the test asks for the record number alone.
  const char* field;  // the field the report must name ("record" for a missing one)
};

// Used to choose records for faults that must stay on one side: swapping two debits leaves total
// debits and total credits as they were.
bool IsDebit(const std::uint8_t* r) { return rec::GetByte(r, NewGlt::DR_CR) == 'D'; }

// The offsets of TransactionLine count from the start of the line, not of the record, so its
// fields have to be read through this pointer. NewArt's offset serves the A/P records too, as both
// files share the shape.
std::uint8_t* Line1(std::uint8_t* r) { return r + NewArt::LINE_1.offset; }
double LineAmount(std::uint8_t* r) { return AmountOf(Line1(r), TransactionLine::AMOUNT); }
// Leaves out empty lines, where turning a debit into a credit would move no total. It takes a
// const record so that it can be handed to Find directly.
bool HasAmount(const std::uint8_t* r) {
  return AmountOf(r + NewArt::LINE_1.offset, TransactionLine::AMOUNT) != 0;
}

// A payment record of the sample sets (the test knows them by their text; the report
// does not).
bool IsPaymentRecord(const std::uint8_t* r) {
  // rfind with position 0 can match at the start only, so this is a test for the prefix; a
  // description with the same words further on does not count.
  return rec::GetText(r + NewApt::LINE_1.offset, TransactionLine::DESCRIPTION)
             .rfind("A/P Payment, Vendor#", 0) == 0;
}

// Faults of the A/P and A/R transaction files, which share their record's shape.
#define ORV_TRANSACTION_FAULTS(PREFIX, EXT, PARTY)                                                 \
  {PREFIX "AmountOneCent", EXT, NewArt::kSize,                                                     \
   [](RecordFile& f) -> long {                                                                     \
     const std::size_t n = f.Find(HasAmount);                                                      \
     SetAmount(Line1(f.At(n)), TransactionLine::AMOUNT, LineAmount(f.At(n)) + 1);                  \
     return static_cast<long>(n);                                                                  \
   },                                                                                              \
   "LINE_1.AMOUNT"},                                                                               \
      {PREFIX "AmountsSwappedBetweenParties", EXT, NewArt::kSize,                                  \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t a = f.Find(HasAmount);                                                  \
         const std::size_t b = f.Find(                                                             \
             [&](const std::uint8_t* r) {                                                          \
               return HasAmount(r) && rec::GetText(r, PARTY) != rec::GetText(f.At(a), PARTY) &&    \
                      rec::GetByte(r + NewArt::LINE_1.offset, TransactionLine::DR_CR) ==           \
                          rec::GetByte(Line1(f.At(a)), TransactionLine::DR_CR) &&                  \
                      AmountOf(r + NewArt::LINE_1.offset, TransactionLine::AMOUNT) !=              \
                          LineAmount(f.At(a));                                                     \
             },                                                                                    \
             a + 1);                                                                               \
         if (b == 0) return 0;                                                                     \
         SwapField(Line1(f.At(a)), Line1(f.At(b)), TransactionLine::AMOUNT);                       \
         return static_cast<long>(a);                                                              \
       },                                                                                          \
       "LINE_1.AMOUNT"},                                                                           \
      {PREFIX "PartyChanged", EXT, NewArt::kSize,                                                  \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t n = f.Count() / 2;                                                      \
         rec::SetText(f.At(n), PARTY, "ZZZZZZ");                                                   \
         return static_cast<long>(n);                                                              \
       },                                                                                          \
       PARTY.name},                                                                                \
      {PREFIX "AccountChanged", EXT, NewArt::kSize,                                                \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t n = f.Find(HasAmount);                                                  \
         std::uint8_t* l = f.At(n) + NewArt::LINE_3.offset;                                        \
         rec::SetInt32(l, TransactionLine::ACCOUNT_NO,                                             \
                       rec::GetInt32(l, TransactionLine::ACCOUNT_NO) + 10);                        \
         return static_cast<long>(n);                                                              \
       },                                                                                          \
       "LINE_3.ACCOUNT_NO"},                                                                       \
      {PREFIX "DateChanged", EXT, NewArt::kSize,                                                   \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t n = 1;                                                                  \
         rec::SetInt32(f.At(n), NewArt::TRANS_DATE,                                                \
                       rec::GetInt32(f.At(n), NewArt::TRANS_DATE) - 31);                           \
         return static_cast<long>(n);                                                              \
       },                                                                                          \
       "TRANS_DATE"},                                                                              \
      {PREFIX "DebitTurnedCredit", EXT, NewArt::kSize,                                             \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t n = f.Find(HasAmount);                                                  \
         std::uint8_t* l = Line1(f.At(n));                                                         \
         rec::SetByte(l, TransactionLine::DR_CR,                                                   \
                      rec::GetByte(l, TransactionLine::DR_CR) == 'D' ? 'C' : 'D');                 \
         return static_cast<long>(n);                                                              \
       },                                                                                          \
       "LINE_1.DR_CR"},                                                                            \
      {PREFIX "LineMovedToAnotherBatch", EXT, NewArt::kSize,                                       \
       [](RecordFile& f) -> long {                                                                 \
         const std::size_t n = f.Count() - 1;                                                      \
         rec::SetInt32(f.At(n), NewArt::ENTRY_NO, rec::GetInt32(f.At(n), NewArt::ENTRY_NO) - 100); \
         return static_cast<long>(n);                                                              \
       },                                                                                          \
       "ENTRY_NO"},                                                                                \
      {PREFIX "MarkedDeleted", EXT, NewArt::kSize,                                                 \
       [](RecordFile& f) -> long {                                                                 \
         rec::SetInt32(f.At(2), NewArt::STATUS, 1);                                                \
         return 2;                                                                                 \
       },                                                                                          \
       "STATUS"},                                                                                  \
      {PREFIX "RecordDropped", EXT, NewArt::kSize,                                                 \
       [](RecordFile& f) -> long {                                                                 \
         f.Erase(2);                                                                               \
         return 2;                                                                                 \
       },                                                                                          \
       nullptr},                                                                                   \
      {PREFIX "RecordDoubled", EXT, NewArt::kSize,                                                 \
       [](RecordFile& f) -> long {                                                                 \
         f.Double(2);                                                                              \
         return 3;                                                                                 \
       },                                                                                          \
       nullptr},                                                                                   \
      {PREFIX "CutOff", EXT, NewArt::kSize,                                                        \
       [](RecordFile& f) -> long {                                                                 \
         f.Cut(100);                                                                               \
         return -1;                                                                                \
       },                                                                                          \
       "record"},                                                                                  \
  {                                                                                                \
    PREFIX "BatchCountZeroed", EXT, NewArt::kSize,                                                 \
        [](RecordFile& f) -> long {                                                                \
          rec::SetInt32(f.At(0), NewTransactionHeader::BATCH_COUNT, 0);                            \
          return 0;                                                                                \
        },                                                                                         \
        "BATCH_COUNT"                                                                              \
  }

// Each row is run against every set in kSamples, so a plant must find its record in all of them.
// Rows with a fixed record number need sets that hold at least that many records, and a row that
// sets a fixed value needs a record that does not hold it yet; a plant that changes nothing fails
// the test. Amounts in cents move by 1, the smallest whole step.
const Fault kFaults[] = {
    // G/L transactions.
    {"GltAmountOneCent", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Find(IsDebit);
       // One debit alone is raised, so the entry it belongs to is out by one cent as well as the
       // record itself.
       SetAmount(f.At(n), NewGlt::AMOUNT, AmountOf(f.At(n), NewGlt::AMOUNT) + 1);
       return static_cast<long>(n);
     },
     "AMOUNT"},
    {"GltAmountsSwappedBetweenAccounts", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t a = f.Find(IsDebit);
       // The partner is a debit on another account with another amount. Debits of 100 and 250
       // become 250 and 100: the total stays 350, and the fault shows only by record or by
       // account. The same account would keep even its balance, and equal amounts would change
       // nothing.
       const std::size_t b = f.Find(
           [&](const std::uint8_t* r) {
             return IsDebit(r) &&
                    rec::GetInt32(r, NewGlt::ACCOUNT_NO) !=
                        rec::GetInt32(f.At(a), NewGlt::ACCOUNT_NO) &&
                    AmountOf(r, NewGlt::AMOUNT) != AmountOf(f.At(a), NewGlt::AMOUNT);
           },
           a + 1);
       // Nothing is swapped without a partner. The unchanged file then stops the test at its check
       // that the fault changes the file, so a sample set that cannot hold the fault is noticed.
       if (b == 0) return 0;
       SwapField(f.At(a), f.At(b), NewGlt::AMOUNT);
       // Both records now differ from the old side. The search for the partner began at `a` + 1,
       // so `a` is the lower number and the one to be listed first.
       return static_cast<long>(a);
     },
     "AMOUNT"},
    {"GltAccountChanged", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Find(IsDebit);
       // The amount and its side are untouched, so total debits and credits still agree; what is
       // wrong is the account they are posted to.
       rec::SetInt32(f.At(n), NewGlt::ACCOUNT_NO, rec::GetInt32(f.At(n), NewGlt::ACCOUNT_NO) + 10);
       return static_cast<long>(n);
     },
     "ACCOUNT_NO"},
    {"GltDateChanged", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       // Record 0 is counted too, so 101 records give 50: a record well inside the file, where a
       // check of the first and last records would not reach.
       const std::size_t n = f.Count() / 2;
       rec::SetInt32(f.At(n), NewGlt::TRANS_DATE, rec::GetInt32(f.At(n), NewGlt::TRANS_DATE) + 1);
       return static_cast<long>(n);
     },
     "TRANS_DATE"},
    {"GltDebitTurnedCredit", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Find(IsDebit);
       // The record was picked as a debit, so 'C' is sure to be a change. Debits less credits move
       // by twice the amount: a debit of 100 turned credit shifts them by 200.
       rec::SetByte(f.At(n), NewGlt::DR_CR, 'C');
       return static_cast<long>(n);
     },
     "DR_CR"},
    {"GltLineMovedToAnotherBatch", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       // A third of the way in. The file needs at least three records, the header among them, or
       // `n` would be 0 and the header would be changed instead.
       const std::size_t n = f.Count() / 3;
       rec::SetInt32(f.At(n), NewGlt::ENTRY_NO, rec::GetInt32(f.At(n), NewGlt::ENTRY_NO) + 100);
       return static_cast<long>(n);
     },
     "ENTRY_NO"},
    {"GltMarkedDeleted", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Count() / 2 + 1;
       // The record stays in its place with its amount intact; it is the mark alone that the
       // report has to notice.
       rec::SetInt32(f.At(n), NewGlt::STATUS, 1);
       return static_cast<long>(n);
     },
     "STATUS"},
    {"GltLineMarkFlipped", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = 2;
       // Any mark other than 'Y' becomes 'Y', and 'Y' becomes a blank, so the byte changes
       // whatever it held.
       rec::SetByte(f.At(n), NewGlt::LINE_MARK,
                    rec::GetByte(f.At(n), NewGlt::LINE_MARK) == 'Y' ? ' ' : 'Y');
       return static_cast<long>(n);
     },
     "LINE_MARK"},
    {"GltDescriptionChanged", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = 3;
       // No amount, account or date is touched, so every total still agrees and only a comparison
       // of the text finds this one.
       rec::SetText(f.At(n), NewGlt::DESCRIPTION, "CHANGED");
       return static_cast<long>(n);
     },
     "DESCRIPTION"},
    {"GltRecordDropped", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Count() / 2;
       f.Erase(n);
       return static_cast<long>(n);
     },
     nullptr},
    {"GltRecordDoubled", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Count() / 2;
       f.Double(n);
       // The original, pushed down by one, is the record without a partner on the old side.
       return static_cast<long>(n + 1);
     },
     nullptr},
    {"GltCutOff", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       // Five bytes are less than a record, so the last one is left incomplete. The new file has
       // no whole record there to name, hence the -1: the report has to give the old record's
       // number.
       f.Cut(5);
       return -1;
     },
     "record"},
    {"GltBatchCountZeroed", ".GLT", NewGlt::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(0), GltHeader::BATCH_COUNT, 0);
       // Here 0 is the header's own number and not a sign that nothing was planted. The test tells
       // the two apart by the bytes, which have changed.
       return 0;
     },
     "BATCH_COUNT"},
    // G/L accounts.
    {"GlaBalanceOneCent", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewGla::BALANCE) != 0; });
       SetAmount(f.At(n), NewGla::BALANCE, AmountOf(f.At(n), NewGla::BALANCE) - 1);
       return static_cast<long>(n);
     },
     "BALANCE"},
    {"GlaBalancesSwapped", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       // Both accounts need a balance, and the two must differ. The sum of all balances is the
       // same after the swap, so the fault is visible by account only.
       const std::size_t a =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewGla::BALANCE) != 0; });
       const std::size_t b = f.Find(
           [&](const std::uint8_t* r) {
             return AmountOf(r, NewGla::BALANCE) != 0 &&
                    AmountOf(r, NewGla::BALANCE) != AmountOf(f.At(a), NewGla::BALANCE);
           },
           a + 1);
       SwapField(f.At(a), f.At(b), NewGla::BALANCE);
       return static_cast<long>(a);
     },
     "BALANCE"},
    {"GlaAccountChanged", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(2), NewGla::ACCOUNT_NO, rec::GetInt32(f.At(2), NewGla::ACCOUNT_NO) + 1);
       return 2;
     },
     "ACCOUNT_NO"},
    {"GlaBudgetOfAMonth", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       // Element 6 is the seventh, reported as "BUDGET[7]".
       std::size_t n =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewGla::BUDGET, 6) != 0; });
       // A set without a budget in that element still gets the fault: the first account's 0
       // becomes 100.
       if (n == 0) n = 1;
       SetAmount(f.At(n), NewGla::BUDGET, AmountOf(f.At(n), NewGla::BUDGET, 6) + 100, 6);
       return static_cast<long>(n);
     },
     "BUDGET[7]"},
    {"GlaTypeChanged", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       // Raised by one instead of set to a fixed value, so that the byte differs from whatever
       // type the account had.
       rec::SetByte(f.At(1), NewGla::ACCOUNT_TYPE, rec::GetByte(f.At(1), NewGla::ACCOUNT_TYPE) + 1);
       return 1;
     },
     "ACCOUNT_TYPE"},
    {"GlaNameChanged", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(4), NewGla::ACCOUNT_NAME, "SOMETHING ELSE");
       return 4;
     },
     "ACCOUNT_NAME"},
    {"GlaMarkedDeleted", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(3), NewGla::STATUS, 1);
       return 3;
     },
     "STATUS"},
    {"GlaTitleChanged", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       // Record 0 has a layout of its own, so its title is written through GlaHeader while the
       // record size stays NewGla's.
       rec::SetText(f.At(0), GlaHeader::TITLE_2, "OTHER TITLE");
       return 0;
     },
     "TITLE_2"},
    {"GlaRecordDropped", ".GLA", NewGla::kSize,
     [](RecordFile& f) -> long {
       f.Erase(5);
       return 5;
     },
     nullptr},
    // A/P transactions and vendors.
    ORV_TRANSACTION_FAULTS("Apt", ".APT", NewApt::VENDOR_NO),
    {"AptPaymentLowered", ".APT", NewApt::kSize,
     [](RecordFile& f) -> long {
       // The faults above change ordinary lines; this one needs a payment, which sits in the same
       // file with the same layout and is told apart here by its description.
       const std::size_t n = f.Find(IsPaymentRecord);
       SetAmount(Line1(f.At(n)), TransactionLine::AMOUNT, LineAmount(f.At(n)) - 500);
       return static_cast<long>(n);
     },
     "LINE_1.AMOUNT"},
    {"AptPaymentDropped", ".APT", NewApt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Find(IsPaymentRecord);
       // Removing a payment takes out a whole record, both sides of its entry at once, so the
       // debits and credits of what is left can still agree.
       f.Erase(n);
       return static_cast<long>(n);
     },
     nullptr},
    {"AptPaymentCheckNumberChanged", ".APT", NewApt::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n = f.Find(IsPaymentRecord);
       // Changes the payment's document number and no amount, so the comparison of fields has to
       // find it.
       rec::SetText(f.At(n), NewApt::DOC_NO_2, "999");
       return static_cast<long>(n);
     },
     "DOC_NO_2"},
    {"ApaNameChanged", ".APA", NewApa::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(2), NewApa::NAME, "SOMEONE ELSE");
       return 2;
     },
     "NAME"},
    {"ApaRateChanged", ".APA", NewApa::kSize,
     [](RecordFile& f) -> long {
       // A quarter, not a whole unit: a comparison that first rounded the rate to a whole number
       // could miss it.
       SetAmount(f.At(3), NewApa::RATE, AmountOf(f.At(3), NewApa::RATE) + 0.25);
       return 3;
     },
     "RATE"},
    {"ApaMarkedDeleted", ".APA", NewApa::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(1), NewApa::STATUS, 1);
       return 1;
     },
     "STATUS"},
    {"ApaRecordDropped", ".APA", NewApa::kSize,
     [](RecordFile& f) -> long {
       f.Erase(1);
       return 1;
     },
     nullptr},
    // Payroll transactions and employees.
    {"PrtPaidFlipped", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // Any value other than 0 becomes 0, and 0 becomes 1, so the flag is turned over whichever
       // way it stood.
       rec::SetByte(f.At(2), NewPrt::PAID, rec::GetByte(f.At(2), NewPrt::PAID) ? 0 : 1);
       return 2;
     },
     "PAID"},
    {"PrtNetPayOneCent", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       SetAmount(f.At(3), NewPrt::NET_PAY, AmountOf(f.At(3), NewPrt::NET_PAY) + 1);
       return 3;
     },
     "NET_PAY"},
    {"PrtEmployerAmountOneCent", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // The second element, reported as "EMPLOYER_AMOUNT[2]". The record must hold an amount
       // there, so that one cent is added to a real contribution and not to an empty element.
       const std::size_t n = f.Find(
           [](const std::uint8_t* r) { return AmountOf(r, NewPrt::EMPLOYER_AMOUNT, 1) != 0; });
       // Of the two ones at the end, the first is the cent added and the second is the element.
       SetAmount(f.At(n), NewPrt::EMPLOYER_AMOUNT,
                 AmountOf(f.At(n), NewPrt::EMPLOYER_AMOUNT, 1) + 1, 1);
       return static_cast<long>(n);
     },
     "EMPLOYER_AMOUNT[2]"},
    {"PrtEarningsSwappedBetweenEmployees", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // The search starts at record 1, which cannot match itself as its employee number is the
       // same. The partner is therefore a later record, and record 1 is the first to be listed.
       const std::size_t b = f.Find([&](const std::uint8_t* r) {
         return rec::GetText(r, NewPrt::EMPLOYEE_NO) !=
                    rec::GetText(f.At(1), NewPrt::EMPLOYEE_NO) &&
                AmountOf(r, NewPrt::EARNING) != AmountOf(f.At(1), NewPrt::EARNING);
       });
       SwapField(f.At(1), f.At(b), NewPrt::EARNING);
       return 1;
     },
     "EARNING[1]"},
    {"PrtEmployeeChanged", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // Six characters, filled with blanks on the left. The pay keeps its amounts and goes to
       // another employee.
       rec::SetText(f.At(4), NewPrt::EMPLOYEE_NO, "  9999");
       return 4;
     },
     "EMPLOYEE_NO"},
    {"PrtPeriodChanged", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // Moves the end of the period by 7 and leaves the pay itself alone, so every amount still
       // agrees.
       rec::SetInt32(f.At(5), NewPrt::PERIOD_ENDING,
                     rec::GetInt32(f.At(5), NewPrt::PERIOD_ENDING) + 7);
       return 5;
     },
     "PERIOD_ENDING"},
    {"PrtAccountChanged", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // Element 7 is read and written back, reported as "GL_ACCOUNT[8]". The 7 has to be given to
       // both calls; without it in the second, the changed number would land in the first element.
       rec::SetInt32(f.At(6), NewPrt::GL_ACCOUNT, rec::GetInt32(f.At(6), NewPrt::GL_ACCOUNT, 7) + 1,
                     7);
       return 6;
     },
     "GL_ACCOUNT[8]"},
    {"PrtMarkedDeleted", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(7), NewPrt::STATUS, 1);
       return 7;
     },
     "STATUS"},
    {"PrtRecordDropped", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       // Record 8 is the highest fixed number used for this file, so the sample sets need at least
       // eight payroll transactions.
       f.Erase(8);
       return 8;
     },
     nullptr},
    {"PrtCountZeroed", ".PRT", NewPrt::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(0), NewPrtHeader::TRANS_COUNT, 0);
       return 0;
     },
     "TRANS_COUNT"},
    {"PraYearToDateOneCent", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       // Looks for an employee with a first total that is not 0, reported as "TOTAL[1]".
       const std::size_t n =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewEmp::TOTAL) != 0; });
       SetAmount(f.At(n), NewEmp::TOTAL, AmountOf(f.At(n), NewEmp::TOTAL) + 1);
       return static_cast<long>(n);
     },
     "TOTAL[1]"},
    {"PraWithholdingTotalChanged", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       const std::size_t n =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewEmp::TOTAL, 14) != 0; });
       // Element 14 is the fifteenth. Only this total goes down, by 100; the employee's other
       // totals keep their values, so they no longer fit together with it.
       SetAmount(f.At(n), NewEmp::TOTAL, AmountOf(f.At(n), NewEmp::TOTAL, 14) - 100, 14);
       return static_cast<long>(n);
     },
     "TOTAL[15]"},
    {"PraBalanceChanged", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       // No search is needed: a balance of 0 becomes 8, which is a difference as well.
       SetAmount(f.At(2), NewEmp::BALANCE, AmountOf(f.At(2), NewEmp::BALANCE) + 8);
       return 2;
     },
     "BALANCE[1]"},
    {"PraAmountChanged", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       // A hundredth has no exact binary form, but the change survives the rounding to 40 bits:
       // near 1000 neighbouring Real6 values lie 2^-30 apart, far less than 0.01.
       SetAmount(f.At(3), NewEmp::AMOUNT, AmountOf(f.At(3), NewEmp::AMOUNT) + 0.01);
       return 3;
     },
     "AMOUNT[1]"},
    {"PraCentsValueOneCent", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       SetAmount(f.At(4), NewEmp::CENTS_VALUE, AmountOf(f.At(4), NewEmp::CENTS_VALUE) + 1);
       return 4;
     },
     "CENTS_VALUE"},
    {"PraMarkedDeleted", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(5), NewEmp::STATUS, 1);
       return 5;
     },
     "STATUS"},
    {"PraRecordDropped", ".PRA", NewEmp::kSize,
     [](RecordFile& f) -> long {
       f.Erase(1);
       return 1;
     },
     nullptr},
    // Withholding tables (the sample company's state is IL).
    {"FederalRowRateChanged", "FEDERAL.TAX", NewTax::kSize,
     [](RecordFile& f) -> long {
       // Two steps down: schedule 0 of the record, then row 2 of that schedule. The offsets of
       // NewTaxRow count from the row. The report gives the same path counted from 1,
       // "SCHEDULE[1].ROW[3]".
       std::uint8_t* row =
           rec::Bytes(rec::Bytes(f.At(1), NewTax::SCHEDULE, 0), NewTaxSchedule::ROW, 2);
       SetAmount(row, NewTaxRow::ROW_RATE, AmountOf(row, NewTaxRow::ROW_RATE) + 1);
       return 1;
     },
     "SCHEDULE[1].ROW[3].ROW_RATE"},
    {"FederalRateByHundredths", "FEDERAL.TAX", NewTax::kSize,
     [](RecordFile& f) -> long {
       std::uint8_t* row = rec::Bytes(rec::Bytes(f.At(1), NewTax::SCHEDULE, 0), NewTaxSchedule::ROW, 1);
       // A step of 0.05 on a rate, beside the whole 1 of the fault above: the rate has to be
       // compared with its decimals.
       SetAmount(row, NewTaxRow::ROW_RATE, AmountOf(row, NewTaxRow::ROW_RATE) + 0.05);
       return 1;
     },
     "SCHEDULE[1].ROW[2].ROW_RATE"},
    {"PrfWageLimitChanged", ".PRF", NewPrf::kSize,
     [](RecordFile& f) -> long {
       // TaxSlot takes the slot's own number, without the shift by one of the repeated fields: 2
       // here is "slot 2" in the report.
       std::uint8_t* slot = TaxSlot(f.At(1), 2);
       SetAmount(slot, PrfSlot::WAGE_LIMIT, AmountOf(slot, PrfSlot::WAGE_LIMIT) + 100);
       return 1;
     },
     "slot 2 WAGE_LIMIT"},
    {"PrfMethodChanged", ".PRF", NewPrf::kSize,
     [](RecordFile& f) -> long {
       // Slot 6 is the second of slots 5 to 8, hence "SLOT_5_TO_8[2]". These slots are read
       // through another layout than slot 2 above.
       std::uint8_t* slot = TaxSlot(f.At(1), 6);
       // 'E' becomes 'C' and anything else becomes 'E', so the method is sure to change.
       rec::SetByte(slot, PrfMethodSlot::METHOD, rec::GetByte(slot, PrfMethodSlot::METHOD) == 'E' ? 'C' : 'E');
       return 1;
     },
     "SLOT_5_TO_8[2]"},
    {"PrfAccountChanged", ".PRF", NewPrf::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(1), NewPrf::GL_ACCOUNT, rec::GetInt32(f.At(1), NewPrf::GL_ACCOUNT, 6) + 1, 6);
       return 1;
     },
     "GL_ACCOUNT[7]"},
    {"PrfLastCheckChanged", ".PRF", NewPrf::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(1), NewPrf::LAST_CHECK_NO, rec::GetInt32(f.At(1), NewPrf::LAST_CHECK_NO) + 1);
       return 1;
     },
     "LAST_CHECK_NO"},
    {"StateRowValueChanged", "STATE-IL.TAX", NewTax::kSize,
     [](RecordFile& f) -> long {
       // The second schedule and its first row, so that the comparison is tried beyond the first
       // schedule too.
       std::uint8_t* row =
           rec::Bytes(rec::Bytes(f.At(1), NewTax::SCHEDULE, 1), NewTaxSchedule::ROW, 0);
       SetAmount(row, NewTaxRow::ROW_VALUE_2, AmountOf(row, NewTaxRow::ROW_VALUE_2) + 10);
       return 1;
     },
     "SCHEDULE[2].ROW[1].ROW_VALUE_2"},
    {"CityTableValueChanged", "CITY-IL.TAX", NewTax::kSize,
     [](RecordFile& f) -> long {
       SetAmount(f.At(1), NewTax::TABLE_VALUE, AmountOf(f.At(1), NewTax::TABLE_VALUE) + 1);
       return 1;
     },
     "TABLE_VALUE"},
    {"CityTableCutOff", "CITY-IL.TAX", NewTax::kSize,
     [](RecordFile& f) -> long {
       // Keeps record 0 alone. Unlike the cuts by a few bytes, no piece of a record is left: the
       // data records are missing altogether, and the old side has to name them.
       f.bytes.resize(NewTax::kSize);
       return -1;
     },
     "record"},
    // The A/R configuration and the files the end of the run makes empty.
    {"ArfAccountChanged", ".ARF", NewArf::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(1), NewArf::GL_ACCOUNT_2,
                     rec::GetInt32(f.At(1), NewArf::GL_ACCOUNT_2) + 1);
       return 1;
     },
     "GL_ACCOUNT_2"},
    {"ArfSettingChanged", ".ARF", NewArf::kSize,
     [](RecordFile& f) -> long {
       // Works while the sample sets have this setting on. If it were 0 already, the file would
       // not change and the test would stop there.
       rec::SetByte(f.At(1), NewArf::AR_SETTING_3, 0);
       return 1;
     },
     "AR_SETTING_3"},
    {"ArfNoteChanged", ".ARF", NewArf::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(1), NewArf::AR_NOTE_1, "ANOTHER NOTE");
       return 1;
     },
     "AR_NOTE_1"},
    {"CnfPrinterPortChanged", ".CNF", NewCnf::kSize,
     [](RecordFile& f) -> long {
       rec::SetByte(f.At(1), NewCnf::PRINTER_PORT, rec::GetByte(f.At(1), NewCnf::PRINTER_PORT) + 2);
       return 1;
     },
     "PRINTER_PORT"},
    {"CnfDateFormatChanged", ".CNF", NewCnf::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(1), NewCnf::DATE_FORMAT, "yy-mm-dd");
       return 1;
     },
     "DATE_FORMAT"},
    {"CnfColourChanged", ".CNF", NewCnf::kSize,
     [](RecordFile& f) -> long {
       // Flips a single bit in the third byte of the field. An exclusive or changes the byte
       // whatever it held, and the rest of the colour set stays the same.
       f.At(1)[NewCnf::COLOUR_SET_6.offset + 2] ^= 0x40;
       return 1;
     },
     "COLOUR_SET_6"},
    {"CnfTextChanged", ".CNF", NewCnf::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(1), NewCnf::TEXT_2, "OTHER");
       return 1;
     },
     "TEXT_2"},
    {"ApfAccountChanged", ".APF", NewApf::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(1), NewApf::GL_ACCOUNT_1,
                     rec::GetInt32(f.At(1), NewApf::GL_ACCOUNT_1) + 1);
       return 1;
     },
     "GL_ACCOUNT_1"},
    {"ApfItemMoved", ".APF", NewApf::kSize,
     [](RecordFile& f) -> long {
       // The twentieth position. Its first byte goes up by one, and the cast makes 255 wrap round
       // to 0, which is still a change.
       std::uint8_t* item = rec::Bytes(f.At(1), NewApf::ITEM_POS, 19);
       item[0] = static_cast<std::uint8_t>(item[0] + 1);
       return 1;
     },
     "ITEM_POS[20]"},
    {"ApfPrintOrderSwapped", ".APF", NewApf::kSize,
     [](RecordFile& f) -> long {
       // Both pointers are in the same record. The first lies 298 bytes further on, so two entries
       // of one table change places and the table still holds the same values, in another order.
       // The earlier of the two is the one to be listed first.
       SwapField(f.At(1) + 2 * 149, f.At(1), NewApf::PRINT_ORDER);
       return 1;
     },
     "PRINT_ORDER[1]"},
    {"GlrNotEmpty", ".GLR", NewGlt::kSize,
     [](RecordFile& f) -> long {
       // One byte in a file that should hold nothing. The report names the record as a whole,
       // "record 0", and not a field.
       f.bytes[10] = 1;
       return 0;
     },
     "record 0"},
    {"CkfRecordAdded", ".CKF", 108,
     [](RecordFile& f) -> long {
       // The file grows to two records, the second all zeros. Even an empty extra record has to be
       // reported, with the number 1.
       f.bytes.resize(2 * 108, 0);
       return 1;
     },
     "record"},
    // A/R transactions and customers.
    ORV_TRANSACTION_FAULTS("Art", ".ART", NewArt::CUSTOMER_NO),
    {"AraAmountOneCent", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       // A customer with an amount in VALUE_4; the cent is added to that value alone.
       const std::size_t n =
           f.Find([](const std::uint8_t* r) { return AmountOf(r, NewAra::VALUE_4) != 0; });
       SetAmount(f.At(n), NewAra::VALUE_4, AmountOf(f.At(n), NewAra::VALUE_4) + 1);
       return static_cast<long>(n);
     },
     "VALUE_4"},
    {"AraValue2Changed", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       // Half a unit, so a value rounded to a whole number before the comparison could hide the
       // change.
       SetAmount(f.At(2), NewAra::VALUE_2, AmountOf(f.At(2), NewAra::VALUE_2) + 0.5);
       return 2;
     },
     "VALUE_2"},
    {"AraAmountsSwapped", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       // Record 1 cannot match itself, so the partner comes after it and record 1 is the first
       // difference.
       const std::size_t b = f.Find([&](const std::uint8_t* r) {
         return AmountOf(r, NewAra::VALUE_4) != AmountOf(f.At(1), NewAra::VALUE_4);
       });
       SwapField(f.At(1), f.At(b), NewAra::VALUE_4);
       return 1;
     },
     "VALUE_4"},
    {"AraNameChanged", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       rec::SetText(f.At(3), NewAra::NAME, "SOMEONE ELSE");
       return 3;
     },
     "NAME"},
    {"AraMarkedDeleted", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       rec::SetInt32(f.At(4), NewAra::STATUS, 1);
       return 4;
     },
     "STATUS"},
    {"AraRecordDropped", ".ARA", NewAra::kSize,
     [](RecordFile& f) -> long {
       // With the last record gone, no later one moves up into its place. The new file has nothing
       // at that number, so the old record is named, unlike the drops in the middle of a file.
       f.Erase(f.Count() - 1);
       return -1;
     },
     "record"},
};

// GoogleTest finds this by argument-dependent lookup when it describes a test's parameter. Without
// it a failure would show the bytes of the struct.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// The sample sets the faults are planted in, each converted once.
struct Sample {
  // Also the key under which Converted keeps the set, so two samples must not share a name.
  const char* name;
  std::vector<std::string> options;
  const char* answers;
};
const Sample kSamples[] = {{"plain", {}, "yy"}, {"unusual", {"--unusual"}, "nn"}};

// Makes and converts a set at the first request and hands out the same one afterwards, so that the
// faults share two conversions instead of running two each. The reference stays good for the whole
// run because the map owns the set through a pointer. Callers have to copy the files before they
// change them, or later faults would start from a damaged set.
const ConvertedSet& Converted(const Sample& s) {
  static std::map<std::string, std::unique_ptr<ConvertedSet>> sets;
  auto& set = sets[s.name];
  if (!set) {
    set = std::make_unique<ConvertedSet>();
    set->MakeAndConvert(s.options, s.answers);
  }
  return *set;
}

// One line for each listed difference, with the old and new record, the field, the expected and
// found values and the party. It is used in failure messages, so that a wrong number or field
// shows what the report named instead.
std::string Listed(const RecordCheck& f) {
  std::string s;
  for (const Difference& d : f.listed)
    s += "  old " + std::to_string(d.old_record) + " new " + std::to_string(d.new_record) + " " +
         d.field + ": " + d.expected + " / " + d.found + " (" + d.party + ")\n";
  return s;
}

class PlantedFault : public ::testing::TestWithParam<Fault> {};

// For each sample set, plants the fault in a copy of the new files, reconciles that copy with the
// untouched old files, and holds the first listed difference against what the plant returned. A
// later difference does not count, so a fault that touches two records is expected at the lower
// one.
TEST_P(PlantedFault, IsCaughtAndNamedDownToTheRecord) {
  const Fault& fault = GetParam();
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    const ConvertedSet& set = Converted(sample);
    // A fatal failure inside a called function ends that function only, so the test has to look
    // for it and stop by itself; otherwise it would go on with a set that was not converted.
    if (HasFatalFailure()) return;
    ScratchDir after;
    // The fault goes into this copy. The converted set is shared with the other faults and has to
    // stay as it was.
    CopyFiles(set.set, after);
    // An extension is completed with the company's name, so ".GLT" becomes "ACME.GLT"; names such
    // as "FEDERAL.TAX" are used as they stand.
    const std::string file =
        fault.ext[0] == '.' ? std::string("ACME") + fault.ext : std::string(fault.ext);
    RecordFile f{after.Read(file), fault.record_size};
    const long record = fault.plant(f);
    // Proves that the plant did something. One that found no record for its fault, or wrote the
    // value already there, ends here and not in a misleading message about the report.
    ASSERT_NE(f.bytes, set.set.Read(file)) << "the fault changes the file";
    after.Write(file, f.bytes);

    const ReconcileResult r =
        reconcile::ReconcileCopies(set.old_files.path(), after.path(), "ACME");
    EXPECT_FALSE(r.Balanced());
    // The fault may show in other parts of the report as well, such as totals; what is wanted here
    // is the entry of the very file it was planted in.
    const RecordCheck* check = nullptr;
    for (const RecordCheck& c : r.proof.files)
      if (c.new_file == file && c.differences > 0) check = &c;
    ASSERT_NE(check, nullptr) << "no difference named in " << file;
    ASSERT_FALSE(check->listed.empty());
    const Difference& first = check->listed.front();
    // With -1 there is no new record to compare. It is enough then that an old record is named,
    // since the plant does not know its number.
    if (record >= 0) {
      EXPECT_EQ(first.new_record, record) << Listed(*check);
    } else {
      EXPECT_GE(first.old_record, 0) << Listed(*check);
    }
    if (fault.field) {
      EXPECT_EQ(first.field, fault.field) << Listed(*check);
    }
    // Whatever the fault, the difference has to say whose record it is, not just where it stands.
    EXPECT_FALSE(first.party.empty());
  }
}

// Names each test after its fault, so one can be run by itself with a filter such as *GltCutOff
// instead of by its index.
INSTANTIATE_TEST_SUITE_P(Faults, PlantedFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// No false alarm: every option of the sample maker, every answer to the questions.
TEST(Proof, NoFalseAlarmOnAnySampleSet) {
  // Five option lists with four answers each make 20 conversions, each in directories of its own.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{},
                                             {"--unusual"},
                                             {"--stale-tax-tables"},
                                             {"--unusual-batches"},
                                             {"--duplicate-account"}}) {
    for (const char* answers : {"yy", "nn", "yn", "ny"}) {
      SCOPED_TRACE((options.empty() ? std::string("plain") : options[0]) + " " + answers);
      ConvertedSet s;
      s.MakeAndConvert(options, answers);
      if (HasFatalFailure()) return;
      const ReconcileResult r =
          reconcile::Reconcile(s.old_files.path(), s.set.path(), "ACME", s.written);
      EXPECT_TRUE(r.Balanced());
      EXPECT_TRUE(r.proof.Balanced());
      for (const RecordCheck& c : r.proof.files) {
        EXPECT_EQ(c.differences, 0) << c.old_file << "\n" << Listed(c);
        // A file said to be absent has no records to match. For the others at least one match is
        // required, so that no differences cannot simply mean that nothing was compared.
        if (c.absent.empty()) {
          EXPECT_GT(c.matched, 0) << c.old_file;
        }
      }
      // An empty trial balance would agree with anything, so it has to hold lines for the result
      // to mean something.
      EXPECT_FALSE(r.proof.trial_balance.empty());
    }
  }
}

// A set large enough that its payroll transactions are proven in parts at the same time
// (the old and the new file hold about 11 MB together): the parts' findings merge into
// what one reading finds, the differences of every part in the order of the records,
// the first 25 listed, and every pay counted once for its employee.
// The groups proven ahead of the report (as a run proves the ledgers while its payroll is
// converted, and the payroll while the end of the run goes on) give the report that
// proving them at the end gives; proven on other files than the report's, they are
// proven again.
TEST(Proof, GroupsProvenAheadAreTheReportsOwnOnTheSameFiles) {
  ConvertedSet s;
  s.MakeAndConvert({"--scale", "20"}, "yy");
  if (HasFatalFailure()) return;
  // A fault in the G/L and one in the payroll, so that the report has differences to list.
  RecordFile glt{s.set.Read("ACME.GLT"), NewGlt::kSize};
  // Planted in the converted set itself; the set belongs to this test alone, so no copy is needed.
  SetAmount(glt.At(3), NewGlt::AMOUNT, AmountOf(glt.At(3), NewGlt::AMOUNT) + 1);
  s.set.Write("ACME.GLT", glt.bytes);
  RecordFile prt{s.set.Read("ACME.PRT"), NewPrt::kSize};
  SetAmount(prt.At(2), NewPrt::GROSS, AmountOf(prt.At(2), NewPrt::GROSS) + 1);
  s.set.Write("ACME.PRT", prt.bytes);

  // The report as a run assembles it, with and without the groups proven ahead.
  auto assembled = [&](reconcile::ProvenAhead* ahead) {
    // Both sides are read again for each report because Assemble takes them over by move. Called
    // with nullptr, it has to prove all the groups itself.
    reconcile::OldSide old = reconcile::ReadOldSide(s.old_files.path(), "ACME");
    reconcile::SideReport after = reconcile::ReadNewSideOfRun(s.set.path(), "ACME", s.set.Files());
    return reconcile::JsonReport(reconcile::Assemble(std::move(old), std::move(after), ahead));
  };
  const std::string at_the_end = assembled(nullptr);
  // One difference for each planted fault. The comma belongs to the search: without it, 20 or 25
  // differences would match too.
  ASSERT_NE(at_the_end.find("\"differences\":2,"), std::string::npos);

  // Every file of both sides, by its key, as a run names them.
  reconcile::ProofFiles files;
  files.old_dir = s.old_files.path();
  files.new_dir = s.set.path();
  const auto note = [](reconcile::Side side, const ScratchDir& dir,
                       std::map<std::string, std::string>& into) {
    // Names that are no known kind of file for this company are passed over. If two names gave the
    // same key, emplace would keep the first.
    for (const std::string& name : dir.Files())
      if (const reconcile::Kind* kind = reconcile::FindKind(side, name, "ACME"))
        into.emplace(reconcile::ProofKey(*kind, name), name);
  };
  note(reconcile::Side::Old, s.old_files, files.old_files);
  note(reconcile::Side::New, s.set, files.new_files);
  // Makes sure the table is there under its full name; the check on the payroll group below relies
  // on it.
  ASSERT_TRUE(files.new_files.count("FEDERAL.TAX"));
  // The range of groups is half-open: the first call proves the groups from 0 up to but not
  // including kLedgers, the second the payroll group alone. Together they have to fill every
  // group, which the loop below checks.
  const auto prove_ahead = [](const reconcile::ProofFiles& f, reconcile::ProvenAhead& ahead) {
    reconcile::ProveAhead(f, 0, reconcile::ProvenAhead::kLedgers, ahead);
    reconcile::ProveAhead(f, reconcile::ProvenAhead::kPayroll, reconcile::ProvenAhead::kPayroll + 1,
                          ahead);
  };
  reconcile::ProvenAhead ahead;
  prove_ahead(files, ahead);
  for (std::size_t i = 0; i < reconcile::ProvenAhead::kGroups; ++i) {
    ASSERT_TRUE(ahead.made[i]) << i;
    ASSERT_FALSE(ahead.parts[i].files.empty()) << i;
  }
  // The payroll group sees its own files, the withholding tables among them, and no other.
  EXPECT_TRUE(ahead.files[reconcile::ProvenAhead::kPayroll].new_files.count("FEDERAL.TAX"));
  // Company files have their extension as the key, while a shared table such as FEDERAL.TAX has
  // its full name.
  EXPECT_FALSE(ahead.files[reconcile::ProvenAhead::kPayroll].new_files.count(".GLT"));
  // Compared as a plain condition, so a failure does not print two whole reports.
  EXPECT_TRUE(assembled(&ahead) == at_the_end);
  // Taken: its parts went into the report.
  for (const reconcile::Proof& p : ahead.parts) EXPECT_TRUE(p.files.empty());

  // Proven on another name of the G/L's new transactions, and of the payroll's: those
  // groups are proven again, the others are taken.
  reconcile::ProofFiles other = files;
  other.new_files[".GLT"] = "ACME.GLX";
  other.new_files[".PRT"] = "ACME.PRX";
  reconcile::ProvenAhead stale;
  prove_ahead(other, stale);
  EXPECT_TRUE(assembled(&stale) == at_the_end);
  // A group that is taken has its parts moved out, so parts still in place show that the group was
  // not used. Groups 0 and payroll were proven on the changed names, groups 1 and 2 on the right
  // ones.
  EXPECT_FALSE(stale.parts[0].files.empty());
  EXPECT_TRUE(stale.parts[1].files.empty());
  EXPECT_TRUE(stale.parts[2].files.empty());
  EXPECT_FALSE(stale.parts[reconcile::ProvenAhead::kPayroll].files.empty());
}

// Plants more faults than a file's list can hold, spread over the whole payroll file, and checks
// that the counts, the order of the list and the pays of each employee come out as from a single
// reading. The written report forms are then compared with the same forms made in memory.
TEST(Proof, TransactionsProvenInPartsAreReportedAsOneReading) {
  ConvertedSet s;
  s.MakeAndConvert({"--scale", "600"}, "yy");
  if (HasFatalFailure()) return;
  RecordFile prt{s.set.Read("ACME.PRT"), NewPrt::kSize};
  // Holds the set to more than 8 MiB (8,388,608 bytes) for both files together. If the sample
  // maker ever made smaller sets, the test would say so instead of quietly trying a smaller case.
  ASSERT_GT(prt.bytes.size() + s.old_files.Read("ACME.PRT").size(), 8u << 20);
  std::vector<long> planted;
  // Spreads up to 30 faults evenly, so that they fall into different parts. With 31,000 records
  // the step is 1,000 and the faults are in records 7, 1007 and so on up to 29007.
  for (std::size_t n = 7; n < prt.Count() && planted.size() < 30; n += prt.Count() / 31) {
    SetAmount(prt.At(n), NewPrt::GROSS, AmountOf(prt.At(n), NewPrt::GROSS) + 1);
    planted.push_back(static_cast<long>(n));
  }
  ScratchDir after;
  CopyFiles(s.set, after);
  after.Write("ACME.PRT", prt.bytes);

  const ReconcileResult r = reconcile::ReconcileCopies(s.old_files.path(), after.path(), "ACME");
  const RecordCheck* check = nullptr;
  for (const RecordCheck& c : r.proof.files)
    if (c.new_file == "ACME.PRT") check = &c;
  ASSERT_NE(check, nullptr);
  // The count covers all the planted faults, although the list stops at kListed.
  EXPECT_EQ(check->differences, static_cast<long>(planted.size())) << Listed(*check);
  ASSERT_EQ(check->listed.size(), RecordCheck::kListed);
  // `planted` is in rising order, so this holds only if the parts' lists were joined in file order
  // and cut after that; joined as the parts finished, the numbers could be mixed.
  for (std::size_t i = 0; i < check->listed.size(); ++i) {
    EXPECT_EQ(check->listed[i].new_record, planted[i]) << Listed(*check);
    EXPECT_EQ(check->listed[i].field, "GROSS");
    EXPECT_FALSE(check->listed[i].party.empty());
  }
  // Less the header, which is counted on its own: it has to appear once, however many parts the
  // file was read in.
  const long records = static_cast<long>(prt.Count()) - 1;
  EXPECT_EQ(check->new_headers, 1);
  EXPECT_EQ(check->new_records, records);
  EXPECT_EQ(check->matched, records);
  EXPECT_EQ(check->old_live, records);
  // Each transaction is one pay, so the pays of all employees add up to the number of records on
  // both sides. A record lost or counted twice where two parts meet would break the sum.
  __int128 pays_old = 0, pays_new = 0;
  long unbalanced = 0;
  for (const reconcile::PartyTable& t : r.proof.parties) {
    if (t.kind != "employee") continue;
    unbalanced = t.Unbalanced();
    for (const reconcile::PartyLine& p : t.parties)
      for (const reconcile::PartyAmount& a : p.amounts)
        if (std::string(a.label) == "pays") {
          pays_old += a.value.old_value;
          pays_new += a.value.new_value;
        }
  }
  EXPECT_EQ(pays_old, records);
  EXPECT_EQ(pays_new, records);
  // The gross pay was raised in the new file only, so some employees' amounts must disagree while
  // their number of pays still agrees.
  EXPECT_GT(unbalanced, 0);
  // Written into their files a piece at a time, the forms are the forms made whole.
  ScratchDir report;
  ASSERT_EQ(reconcile::WriteReport(r, report.path()), 0);
  const auto text_of = [&](const char* name) {
    const Bytes b = report.Read(name);
    return std::string(b.begin(), b.end());
  };
  const std::string json = text_of(reconcile::kReportJson);
  // More than 524,288 bytes, so that the writing in pieces is tried on a long text.
  EXPECT_GT(json.size(), 512u << 10);
  EXPECT_EQ(json, reconcile::JsonReport(r));
  EXPECT_EQ(text_of(reconcile::kReportHtml), reconcile::HtmlReport(r));
  std::ostringstream text;
  reconcile::PrintReport(r, reconcile::Format::Text, text);
  EXPECT_EQ(text_of(reconcile::kReportText), text.str());
}

// An ordinary invoice line whose text reads like a payment is an invoice line: the
// payments are known by where the conversion puts them, and the set balances.
TEST(Proof, AnInvoiceLineThatReadsLikeAPaymentIsNoPayment) {
  ConvertedSet s;
  // Makes the old files without converting them, because the descriptions have to be changed
  // before the conversion reads them.
  ASSERT_EQ(
      RunBuilt(BuiltProgram("mkdataset"), {s.old_files.path().string()}, s.old_files.path(), "")
          .exit_code,
      0);
  // Every unpaid head: no reference, the payment text with its vendor's number kept as a
  // number (the answers below keep the numbers).
  Bytes apt = s.old_files.Read("ACME.APT");
  int changed = 0;
  // Starts at the third record, leaving the first two as they are. The condition asks for a whole
  // record, so a piece at the end is not touched.
  for (std::size_t off = 2 * OldApt::kSize; off + OldApt::kSize <= apt.size();
       off += OldApt::kSize) {
    std::uint8_t* r = apt.data() + off;
    const char mark = static_cast<char>(rec::GetByte(r, OldApt::BATCH_MARK));
    // Unpaid means that every byte of the check number after the first is zero; the first byte is
    // not looked at.
    const bool unpaid = std::all_of(r + OldApt::CHECK_NO.offset + 1,
                                    r + OldApt::CHECK_NO.offset + OldApt::CHECK_NO.width,
                                    [](std::uint8_t b) { return b == 0; });
    // Deleted records, records with a mark other than a blank or 'A', and paid ones keep their
    // text.
    if (rec::GetInt16(r, OldApt::DELETED) != 0 || (mark != ' ' && mark != 'A') || !unpaid) continue;
    std::string number = std::to_string(rec::GetInt16(r, OldApt::VENDOR_NO));
    // Fills up to six characters: 42 becomes four blanks and "42". The count cannot go below zero,
    // as the longest 16-bit number, -32768, has just six characters.
    number.insert(0, 6 - number.size(), ' ');
    rec::SetText(r, OldApt::DESCRIPTION, "A/P Payment, Vendor#" + number);
    rec::SetText(r, OldApt::REF_CODE, "");
    ++changed;
  }
  // Without a changed record the test would pass on an ordinary set and show nothing.
  ASSERT_GT(changed, 0);
  s.old_files.Write("ACME.APT", apt);
  s.Convert("nn");
  if (HasFatalFailure()) return;
  const ReconcileResult r =
      reconcile::Reconcile(s.old_files.path(), s.set.path(), "ACME", s.written);
  // If one of these lines were taken for a payment, the sums or the record proof would be out, so
  // both are checked as well as the overall result.
  EXPECT_EQ(r.Unbalanced(), 0);
  EXPECT_TRUE(r.proof.Balanced());
  EXPECT_TRUE(r.Balanced());
  // The same two directories go through the separate dump program, which has to end with exit code
  // 0 as well; its output is shown if it does not.
  const ProgramRun dump = RunBuilt(BuiltProgram("orvdump"),
                                   {"--summary", "--before", s.old_files.path().string(), "--after",
                                    s.set.path().string(), "ACME"},
                                   s.set.path(), "");
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
}

}  // namespace
}  // namespace orv::testing
