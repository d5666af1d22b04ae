#pragma once
// A strict JSON reader (RFC 8259) for the tests of the command line's JSON
// output: it refuses what common readers refuse (bad escapes, raw control
// characters, invalid UTF-8, leading zeros, trailing commas) and keeps
// numbers as their text, so a test sees exactly the digits written.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jsonread {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a number's digits, a string's UTF-8
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;  // in the order written

  const Value* member(const std::string& name) const {
    for (const auto& [key, value] : members)
      if (key == name) return &value;
    return nullptr;
  }
  const Value& operator[](const std::string& name) const {
    static const Value missing;
    const Value* v = member(name);
    return v != nullptr ? *v : missing;
  }
};

class Reader {
 public:
  explicit Reader(const std::string& text) : t_(text) {}

  // The one value the text holds (blanks around it allowed); error() tells
  // what was wrong when it is not valid JSON.
  Value document() {
    Value v = value();
    blanks();
    if (error_.empty() && i_ != t_.size()) fail("text after the value");
    return v;
  }
  const std::string& error() const { return error_; }

 private:
  void fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at " + std::to_string(i_);
    i_ = t_.size();
  }
  void blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool literal(const char* word) {
    const std::string w = word;
    if (t_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  Value value() {
    blanks();
    Value v;
    if (i_ >= t_.size()) {
      fail("no value");
      return v;
    }
    const char c = t_[i_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') {
      v.kind = Value::Kind::String;
      v.text = string();
    } else if (literal("null")) {
      v.kind = Value::Kind::Null;
    } else if (literal("true")) {
      v.kind = Value::Kind::Bool;
      v.boolean = true;
    } else if (literal("false")) {
      v.kind = Value::Kind::Bool;
    } else if (c == '-' || digit(c)) {
      v.kind = Value::Kind::Number;
      v.text = number();
    } else {
      fail("unexpected character");
    }
    return v;
  }

  std::string number() {
    const std::size_t start = i_;
    if (t_[i_] == '-') ++i_;
    if (i_ >= t_.size() || !digit(t_[i_])) fail("digit expected");
    if (t_[i_] == '0') {
      ++i_;
      if (i_ < t_.size() && digit(t_[i_])) fail("leading zero");
    } else {
      while (i_ < t_.size() && digit(t_[i_])) ++i_;
    }
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (i_ >= t_.size() || !digit(t_[i_])) fail("digit expected after the point");
      while (i_ < t_.size() && digit(t_[i_])) ++i_;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (i_ >= t_.size() || !digit(t_[i_])) fail("digit expected in the exponent");
      while (i_ < t_.size() && digit(t_[i_])) ++i_;
    }
    return t_.substr(start, i_ - start);
  }

  static void put(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::uint32_t hex4() {
    if (i_ + 4 > t_.size()) {
      fail("short \\u escape");
      return 0;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_++];
      v <<= 4;
      if (digit(c))
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return v;
  }

  // One UTF-8 sequence, checked: shortest form, no surrogates, at most
  // U+10FFFF.
  void utf8(std::string& out) {
    const auto b0 = static_cast<unsigned char>(t_[i_]);
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i_ + static_cast<std::size_t>(length) > t_.size()) {
      fail("invalid UTF-8");
      return;
    }
    std::uint32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1Fu) : length == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (int k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(t_[i_ + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        fail("invalid UTF-8");
        return;
      }
      cp = (cp << 6) | (b & 0x3Fu);
    }
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      fail("invalid UTF-8");
      return;
    }
    out.append(t_, i_, static_cast<std::size_t>(length));
    i_ += static_cast<std::size_t>(length);
  }

  std::string string() {
    std::string out;
    ++i_;  // the opening quote
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '"') {
        ++i_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        fail("raw control character in a string");
        return out;
      }
      if (c != '\\') {
        utf8(out);
        continue;
      }
      if (++i_ >= t_.size()) break;
      const char e = t_[i_++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) {
              fail("lone high surrogate");
              return out;
            }
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) {
              fail("bad low surrogate");
              return out;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone low surrogate");
            return out;
          }
          put(out, cp);
          break;
        }
        default:
          fail("bad escape");
          return out;
      }
    }
    fail("unterminated string");
    return out;
  }

  Value array() {
    Value v;
    v.kind = Value::Kind::Array;
    ++i_;
    blanks();
    if (i_ < t_.size() && t_[i_] == ']') {
      ++i_;
      return v;
    }
    for (;;) {
      v.items.push_back(value());
      blanks();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == ']') {
        ++i_;
        return v;
      }
      fail("',' or ']' expected");
      return v;
    }
  }

  Value object() {
    Value v;
    v.kind = Value::Kind::Object;
    ++i_;
    blanks();
    if (i_ < t_.size() && t_[i_] == '}') {
      ++i_;
      return v;
    }
    for (;;) {
      blanks();
      if (i_ >= t_.size() || t_[i_] != '"') {
        fail("member name expected");
        return v;
      }
      std::string name = string();
      blanks();
      if (i_ >= t_.size() || t_[i_] != ':') {
        fail("':' expected");
        return v;
      }
      ++i_;
      v.members.emplace_back(std::move(name), value());
      blanks();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == '}') {
        ++i_;
        return v;
      }
      fail("',' or '}' expected");
      return v;
    }
  }

  const std::string& t_;
  std::size_t i_ = 0;
  std::string error_;
};

}  // namespace jsonread
