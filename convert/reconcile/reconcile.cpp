#include "convert/reconcile/reconcile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "convert/reconcile/record_stream.h"
#include "platform/in_parallel.h"

namespace orv::reconcile {

namespace {

constexpr char kNoLayout[] = "no layout is known for this file";

bool IsOfTheSet(const std::string& name, const std::string& set_name) {
  for (const Kind* k : AllKinds())
    if (NameMatches(k->ext, k->stems, name, set_name)) return true;
  const std::string ext = ExtensionOf(name);
  return !ext.empty() && SameText(name.substr(0, name.size() - ext.size()), set_name);
}

// The position of a kind in the order of the conversion; files without one come last.
std::size_t OrderOf(const Kind* kind) {
  const auto all = AllKinds();
  const auto it = std::find(all.begin(), all.end(), kind);
  return static_cast<std::size_t>(it - all.begin());
}

// A file listed with its kind and size but not read: it does not count on this side.
FileReport Uncounted(const std::filesystem::path& path, const Kind* kind, std::string why) {
  FileReport f;
  f.name = path.filename().string();
  f.kind = kind;
  std::error_code ec;
  f.size = std::filesystem::file_size(path, ec);
  if (!kind) {
    f.note = kNoLayout;
    return f;
  }
  f.not_counted = std::move(why);
  f.records = static_cast<long>(f.size / kind->layout->size);
  f.header_records = std::min<long>(kind->headers, f.records);
  return f;
}

void SortByName(SideReport& side) {
  std::sort(side.files.begin(), side.files.end(),
            [](const FileReport& a, const FileReport& b) { return a.name < b.name; });
}

// What a reading of a run of a file's records found.
struct RecordsRead {
  std::size_t record_size = 0;
  long first = 0, count = RecordStream::kToTheEnd;  // the run asked for
  int open_error = 0;                               // the file could not be opened
  int read_error = 0;                               // a read failed
  bool stopped = false;                             // the reading was stopped
  // A running sum went past the limit that the reading was given.
  bool past_limit = false;
  std::uintmax_t size = 0;  // the file's size as it was opened
  long end = 0;             // the number after the last record read
  std::size_t trailing = 0;
  std::vector<Amount> values;  // the kind's totals over the run

