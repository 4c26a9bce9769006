// Vendor and customer numbers: the old number as a key, alphabetic numbers made unique
// against NumberMap, and the table's lookup.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "common/uppercase.h"
#include "convert/number_map.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::TestRun;

TEST(NumberToKey, PositiveNumbersAreRightAlignedInSixOthersUnpadded) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {42, "    42"},    {7, "     7"}, {123, "   123"}, {1234, "  1234"},
      {32767, " 32767"}, {0, "0"},      {-5, "-5"},      {-32768, "-32768"},
  };
  for (auto [number, key] : cases) EXPECT_EQ(NumberToKey(number), key) << number;
}

// Gives alphabetic numbers one after the other as the converters do: each becomes an
// entry before the next is made.
std::vector<std::string> GiveNumbers(
    Run& run, const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<std::string> out;
  for (const auto& [sort_name, name] : names) {
    out.push_back(MakeAlphaNumber(run, sort_name, name));
    AddNumberMapEntry(run, static_cast<std::int16_t>(run.NumberMapCount + 1), out.back());
  }
  return out;
}

TEST(MakeAlphaNumber, WorkedExamples) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the blank after SMITH is removed; clashes count up",
       {{"Smith Supply", ""}, {"Smith Tools", ""}, {"smithers", ""}, {"Smith Co", ""}},
       {"SMITH", "SMITH2", "SMITHE", "SMITH3"}},
      {"the same name twice", {{"Smith", ""}, {"Smith", ""}}, {"SMITH", "SMITH2"}},
      {"the name when the sort name is empty", {{"", "ACE HARDWARE"}}, {"ACE HA"}},
      {"both texts empty", {{"", ""}, {"", ""}, {"", ""}}, {"", "2", "22"}},
      {"a full six-letter key steps its last letter",
       {{"Jonesc", ""}, {"JONESC", ""}},
       {"JONESC", "JONESD"}},
      {"short keys grow by 2 up to six characters, then step",
       {{"ab", ""}, {"AB", ""}, {"AB", ""}, {"AB", ""}, {"AB", ""}, {"AB", ""}},
       {"AB", "AB2", "AB22", "AB222", "AB2222", "AB2223"}},
      // A blank sort name is not empty: its six blanks trim to the empty key.
      {"a blank sort name gives the empty key", {{"      Smith", "Jones"}}, {""}},
      {"accented letters are upper-cased in the PC character set",
       {{"\x81"
         "ber",
         ""}},
       {"\x9A"
        "BER"}},
  };
  for (const Case& c : cases) {
    TestRun t;
    EXPECT_EQ(GiveNumbers(t.run, c.names), c.expected) << c.what;
  }
}

TEST(MakeAlphaNumber, SixthCharacterRunsThroughTheCodesAfterNineUpToZThenOne) {
  TestRun t;
  std::vector<std::pair<std::string, std::string>> names(45, {"Smith", ""});
  std::vector<std::string> got = GiveNumbers(t.run, names);
  EXPECT_EQ(got[0], "SMITH");
  EXPECT_EQ(got[1], "SMITH2");
  EXPECT_EQ(got[8], "SMITH9");
  EXPECT_EQ(got[9], "SMITH:");
  EXPECT_EQ(got[10], "SMITH;");
  EXPECT_EQ(got[16], "SMITHA");
  EXPECT_EQ(got[41], "SMITHZ");
  EXPECT_EQ(got[42], "SMITH1");
  // Every variant of the sixth character is taken: the search goes on with numbers.
  EXPECT_EQ(got[43], "SMIT10");
  EXPECT_EQ(got[44], "SMIT11");
}

TEST(MakeAlphaNumber, ASixthCharacterBelowOneStepsUpIntoTheCycleAndTheSearchStillEnds) {
  TestRun t;
  // '-' steps to '.', '/', '0', '1', ... 'Z' and then back to '1', which is taken.
  std::vector<std::pair<std::string, std::string>> names(48, {"ABCDE-", ""});
  std::vector<std::string> got = GiveNumbers(t.run, names);
  EXPECT_EQ(got[0], "ABCDE-");
  EXPECT_EQ(got[1], "ABCDE.");
  EXPECT_EQ(got[3], "ABCDE0");
  EXPECT_EQ(got[4], "ABCDE1");
  EXPECT_EQ(got[45], "ABCDEZ");
  EXPECT_EQ(got[46], "ABCD10");
  EXPECT_EQ(got[47], "ABCD11");
}

