#pragma once
// The alphabetic numbers that NumberMap's entries in use hold, as a set for the clash test
// of MakeAlphaNumber (convert/number_map.h). It is part of the run's table: AddNumberMapEntry
// adds each new entry's number to it and ClearNumberMapEntries empties it, so that giving a
// number costs a few lookups however many were given before, instead of reading the whole
// table again for each one.
#include <cstdint>
#include <string_view>
#include <vector>

namespace orv {

class AlphaNumberKeys {
 public:
  static constexpr std::size_t kKeyLength = 6;

  // A key of up to 6 characters (a longer text counts by its first 6) as one number: a mark
  // bit, its length, its characters. Two keys are equal exactly when their codes are (the
  // length included), and no code is 0.
  static std::uint64_t Code(const char* k, std::size_t length) {
    if (length > kKeyLength) length = kKeyLength;
    std::uint64_t code = std::uint64_t{1} << 63 | static_cast<std::uint64_t>(length) << 48;
    for (std::size_t i = 0; i < length; ++i)
      code |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(k[i]))
              << (8 * (kKeyLength - 1 - i));
    return code;
  }
  static std::uint64_t Code(std::string_view k) { return Code(k.data(), k.size()); }

  bool Has(std::uint64_t code) const {
    if (slots_.empty()) return false;
    for (std::size_t s = Slot(code);; s = (s + 1) & mask_) {
      if (slots_[s] == code) return true;
      if (slots_[s] == 0) return false;
    }
  }
  bool Has(std::string_view k) const { return Has(Code(k)); }

  // One more entry, holding key k.
  void Add(std::string_view k) {
    ++entries_;
    if (2 * (distinct_ + 1) > slots_.size()) Grow();
    if (Insert(slots_, mask_, Code(k))) ++distinct_;
  }
  void Clear() {
    slots_.clear();
    mask_ = 0;
    entries_ = distinct_ = 0;
  }
  // The number of entries added since the last Clear.
  std::size_t entries() const { return entries_; }

 private:
  static std::size_t SlotOf(std::uint64_t code, std::size_t mask) {
    return static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  }
  std::size_t Slot(std::uint64_t code) const { return SlotOf(code, mask_); }
  // False when the code was there already.
  static bool Insert(std::vector<std::uint64_t>& slots, std::size_t mask, std::uint64_t code) {
    std::size_t s = SlotOf(code, mask);
    while (slots[s] != 0 && slots[s] != code) s = (s + 1) & mask;
    if (slots[s] == code) return false;
    slots[s] = code;
    return true;
  }
  void Grow() {
    std::vector<std::uint64_t> bigger(slots_.empty() ? 64 : 2 * slots_.size(), 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint64_t code : slots_)
      if (code != 0) Insert(bigger, mask, code);
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::vector<std::uint64_t> slots_;  // open addressing; 0 marks a free slot
  std::size_t mask_ = 0;
  std::size_t entries_ = 0;
  std::size_t distinct_ = 0;
};

}  // namespace orv
