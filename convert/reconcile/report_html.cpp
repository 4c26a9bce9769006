// The reconciliation report as one page for a browser: no script, no font or picture
// from outside, the styles and the chart in the page itself. What does not agree comes
// first, then the trial balance old beside new, the G/L activity by month as a chart,
// every vendor, customer and employee, the checks of the totals and the files record by
// record. Every amount cell carries its value in cents (data-cents), so that a program
// can read the page back.
#include <algorithm>
#include <cstdio>
#include <string>

#include "convert/reconcile/json_out.h"
#include "convert/reconcile/report.h"

namespace orv::reconcile {

namespace {

// Text as HTML: the signs that mark up escaped, control codes as blanks, bytes that
// are not UTF-8 as U+FFFD by the report's one rule for strings.
std::string Html(std::string_view text) {
  // Both kinds of quote are escaped along with the ampersand and the angle brackets, so the result
  // can stand inside a quoted attribute as well as between tags; Parties puts it into an id.
  std::string out;
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The cast matters: where char is signed, the bytes of a multi-byte UTF-8 character are
        // negative and would count as below 0x20, so every accented letter would turn into blanks.
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    }
  }
  return out;
}

// A table cell for an amount in cents: the bare number from CountText goes into data-cents for
// programs, the MoneyText form is what people see. With `bad` the cell gets a second class and so
// its own red ground; callers set it on the new side only, where the new value departs from the
// old.
std::string MoneyCell(__int128 cents, bool bad = false) {
  return std::string("<td class=\"money") + (bad ? " bad" : "") + "\" data-cents=\"" +
         CountText(cents) + "\">" + MoneyText(cents) + "</td>";
}

// A month is held as year times 100 plus month, so 202403 is split by division and remainder into
// 2024 and 3 and gives "2024-03". Zero stands for no month and gives "none". The buffer has room
// for any 32-bit value.
std::string MonthLabel(std::int32_t month) {
  if (month == 0) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d", month / 100, month % 100);
  return buf;
}

// The class names here are the ones the functions below write into the page, so a name has to
// change in both places. `.bad` colours a single cell or list item, `.bad td` every cell of a row
// that has the class.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.6em}"
    "table{border-collapse:collapse;margin:.5em 0}"
    "th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left;vertical-align:top}"
    "th{background:#eee}td.money,td.count{text-align:right;font-family:monospace}"
    ".bad,.bad td{background:#fdd}.ok{}"
    "p.verdict{font-weight:bold;padding:.5em;border:2px solid}"
    "p.proven{border-color:#3a3;background:#efe}p.unproven{border-color:#c33;background:#fee}"
    ".legend span{display:inline-block;width:1em;height:1em;margin:0 .3em 0 1em}"
    "svg text{font-size:10px;font-family:sans-serif}";

