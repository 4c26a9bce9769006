// The journal (hledger, ledger) and the beancount file: one transaction per batch of
// G/L lines, the chart's accounts declared, and every batch that does not balance
// balanced against the conversion differences account, with the difference listed.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "common/layout.h"
#include "convert/gl/gl_layouts.h"
#include "convert/reconcile/record_stream.h"
#include "platform/screen/cp437.h"
#include "tools/orvdump/export_books.h"
#include "tools/orvdump/export_text.h"

namespace orv::dump {

namespace {

using reconcile::Amount;
using reconcile::RecordStream;

// One G/L line as the export needs it; its texts (PC character set) point into the
// record, which stays as it is until the next record is read.
struct Line {
  long record = 0;
  std::int32_t status = 0;
  // Batch x 100 + line: entry 1203 is written as batch 12.
  std::int32_t entry = 0;
  std::uint8_t source = 0;
  // A value below 0 means that the line has no date. Open then uses 1 January 1980, and Posting
  // writes no date of its own for the line.
  DayNumber date = kNoDate;
  std::string_view description, ref, text;
  std::int32_t account = 0;
  // 'D' is posted as a positive amount and 'C' as a negative one; a line with any other value is
  // kept as a comment and reported.
  std::uint8_t dr_cr = 0;
  Amount amount;
  // Only 'Y' has an effect: it adds the "marked" detail to the posting.
  std::uint8_t mark = 0;
};

// An LString's characters in the record (the length byte clamped to the field).
std::string_view TextIn(const std::uint8_t* r, const Field& f) {
  // A length byte larger than the field would otherwise let the view run into the fields behind
  // it. In a field of width 11, for example, a length byte of 200 gives 10 characters.
  const std::size_t n = std::min<std::size_t>(r[f.offset], f.width - 1u);
  return std::string_view(reinterpret_cast<const char*>(r + f.offset + 1), n);
}

// Each field is set anew, since WriteLedger uses one Line for the whole file and a field left out
// would keep the value of the record before.
void ReadLine(const std::uint8_t* r, long record, Line* l) {
  l->record = record;
  l->status = rec::GetInt32(r, NewGlt::STATUS);
  l->entry = rec::GetInt32(r, NewGlt::ENTRY_NO);
  l->source = rec::GetByte(r, NewGlt::SOURCE);
  l->date = rec::GetInt32(r, NewGlt::TRANS_DATE);
  l->description = TextIn(r, NewGlt::DESCRIPTION);
  l->ref = TextIn(r, NewGlt::REF_CODE);
  l->text = TextIn(r, NewGlt::LINE_TEXT);
  l->account = rec::GetInt32(r, NewGlt::ACCOUNT_NO);
  l->dr_cr = rec::GetByte(r, NewGlt::DR_CR);
  l->amount = reconcile::CentsOfReal6(rec::GetReal6(r, NewGlt::AMOUNT));
  l->mark = rec::GetByte(r, NewGlt::LINE_MARK);
}

// A line of the new file is live with STATUS 0, or 9: its old date was missing and
// became 1 January 1980.
bool Live(const Line& l) { return l.status == 0 || l.status == kStatusRepairedDate; }

// A zero byte becomes an empty text, so that no NUL character gets into the export.
std::string CharText(std::uint8_t c) { return c == 0 ? std::string() : std::string(1, c); }

// The first line of a batch, kept while the batch is written.
struct BatchHead {
  // The texts are copied into strings here, because the views in Line stop being valid when the
  // next record is read, while Posting and Close still need the first line's values.
  std::int32_t entry = 0;
  std::uint8_t source = 0;
  DayNumber date = kNoDate;
  std::string description, ref;
};

// Turns the live G/L lines into transactions, in either format, with one batch open at a time.
// Call Header once, then Add for each live line in the file's order, then End, which closes the
// last batch. The chart, the file and the notes are held by reference or pointer and must outlive
// the writer.
class Writer {
 public:
  Writer(const ExportRequest& request, const Chart& chart,
         const std::set<std::int32_t>& not_in_chart, std::FILE* out, ExportNotes& notes)
      : bean_(request.format == ExportFormat::Beancount),
        currency_(" " + request.currency),
        chart_(chart),
        out_(out),
        notes_(notes) {
    // The names are gathered once for both kinds of account, those of the chart and those that
    // only the lines use, so that a posting and its declaration cannot differ in spelling.
    for (const auto& [number, a] : chart.accounts) names_.emplace(number, a.account);
    for (const std::int32_t number : not_in_chart)
      names_.emplace(number, std::string(kNotInChartGroup) + ":" + AccountLeaf(number, ""));
  }

