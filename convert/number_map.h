#pragma once
// Vendor and customer numbers of the new files. The old version numbered vendors and
// customers with a whole number; the new one keys them by a text of up to 6
// characters: either the old number as text (NumberToKey) or an alphabetic number made
// from the name (MakeAlphaNumber). In alphabetic mode the account converter of a group
// records each pair of old number and alphabetic number in NumberMap, and the group's
// transaction converter looks the numbers up there.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/layout.h"
#include "convert/run.h"

namespace orv {

// One entry of NumberMap (entries numbered from 1, entry i at byte 9 x (i - 1)).
#define ORV_NUMBER_MAP_ENTRY(F) \
  F(OLD_NUMBER, 0, 2, Int16)    \
  F(ALPHA_NO, 2, 7, LString)
ORV_LAYOUT(NumberMapEntry, 9, ORV_NUMBER_MAP_ENTRY);

inline constexpr int kNumberMapCapacity = 2000;
static_assert(kNumberMapCapacity * NumberMapEntry::kSize == kNumberMapBytes);

// The old number as a key: its text form, upper case, at most 6 characters; a number
// above 0 right-aligned in 6 characters ('   123'), others unpadded ('0', '-5').
std::string NumberToKey(std::int16_t number);

// A new alphabetic number from the first 6 characters of First (of Second when First
// gives nothing), upper case, without trailing blanks, made unique against entries 1
// to NumberMapCount: on a clash a short key gets a "2" appended, a 6-character key
// steps its 6th character through the codes up to "Z" and then "1". When every variant
// of the 6th character is taken, the key's leading characters followed by a number
// ('SMIT10', 'SMIT11', ..., 'SMI100', ...) are tried in turn, so the search always
// ends with a key no entry holds. The caller adds the entry.
std::string MakeAlphaNumber(const Run& run, std::string_view first, std::string_view second);

// NumberMapCount := 0: the table holds no entries (the bytes stay as they are).
void ClearNumberMapEntries(Run& run);
// Appends entry NumberMapCount + 1. Entries past the table's capacity go to
// NumberMapOverflow, so that no byte beyond the 2000th entry is written.
void AddNumberMapEntry(Run& run, std::int16_t old_number, std::string_view alpha_no);

// The new number of a vendor or customer: with AlphaNumbers, an alphabetic number made
// from the sort name (or the name) and entered in NumberMap for the transactions;
// otherwise the old number as text.
std::string AccountNumber(Run& run, std::int16_t old_number, std::string_view sort_name, std::string_view name);

struct NumberPair {
  std::int16_t old_number;
  std::string alpha_no;
};
// Entry i (1 to NumberMapCount).
NumberPair NumberMapEntryAt(const Run& run, std::int32_t i);

// The ALPHA_NO of the first entry whose OLD_NUMBER is the old number; the empty text
// when no entry holds it.
std::string LookUpNumber(const Run& run, std::int16_t old_number);

// The lookup for a whole transaction file: the table does not change while the
// transactions are converted, so it is read once into a hash table that gives the same
// answers as LookUpNumber.
class NumberLookup {
 public:
  explicit NumberLookup(const Run& run);
  std::string Find(std::int16_t old_number) const;

 private:
  std::unordered_map<std::int16_t, std::string> first_;
};

}  // namespace orv
