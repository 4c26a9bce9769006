#include "convert/number_map.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/numtext.h"
#include "common/real6.h"
#include "common/uppercase.h"

namespace orv {

namespace {

constexpr std::size_t kKeyLength = 6;

// The entries in use that are actually held: NumberMapCount, within the table and
// its overflow.
std::int32_t EntriesInUse(const Run& run) {
  const auto held = static_cast<std::int32_t>(kNumberMapCapacity + run.NumberMapOverflow.size());
  return std::clamp(run.NumberMapCount, 0, held);
}

const std::uint8_t* EntryBytes(const Run& run, std::int32_t i) {
  if (i <= kNumberMapCapacity)
    return run.NumberMap.data() + static_cast<std::size_t>(i - 1) * NumberMapEntry::kSize;
  return run.NumberMapOverflow[static_cast<std::size_t>(i - kNumberMapCapacity - 1)].data();
}

// The ALPHA_NO of an entry, read straight from its bytes (the length byte clamped to 6).
std::string_view EntryKey(const std::uint8_t* entry) {
  const std::uint8_t* p = entry + NumberMapEntry::ALPHA_NO.offset;
  return {reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], kKeyLength)};
}

// The clash set of the run's table. Should the count of entries in use have been changed
// other than by adding and clearing entries, the set is made afresh from the table.
const AlphaNumberKeys& TakenKeys(const Run& run, AlphaNumberKeys& fresh) {
  const std::int32_t n = EntriesInUse(run);
  if (run.NumberMapKeys.entries() == static_cast<std::size_t>(n)) return run.NumberMapKeys;
  for (std::int32_t i = 1; i <= n; ++i) fresh.Add(EntryKey(EntryBytes(run, i)));
  return fresh;
}

// Every variant of the 6th character of `k` is taken: the first free key made of k's
// leading characters and a number of 2 to 6 digits.
std::string NumberedKey(const std::string& k, const AlphaNumberKeys& taken) {
  char candidate[kKeyLength];
  std::copy_n(k.data(), kKeyLength, candidate);
  std::uint32_t first = 10;
  for (std::size_t digits = 2; digits <= kKeyLength; ++digits, first *= 10) {
    for (std::uint32_t n = first; n < first * 10; ++n) {
      std::uint32_t v = n;
      for (std::size_t i = kKeyLength; i-- > kKeyLength - digits; v /= 10)
        candidate[i] = static_cast<char>('0' + v % 10);
      if (!taken.Has(AlphaNumberKeys::Code(candidate, kKeyLength)))
        return std::string(candidate, kKeyLength);
    }
  }
  // Unreachable while fewer than 999,990 entries are in use.
  return k;
}

}  // namespace

std::string NumberToKey(std::int16_t number) {
  std::string k = RealToText(Real6::FromDouble(number)).substr(0, kKeyLength);
  k = UpperCaseText(k).substr(0, kKeyLength);
  if (TextToAmount(k) > Real6{}) k.insert(0, kKeyLength - k.size(), ' ');
  return k;
}

std::string MakeAlphaNumber(const Run& run, std::string_view first, std::string_view second) {
  std::string k = UpperCaseText(first).substr(0, kKeyLength);
  if (k.empty()) k = UpperCaseText(second).substr(0, kKeyLength);
  k = TrimRight(k);

  AlphaNumberKeys fresh;
  const AlphaNumberKeys& taken = TakenKeys(run, fresh);
  // The 6th characters already found taken, with the first five fixed: the stepping
  // of the 6th character runs in a cycle, and meeting one of them again means every
  // variant is taken.
  std::array<bool, 256> tried{};
  while (taken.Has(k)) {
    if (k.size() < kKeyLength) {
      k += '2';
      continue;
    }
    auto& last = reinterpret_cast<unsigned char&>(k[kKeyLength - 1]);
    tried[last] = true;
    last =
        (last + 1 <= 'Z') ? static_cast<unsigned char>(last + 1) : static_cast<unsigned char>('1');
    if (tried[last]) return NumberedKey(k, taken);
  }
  return k;
}

void ClearNumberMapEntries(Run& run) {
  run.NumberMapCount = 0;
  run.NumberMapOverflow.clear();
  run.NumberMapKeys.Clear();
}

std::string AccountNumber(Run& run, std::int16_t old_number, std::string_view sort_name,
                          std::string_view name) {
  if (!run.AlphaNumbers) return NumberToKey(old_number);
  std::string alpha = MakeAlphaNumber(run, sort_name, name);
  AddNumberMapEntry(run, old_number, alpha);
  return alpha;
}

void AddNumberMapEntry(Run& run, std::int16_t old_number, std::string_view alpha_no) {
  const std::int32_t i = run.NumberMapCount + 1;
  std::uint8_t* e;
  if (i <= kNumberMapCapacity) {
    e = run.NumberMap.data() + static_cast<std::size_t>(i - 1) * NumberMapEntry::kSize;
  } else {
    run.NumberMapOverflow.resize(static_cast<std::size_t>(i - kNumberMapCapacity));
    e = run.NumberMapOverflow.back().data();
  }
  rec::SetInt16(e, NumberMapEntry::OLD_NUMBER, old_number);
  rec::SetText(e, NumberMapEntry::ALPHA_NO, alpha_no);
  run.NumberMapKeys.Add(EntryKey(e));
  run.NumberMapCount = i;
}

NumberPair NumberMapEntryAt(const Run& run, std::int32_t i) {
  if (i < 1 || i > EntriesInUse(run)) return {0, {}};
  const std::uint8_t* e = EntryBytes(run, i);
  return {rec::GetInt16(e, NumberMapEntry::OLD_NUMBER), rec::GetText(e, NumberMapEntry::ALPHA_NO)};
}

std::string LookUpNumber(const Run& run, std::int16_t old_number) {
  const std::int32_t n = EntriesInUse(run);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::uint8_t* e = EntryBytes(run, i);
    if (rec::GetInt16(e, NumberMapEntry::OLD_NUMBER) == old_number)
      return rec::GetText(e, NumberMapEntry::ALPHA_NO);
  }
  return {};
}

NumberLookup::NumberLookup(const Run& run) {
  const std::int32_t n = EntriesInUse(run);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::uint8_t* e = EntryBytes(run, i);
    first_.try_emplace(rec::GetInt16(e, NumberMapEntry::OLD_NUMBER),
                       rec::GetText(e, NumberMapEntry::ALPHA_NO));
  }
}

std::string NumberLookup::Find(std::int16_t old_number) const {
  auto it = first_.find(old_number);
  return it == first_.end() ? std::string() : it->second;
}

}  // namespace orv