  void Header(const std::string& set_name, DayNumber open_date,
              const std::set<std::int32_t>& not_in_chart);
  void Add(const Line& l);  // the next live line, in the file's order
  void End() {
    Close();
    Flush();
  }

  // Totals over all batches in cents. A credit is added to credits with its amount as it stands,
  // not negated, so the two can be set side by side in the summary.
  __int128 debits = 0, credits = 0;
  long lines = 0, batches = 0, unbalanced = 0, zero_accounts = 0, unposted = 0, inexact = 0;
  // The sum of the balancing postings alone. Lines of account 0 also go to the differences account
  // but are counted in zero_accounts instead.
  __int128 differences = 0;

 private:
  // at() throws for an unknown number, so each account that a line uses must be in the chart or in
  // not_in_chart. WriteLedger's first reading sees to that, and account 0 never comes here.
  const std::string& AccountOf(std::int32_t number) const { return names_.at(number); }
  void Open(const Line& first);
  void Posting(const std::string& account, __int128 cents, const Line& l);
  void DifferencePosting();
  void Close();
  void Put(std::string_view s) { buf_ += s; }
  void Flush() {
    std::fwrite(buf_.data(), 1, buf_.size(), out_);
    buf_.clear();
  }
  // A detail of a posting: "  key: value" after the posting (hledger's tags on its
  // line) or a metadata line under it (beancount); `value` in the PC character set.
  void Detail(std::string_view key, std::string_view cp437) {
    // In beancount each detail is a metadata line of its own, so it ends with a line break. In the
    // journal the details follow each other on the posting's line, parted by commas, and Posting
    // ends the line.
    if (bean_) {
      buf_ += "    ";
      buf_ += key;
      buf_ += ": ";
      AppendBeanString(buf_, cp437);
      buf_ += '\n';
    } else {
      buf_ += ", ";
      buf_ += key;
      buf_ += ": ";
      AppendLedgerText(buf_, cp437, ",");
    }
  }
  void Date(DayNumber day) {
    // Lines of one date tend to follow each other in a batch, so the text of the last day is kept
    // and formatted again only when the day changes.
    if (day != cached_day_) {
      cached_day_ = day;
      cached_date_ = IsoDate(day);
    }
    buf_ += cached_date_;
  }
  void Number(std::int64_t n) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, n);
    buf_.append(b, r.ptr);
  }

  bool bean_;
  std::string currency_;  // with a blank in front
  const Chart& chart_;
  std::map<std::int32_t, std::string> names_;  // account number -> ledger name
  std::FILE* out_;
  ExportNotes& notes_;
  // Text gathers here over many transactions and goes to the file in Flush. Code that adds text
  // without a later Close or End would leave it unwritten.
  std::string buf_;
  bool open_ = false;
  BatchHead first_;
  // The entry of the last line given to Add, posted or not; StartsNewBatch compares the next entry
  // with it.
  std::int32_t prev_entry_ = 0;
  // sum_ is debits minus credits of the open batch, so 0 means balanced. The two others are kept
  // for the message when it is not.
  __int128 sum_ = 0, batch_debits_ = 0, batch_credits_ = 0;
  // One below kNoDate, so that no date in use matches the still empty cached_date_ on the first
  // call.
  DayNumber cached_day_ = kNoDate - 1;
  std::string cached_date_;
};