  // Every record of the run was read, none past the end of the file.
  bool Whole() const { return count == RecordStream::kToTheEnd || end == first + count; }
};

// Reads the records first .. first + count - 1 of a file of `kind` into the kind's totals
// (the totals of the header come from record 0, when the run holds it), and into
// `rules` when given. Each running sum is compared with `limit` as it grows.
RecordsRead ReadRecords(const std::filesystem::path& path, const Kind& kind, Rules* rules,
                        long first, long count, __int128 limit, const std::stop_token& stop) {
  RecordsRead read;
  read.record_size = kind.layout->size;
  read.first = first;
  read.count = count;
  read.end = first;
  RecordStream in(path, read.record_size, first, count);
  read.size = in.Size();
  if (in.Error()) {
    read.open_error = in.Error();
    return read;
  }
  read.values.resize(kind.totals.size());
  std::vector<Amount>& values = read.values;
  // How often a reading that may be stopped looks whether it is: a few microseconds of
  // records.
  constexpr long kStopLookEvery = 1024;
  const bool stoppable = stop.stop_possible();
  while (const std::uint8_t* r = in.Next()) {
    const long n = in.Number();
    if (stoppable && n % kStopLookEvery == 0 && stop.stop_requested()) {
      read.stopped = true;
      return read;
    }
    if (n < kind.headers) {
      if (n == 0)
        for (std::size_t i = 0; i < kind.totals.size(); ++i)
          if (kind.totals[i].from_header) values[i] = kind.totals[i].value(r, 0);
      continue;
    }
    for (std::size_t i = 0; i < kind.totals.size(); ++i) {
      if (kind.totals[i].from_header) continue;
      Amount& v = values[i];
      v += kind.totals[i].value(r, n);
      if (v.cents > limit || v.cents < -limit) read.past_limit = true;
    }
    if (rules) rules->Record(r, n);
  }
  read.read_error = in.Error();
  read.end = in.Number() + 1;
  read.trailing = in.Trailing();
  return read;
}

// The report of a file read in `parts`, runs of its records one after the other from
// record 0, the last one to the end of the file; its rules have read every record when
// given.
FileReport Reported(const std::string& name, const Kind& kind, std::span<const RecordsRead> parts,
                    Rules* rules) {
  FileReport f;
  f.name = name;
  f.kind = &kind;
  const RecordsRead& last = parts.back();
  if (parts.front().open_error) {
    f.note = "cannot be read: " + std::generic_category().message(parts.front().open_error);
    f.problem = true;
    return f;
  }
  f.size = parts.front().size;
  for (const RecordsRead& part : parts) {
    if (part.stopped) {
      f.note = "not read to its end: the reading was stopped";
      f.problem = true;
      return f;
    }
    if (const int e = part.open_error ? part.open_error : part.read_error) {
      f.note = "cannot be read to its end: " + std::generic_category().message(e);
      f.problem = true;
      return f;
    }
  }
  if (rules) rules->End();
  f.counted = true;
  f.records = last.end;
  f.header_records = std::min<long>(kind.headers, f.records);
  for (std::size_t i = 0; i < kind.totals.size(); ++i) {
    Amount value;
    for (const RecordsRead& part : parts) {
      if (!kind.totals[i].from_header)
        value += part.values[i];
      else if (part.first == 0)
        value = part.values[i];
    }
    f.totals.push_back({&kind.totals[i], value});
  }
  if (last.trailing != 0)
    f.note = "its size (" + std::to_string(f.size) + " bytes) is not a whole number of " +
             std::to_string(last.record_size) + "-byte records; the last " +
             std::to_string(last.trailing) + " bytes are not counted" +
             (kind.side == Side::Old ? ", as the conversion does not convert them either" : "");
  return f;
}

// A new file of `bytes` read in parts at the same time: runs of its records of about
// kPartBytes each, at most kMostParts of them, so that the threads of the new side share
// a large file; the last run goes to the end of the file. One run for a smaller file.
std::vector<RecordsRead> PartsOf(std::uintmax_t bytes, const Kind& kind) {
  const std::size_t size = kind.layout->size;
  const auto records = static_cast<long>(bytes / size);
  const long parts = std::clamp<long>(static_cast<long>(bytes / kPartBytes), 1, kMostParts);
  std::vector<RecordsRead> runs(static_cast<std::size_t>(records < 2 * parts ? 1 : parts));
  const long each = records / static_cast<long>(runs.size());
  for (std::size_t p = 0; p < runs.size(); ++p) {
    runs[p].record_size = size;
    runs[p].first = static_cast<long>(p) * each;
    runs[p].count = p + 1 == runs.size() ? RecordStream::kToTheEnd : each;
  }
  return runs;
}

// Reads one run of PartsOf, with the running sums kept within the limit that makes the
// parts' sums the same as those of one reading from the first record to the last: when
// no running sum of any of n parts passes kTooLarge / n, no running sum of the whole
// file passes kTooLarge.
void ReadPart(const std::filesystem::path& path, const Kind& kind, std::size_t parts,
              RecordsRead& run) {
  const __int128 limit = Amount::kTooLarge / static_cast<__int128>(parts);
  run = ReadRecords(path, kind, nullptr, run.first, run.count, limit, {});
}

// Whether the parts of a file read apart give exactly what one reading of it gives: every
// part read whole, the file the same size for each, no amount out of range nor any
// running sum past the limit of its part. Otherwise the file is read again in one go.
bool PartsAgree(std::span<const RecordsRead> parts) {
  for (const RecordsRead& part : parts) {
    if (part.open_error || part.read_error || part.stopped || part.past_limit || !part.Whole() ||
        part.size != parts.front().size)
      return false;
    for (const Amount& v : part.values)
      if (v.overflow) return false;
  }
  return true;
}

// The old files of the set. Each file is read with a part of the old set of its own and
// the parts are merged in the order of the conversion; the files whose rules need the
// chart are read after the others.
void ReadOldFiles(const std::filesystem::path& dir, const std::string& set_name, SideReport& side,
                  OldSet& set, const std::stop_token& stop) {
  side.dir = dir;
  std::vector<std::string> names;
  if (!SetFilesIn(dir, set_name, &names, &side.error)) return;
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return OrderOf(FindKind(Side::Old, a, set_name)) < OrderOf(FindKind(Side::Old, b, set_name));
  });
  side.files.resize(names.size());
  std::vector<OldSet> parts(names.size());
  for (const bool second : {false, true}) {
    std::vector<std::size_t> now;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Kind* k = FindKind(Side::Old, names[i], set_name);
      if ((k && k->needs_chart) == second) now.push_back(i);
      if (second && k && k->needs_chart) parts[i].chart = set.chart;
    }
    std::uint64_t bytes = 0;
    for (const std::size_t i : now) {
      std::error_code size_ec;
      const auto size = std::filesystem::file_size(dir / names[i], size_ec);
      if (!size_ec) bytes += size;
    }
    InParallel(
        now.size(),
        [&](std::size_t j) {
          const std::size_t i = now[j];
          if (const Kind* k = FindKind(Side::Old, names[i], set_name)) {
            side.files[i] = ReadFile(dir / names[i], *k, &parts[i], stop);
          } else {
            side.files[i] = Uncounted(dir / names[i], FindKind(Side::New, names[i], set_name),
                                      "a new file: not counted on the old side");
          }
        },
        ThreadsFor(bytes));
    for (const std::size_t i : now) {
      // The budget's part holds a copy of the chart, which stays as it is.
      if (second) parts[i].chart = ChartAccounts{};
      set.Merge(std::move(parts[i]));
    }
  }
  SortByName(side);
}