TEST(MakeAlphaNumber, ASixthCharacterAboveZGoesToOne) {
  TestRun t;
  // 'ö' upper-cases to 'Ö' (code 153), above "Z": the next variant is "1".
  EXPECT_EQ(GiveNumbers(t.run, {{"ABCDE\x94", ""}, {"ABCDE\x94", ""}, {"ABCDE\x94", ""}}),
            (std::vector<std::string>{"ABCDE\x99", "ABCDE1", "ABCDE2"}));
}

TEST(MakeAlphaNumber, TwoThousandVendorsOfOneNameAllGetDifferentNumbers) {
  TestRun t;
  std::vector<std::pair<std::string, std::string>> names(kNumberMapCapacity, {"Smith Supply", ""});
  std::vector<std::string> got = GiveNumbers(t.run, names);
  std::set<std::string> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), got.size());
  for (const std::string& k : got) EXPECT_LE(k.size(), 6u) << k;
  // After the 43 letter variants: 90 two-digit numbers, 900 three-digit ones, then four.
  EXPECT_EQ(got[42], "SMITH1");
  EXPECT_EQ(got[43], "SMIT10");
  EXPECT_EQ(got[132], "SMIT99");
  EXPECT_EQ(got[133], "SMI100");
  EXPECT_EQ(got[1032], "SMI999");
  EXPECT_EQ(got[1033], "SM1000");
  EXPECT_EQ(got[1999], "SM1966");
}

TEST(MakeAlphaNumber, NumberedKeysSkipTakenOnesAndTheLengthCounts) {
  TestRun t;
  AddNumberMapEntry(t.run, 1, "SMIT10");
  AddNumberMapEntry(t.run, 2, "SMIT1");  // a different key: shorter
  std::vector<std::pair<std::string, std::string>> names(44, {"Smith", ""});
  std::vector<std::string> got = GiveNumbers(t.run, names);
  EXPECT_EQ(got[43], "SMIT11");
}

TEST(MakeAlphaNumber, ClashesOnlyWithEntriesInUse) {
  TestRun t;
  AddNumberMapEntry(t.run, 1, "SMITH");
  EXPECT_EQ(MakeAlphaNumber(t.run, "Smith", ""), "SMITH2");
  // A cleared count leaves the bytes but no entry in use.
  ClearNumberMapEntries(t.run);
  EXPECT_EQ(MakeAlphaNumber(t.run, "Smith", ""), "SMITH");
}

// The numbering rule on the numbers read from entries 1 to NumberMapCount of the table:
// a clash changes the key and tests it again; once every variant of the 6th character is
// taken, the numbered keys are tried in turn.
std::string AlphaNumberByRule(const Run& run, const std::string& first, const std::string& second) {
  std::set<std::string> taken;
  for (std::int32_t i = 1; i <= run.NumberMapCount; ++i)
    taken.insert(NumberMapEntryAt(run, i).alpha_no);
  auto clashes = [&](const std::string& k) { return taken.count(k) != 0; };
  std::string k = UpperCaseText(first).substr(0, 6);
  if (k.empty()) k = UpperCaseText(second).substr(0, 6);
  k = TrimRight(k);
  std::set<char> tried;
  while (clashes(k)) {
    if (k.size() < 6) {
      k += '2';
      continue;
    }
    tried.insert(k[5]);
    const auto next = static_cast<unsigned char>(k[5]) + 1;
    k[5] = next <= 'Z' ? static_cast<char>(next) : '1';
    if (tried.count(k[5]) == 0) continue;
    for (int n = 10; n < 1000000; ++n) {
      const std::string digits = std::to_string(n);
      std::string numbered = k.substr(0, 6 - digits.size()) + digits;
      if (!clashes(numbered)) return numbered;
    }
  }
  return k;
}

