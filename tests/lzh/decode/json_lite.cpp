/*
 * Turns JSON text into a tree of Json values by recursive descent over a single string. ParseJson
 * calls Value, which calls itself for nested arrays and objects, and then End, which checks that
 * only whitespace is left. The parsing steps share one cursor, pos_, which only moves forward, so
 * a choice is made from the next character or word without backtracking.
 */
#include "json_lite.h"

#include <stdexcept>

namespace lzh_test {
namespace {

class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}

  Json Value() {
    Space();
    if (pos_ >= s_.size()) Fail("unexpected end");
    char c = s_[pos_];
    Json v;
    if (c == '{') {
      v.kind = Json::Kind::kObject;
      ++pos_;
      // An empty object has to return here, because the loop below demands a key first; that is
      // also why a comma before the closing brace fails.
      if (Peek('}')) return v;
      do {
        Space();
        std::string key = String();
        Expect(':');
        // A repeated key overwrites the earlier value.
        v.fields[key] = Value();
      } while (Peek(','));
      Expect('}');
    } else if (c == '[') {
      v.kind = Json::Kind::kArray;
      ++pos_;
      if (Peek(']')) return v;
      do v.items.push_back(Value());
      while (Peek(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = Json::Kind::kString;
      v.text = String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = Json::Kind::kNumber;
      size_t used = 0;
      // Reads integers only; used is the count of characters taken, so "12," gives 12 and moves
      // the cursor by 2, onto the comma.
      v.number = std::stoll(s_.substr(pos_), &used);
      pos_ += used;
    } else if (Word("true")) {
      v.kind = Json::Kind::kBool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Json::Kind::kBool;
    } else if (!Word("null")) {
      Fail("unexpected character");
    }
    return v;
  }

  void End() {
    Space();
    if (pos_ != s_.size()) Fail("trailing text");
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("manifest: ") + what + " at " + std::to_string(pos_));
  }
  void Space() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  // Consumes the character when it matches, so callers must not step over it again.
  bool Peek(char c) {
    Space();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Peek(c)) Fail("missing punctuation");
  }
  bool Word(const char* w) {
    std::string word(w);
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  // Encodes in one to three bytes, enough for four hex digits: 0xE9 becomes 0xC3 0xA9.
  void Utf8(unsigned cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) Fail("bad escape");
      char e = s_[pos_++];
      switch (e) {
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
        case 'u':
          if (pos_ + 4 > s_.size()) Fail("bad escape");
          Utf8(static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16)), out);
          pos_ += 4;
          break;
        // Covers the quote, backslash and slash, which stand for themselves.
        default:
          out += e;
          break;
      }
    }
    // Fails if the text ran out before the closing quote.
    Expect('"');
    return out;
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("manifest: no field " + key);
  return it->second;
}

Json ParseJson(const std::string& text) {
  Parser parser(text);
  Json value = parser.Value();
  parser.End();
  return value;
}

}  // namespace lzh_test