// Gathers what disagrees from five sources in turn: the checks, the listed record differences, the
// accounts, the parties and the reading of the files. `any` is shared by all of them: whichever
// finds something first opens the list, and the end of the function closes it or says that there
// is nothing. A new source has to follow the same pattern, or the tags no longer pair up.
void Differences(const ReconcileResult& r, FormText& form) {
  std::string& out = form.text();
  out += "<section id=\"differences\"><h2>What does not agree</h2>";
  bool any = false;
  for (const Check& c : r.checks) {
    if (c.Balanced()) continue;
    if (!any) out += "<ul>";
    any = true;
    // The amount sits in `cents` whatever the unit, so the unit decides how it is written: 1250 is
    // an amount of 12.50 for money but the number 1250 for a count. A side without a value is
    // written as "none", not as zero.
    out += "<li class=\"bad\">Check " + Html(c.key) + ": old " +
           (c.has_before ? Html(c.unit == Unit::Money ? MoneyText(c.before.cents)
                                                      : CountText(c.before.cents))
                         : std::string("none")) +
           ", new " +
           (c.has_after
                ? Html(c.unit == Unit::Money ? MoneyText(c.after.cents) : CountText(c.after.cents))
                : std::string("none")) +
           "</li>";
  }
  for (const RecordCheck& f : r.proof.files)
    for (const Difference& d : f.listed) {
      if (!any) out += "<ul>";
      any = true;
      // A negative record number means that the difference has no record on that side, and a dash
      // takes its place. Found and expected values come from the data and are escaped like names.
      out += "<li class=\"bad difference\">" + Html(f.old_file) + " record " +
             (d.old_record < 0 ? std::string("-") : std::to_string(d.old_record)) + " &rarr; " +
             Html(f.new_file) + " record " +
             (d.new_record < 0 ? std::string("-") : std::to_string(d.new_record)) + ", " +
             Html(d.party) + ": " + Html(d.label) + " (" + Html(d.field) + ") is &ldquo;" +
             Html(d.found) + "&rdquo;, should be &ldquo;" + Html(d.expected) + "&rdquo;</li>";
      // `out` was taken once from form.text() and is used again after each Spill, here and in the
      // other sections, so this code relies on Spill keeping the same string object.
      form.Spill();
    }
  for (const AccountLine& a : r.proof.trial_balance)
    if (!a.Balanced()) {
      if (!any) out += "<ul>";
      any = true;
      out += "<li class=\"bad\">Account " + std::to_string(a.account) + " " + Html(a.name) +
             " does not agree (see the trial balance)</li>";
      form.Spill();
    }
  for (const PartyTable& t : r.proof.parties)
    for (const PartyLine& p : t.parties)
      if (!p.Balanced()) {
        if (!any) out += "<ul>";
        any = true;
        out += "<li class=\"bad\">" + Html(t.kind) + " " + Html(p.new_number) + " " + Html(p.name) +
               " does not agree</li>";
        form.Spill();
      }
  // A file that could not be read may leave no other trace in the lists above, so it gets an item
  // of its own; without it the section could still say that everything is accounted for.
  if (!r.AllRead()) {
    if (!any) out += "<ul>";
    any = true;
    out += "<li class=\"bad\">A file of the set could not be read.</li>";
  }
  out += any ? "</ul>"
             : "<p>Nothing: every check balances, every account, party and record "
               "is accounted for.</p>";
  out += "</section>";
}

void TrialBalance(const Proof& p, FormText& form) {
  std::string& out = form.text();
  out += "<section id=\"trial-balance\"><h2>Trial balance, old beside new</h2>";
  if (p.trial_balance.empty()) {
    out += "<p>The set has no G/L accounts.</p></section>";
    return;
  }
  out +=
      "<table><thead><tr><th>Account</th><th>Name</th><th>Balance old</th><th>Balance "
      "new</th><th>Budget old</th><th>Budget new</th><th>Debits old</th><th>Debits "
      "new</th><th>Credits old</th><th>Credits new</th><th></th></tr></thead><tbody>";
  // The footer's sums, built up row by row in the loop; they start from OldNew's default values,
  // which therefore have to be zero.
  OldNew balance, budget, debits, credits;
  for (const AccountLine& a : p.trial_balance) {
    const bool ok = a.Balanced();
    // The balance cells show a.balance, but the mark on the new one comes from old_balance_kept. A
    // total account can therefore show an old balance beside a different new one and still agree,
    // and the last cell then gives the reason in words.
    out += std::string("<tr class=\"") + (ok ? "ok" : "bad") + "\" data-account=\"" +
           std::to_string(a.account) + "\"><td class=\"count\">" + std::to_string(a.account) +
           "</td><td>" + Html(a.name) + "</td>" + MoneyCell(a.balance.old_value) +
           MoneyCell(a.balance.new_value, !a.old_balance_kept.Same()) +
           MoneyCell(a.budget.old_value) + MoneyCell(a.budget.new_value, !a.budget.Same()) +
           MoneyCell(a.debits.old_value) + MoneyCell(a.debits.new_value, !a.debits.Same()) +
           MoneyCell(a.credits.old_value) + MoneyCell(a.credits.new_value, !a.credits.Same()) +
           "<td>" +
           (ok ? (a.total_account && a.balance.old_value != 0
                      ? "agrees (a total account: its balance is not carried over)"
                      : "agrees")
               : "DOES NOT AGREE") +
           "</td></tr>";
    form.Spill();
    // The balance total adds old_balance_kept and not the a.balance shown in the row, so the
    // footer need not equal the sum of the old balances visible above it. Budget, debits and
    // credits add the same values as their cells show.
    balance.old_value += a.old_balance_kept.old_value;
    balance.new_value += a.old_balance_kept.new_value;
    budget.old_value += a.budget.old_value;
    budget.new_value += a.budget.new_value;
    debits.old_value += a.debits.old_value;
    debits.new_value += a.debits.new_value;
    credits.old_value += a.credits.old_value;
    credits.new_value += a.credits.new_value;
  }
  out +=
      "</tbody><tfoot><tr id=\"tb-total\"><th colspan=\"2\">Total (without total "
      "accounts)</th>" +
      MoneyCell(balance.old_value) + MoneyCell(balance.new_value) + MoneyCell(budget.old_value) +
      MoneyCell(budget.new_value) + MoneyCell(debits.old_value) + MoneyCell(debits.new_value) +
      MoneyCell(credits.old_value) + MoneyCell(credits.new_value) +
      "<td></td></tr></tfoot></table></section>";
}