void Writer::Header(const std::string& set_name, DayNumber open_date,
                    const std::set<std::int32_t>& not_in_chart) {
  const std::string c = bean_ ? ";; " : "; ";
  Put(c + "The books of the data set " + set_name + ", exported by orvdump from its converted\n");
  Put(c + "files " + set_name + ".GLA (the chart) and " + set_name +
      ".GLT (the G/L lines), in cents exactly.\n");
  // The titles come from record 0 of the chart and are left out when empty, so no bare comment
  // line appears.
  if (!chart_.title_1.empty()) Put(c + LedgerText(chart_.title_1, "") + "\n");
  if (!chart_.title_2.empty()) Put(c + LedgerText(chart_.title_2, "") + "\n");
  Put(c + "One transaction per batch; a batch whose debits and credits differ is balanced\n");
  Put(c + "against " + kDifferencesAccount + " (see " + kSummaryFile + ").\n");
  Put(c + "The chart's amounts are kept with each account (chart-balance), not posted.\n\n");
  if (bean_) {
    Put("option \"title\" ");
    AppendBeanString(buf_, chart_.title_1.empty() ? set_name : chart_.title_1);
    // substr(1) takes off the blank that currency_ carries for use after an amount.
    Put("\noption \"operating_currency\" \"" + currency_.substr(1) + "\"\n\n");
  } else {
    // The commodity with two decimals, and the tags: declared as both hledger and
    // ledger read them, so that their strict checks pass.
    Put("commodity" + currency_ + "\n  format 1000.00" + currency_ + "\n\n");
    // The strict checks refuse a tag that is not declared, so a new key in Header, Open, Posting
    // or DifferencePosting must be added to this list as well.
    for (const char* t : {"number", "name", "chart-type", "chart-balance", "also-named", "note",
                          "batch", "entry", "source", "text", "marked", "date-repaired", "date",
                          "ref", "description", "account", "conversion-difference"})
      Put(std::string("tag ") + t + "\n");
    Put("\n");
  }
  // Beancount rejects a posting dated before its account is opened, so open_date must not be later
  // than the first transaction.
  const std::string date = IsoDate(open_date);
  auto declare = [&](const std::string& account, const std::vector<std::string>& tags) {
    if (bean_) {
      Put(date + " open " + account + currency_ + "\n");
      for (const std::string& t : tags) Put("  " + t + "\n");
    } else {
      Put("account " + account + "\n");
      for (const std::string& t : tags) Put("  ; " + t + "\n");
    }
  };
  // Gives "key: value" for declare to place: a quoted string for beancount, or plain text for the
  // journal, where a comma would end the tag's value.
  auto tag = [&](const char* key, const std::string& cp437) {
    std::string t = std::string(key) + ": ";
    if (bean_)
      AppendBeanString(t, cp437);
    else
      AppendLedgerText(t, cp437, ",");
    return t;
  };
  for (const auto& [number, a] : chart_.accounts) {
    std::vector<std::string> tags = {
        tag("number", std::to_string(number)),
        tag("name", a.name),
        tag("chart-type", CharText(a.type)),
        tag("chart-balance", CentsText(a.balance.cents)),
    };
    // Further chart records of the same number get no account of their own. Each becomes one
    // also-named tag with its record, type and balance, so nothing of them is lost from the
    // export.
    for (const ChartAccount::Other& o : a.others)
      tags.push_back(tag("also-named", o.name + " (chart record " + std::to_string(o.record) +
                                           "; type " + CharText(o.type) + "; chart-balance " +
                                           CentsText(o.balance.cents) + ")"));
    declare(a.account, tags);
  }
  // These accounts have no chart record, so there is no name, type or balance to give, only the
  // number and the note.
  for (const std::int32_t number : not_in_chart)
    declare(AccountOf(number), {tag("number", std::to_string(number)),
                                tag("note", "used by the G/L lines, not in the chart")});
  // Declared even if no batch turns out to need it, since the header is written before the batches
  // are added up.
  declare(kDifferencesAccount,
          {tag("note", "what batches that do not balance lack; see " + std::string(kSummaryFile))});
  Put("\n");
  Flush();
}