// The name under which a file is in the directory: as given, else the one name that
// matches it without regard to case.
std::optional<std::string> NameInDir(const std::vector<std::string>& listing,
                                     const std::string& name) {
  if (std::find(listing.begin(), listing.end(), name) != listing.end()) return name;
  for (const std::string& n : listing)
    if (SameText(n, name)) return n;
  return std::nullopt;
}

// The new side is read at the end of a run, when nothing else of it is working: it may
// keep every processor busy, up to this many.
constexpr unsigned kNewSideThreads = 16;

// The new side: the files in `counted`, and the other files of the set, listed only.
SideReport ReadNewSide(const std::filesystem::path& dir, const std::string& set_name,
                       const std::vector<std::string>& counted, const char* missing) {
  SideReport side;
  side.dir = dir;
  std::vector<std::string> set_files;
  if (!SetFilesIn(dir, set_name, &set_files, &side.error)) return side;
  std::vector<std::string> listing;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    listing.push_back(it->path().filename().string());

  std::vector<std::string> done;
  for (const std::string& wanted : counted)
    if (std::none_of(done.begin(), done.end(),
                     [&](const std::string& d) { return SameText(d, wanted); }))
      done.push_back(wanted);
  // Each file is a job, or a large one a job for each of its parts; the largest go
  // first, so that the threads end at about the same time.
  struct Job {
    std::size_t file;
    std::size_t part;
    std::uintmax_t bytes;
  };
  std::vector<Job> jobs;
  std::vector<const Kind*> kinds(done.size());
  std::vector<std::optional<std::string>> names(done.size());
  std::vector<std::vector<RecordsRead>> parts(done.size());
  for (std::size_t i = 0; i < done.size(); ++i) {
    kinds[i] = FindKind(Side::New, done[i], set_name);
    names[i] = NameInDir(listing, done[i]);
    std::uintmax_t bytes = 0;
    if (kinds[i] && names[i]) {
      std::error_code size_ec;
      bytes = std::filesystem::file_size(dir / *names[i], size_ec);
      if (!size_ec) parts[i] = PartsOf(bytes, *kinds[i]);
    }
    if (parts[i].size() < 2) {
      jobs.push_back({i, 0, bytes});
    } else {
      for (std::size_t p = 0; p < parts[i].size(); ++p)
        jobs.push_back({i, p, bytes / parts[i].size()});
    }
  }
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const Job& a, const Job& b) { return a.bytes > b.bytes; });
  side.files.resize(done.size());
  const auto read = [&](std::size_t j) {
    const std::size_t i = jobs[j].file;
    const Kind* kind = kinds[i];
    if (!names[i]) {
      FileReport& f = side.files[i];
      f.name = done[i];
      f.kind = kind;
      f.note = missing;
      f.problem = true;
    } else if (!kind) {
      side.files[i] = Uncounted(dir / *names[i], nullptr, "");
    } else if (parts[i].size() < 2) {
      side.files[i] = ReadFile(dir / *names[i], *kind, nullptr);
    } else {
      ReadPart(dir / *names[i], *kind, parts[i].size(), parts[i][jobs[j].part]);
    }
  };
  std::uint64_t all_bytes = 0;
  for (const Job& j : jobs) all_bytes += j.bytes;
  InParallel(jobs.size(), read, ThreadsFor(all_bytes, kNewSideThreads));
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (parts[i].size() < 2) continue;
    side.files[i] = PartsAgree(parts[i]) ? Reported(*names[i], *kinds[i], parts[i], nullptr)
                                         : ReadFile(dir / *names[i], *kinds[i], nullptr);
  }
  for (const std::string& name : set_files) {
    if (std::any_of(done.begin(), done.end(),
                    [&](const std::string& d) { return SameText(d, name); }))
      continue;
    const Kind* kind = FindKind(Side::New, name, set_name);
    side.files.push_back(Uncounted(dir / name, kind ? kind : FindKind(Side::Old, name, set_name),
                                   "not written by this conversion: not counted"));
  }
  SortByName(side);
  return side;
}

