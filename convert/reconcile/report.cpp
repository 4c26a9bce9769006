/*
 * Turns a finished reconciliation, or the listing of one side, into text, JSON or CSV, and writes
 * the report files of a run. The result comes in by const reference and is only read, which is
 * what lets WriteReport make its forms on several threads at once. Text and CSV go to a stream;
 * JSON is appended to the string inside a FormText, which hands it on in pieces through Spill and
 * must be ended with Finish, or with Take where the whole string is wanted. The small helpers at
 * the top give the forms the same wording for amounts, records and states. WriteReport pairs each
 * form with a new file and puts that file in place only once the form has been made without an
 * error.
 */
#include "convert/reconcile/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "convert/reconcile/form_text.h"
#include "convert/reconcile/json_out.h"
#include "platform/dos/host_files.h"
#include "platform/in_parallel.h"
#include "platform/screen/cp437.h"

namespace orv::reconcile {

namespace {

// The overflow test comes first, because the number of an amount out of range means nothing. For a
// count, the field named cents holds the plain count, so the unit alone decides how it is written.
std::string ValueText(Unit unit, const Amount& a) {
  if (a.overflow) return "out of range";
  return unit == Unit::Money ? MoneyText(a.cents) : CountText(a.cents);
}
// A value of the CSV form: empty when out of range.
std::string CsvValue(Unit unit, const Amount& a) { return a.overflow ? "" : ValueText(unit, a); }
// Only a positive amount gets a sign added here: zero stays bare, and an amount out of range gives
// the words of ValueText without a "+" in front of them.
std::string Signed(Unit unit, const Amount& a) {
  // Built by appending: g++ 12 at -O3 warns on "+" + a string (-Wrestrict).
  std::string text(a.cents > 0 && !a.overflow ? "+" : "");
  text.append(ValueText(unit, a));
  return text;
}

// The column that says what a number is: a count of records or an amount of money.
const char* UnitWord(Unit u) { return u == Unit::Money ? "amount" : "count"; }

// Text is never cut: a longer string comes back whole and pushes the columns after it to the
// right. The early return also keeps width - s.size() from wrapping round, since both are
// unsigned. With `right` the spaces go in front, as columns of numbers need.
std::string Padded(const std::string& s, std::size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// Adds a plain "s" for any number but 1, so 0 gives "0 fields"; `what` must be a word that forms
// its plural that way.
std::string Plural(long n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string KindText(const Kind& k) {
  return SideName(k.side) + " " + k.title + " (" + k.layout->name + ", " +
         std::to_string(k.layout->size) + "-byte records)";
}

// "ACME.APT record 12", "ACME.APT records 12, 40 and 3 more".
std::string RecordsText(const RecordList& r) {
  // The number in r.count decides between "record" and "records", not the length of the list,
  // which may be shorter.
  std::string s = r.file + (r.count == 1 ? " record " : " records ");
  for (std::size_t i = 0; i < r.numbers.size(); ++i)
    s += (i == 0 ? "" : ", ") + std::to_string(r.numbers[i]);
  // The list may hold fewer numbers than were counted. With a count of 5 and the numbers 12 and 40
  // listed, `more` is 3. The size is cast to long so that the subtraction is signed.
  const long more = r.count - static_cast<long>(r.numbers.size());
  if (more > 0) s += " and " + std::to_string(more) + " more";
  return s;
}

// These words are the status values of both the JSON and the CSV report, so changing one changes
// what programs read there. The switch has no default, which lets a compiler warn when a status is
// added without a word.
const char* StatusName(Status s) {
  switch (s) {
    case Status::Balanced:
      return "balanced";
    case Status::Explained:
      return "explained";
    case Status::Differs:
      return "differs";
    case Status::Missing:
      return "missing";
    case Status::Absent:
      return "absent";
  }
  return "";
}

// Each file gets as much as is known about it: without a kind only its note, with a reading
// problem its kind and the note, when not counted its record numbers and the reason, and otherwise
// its totals as well. An empty directory is named as such only when no error explains the empty
// list.
void PrintFilesText(const SideReport& d, std::ostream& out) {
  if (!d.error.empty()) out << "  " << d.error << '\n';
  if (d.files.empty() && d.error.empty()) out << "  no file of the set\n";
  for (const FileReport& f : d.files) {
    out << "  " << Padded(f.name, 14, false);
    if (!f.kind) {
      out << f.note << '\n';
      continue;
    }
    out << KindText(*f.kind);
    if (f.problem) {
      out << ": " << f.note << '\n';
      continue;
    }
    // f.records includes the header records, so the data records are the rest: 120 records with 2
    // headers print as 2 header records and 118 data records.
    out << ": " << Plural(f.header_records, "header record") << " and "
        << Plural(f.records - f.header_records, "data record") << '\n';
    if (!f.note.empty()) out << "      note: " << f.note << '\n';
    if (!f.counted) {
      out << "      (" << f.not_counted << ")\n";
      continue;
    }
    for (const FileTotal& t : f.totals) {
      // A total that is not marked as listed stays out of the listing in all three forms; the JSON
      // and CSV loops make the same test.
      if (!t.total->listed) continue;
      out << "      " << Padded(t.total->key, 52, false)
          << Padded(UnitWord(t.total->unit), 8, false)
          << Padded(ValueText(t.total->unit, t.value), 18, true)
          << (t.value.inexact ? "  (rounded to cents)" : "") << '\n';
    }
  }
}

// The JSON form of an amount: {"present":true,"value":CENTS,...}; an absent side or an
// amount out of range has no value.
void AmountJson(std::string& out, bool present, const Amount& a) {
  out += "{\"present\":";
  out += present ? "true" : "false";
  // Leaving the value out, rather than writing 0, keeps an absent or overflowed amount from being
  // read as a real zero. The two flags after it are written in every case and are false for an
  // absent side.
  if (present && !a.overflow) {
    out += ",\"value\":";
    // Money goes out as a whole number of cents through CountText, not as a decimal, so a reader
    // of the JSON loses nothing to rounding.
    out += CountText(a.cents);
  }
  out += ",\"out_of_range\":";
  out += present && a.overflow ? "true" : "false";
  out += ",\"inexact\":";
  out += present && a.inexact ? "true" : "false";
  out += '}';
}

const char* UnitName(Unit u) { return u == Unit::Money ? "cents" : "count"; }

// Writes the key and its colon but no comma; the caller must put one in front of every member
// except the first of an object.
void Member(std::string& out, std::string_view key) {
  AppendJsonString(out, key);
  out += ':';
}
void StringMember(std::string& out, std::string_view key, std::string_view value) {
  Member(out, key);
  AppendJsonString(out, value);
}

// Writes members without braces, so it has to be called inside an open object. A record_count
// above the length of the records array means that only some of the numbers are listed.
void RecordsJson(const RecordList& r, std::string& out) {
  AppendHostName(out, "file", r.file);
  out += ",\"records\":[";
  for (std::size_t i = 0; i < r.numbers.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(r.numbers[i]);
  }
  out += "],\"record_count\":" + std::to_string(r.count);
}

// The directory is written first and unconditionally, so the error and the files can each start
// with a comma.
void PrintFilesJson(const SideReport& d, std::string& out) {
  out += '{';
  AppendHostName(out, "dir", d.dir.string());
  if (!d.error.empty()) {
    out += ',';
    StringMember(out, "error", d.error);
  }
  out += ",\"files\":[";
  bool first = true;
  for (const FileReport& f : d.files) {
    if (!first) out += ',';
    first = false;
    out += '{';
    AppendHostName(out, "file", f.name);
    // A file without a known layout has none of these members. The file name before them is always
    // there, which is why "counted" can start with a comma either way.
    if (f.kind) {
      out += ',';
      StringMember(out, "side", SideName(f.kind->side));
      out += ',';
      StringMember(out, "kind", f.kind->title);
      out += ',';
      StringMember(out, "layout", f.kind->layout->name);
      out += ",\"record_size\":" + std::to_string(f.kind->layout->size) +
             ",\"header_records\":" + std::to_string(f.header_records) +
             ",\"data_records\":" + std::to_string(f.records - f.header_records);
    }
    out += ",\"counted\":";
    out += f.counted ? "true" : "false";
    if (!f.not_counted.empty()) {
      out += ',';
      StringMember(out, "not_counted", f.not_counted);
    }
    if (!f.note.empty()) {
      out += ',';
      StringMember(out, "note", f.note);
    }
    out += ",\"totals\":[";
    // A flag rather than an index decides on the comma, because totals that are not listed are
    // skipped: if the first one were skipped, an index test would put a comma straight after the
    // bracket.
    bool first_total = true;
    for (const FileTotal& t : f.totals) {
      if (!t.total->listed) continue;
      if (!first_total) out += ',';
      first_total = false;
      out += '{';
      StringMember(out, "id", CheckId(t.total->key));
      out += ',';
      StringMember(out, "label", t.total->key);
      out += ',';
      StringMember(out, "unit", UnitName(t.total->unit));
      out += ",\"amount\":";
      AmountJson(out, true, t.value);
      out += '}';
    }
    out += "]}";
  }
  out += "]}";
}

// One row for each listed total. A file that has no kind or is not counted gets a single row
// instead, with its reason in the key column and the side, kind, unit and value empty, so that
// every row keeps six columns.
void PrintFilesCsv(const SideReport& d, std::ostream& out) {
  out << "file,side,kind,key,unit,value\n";
  for (const FileReport& f : d.files) {
    if (!f.kind || !f.counted) {
      out << CsvField(f.name) << ",,," << CsvField(f.kind ? f.not_counted : f.note) << ",,\n";
      continue;
    }
    for (const FileTotal& t : f.totals) {
      if (!t.total->listed) continue;
      out << CsvField(f.name) << ',' << SideName(f.kind->side) << ',' << CsvField(f.kind->title)
          << ',' << CsvField(t.total->key) << ','
          << (t.total->unit == Unit::Money ? "money" : "count") << ','
          << CsvValue(t.total->unit, t.value) << '\n';
    }
  }
}

// An absent side prints as "missing", never as zero. The "~" marks an amount rounded to cents;
// PrintText explains the sign below the checks.
std::string SideText(const Check& c, bool has, const Amount& a) {
  return has ? ValueText(c.unit, a) + (a.inexact ? "~" : "") : std::string("missing");
}

// True when there are two numbers that can be subtracted. Test it before printing c.Difference(),
// as Verdict, MakeJson and PrintCsv do.
bool Both(const Check& c) {
  return c.has_before && c.has_after && !c.before.overflow && !c.after.overflow;
}

// What the last column of a check says.
std::string Verdict(const Check& c) {
  switch (c.status()) {
    case Status::Balanced:
      return "balanced";
    case Status::Explained:
      return "explained";
    case Status::Differs:
      // A check can differ because an amount is out of range, and then no difference can be given.
      // With usable amounts, an old total of 10000 cents, a new one of 9000 and an explained -400
      // make the text name a difference of -1000 cents, of which -400 is explained.
      if (!Both(c)) return "NOT BALANCED";
      if (c.explained.empty()) return "DIFFERS by " + ValueText(c.unit, c.Difference());
      return "DIFFERS by " + ValueText(c.unit, c.Difference()) + " (" +
             ValueText(c.unit, c.Explained()) + " of it explained)";
    case Status::Missing:
      return "NOT BALANCED";
    case Status::Absent:
      return "no file on either side";
  }
  return "";
}

std::string Money(__int128 cents) { return MoneyText(cents); }
std::string Int(__int128 v) { return CountText(v); }

// A month is held as year * 100 + month: 202403 gives 2024 and 3, printed as "2024-03". Month 0
// stands for activity without a month and prints as "none". snprintf cuts an odd value to the
// buffer instead of writing past it.
std::string MonthText(std::int32_t month) {
  if (month == 0) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d", month / 100, month % 100);
  return buf;
}

const char* PartyUnitName(PartyUnit u) {
  return u == PartyUnit::Count ? "count" : u == PartyUnit::Hundredths ? "hundredths" : "cents";
}

}  // namespace

// Defined between two unnamed namespaces so that it has external linkage. The value 250 is 250 as
// a count but two and a half units in cents or hundredths.
std::string PartyValue(PartyUnit unit, __int128 v) {
  // Cents and hundredths alike as the unit with two decimals.
  return unit == PartyUnit::Count ? CountText(v) : MoneyText(v);
}

namespace {

// "3 fields of records differ, 2 accounts and 1 vendor do not agree".
std::string ProofFaultText(const Proof& p) {
  // Stays empty when no field differs and every account and party agrees, so the callers ask
  // p.Balanced() first. The parts follow the order of the proof: fields, accounts, then each kind
  // of party.
  std::string s;
  if (p.Differences() > 0)
    s = Plural(p.Differences(), "field") + " of the records differ" +
        (p.Differences() == 1 ? "s" : "");
  const auto add = [&](long n, const char* what) {
    if (n == 0) return;
    // The comma is added only when something stands before it, because any of the earlier parts
    // may have been left out.
    s += s.empty() ? "" : ", ";
    s += Plural(n, what) + " do" + (n == 1 ? "es" : "") + " not agree";
  };
  add(p.UnbalancedAccounts(), "account");
  for (const PartyTable& t : p.parties) add(t.Unbalanced(), t.kind.c_str());
  return s;
}

// "ACME.GLT record 14", "no record".
std::string RecordText(const std::string& file, long n) {
  // A negative number marks a side that has no such record; the file name is then dropped too.
  return n < 0 ? std::string("no record") : file + " record " + std::to_string(n);
}

std::string DifferenceText(const RecordCheck& f, const Difference& d) {
  std::string s = RecordText(f.old_file, d.old_record) + " -> " +
                  RecordText(f.new_file, d.new_record) + ", " + d.party + ": ";
  // The field name "record" marks a difference of the record as a whole, where expected and found
  // describe the record itself. For an ordinary field the value found comes first and the one it
  // should be second.
  if (d.field == "record") return s + d.expected + " -> " + d.found;
  return s + d.label + " (" + d.field + ") is " + QuotedText(d.found) + ", should be " +
         QuotedText(d.expected);
}

void PrintProofText(const Proof& p, std::ostream& out) {
  out << "\nRecord by record (every old record against the new record it became)\n";
  for (const RecordCheck& f : p.files) {
    if (!f.absent.empty()) {
      out << "  " << f.absent << ": nothing to compare\n";
      continue;
    }
    // With all three counts of old records at zero, the longer line would only print zeros for the
    // old side, so the short form gives just the two names and the number compared.
    if (f.old_live == 0 && f.old_deleted == 0 && f.old_headers == 0) {
      out << "  " << f.new_file << " (" << f.old_file << "): " << f.matched << " compared: ";
    } else {
      out << "  " << f.old_file << " -> " << f.new_file << ": " << Plural(f.old_live, "old record")
          << " (" << f.old_deleted << " deleted or not converted, " << f.old_headers << " header), "
          << Plural(f.new_records, "new record") << ", " << f.matched
          << " compared field by field: ";
    }
    if (f.differences == 0) {
      out << "no difference\n";
      continue;
    }
    out << "DIFFERS in " << Plural(f.differences, "field") << '\n';
    for (const Difference& d : f.listed) out << "      " << DifferenceText(f, d) << '\n';
    // f.differences is the full count and f.listed may stop earlier: 25 differences with 20 listed
    // end in "and 5 more".
    if (f.differences > static_cast<long>(f.listed.size()))
      out << "      and " << f.differences - static_cast<long>(f.listed.size()) << " more\n";
  }
  if (!p.trial_balance.empty()) {
    out << "\nTrial balance (amounts in currency; old beside new)\n";
    out << "  " << Padded("account", 8, true) << "  " << Padded("name", 30, false)
        << Padded("balance old", 16, true) << Padded("balance new", 16, true)
        << Padded("debits old", 16, true) << Padded("debits new", 16, true)
        << Padded("credits old", 16, true) << Padded("credits new", 16, true) << '\n';
    OldNew balance, debits, credits;
    for (const AccountLine& a : p.trial_balance) {
      // The name is cut to the 30 places of its column because Padded does not shorten text. The
      // old value stands before the new one in each pair of columns.
      out << "  " << Padded(std::to_string(a.account), 8, true) << "  "
          << Padded(a.name.substr(0, 30), 30, false) << Padded(Money(a.balance.old_value), 16, true)
          << Padded(Money(a.balance.new_value), 16, true)
          << Padded(Money(a.debits.old_value), 16, true)
          << Padded(Money(a.debits.new_value), 16, true)
          << Padded(Money(a.credits.old_value), 16, true)
          << Padded(Money(a.credits.new_value), 16, true) << "  "
          << (a.Balanced() ? (a.total_account && a.balance.old_value != 0
                                  ? "agrees (a total account: its balance is not carried over)"
                                  : "agrees")
                           : "DOES NOT AGREE")
          << '\n';
      // An account that agrees takes one line. For one that does not, the budget and the months
      // that differ follow, the new value first and the old one as what it should be; a differing
      // balance already shows in the row itself.
      if (!a.Balanced()) {
        if (!a.budget.Same())
          out << "      budget " << Money(a.budget.new_value) << ", should be "
              << Money(a.budget.old_value) << '\n';
        for (const auto& [month, m] : a.months)
          if (!m.debits.Same() || !m.credits.Same())
            out << "      " << MonthText(month) << ": debits " << Money(m.debits.new_value)
                << " (should be " << Money(m.debits.old_value) << "), credits "
                << Money(m.credits.new_value) << " (should be " << Money(m.credits.old_value)
                << ")\n";
      }
      // The balance columns add old_balance_kept and not the balance printed in the rows, so the
      // last line need not be the sum of what stands above it. Debits and credits are the plain
      // sums of their columns.
      balance.old_value += a.old_balance_kept.old_value;
      balance.new_value += a.old_balance_kept.new_value;
      debits.old_value += a.debits.old_value;
      debits.new_value += a.debits.new_value;
      credits.old_value += a.credits.old_value;
      credits.new_value += a.credits.new_value;
    }
    // The width 40 covers the account column of 8, the gap of 2 and the name column of 30, which
    // puts the sums under their columns. Change it together with them.
    out << "  " << Padded("total (without total accounts)", 40, false)
        << Padded(Money(balance.old_value), 16, true) << Padded(Money(balance.new_value), 16, true)
        << Padded(Money(debits.old_value), 16, true) << Padded(Money(debits.new_value), 16, true)
        << Padded(Money(credits.old_value), 16, true) << Padded(Money(credits.new_value), 16, true)
        << '\n';
  }
  for (const PartyTable& t : p.parties) {
    out << "\nEvery " << t.kind << " (old beside new)\n";
    for (const PartyLine& l : t.parties) {
      // An empty number prints as "-", and the new number follows only when it is not the old one.
      // A party that was renumbered therefore shows as "old -> new", and an unchanged one shows
      // its number once.
      out << "  " << t.kind << ' ' << (l.old_number.empty() ? "-" : l.old_number);
      if (l.new_number != l.old_number)
        out << " -> " << (l.new_number.empty() ? "-" : l.new_number);
      out << ' ' << l.name << ": " << (l.Balanced() ? "agrees" : "DOES NOT AGREE");
      // The two flags differ only when the party is on one side alone, so in_old is enough to tell
      // which side lacks it.
      if (l.in_old != l.in_new)
        out << (l.in_old ? " (not in the new files)" : " (not in the old files)");
      out << '\n';
      for (const PartyAmount& a : l.amounts)
        if (!a.value.Same())
          out << "      " << a.label << ": " << PartyValue(a.unit, a.value.new_value)
              << ", should be " << PartyValue(a.unit, a.value.old_value) << '\n';
    }
  }
}

void PrintText(const ReconcileResult& r, std::ostream& out) {
  out << "Data set " << r.set_name << "\n\nBefore the conversion: " << r.before.dir.string()
      << '\n';
  PrintFilesText(r.before, out);
  out << "\nAfter the conversion: " << r.after.dir.string() << '\n';
  PrintFilesText(r.after, out);
  // The heading has 20 characters and 34 spaces, 54 in all, which equals the indent of 2 and the
  // key column of 52 in the rows below. The empty field of 8 stands over the unit column.
  out << "\nChecks of the totals" << std::string(34, ' ') << Padded("", 8, false)
      << Padded("before", 18, true) << Padded("after", 18, true) << '\n';
  for (const Check& c : r.checks) {
    out << "  " << Padded(c.key, 52, false) << Padded(UnitWord(c.unit), 8, false)
        << Padded(SideText(c, c.has_before, c.before), 18, true)
        << Padded(SideText(c, c.has_after, c.after), 18, true) << "  " << Verdict(c) << '\n';
    for (const Explanation& e : c.explained)
      out << "      " << Padded(Signed(c.unit, e.difference), 14, true) << "  " << e.reason << " ("
          << RecordsText(e.records) << ")\n";
  }
  // The meaning of "~" is given once for the whole table, and only when a check has a rounded
  // amount.
  if (std::any_of(r.checks.begin(), r.checks.end(),
                  [](const Check& c) { return c.before.inexact || c.after.inexact; }))
    out << "  ~ an amount was not a whole number of cents and was rounded to cents\n";
  if (!r.notes.empty()) {
    out << "\nNotes\n";
    for (const Note& n : r.notes) out << "  " << n.text << " (" << RecordsText(n.records) << ")\n";
  }
  PrintProofText(r.proof, out);
  out << '\n';
  const long explained = r.ExplainedCount();
  // This case must be tested first: with no check to compare, none is unbalanced either, and the
  // next branch would report that all 0 checks balance.
  if (r.ComparedCount() == 0) {
    out << "Nothing to compare: no file of the set on both sides.\n";
  } else if (r.Unbalanced() == 0) {
    out << "All " << r.ComparedCount() << " checks balance.";
    if (explained > 0)
      out << " In " << explained << " of them the totals differ by what the rules of the "
          << "conversion explain (the lines under " << (explained == 1 ? "it" : "them") << ").";
    out << '\n';
  } else {
    out << r.Unbalanced() << " of " << r.ComparedCount() << " checks do not balance.\n";
  }
  // Judged apart from the totals, because totals can agree while the details do not: an amount
  // booked to the wrong account leaves the sum over all accounts as it was.
  if (r.proof.Balanced())
    out << "Every account, party and record is accounted for.\n";
  else
    out << ProofFaultText(r.proof) << ".\n";
  if (!r.AllRead()) out << "Some files of the set could not be read (see above).\n";
}

// Starts with a comma, so a member must already stand before it in the object. The key "debits"
// gives old_debits and new_debits, both as whole numbers. The key is written without escaping and
// has to be a plain identifier.
void OldNewJson(std::string& out, const char* key, const OldNew& v) {
  out += ",\"old_";
  out += key;
  out += "\":" + Int(v.old_value) + ",\"new_";
  out += key;
  out += "\":" + Int(v.new_value);
}

// The months come out in ascending order, as the map keeps them. With differing_only an empty
// array means that no month differed, not that there were none.
void MonthsJson(std::string& out, const std::map<std::int32_t, MonthActivity>& months,
                bool differing_only = false) {
  out += '[';
  bool first = true;
  for (const auto& [month, a] : months) {
    if (differing_only && a.debits.Same() && a.credits.Same()) continue;
    if (!first) out += ',';
    first = false;
    out += '{';
    StringMember(out, "month", MonthText(month));
    OldNewJson(out, "debits", a.debits);
    OldNewJson(out, "credits", a.credits);
    out += '}';
  }
  out += ']';
}

void ProofJson(const Proof& p, FormText& form) {
  // This is the form's own string, the one the helpers append to and Spill sends on. Text already
  // appended may be gone after a Spill, so write strictly forwards and keep no position in the
  // string across one.
  std::string& out = form.text();
  out += "{\"files\":[";
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const RecordCheck& f = p.files[i];
    if (i) out += ',';
    out += '{';
    AppendHostName(out, "old_file", f.old_file);
    out += ',';
    AppendHostName(out, "new_file", f.new_file);
    out += ",\"compared\":";
    out += f.absent.empty() ? "true" : "false";
    if (!f.absent.empty()) {
      out += ',';
      StringMember(out, "absent", f.absent);
    }
    out += ",\"old_header_records\":" + std::to_string(f.old_headers) +
           ",\"old_live_records\":" + std::to_string(f.old_live) +
           ",\"old_deleted_records\":" + std::to_string(f.old_deleted) +
           ",\"old_records_without_new_record\":" + std::to_string(f.old_not_converted) +
           ",\"new_header_records\":" + std::to_string(f.new_headers) +
           ",\"new_records\":" + std::to_string(f.new_records) +
           ",\"matched\":" + std::to_string(f.matched) +
           ",\"differences\":" + std::to_string(f.differences) + ",\"listed\":[";
    for (std::size_t k = 0; k < f.listed.size(); ++k) {
      const Difference& d = f.listed[k];
      if (k) out += ',';
      out += '{';
      // Either record number may be missing, so the flag tracks whether a comma is due. With old
      // record 12 and no new one the object starts with old_record and then field; with neither it
      // starts with field.
      bool comma = false;
      if (d.old_record >= 0) {
        out += "\"old_record\":" + std::to_string(d.old_record);
        comma = true;
      }
      if (d.new_record >= 0) {
        if (comma) out += ',';
        out += "\"new_record\":" + std::to_string(d.new_record);
        comma = true;
      }
      if (comma) out += ',';
      StringMember(out, "field", d.field);
      out += ',';
      StringMember(out, "label", d.label);
      out += ',';
      StringMember(out, "expected", d.expected);
      out += ',';
      StringMember(out, "found", d.found);
      out += ',';
      StringMember(out, "party", d.party);
      out += '}';
      // Called after each difference, as it is later after each account and party, so that a long
      // proof does not gather in memory as a whole.
      form.Spill();
    }
    out += "]}";
  }
  out += "],\"trial_balance\":[";
  for (std::size_t i = 0; i < p.trial_balance.size(); ++i) {
    const AccountLine& a = p.trial_balance[i];
    if (i) out += ',';
    out += "{\"account\":" + std::to_string(a.account) + ',';
    StringMember(out, "name", a.name);
    out += ",\"in_old_chart\":";
    out += a.in_old_chart ? "true" : "false";
    out += ",\"in_new_chart\":";
    out += a.in_new_chart ? "true" : "false";
    out += ",\"total_account\":";
    out += a.total_account ? "true" : "false";
    OldNewJson(out, "balance", a.balance);
    // Only the old side of this pair is written, so OldNewJson, which writes both, is not used.
    out += ",\"old_balance_kept\":" + Int(a.old_balance_kept.old_value);
    OldNewJson(out, "budget", a.budget);
    OldNewJson(out, "debits", a.debits);
    OldNewJson(out, "credits", a.credits);
    // Every month is compared; those that do not agree are listed (all months of all
    // accounts would make the report grow with the years of the books).
    out += ",\"months_compared\":" + std::to_string(a.months.size()) + ",\"months\":";
    MonthsJson(out, a.months, true);
    out += ",\"balanced\":";
    out += a.Balanced() ? "true" : "false";
    out += '}';
    form.Spill();
  }
  out += "],\"gl_months\":";
  // Here every month is listed, whether it differs or not, unlike the months of the single
  // accounts above.
  MonthsJson(out, p.gl_months);
  // The identifiers of the few labels of the parties' amounts, each made once.
  std::vector<std::pair<const char*, std::string>> ids;
  // The labels are compared by pointer, not by text. The same text at another address only adds a
  // second entry with an equal identifier, so the output stays right. The reference returned
  // points into the vector and holds only until the next call, which may move the entries.
  const auto IdOf = [&](const char* label) -> const std::string& {
    for (const auto& [l, id] : ids)
      if (l == label) return id;
    ids.emplace_back(label, CheckId(label));
    return ids.back().second;
  };
  out += ",\"parties\":[";
  for (std::size_t i = 0; i < p.parties.size(); ++i) {
    const PartyTable& t = p.parties[i];
    if (i) out += ',';
    out += '{';
    StringMember(out, "kind", t.kind);
    out += ",\"parties\":[";
    for (std::size_t k = 0; k < t.parties.size(); ++k) {
      const PartyLine& l = t.parties[k];
      if (k) out += ',';
      out += '{';
      StringMember(out, "old_number", l.old_number);
      out += ',';
      // JSON is UTF-8 text, so the new number is turned from code page 437 on the way out.
      StringMember(out, "new_number", Cp437ToUtf8(l.new_number));
      out += ',';
      StringMember(out, "name", l.name);
      out += ",\"in_old\":";
      out += l.in_old ? "true" : "false";
      out += ",\"in_new\":";
      out += l.in_new ? "true" : "false";
      out += ",\"amounts\":[";
      for (std::size_t j = 0; j < l.amounts.size(); ++j) {
        if (j) out += ',';
        out += '{';
        const PartyAmount& a = l.amounts[j];
        StringMember(out, "id", IdOf(a.label));
        out += ',';
        StringMember(out, "label", a.label);
        out += ',';
        StringMember(out, "unit", PartyUnitName(a.unit));
        out += ",\"old\":";
        out += Int(a.value.old_value);
        out += ",\"new\":";
        out += Int(a.value.new_value);
        out += '}';
      }
      out += "],\"balanced\":";
      out += l.Balanced() ? "true" : "false";
      out += '}';
      form.Spill();
    }
    out += "],\"unbalanced\":" + std::to_string(t.Unbalanced()) + '}';
  }
  out += "],\"differences\":" + std::to_string(p.Differences()) +
         ",\"unbalanced_accounts\":" + std::to_string(p.UnbalancedAccounts()) +
         ",\"unbalanced_parties\":" + std::to_string(p.UnbalancedParties()) + ",\"balanced\":";
  out += p.Balanced() ? "true" : "false";
  out += '}';
}

}  // namespace

// The JSON report, version kReportVersion; docs/report.schema.json describes it.
void MakeJson(const ReconcileResult& r, FormText& form) {
  std::string& out = form.text();
  out += "{";
  StringMember(out, "format", kReportFormat);
  out += ",\"version\":" + std::to_string(kReportVersion) + ',';
  AppendHostName(out, "set", r.set_name);
  out += ",\"old\":";
  PrintFilesJson(r.before, out);
  out += ",\"new\":";
  PrintFilesJson(r.after, out);
  out += ",\"checks\":[";
  bool first = true;
  for (const Check& c : r.checks) {
    if (!first) out += ',';
    first = false;
    out += '{';
    StringMember(out, "id", CheckId(c.key));
    out += ',';
    StringMember(out, "label", c.key);
    out += ',';
    StringMember(out, "unit", UnitName(c.unit));
    out += ",\"old\":";
    AmountJson(out, c.has_before, c.before);
    out += ",\"new\":";
    AmountJson(out, c.has_after, c.after);
    // The member is left out when either side is absent or out of range. The explained difference
    // below does not depend on the two sides and may appear without it.
    if (Both(c)) out += ",\"difference\":" + CountText(c.Difference().cents);
    if (!c.Explained().overflow)
      out += ",\"explained_difference\":" + CountText(c.Explained().cents);
    out += ',';
    StringMember(out, "status", StatusName(c.status()));
    // True for the states balanced, explained and absent alike; a reader who must tell them apart
    // needs "status".
    out += ",\"balanced\":";
    out += c.Balanced() ? "true" : "false";
    out += ",\"explained\":[";
    for (std::size_t i = 0; i < c.explained.size(); ++i) {
      const Explanation& e = c.explained[i];
      if (i) out += ',';
      out += '{';
      StringMember(out, "reason", e.reason);
      out += ",\"difference\":";
      AmountJson(out, true, e.difference);
      out += ',';
      RecordsJson(e.records, out);
      out += '}';
    }
    out += "]}";
    form.Spill();
  }
  out += "],\"notes\":[";
  for (std::size_t i = 0; i < r.notes.size(); ++i) {
    if (i) out += ',';
    out += '{';
    StringMember(out, "text", r.notes[i].text);
    out += ',';
    RecordsJson(r.notes[i].records, out);
    out += '}';
  }
  out += "],\"proof\":";
  ProofJson(r.proof, form);
  // The number of checks is compared plus absent: 40 checks with 3 absent give 37 compared.
  out += ",\"summary\":{\"checks\":" + std::to_string(r.checks.size()) +
         ",\"compared\":" + std::to_string(r.ComparedCount()) +
         ",\"absent\":" + std::to_string(r.AbsentCount()) +
         ",\"explained\":" + std::to_string(r.ExplainedCount()) +
         ",\"unbalanced\":" + std::to_string(r.Unbalanced()) + ",\"all_read\":";
  out += r.AllRead() ? "true" : "false";
  // This closes the summary, so the last "balanced" belongs to the report as a whole. It also
  // needs the proof to balance, all files to be read and something to have been compared, so it
  // can be false with no check unbalanced.
  out += "},\"balanced\":";
  out += r.Balanced() ? "true" : "false";
  out += "}\n";
}

// Keeps the whole report in memory and returns it as one string; PrintReport and WriteReport give
// the form a sink instead and pass it on in pieces.
std::string JsonReport(const ReconcileResult& r) {
  FormText form;
  MakeJson(r, form);
  return form.Take();
}

namespace {

// Holds the checks alone, without files, notes or proof. An empty before or after means absent or
// out of range, which the status column helps to tell apart, and an empty "explained" means that
// there was no explanation, not that the explanations add up to zero.
void PrintCsv(const ReconcileResult& r, std::ostream& out) {
  out << "key,unit,before,after,difference,balanced,explained,status\n";
  for (const Check& c : r.checks) {
    out << CsvField(c.key) << ',' << (c.unit == Unit::Money ? "money" : "count") << ','
        << (c.has_before ? CsvValue(c.unit, c.before) : "") << ','
        << (c.has_after ? CsvValue(c.unit, c.after) : "") << ','
        << (Both(c) ? ValueText(c.unit, c.Difference()) : "") << ','
        << (c.Balanced() ? "yes" : "no") << ','
        << (c.explained.empty() ? "" : ValueText(c.unit, c.Explained())) << ','
        << StatusName(c.status()) << '\n';
  }
}

}  // namespace

void PrintReport(const ReconcileResult& result, Format format, std::ostream& out) {
  switch (format) {
    case Format::Text:
      PrintText(result, out);
      break;
    case Format::Json: {
      // The sink passes pieces to the stream as MakeJson spills them, so Finish has to follow to
      // end the form.
      FormText form(StreamSink(out));
      MakeJson(result, form);
      form.Finish();
    } break;
    case Format::Csv:
      PrintCsv(result, out);
      break;
  }
}

// Shows a single side, so there are no checks and no verdict. The JSON form has a format name of
// its own but shares kReportVersion with the full report: raising that number changes both.
void PrintListing(const std::string& set_name, const SideReport& side, Format format,
                  std::ostream& out) {
  switch (format) {
    case Format::Text:
      out << "Data set " << set_name << " in " << side.dir.string() << '\n';
      PrintFilesText(side, out);
      break;
    case Format::Json: {
      std::string json = "{";
      StringMember(json, "format", kListingFormat);
      json += ",\"version\":" + std::to_string(kReportVersion) + ',';
      AppendHostName(json, "set", set_name);
      json += ",\"summary\":";
      PrintFilesJson(side, json);
      json += "}\n";
      out << json;
    } break;
    case Format::Csv:
      PrintFilesCsv(side, out);
      break;
  }
}

// Returns 0 or an errno. After a failed write it returns before Keep, so the file is not put in
// place. The first argument of Keep is the flush, which is not asked for here.
int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  host::NewFile file(path, nullptr);
  if (file.Write(bytes) != 0) return file.error();
  return file.Keep(false, false);
}

namespace {

// One form into its new file as it is made: 0, or the errno of the first step that failed.
int MakeForm(host::NewFile& file, const std::function<int(FormSink)>& make) {
  // A file that could not be created is reported before any work goes into the form. The sink
  // holds the file by reference, so `make` must be done with it when it returns.
  if (file.error() != 0) return file.error();
  return make([&file](std::string_view bytes) { return file.Write(bytes); });
}

}  // namespace

int WriteReport(const ReconcileResult& result, const std::filesystem::path& dir,
                const ReportFiles& how) {
  // Each form goes to its file a piece at a time as it is made: the run holds no more
  // than a piece of any of them.
  const std::filesystem::path paths[] = {dir / kReportText, dir / kReportJson, dir / kReportHtml};
  // The order must match that of `paths`: the index i alone ties a form to its file.
  const std::function<int(FormSink)> forms[] = {
      [&](FormSink sink) {
        // PrintText writes to a std::ostream, so this buffer leads the stream to the sink. Errors
        // come back through Finish, as they do for the other two forms.
        FormStreamBuf buffer(std::move(sink));
        std::ostream out(&buffer);
        PrintText(result, out);
        return buffer.Finish();
      },
      [&](FormSink sink) {
        FormText form(std::move(sink));
        MakeJson(result, form);
        return form.Finish();
      },
      [&](FormSink sink) {
        FormText form(std::move(sink));
        MakeHtml(result, form);
        return form.Finish();
      },
  };
  constexpr std::size_t kForms = std::size(forms);
  int errors[kForms] = {};
  // A trace rules out this branch, because threads would note their steps in changing order. Here
  // each file is renamed as soon as it is ready, so after an error the other forms may already be
  // in place.
  if (how.at_once && !how.trace) {
    // The three at once, each made, flushed and renamed by a thread of its own: each only
    // reads the result, and the making and the flush of the larger two take about as long
    // as each other.
    InParallel(
        kForms,
        [&](std::size_t i) {
          host::NewFile file(paths[i], nullptr);
          errors[i] = MakeForm(file, forms[i]);
          if (errors[i] == 0) errors[i] = file.Keep(how.flush, false);
        },
        kForms);
    // Each thread writes only its own element of `errors`, so no lock is needed. When several
    // fail, the first in the order of `forms` is returned, whichever failed first in time.
    for (const int e : errors)
      if (e != 0) return e;
    return 0;
  }
  // One after the other, up to the first that fails (in the order a trace notes); then
  // their flushes at the same time, which take little longer than one; then the renames,
  // so that no form is in place before all three are on the disk.
  host::NewFile files[] = {{paths[0], how.trace}, {paths[1], how.trace}, {paths[2], how.trace}};
  // Returning here leaves all three files without their Keep, including those already made in
  // full.
  for (std::size_t i = 0; i < kForms; ++i)
    if (const int e = MakeForm(files[i], forms[i])) return e;
  if (how.flush) {
    // With a trace a single thread does the flushes, which keeps their order fixed; without one
    // each file gets its own.
    InParallel(
        kForms, [&](std::size_t i) { errors[i] = files[i].Flush(); }, how.trace ? 1 : kForms);
    for (const int e : errors)
      if (e != 0) return e;
  }
  // Keep is told not to flush, since that has been done above if it was wanted at all. An error
  // returns at once and leaves the remaining files without their rename.
  for (host::NewFile& file : files)
    if (const int e = file.Keep(false, false)) return e;
  return 0;
}

// The tests run from the gravest outcome to the mildest, and each text relies on those before it
// having been ruled out: "All 37 checks balance, but ..." is true only because unbalanced checks
// have returned already. Only the last case, with nothing to look up, leaves out the path of the
// report.
std::string SummaryLine(const ReconcileResult& result, const std::filesystem::path& report) {
  const std::string n = std::to_string(result.ComparedCount());
  const std::string see = ": see " + report.string();
  if (result.ComparedCount() == 0)
    return "Nothing to compare: no file of the set on both sides" + see;
  if (const long bad = result.Unbalanced(); bad > 0)
    return std::to_string(bad) + " of " + n + " checks do not balance" + see;
  if (!result.proof.Balanced())
    return "All " + n + " checks balance, but " + ProofFaultText(result.proof) + see;
  if (!result.AllRead())
    return "All " + n + " checks balance, but a file of the set could not be read" + see;
  if (const long explained = result.ExplainedCount(); explained > 0)
    return "All " + n + " checks balance, " + std::to_string(explained) +
           " of them by differences the conversion explains" + see;
  return "All " + n + " checks balance.";
}

}  // namespace orv::reconcile