// Bars of the debits of each month, old beside new, with the credits as a line of dots.
void ActivityChart(const Proof& p, FormText& form) {
  std::string& out = form.text();
  out += "<section id=\"activity\"><h2>G/L activity by month, old beside new</h2>";
  if (p.gl_months.empty()) {
    out += "<p>No G/L transactions.</p></section>";
    return;
  }
  // The bars are as long as the amounts are large, whatever their sign: the scale is the
  // largest of them so (a negative one would otherwise reach past the chart).
  const auto size = [](__int128 v) { return v < 0 ? -v : v; };
  // Starting at 1 and not 0 keeps the division for the bar heights defined when every month's
  // amounts are zero.
  __int128 most = 1;
  for (const auto& [month, a] : p.gl_months)
    most = std::max({most, size(a.debits.old_value), size(a.debits.new_value),
                     size(a.credits.old_value), size(a.credits.new_value)});
  // Each month takes four bars of 9 and a gap of 8, 44 in all, so twelve months give a width of 50
  // + 12 * 44 = 578. The 40 added to the height leaves room under the base line for the month
  // labels.
  const int kHeight = 160, kBar = 9, kGap = 8;
  const int group = 4 * kBar + kGap;
  const int width = 50 + group * static_cast<int>(p.gl_months.size());
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(kHeight + 40) +
         "\" aria-label=\"G/L debits and credits by month, old and new\">";
  out += "<line x1=\"40\" y1=\"" + std::to_string(kHeight) + "\" x2=\"" + std::to_string(width) +
         "\" y2=\"" + std::to_string(kHeight) + "\" stroke=\"#888\"/>";
  int x = 45;
  const char* const colours[] = {"#4a7ab5", "#9cc0e8", "#b5604a", "#e8b09c"};
  for (const auto& [month, a] : p.gl_months) {
    // The order debits old, debits new, credits old, credits new is shared by this array,
    // `colours` and the tests on k below: k under 2 means debits, an even k means old.
    const __int128 values[] = {a.debits.old_value, a.debits.new_value, a.credits.old_value,
                               a.credits.new_value};
    for (int k = 0; k < 4; ++k) {
      // Multiplying before dividing keeps the fraction that integer division would drop. With a
      // largest amount of 300000 cents, 100000 cents gives 100000 * 150 / 300000 = 50; the largest
      // itself gives 150, which leaves 10 free at the top.
      const int h = static_cast<int>(size(values[k]) * (kHeight - 10) / most);
      // SVG counts y downwards from the top, so a bar that stands on the base line starts at
      // kHeight - h: a height of 50 starts at 110. The width is one less than kBar to part
      // neighbouring bars. The title keeps the sign of the amount, which the height does not show.
      out += "<rect x=\"" + std::to_string(x + k * kBar) + "\" y=\"" + std::to_string(kHeight - h) +
             "\" width=\"" + std::to_string(kBar - 1) + "\" height=\"" + std::to_string(h) +
             "\" fill=\"" + colours[k] + "\"><title>" + MonthLabel(month) + " " +
             (k < 2 ? "debits " : "credits ") + (k % 2 == 0 ? "old " : "new ") +
             MoneyText(values[k]) + "</title></rect>";
    }
    out += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kHeight + 14) + "\">" +
           MonthLabel(month) + "</text>";
    x += group;
  }
  // The legend repeats the four values of `colours` by hand and in the same order; a colour
  // changed in one place has to be changed in the other.
  out +=
      "</svg><p class=\"legend\"><span style=\"background:#4a7ab5\"></span>debits old"
      "<span style=\"background:#9cc0e8\"></span>debits new"
      "<span style=\"background:#b5604a\"></span>credits old"
      "<span style=\"background:#e8b09c\"></span>credits new</p>";
  out +=
      "<table><thead><tr><th>Month</th><th>Debits old</th><th>Debits new</th><th>Credits "
      "old</th><th>Credits new</th></tr></thead><tbody>";
  for (const auto& [month, a] : p.gl_months)
    out += "<tr><td>" + MonthLabel(month) + "</td>" + MoneyCell(a.debits.old_value) +
           MoneyCell(a.debits.new_value, !a.debits.Same()) + MoneyCell(a.credits.old_value) +
           MoneyCell(a.credits.new_value, !a.credits.Same()) + "</tr>";
  out += "</tbody></table></section>";
}

