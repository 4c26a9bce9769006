/*
 * Parses one JSON text into a tree of Json values by recursive descent, with a single position
 * that only moves forward. ParseJson builds a reader and calls ReadAll, which reads one value and
 * then accepts nothing but blanks. Value chooses the kind by the first character and calls itself
 * for array items and object members, while Eat and Expect take the punctuation between them. Fail
 * throws with the position reached, so no half-read tree is returned.
 */
#pragma once
// Test support: a small reader of JSON text, enough to read back what orvdump writes
// (objects, arrays, strings with escapes, numbers kept as their text, true, false,
// null). A malformed text throws std::runtime_error.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::testing {

struct JsonMember;

// The type tells which fields hold something; the others keep their defaults. A fresh Json is Null
// already, which is why the reader sets no type for null.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  std::string text;  // a string's characters, or a number as written
  std::vector<Json> items;
  // In the order written. A vector may hold a type that is still incomplete here; a
  // std::pair may not, so a member is a struct of its own, defined below.
  std::vector<JsonMember> members;

  bool Has(const std::string& key) const;
  // Gives the first member with the key and throws when there is none, so a misspelt key ends a
  // test instead of comparing as empty. The reference points into this object and is good only
  // while it lives.
  const Json& operator[](const std::string& key) const;
  double Number() const { return std::stod(text); }
};

struct JsonMember {
  std::string first;  // the key
  Json second;        // the value
};

inline bool Json::Has(const std::string& key) const {
  for (const JsonMember& m : members)
    if (m.first == key) return true;
  return false;
}

inline const Json& Json::operator[](const std::string& key) const {
  for (const JsonMember& m : members)
    if (m.first == key) return m.second;
  throw std::runtime_error("no member " + key);
}

class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}
  Json ReadAll() {
    Json v = Value();
    Space();
    // A second value in the same text fails here, so output with one object to a line must be
    // parsed line by line.
    if (i_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(i_));
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  // Blanks are skipped even when the character does not match, so a failed Eat can still move the
  // position.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Fail(std::string("expected ") + c);
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative and
      // be refused as a control character.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) Fail("escape at the end");
      c = s_[i_++];
      switch (c) {
        case '"':
        case '\\':
        case '/':
          out += c;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (i_ + 4 > s_.size()) Fail("short \\u escape");
          const unsigned cp =
              static_cast<unsigned>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
          i_ += 4;
          if (cp >= 0x80) Fail("only \\u escapes below 0x80 are expected");
          out += static_cast<char>(cp);
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
    Expect('"');
    return out;
  }
  Json Value() {
    Space();
    if (i_ >= s_.size()) Fail("no value");
    Json v;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.type = Json::Type::Object;
      // An empty object returns before the loop, because the loop demands a key after each comma
      // and so refuses a trailing one.
      if (Eat('}')) return v;
      do {
        Space();
        std::string key = String();
        Expect(':');
        v.members.push_back(JsonMember{std::move(key), Value()});
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++i_;
      v.type = Json::Type::Array;
      if (Eat(']')) return v;
      do v.items.push_back(Value());
      while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      v.type = Json::Type::String;
      v.text = String();
    } else if (s_.substr(i_, 4) == "true" || s_.substr(i_, 5) == "false") {
      v.type = Json::Type::Bool;
      v.boolean = c == 't';
      i_ += v.boolean ? 4 : 5;
    } else if (s_.substr(i_, 4) == "null") {
      i_ += 4;
    } else {
      const std::size_t start = i_;
      if (s_[i_] == '-') ++i_;
      if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') Fail("not a value");
      // A zero may stand alone or before a point, as in 0 and 0.5, but 01 is refused.
      if (s_[i_] == '0' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')
        Fail("leading zero");
      while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' ||
                                s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
        ++i_;
      v.type = Json::Type::Number;
      v.text = std::string(s_.substr(start, i_ - start));
    }
    return v;
  }

  // A view only: the caller's text must outlive the reader. The Json values copy what they keep.
  std::string_view s_;
  std::size_t i_ = 0;
};

inline Json ParseJson(std::string_view s) { return JsonReader(s).ReadAll(); }

}  // namespace orv::testing