std::vector<Check> Compare(const SideReport& before, const SideReport& after,
                           const std::vector<Explanation>& explanations) {
  std::vector<Check> checks;
  std::map<std::string, std::size_t, std::less<>> index;
  for (const Kind* k : AllKinds())
    for (const Total& t : k->totals)
      if (IsComparedKey(t.key) && !index.count(t.key)) {
        index.emplace(t.key, checks.size());
        Check c;
        c.key = t.key;
        c.unit = t.unit;
        checks.push_back(c);
      }
  auto add = [&](const SideReport& side, bool old) {
    for (const FileReport& f : side.files) {
      if (!f.counted) continue;
      for (const FileTotal& t : f.totals) {
        auto it = index.find(t.total->key);
        if (it == index.end()) continue;
        Check& c = checks[it->second];
        (old ? c.has_before : c.has_after) = true;
        (old ? c.before : c.after) += t.value;
      }
    }
  };
  add(before, true);
  add(after, false);
  for (const Explanation& e : explanations) {
    auto it = index.find(e.key);
    if (it != index.end()) checks[it->second].explained.push_back(e);
  }
  // Every check is listed whatever files the set holds; one that neither side has a
  // file for says so.
  return checks;
}

}  // namespace

OldSide ReadOldSide(const std::filesystem::path& dir, const std::string& set_name,
                    std::stop_token stop) {
  OldSide old;
  old.set_name = set_name;
  ReadOldFiles(dir, set_name, old.report, old.set, stop);
  return old;
}

SideReport ReadNewSideOfRun(const std::filesystem::path& set_dir, const std::string& set_name,
                            const std::vector<std::string>& written) {
  return ReadNewSide(set_dir, set_name, written, "written by this run, but not in the directory");
}

ReconcileResult Assemble(OldSide old, SideReport after, ProvenAhead* ahead) {
  ReconcileResult r;
  r.set_name = std::move(old.set_name);
  r.checks = Compare(old.report, after, old.set.explanations);
  r.proof = Prove(old.report, after, r.set_name, ahead);
  for (Check& c : r.checks) {
    const auto it = r.proof.new_totals.find(c.key);
    if (it != r.proof.new_totals.end() && c.has_after) c.after = it->second;
  }
  r.before = std::move(old.report);
  r.after = std::move(after);
  r.notes = std::move(old.set.notes);
  return r;
}

bool SideReport::AllRead() const {
  return error.empty() &&
         std::none_of(files.begin(), files.end(), [](const FileReport& f) { return f.problem; });
}

Amount Check::Explained() const {
  Amount a;
  for (const Explanation& e : explained) a += e.difference;
  return a;
}
Amount Check::Difference() const {
  Amount d = after;
  d += Negated(before);
  return d;
}
Amount Check::Unexplained() const {
  Amount d = Difference();
  d += Negated(Explained());
  return d;
}