void Parties(const Proof& p, FormText& form) {
  std::string& out = form.text();
  for (const PartyTable& t : p.parties) {
    // The section's id is the kind with an "s" added, so "vendor" gives "vendors". The kinds have
    // to differ from one another for the ids to stay unique in the page.
    out += "<section class=\"parties\" id=\"" + Html(t.kind) + "s\"><h2>Every " + Html(t.kind) +
           ", old beside new</h2>";
    // An empty table still gets its heading and closes its own section before going on, so that
    // the reader sees that the kind was looked at.
    if (t.parties.empty()) {
      out += "<p>None.</p></section>";
      continue;
    }
    out +=
        "<table><thead><tr><th>Old number</th><th>New number</th><th>Name</th><th>Amounts "
        "(old / new)</th><th></th></tr></thead><tbody>";
    for (const PartyLine& l : t.parties) {
      const bool balanced = l.Balanced();
      out += "<tr class=\"";
      out += balanced ? "ok" : "bad";
      out += "\"><td>";
      out += Html(l.old_number);
      out += "</td><td>";
      out += Html(l.new_number);
      out += "</td><td>";
      out += Html(l.name);
      out += "</td><td>";
      // All amounts of a party share one cell, parted by semicolons, each in its own span so that
      // only the one that differs is marked. PartyValue writes each by its own unit, since money
      // and counts can stand side by side.
      for (std::size_t i = 0; i < l.amounts.size(); ++i) {
        const PartyAmount& a = l.amounts[i];
        if (i) out += "; ";
        out += "<span";
        if (!a.value.Same()) out += " class=\"bad\"";
        out += '>';
        out += Html(a.label);
        out += ' ';
        out += PartyValue(a.unit, a.value.old_value);
        out += " / ";
        out += PartyValue(a.unit, a.value.new_value);
        out += "</span>";
      }
      out += "</td><td>";
      out += balanced ? "agrees" : "DOES NOT AGREE";
      out += "</td></tr>";
      form.Spill();
    }
    out += "</tbody></table></section>";
  }
}

void Checks(const ReconcileResult& r, FormText& form) {
  std::string& out = form.text();
  out +=
      "<section id=\"checks\"><h2>Totals of the files</h2><table><thead><tr><th>Check</th>"
      "<th>Old</th><th>New</th><th></th></tr></thead><tbody>";
  for (const Check& c : r.checks) {
    // Writes one side of a check. The unit belongs to the check and not to the Amount, hence the
    // capture of `c`; a side without a file gets words, so that it can't be taken for a zero.
    const auto cell = [&](bool has, const Amount& a) -> std::string {
      if (!has) return "<td>no file</td>";
      if (c.unit == Unit::Money) return MoneyCell(a.cents);
      return "<td class=\"count\">" + CountText(a.cents) + "</td>";
    };
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when Status gains a value; until it is handled, the cell would stay empty.
    const char* word = "";
    switch (c.status()) {
      case Status::Balanced:
        word = "balanced";
        break;
      case Status::Explained:
        word = "explained by the rules of the conversion";
        break;
      case Status::Differs:
        word = "DIFFERS";
        break;
      case Status::Missing:
        word = "MISSING on one side";
        break;
      case Status::Absent:
        word = "no file on either side";
        break;
    }
    // The row's colour comes from Balanced() and the word from status(), two separate questions to
    // the check, so a change to one has to keep the other in step.
    out += std::string("<tr class=\"") + (c.Balanced() ? "ok" : "bad") + "\"><td>" + Html(c.key) +
           "</td>" + cell(c.has_before, c.before) + cell(c.has_after, c.after) + "<td>" + word +
           "</td></tr>";
  }
  out += "</tbody></table></section>";
}