// Starts the transaction from the batch's first line: its date, description, reference and source
// become those of the whole batch, and Posting later writes only what differs from them.
void Writer::Open(const Line& l) {
  open_ = true;
  first_.entry = l.entry;
  first_.source = l.source;
  // WriteLedger puts the same date in place of a missing one when it looks for the earliest. The
  // two must agree, or a transaction could come before the opening of its accounts.
  first_.date = l.date < 0 ? DayNumberOf(1, 1, 1980) : l.date;
  first_.description.assign(l.description);
  first_.ref.assign(l.ref);
  // Reset here and not in Close, whose message still needs the sums of the batch it ends.
  sum_ = batch_debits_ = batch_credits_ = 0;
  ++batches;
  Date(first_.date);
  if (bean_) {
    Put(" * ");
    AppendBeanString(buf_, l.description);
    Put("\n  batch: ");
    Number(l.entry / 100);
    Put("\n");
    if (l.source) {
      Put("  source: ");
      AppendBeanString(buf_, std::string_view(reinterpret_cast<const char*>(&l.source), 1));
      Put("\n");
    }
    if (!l.ref.empty()) {
      Put("  ref: ");
      AppendBeanString(buf_, l.ref);
      Put("\n");
    }
  } else {
    if (!l.ref.empty()) {
      Put(" (");
      AppendLedgerText(buf_, l.ref, ")");
      Put(")");
    }
    // The blank is written first and taken back if no description follows it, so the comment still
    // stands two blanks behind the date or the reference.
    const std::size_t before = buf_.size();
    Put(" ");
    AppendLedgerDescription(buf_, l.description);
    if (buf_.size() == before + 1) buf_.resize(before);  // no description
    Put("  ; batch: ");
    Number(l.entry / 100);
    if (l.source) {
      Put(", source: ");
      AppendLedgerText(buf_, std::string_view(reinterpret_cast<const char*>(&l.source), 1), ",");
    }
    Put("\n");
  }
}

// Writes one posting with its entry number and those details that differ from the batch's first
// line. A line with the same source, date, reference and description as the first gets none of
// these repeated.
void Writer::Posting(const std::string& account, __int128 cents, const Line& l) {
  Put(bean_ ? "  " : "    ");
  Put(account);
  Put("  ");
  AppendCents(buf_, cents);
  Put(currency_);
  Put(bean_ ? "\n    entry: " : "  ; entry: ");
  Number(l.entry);
  if (bean_) Put("\n");
  // The width is 0 for a zero byte, so a line without a source in a batch that has one gets an
  // empty value, which shows the difference.
  if (l.source != first_.source)
    Detail("source", std::string_view(reinterpret_cast<const char*>(&l.source), l.source ? 1 : 0));
  if (!l.text.empty()) Detail("text", l.text);
  if (l.mark == 'Y') Detail("marked", "Y");
  if (l.status == kStatusRepairedDate) Detail("date-repaired", "1980-01-01 stands for no date");
  // A line without a date takes the transaction's; writing its negative day number as a date would
  // make no sense.
  if (l.date != first_.date && l.date >= 0) {
    // hledger takes date: as the posting's own date.
    Put(bean_ ? "    date: " : ", date:");
    Date(l.date);
    if (bean_) Put("\n");
  }
  if (l.ref != first_.ref) Detail("ref", l.ref);
  // The journal's line ends here because the description, unlike the other details, goes on a
  // comment line of its own below the posting.
  if (!bean_) Put("\n");
  if (l.description != first_.description) {
    if (bean_) {
      Put("    description: ");
      AppendBeanString(buf_, l.description);
    } else {
      Put("    ; description: ");
      AppendLedgerText(buf_, l.description, ",");
    }
    Put("\n");
  }
}