Status Check::status() const {
  const Amount explained_sum = Explained();
  if (before.overflow || after.overflow || explained_sum.overflow) return Status::Differs;
  if (!has_before && !has_after) return Status::Absent;
  if (!has_before) return Status::Missing;
  if (!has_after) {
    // A file the conversion legitimately does not convert (a budget without a chart):
    // what is explained takes all of the old total.
    Amount rest = before;
    rest += explained_sum;
    return !explained.empty() && rest.cents == 0 ? Status::Explained : Status::Missing;
  }
  if (explained.empty()) return before == after ? Status::Balanced : Status::Differs;
  return Unexplained().cents == 0 ? Status::Explained : Status::Differs;
}

long ReconcileResult::Unbalanced() const {
  return std::count_if(checks.begin(), checks.end(), [](const Check& c) { return !c.Balanced(); });
}
long ReconcileResult::AbsentCount() const {
  return std::count_if(checks.begin(), checks.end(),
                       [](const Check& c) { return c.status() == Status::Absent; });
}
long ReconcileResult::ExplainedCount() const {
  return std::count_if(checks.begin(), checks.end(),
                       [](const Check& c) { return c.status() == Status::Explained; });
}

std::string CheckId(std::string_view label) {
  std::string id;
  bool gap = false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    if (i + 2 < label.size() && label[i + 1] == '/' &&
        (label.substr(i, 3) == "G/L" || label.substr(i, 3) == "A/P" ||
         label.substr(i, 3) == "A/R")) {
      if (gap && !id.empty()) id += '_';
      gap = false;
      id += static_cast<char>(std::tolower(c));
      id += static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 2])));
      i += 2;
      continue;
    }
    if (std::isalnum(c)) {
      if (gap && !id.empty()) id += '_';
      gap = false;
      id += static_cast<char>(std::tolower(c));
    } else {
      gap = true;
    }
  }
  return id;
}

bool SetFilesIn(const std::filesystem::path& dir, const std::string& set_name,
                std::vector<std::string>* names, std::string* error) {
  names->clear();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const std::string name = it->path().filename().string();
    if (IsOfTheSet(name, set_name)) names->push_back(name);
  }
  if (ec) {
    *error = "cannot read the directory " + dir.string() + ": " + ec.message();
    return false;
  }
  std::sort(names->begin(), names->end());
  return true;
}

FileReport ReadFile(const std::filesystem::path& path, const Kind& kind, OldSet* set,
                    std::stop_token stop) {
  const std::string name = path.filename().string();
  std::unique_ptr<Rules> rules = set && kind.rules ? kind.rules(*set, name) : nullptr;
  const RecordsRead whole =
      ReadRecords(path, kind, rules.get(), 0, RecordStream::kToTheEnd, Amount::kTooLarge, stop);
  return Reported(name, kind, std::span(&whole, 1), rules.get());
}

std::vector<std::string> FilesTheConversionWrites(const SideReport& old_side, const OldSet& set,
                                                  const std::string& set_name) {
  std::vector<std::string> names;
  for (const FileReport& f : old_side.files) {
    if (!f.counted || !f.kind) continue;
    for (const char* becomes : f.kind->becomes) {
      std::string name(becomes);
      if (name.front() == '.') {
        name = set_name + name;
      } else if (const std::size_t state = name.find('$'); state != std::string::npos) {
        name.replace(state, 1, set.payroll_state);
      }
      names.push_back(name);
    }
  }
  for (const char* ext : EmptyFilesOfTheRun()) names.push_back(set_name + ext);
  return names;
}

ReconcileResult Reconcile(const std::filesystem::path& old_dir,
                          const std::filesystem::path& set_dir, const std::string& set_name,
                          const std::vector<std::string>& written) {
  OldSide old = ReadOldSide(old_dir, set_name);
  return Assemble(std::move(old), ReadNewSideOfRun(set_dir, set_name, written));
}

ReconcileResult ReconcileCopies(const std::filesystem::path& before_dir,
                                const std::filesystem::path& after_dir,
                                const std::string& set_name) {
  OldSide old = ReadOldSide(before_dir, set_name);
  const std::vector<std::string> written = FilesTheConversionWrites(old.report, old.set, set_name);
  SideReport after = ReadNewSide(after_dir, set_name, written,
                                 "the conversion writes this file, but it is not in the directory");
  return Assemble(std::move(old), std::move(after));
}

}  // namespace orv::reconcile