void Files(const Proof& p, FormText& form) {
  std::string& out = form.text();
  out +=
      "<section id=\"records\"><h2>Record by record</h2><table><thead><tr><th>Old "
      "file</th><th>New file</th><th>Old records</th><th>Deleted</th><th>New "
      "records</th><th>Compared</th><th>Differences</th></tr></thead><tbody>";
  for (const RecordCheck& f : p.files) {
    // A non-empty `absent` is the text to show in place of the figures. The colspan of 7 has to
    // match the number of headings above.
    if (!f.absent.empty()) {
      out += "<tr><td colspan=\"7\">" + Html(f.absent) + "</td></tr>";
      continue;
    }
    // The row's colour follows the count in `differences`, not the entries in `listed` that the
    // first section writes out.
    out += std::string("<tr class=\"") + (f.differences ? "bad" : "ok") + "\"><td>" +
           Html(f.old_file) + "</td><td>" + Html(f.new_file) + "</td><td class=\"count\">" +
           std::to_string(f.old_live) + "</td><td class=\"count\">" +
           std::to_string(f.old_deleted) + "</td><td class=\"count\">" +
           std::to_string(f.new_records) + "</td><td class=\"count\">" + std::to_string(f.matched) +
           "</td><td class=\"count\">" + std::to_string(f.differences) + "</td></tr>";
    form.Spill();
  }
  out += "</tbody></table></section>";
}

// The summary line without the pointer to a report: this page is the report.
std::string Verdict(const ReconcileResult& r) {
  // The tail is cut only when ": see ", six characters long, ends the line: "3 of 37 checks do not
  // balance: see " becomes "3 of 37 checks do not balance" and gets its full stop below. This
  // hangs on the wording of SummaryLine; with other words there the line would stay uncut.
  std::string line = SummaryLine(r, "");
  const std::size_t see = line.rfind(": see ");
  if (see != std::string::npos && see + 6 == line.size()) line.erase(see);
  // back() is undefined on an empty string, hence the first test. A line that already ends in a
  // full stop, such as "All 37 checks balance.", doesn't get a second.
  if (!line.empty() && line.back() != '.') line += '.';
  return line;
}

}  // namespace

void MakeHtml(const ReconcileResult& r, FormText& form) {
  // Asked once, so that the heading, the class of the verdict and its data-balanced value can't
  // contradict each other.
  const bool proven = r.Balanced();
  std::string& out = form.text();
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Conversion of " +
         Html(r.set_name) + "</title><style>" + kStyle + "</style></head><body>";
  out += "<h1>Data set " + Html(r.set_name) + ": the conversion " +
         (proven ? "is proven" : "is NOT proven") + "</h1>";
  out += std::string("<p id=\"verdict\" class=\"verdict ") + (proven ? "proven" : "unproven") +
         "\" data-balanced=\"" + (proven ? "true" : "false") + "\">" + Html(Verdict(r)) + "</p>";
  // Folder names can hold an ampersand or bytes that are not UTF-8, so they go through Html like
  // any other text.
  out += "<p>Old files: " + Html(r.before.dir.string()) +
         "<br>New files: " + Html(r.after.dir.string()) + "</p>";
  // Each section opens and closes its own element and appends to the same form, so the order of
  // these calls is the order of the page.
  Differences(r, form);
  TrialBalance(r.proof, form);
  ActivityChart(r.proof, form);
  Parties(r.proof, form);
  Checks(r, form);
  Files(r.proof, form);
  out += "</body></html>\n";
}

// This form has no sink, so the whole page is gathered in memory and handed over by Take.
std::string HtmlReport(const ReconcileResult& r) {
  FormText form;
  MakeHtml(r, form);
  return form.Take();
}

// The form writes to the stream through its sink as the sections spill. MakeHtml does not spill
// after its closing tags, so the end of the page depends on Finish, which has to come last.
void PrintHtml(const ReconcileResult& r, std::ostream& stream) {
  FormText form(StreamSink(stream));
  MakeHtml(r, form);
  form.Finish();
}

}  // namespace orv::reconcile