// Closes the open batch when the entry number says so, opens a new one if needed, then posts the
// line. The order matters: Close needs prev_entry_ and first_ as the old batch left them.
void Writer::Add(const Line& l) {
  if (open_ && StartsNewBatch(first_.entry, prev_entry_, l.entry)) Close();
  if (!open_) Open(l);
  // Set before the returns below, so that a line that is not posted still counts when the next
  // line's batch is decided.
  prev_entry_ = l.entry;
  ++lines;
  // The rounded cents are what is posted and added up below; the problem only tells of the
  // rounding.
  if (l.amount.inexact) {
    ++inexact;
    notes_.Problem("G/L line " + std::to_string(l.entry) + " (record " + std::to_string(l.record) +
                   "): its amount is not a whole number of cents; taken as " +
                   CentsText(l.amount.cents));
  }
  // Debits count as plus and credits as minus. A debit of 100.00 and a credit of 90.00 leave sum_
  // at 10000 - 9000 = 1000 cents, and Close then posts -10.00 to the differences account.
  __int128 cents = 0;
  if (l.dr_cr == 'D') {
    cents = l.amount.cents;
    debits += cents;
    batch_debits_ += cents;
  } else if (l.dr_cr == 'C') {
    cents = -l.amount.cents;
    credits += l.amount.cents;
    batch_credits_ += l.amount.cents;
  } else {
    // The return below comes before sum_ is changed, so the amount does not enter the balance. If
    // the line was needed to balance its batch, Close reports that batch too.
    ++unposted;
    notes_.Problem("G/L line " + std::to_string(l.entry) + " (record " + std::to_string(l.record) +
                   ", account " + std::to_string(l.account) + ", " + CentsText(l.amount.cents) +
                   ") is neither a debit nor a credit (DR_CR " + CharText(l.dr_cr) +
                   "): not posted, kept as a comment");
    Put(bean_ ? "  ; " : "    ; ");
    Put("not posted: entry " + std::to_string(l.entry) + ", account " + std::to_string(l.account) +
        ", amount " + CentsText(l.amount.cents) + ", side " + LedgerText(CharText(l.dr_cr), "") +
        "\n");
    return;
  }
  sum_ += cents;
  // Account 0 has no name in names_, so it goes to the differences account. Its amount is already
  // in sum_, so the batch still balances when its other lines make up for it, and the detail below
  // keeps the original number.
  if (l.account == 0) {
    ++zero_accounts;
    notes_.Problem("G/L line " + std::to_string(l.entry) + " (record " + std::to_string(l.record) +
                   ", " + (l.dr_cr == 'D' ? "debit " : "credit ") + CentsText(l.amount.cents) +
                   ") has account 0: posted to " + kDifferencesAccount);
    Posting(kDifferencesAccount, cents, l);
    Put(bean_ ? "    account: 0\n" : "    ; account: 0\n");
    return;
  }
  Posting(AccountOf(l.account), cents, l);
}

void Writer::DifferencePosting() {
  Put(bean_ ? "  " : "    ");
  Put(kDifferencesAccount);
  Put("  ");
  // The negated sum brings the transaction to exactly zero, as all three programs require.
  AppendCents(buf_, -sum_);
  Put(currency_);
  const std::string why =
      "debits " + CentsText(batch_debits_) + " credits " + CentsText(batch_credits_);
  if (bean_) {
    Put("\n    conversion-difference: ");
    AppendBeanString(buf_, why);
  } else {
    Put("  ; conversion-difference: " + why);
  }
  Put("\n");
}

// Ends the open transaction, if there is one, so that End may call it for a file without live
// lines. A batch that does not balance gets its extra posting first, since the blank line below
// ends the transaction.
void Writer::Close() {
  if (!open_) return;
  open_ = false;
  if (sum_ != 0) {
    ++unbalanced;
    // Subtracted, so that the total has the same sign as the amounts DifferencePosting writes.
    differences -= sum_;
    DifferencePosting();
    notes_.Problem("batch " + std::to_string(first_.entry / 100) + " (entries " +
                   std::to_string(first_.entry) + " to " + std::to_string(prev_entry_) + ", " +
                   IsoDate(first_.date) + " " + Cp437ToUtf8(first_.description) +
                   ") does not balance: debits " + CentsText(batch_debits_) + ", credits " +
                   CentsText(batch_credits_) + "; " + CentsText(-sum_) + " posted to " +
                   kDifferencesAccount);
  }
  Put("\n");
  // Written in pieces larger than the file's buffer, which then passes them on as they
  // are, without a copy.
  if (buf_.size() > (1 << 20)) Flush();
}

}  // namespace