// The run keeps the numbers given so far as a set beside the table; whatever the names,
// the numbers are those of the rule applied to the table, also after the table is cleared
// between groups and when a caller lowers NumberMapCount by itself.
TEST(MakeAlphaNumber, GivesTheNumbersOfTheRuleAppliedToTheTable) {
  TestRun t;
  std::mt19937 gen(4100);
  const char* prefixes[] = {"Smith", "SMITHS", "Jones Co", "ab", "", "Baker Bros", "Zyx\x94"};
  for (int i = 0; i < 3000; ++i) {
    if (i % 1000 == 999) ClearNumberMapEntries(t.run);
    if (i % 1000 == 500) t.run.NumberMapCount -= 100;
    std::string first = prefixes[gen() % std::size(prefixes)];
    if (gen() % 4 == 0) first += static_cast<char>('A' + gen() % 26);
    const std::string second = gen() % 2 ? "Second Name" : "";
    const std::string want = AlphaNumberByRule(t.run, first, second);
    const std::string got = MakeAlphaNumber(t.run, first, second);
    ASSERT_EQ(got, want) << "number " << i << " for '" << first << "'";
    AddNumberMapEntry(t.run, static_cast<std::int16_t>(i), got);
  }
}

// Each run has its own table: what one run gave does not clash in another.
TEST(MakeAlphaNumber, RunsDoNotShareTheirNumbers) {
  TestRun a;
  TestRun b;
  AddNumberMapEntry(a.run, 1, MakeAlphaNumber(a.run, "Smith", ""));
  EXPECT_EQ(MakeAlphaNumber(a.run, "Smith", ""), "SMITH2");
  EXPECT_EQ(MakeAlphaNumber(b.run, "Smith", ""), "SMITH");
}

TEST(NumberMap, EntriesAreNineBytesFromTheStartOfTheTable) {
  TestRun t;
  AddNumberMapEntry(t.run, 0x1234, "ACME");
  AddNumberMapEntry(t.run, -2, "SMITH2");
  const auto& m = t.run.NumberMap;
  EXPECT_EQ(t.run.NumberMapCount, 2);
  const std::vector<std::uint8_t> first(m.begin(), m.begin() + 18);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0x34, 0x12, 4, 'A', 'C', 'M', 'E', 0, 0,  //
                                              0xFE, 0xFF, 6, 'S', 'M', 'I', 'T', 'H', '2'}));
}

TEST(NumberMap, LookUpGivesTheFirstMatchingEntryOrTheEmptyText) {
  TestRun t;
  AddNumberMapEntry(t.run, 10, "ACME");
  AddNumberMapEntry(t.run, 11, "BAKER");
  AddNumberMapEntry(t.run, 10, "ACME2");
  const NumberLookup lookup(t.run);
  for (auto [number, alpha] :
       {std::pair<std::int16_t, const char*>{10, "ACME"}, {11, "BAKER"}, {12, ""}}) {
    EXPECT_EQ(LookUpNumber(t.run, number), alpha) << number;
    EXPECT_EQ(lookup.Find(number), alpha) << number;
  }
}

TEST(NumberMap, EntriesPastTheTableAreKeptBesideItAndFound) {
  TestRun t;
  for (int i = 1; i <= kNumberMapCapacity; ++i)
    AddNumberMapEntry(t.run, static_cast<std::int16_t>(i),
                      std::string("V").append(std::to_string(i)));
  const auto table = t.run.NumberMap;
  AddNumberMapEntry(t.run, 3001, "LATE");
  AddNumberMapEntry(t.run, 3002, "LATER");
  EXPECT_EQ(t.run.NumberMapCount, kNumberMapCapacity + 2);
  EXPECT_EQ(t.run.NumberMap, table);  // nothing written into or beyond the 2000 entries
  EXPECT_EQ(LookUpNumber(t.run, 3002), "LATER");
  EXPECT_EQ(NumberLookup(t.run).Find(3001), "LATE");
  EXPECT_EQ(NumberMapEntryAt(t.run, kNumberMapCapacity + 1).alpha_no, "LATE");
  // The entries past the table take part in the clash test.
  EXPECT_EQ(MakeAlphaNumber(t.run, "late", ""), "LATE2");
  ClearNumberMapEntries(t.run);
  EXPECT_TRUE(t.run.NumberMapOverflow.empty());
  EXPECT_EQ(LookUpNumber(t.run, 3001), "");
}

}  // namespace
}  // namespace orv