bool StartsNewBatch(std::int32_t first, std::int32_t prev, std::int32_t entry) {
  // Numbers rise within a batch, so one that repeats or falls starts a new batch even within the
  // same hundred.
  if (entry <= prev) return true;
  if (entry / 100 == first / 100) return false;
  // With first 1201 the base is 1200. After 1299, entry 1300 stays in the batch, since it ends in
  // 00, and so does 1301 after 1300, since the previous number is already past the hundred. Entry
  // 1301 straight after 1203 meets neither condition and starts a new batch.
  const std::int32_t base = first / 100 * 100;
  // Line 100 of a batch has the number of the next batch with line 0, which no batch's
  // first line has; from there on the batch's numbers rise into those of the next.
  return !(entry - base >= 100 && (prev - base >= 100 || entry % 100 == 0));
}

Chart ReadChart(const std::filesystem::path& gla) {
  Chart chart;
  RecordStream in(gla, NewGla::kSize);
  while (const std::uint8_t* r = in.Next()) {
    if (in.Number() == 0) {
      chart.title_1 = rec::GetText(r, GlaHeader::TITLE_1);
      chart.title_2 = rec::GetText(r, GlaHeader::TITLE_2);
      continue;
    }
    // Counted before the status is looked at, so records includes those in not_in_use.
    ++chart.records;
    if (rec::GetInt32(r, NewGla::STATUS) != 0) {
      ++chart.not_in_use;
      continue;
    }
    const std::int32_t number = rec::GetInt32(r, NewGla::ACCOUNT_NO);
    const std::string name = rec::GetText(r, NewGla::ACCOUNT_NAME);
    const std::uint8_t type = rec::GetByte(r, NewGla::ACCOUNT_TYPE);
    const Amount balance = reconcile::CentsOfReal6(rec::GetReal6(r, NewGla::BALANCE));
    // The first record in use gives the account its name and type. A later one with the same
    // number finds the entry there and is added to others, so it cannot change the ledger name.
    auto [it, added] = chart.accounts.try_emplace(number);
    ChartAccount& a = it->second;
    if (!added) {
      a.others.push_back({name, type, balance, in.Number()});
      continue;
    }
    a.number = number;
    a.name = name;
    a.type = type;
    a.balance = balance;
    a.record = in.Number();
    a.account = GroupOfType(type) + ":" + AccountLeaf(number, name);
  }
  // Next returns null at the end of the file and on a failed read alike, so the error must be
  // asked for after the loop, or a chart cut short would pass for a whole one.
  if (in.Error())
    chart.error =
        gla.string() + ": " + std::error_code(in.Error(), std::generic_category()).message();
  return chart;
}

// Reads the G/L file twice, because the accounts must be declared, with their opening date, ahead
// of the first transaction. The set must hold a .GLA file, which RunExport has made sure of; the
// .GLT may be missing, and then only the accounts are written.
bool WriteLedger(const SetFiles& set, const ExportRequest& request, std::FILE* out,
                 ExportNotes& notes) {
  const std::filesystem::path* gla = set.Find(".GLA");
  const Chart chart = ReadChart(*gla);
  if (!chart.error.empty()) {
    notes.Problem("cannot read " + chart.error);
    return false;
  }
  const std::filesystem::path* glt = set.Find(".GLT");
  // First reading: the earliest date (the accounts are opened on it) and the accounts
  // the lines use that the chart does not hold.
  DayNumber earliest = kNoDate;
  std::set<std::int32_t> not_in_chart;
  long not_live = 0, records = 0;
  std::int32_t header_batches = 0;
  if (glt) {
    RecordStream in(*glt, NewGlt::kSize);
    while (const std::uint8_t* r = in.Next()) {
      if (in.Number() == 0) {
        header_batches = rec::GetInt32(r, GltHeader::BATCH_COUNT);
        continue;
      }
      ++records;
      const std::int32_t status = rec::GetInt32(r, NewGlt::STATUS);
      // The same test as Live, written out because no Line is filled here. If they differed, Add
      // could meet an account that was never collected.
      if (status != 0 && status != kStatusRepairedDate) {
        ++not_live;
        continue;
      }
      DayNumber d = rec::GetInt32(r, NewGlt::TRANS_DATE);
      if (d < 0) d = DayNumberOf(1, 1, 1980);
      // A value below 0 stands for "none found yet"; d itself can no longer be negative here.
      if (earliest < 0 || d < earliest) earliest = d;
      const std::int32_t account = rec::GetInt32(r, NewGlt::ACCOUNT_NO);
      // Account 0 is left out, since Add posts its lines to the differences account and it needs
      // no declaration.
      if (account != 0 && !chart.accounts.count(account)) not_in_chart.insert(account);
    }
    if (in.Error()) {
      notes.Problem("cannot read " + glt->string());
      return false;
    }
  }
  // Without live lines there is no earliest date, and the accounts are opened on 1 January 1980.
  if (earliest < 0) earliest = DayNumberOf(1, 1, 1980);

  Writer w(request, chart, not_in_chart, out, notes);
  w.Header(set.name, earliest, not_in_chart);
  if (glt) {
    RecordStream in(*glt, NewGlt::kSize);
    // The texts in l point into the current record, so Add must copy what it keeps beyond the next
    // call of Next.
    Line l;
    while (const std::uint8_t* r = in.Next()) {
      if (in.Number() == 0) continue;
      ReadLine(r, in.Number(), &l);
      if (Live(l)) w.Add(l);
    }
    if (in.Error()) {
      notes.Problem("cannot read " + glt->string());
      return false;
    }
  }
  // Must come before the totals: closing the last batch can still add a problem and change the
  // counts and the differences.
  w.End();

  notes.Line("");
  notes.Line("Totals:");
  const std::string gla_name = gla->filename().string();
  notes.Line("Chart of accounts " + gla_name + ": " + std::to_string(chart.records) + " records, " +
             std::to_string(chart.accounts.size()) + " accounts declared" +
             (chart.not_in_use ? ", " + std::to_string(chart.not_in_use) +
                                     " records not in use (STATUS not 0) left out"
                               : ""));
  // These are notes and not problems: they do not raise the count that RunExport prints.
  for (const auto& [number, a] : chart.accounts)
    for (const ChartAccount::Other& o : a.others)
      notes.Line("  account " + std::to_string(number) + " stands twice in the chart: record " +
                 std::to_string(a.record) + " gives its name, record " + std::to_string(o.record) +
                 " (" + Cp437ToUtf8(o.name) + ") is kept in its declaration as also-named");
  if (!not_in_chart.empty()) {
    std::string list;
    for (const std::int32_t n : not_in_chart) list += " " + std::to_string(n);
    notes.Line("Accounts the G/L lines use that the chart does not hold, declared under " +
               std::string(kNotInChartGroup) + ":" + list);
  }
  // The header's own batch count is printed beside the number of transactions for comparison only;
  // a difference between them is not reported as a problem.
  if (glt) {
    notes.Line("G/L lines " + glt->filename().string() + ": " + std::to_string(records) +
               " records, " + std::to_string(w.lines) + " lines posted in " +
               std::to_string(w.batches) +
               " transactions (one per batch; the file's header counts " +
               std::to_string(header_batches) + " batches)" +
               (not_live ? ", " + std::to_string(not_live) + " records not in use left out" : ""));
  } else {
    notes.Line("No G/L lines (" + set.name + ".GLT): the accounts only");
  }
  notes.Line("Debits " + CentsText(w.debits) + ", credits " + CentsText(w.credits));
  // The amount covers the balancing postings, while the lines of account 0 are given as a count,
  // since their amounts are not part of it.
  notes.Line("Batches that do not balance: " + std::to_string(w.unbalanced) + "; " +
             CentsText(w.differences) + " posted to " + kDifferencesAccount + " in all" +
             (w.zero_accounts ? " (with " + std::to_string(w.zero_accounts) +
                                    " lines of account 0 posted there)"
                              : ""));
  if (w.unposted)
    notes.Line("Lines neither debit nor credit, kept as comments and not posted: " +
               std::to_string(w.unposted));
  if (w.inexact)
    notes.Line("Amounts not a whole number of cents, rounded: " + std::to_string(w.inexact));
  return true;
}

}  // namespace orv::dump
