#pragma once
// Reads back the values of generated INSERT statements as sqlcmd and SQL
// Server would, under any session language and on a server whose code page
// is not the source's: a small evaluator of the literal forms the script
// export writes (strings, N-strings, + concatenations, hexadecimal, numbers,
// NULL, DEFAULT, CAST/CONVERT, the OPENROWSET side-file load, and the batch
// variables long values are assembled in: DECLARE @v type = ...; SET @v = @v
// + ...; and @v in a VALUES list, forgotten at each GO line). Each value
// is stored into its column's declared type and shown the way the row output
// shows values, so a test can compare it with what the rows command prints.
//
// What the server would do differently from the source is modelled where the
// export could get it wrong: a narrow '...' literal loses every character
// outside ASCII ('?'); a + of literals none of which is of a max type is cut
// at 4000 characters (8000 for narrow ones); datetime and smalldatetime read
// only their language-neutral forms (anything else is reported); CONVERT of
// a string to varbinary gives the string's bytes. scriptProblems() reports
// what sqlcmd itself would take out of a literal ($( variables, lines
// starting with its commands).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tsqleval {

struct Type {
  std::u16string name;      // lower case: int, varchar, datetime2, ...
  std::int64_t length = 0;  // -1 for max; 0 when none was given
  int precision = 0;
  int scale = 0;
  bool hasScale = false;
};

struct Value {
  enum class Kind { Null, Default, Number, Text, Binary, Typed };
  Kind kind = Kind::Null;
  std::u16string text;  // Number, Text, Typed: the text; Typed: as the row output shows it
  bool unicode = false;
  bool max = false;
  std::vector<std::uint8_t> bytes;
  Type type;  // Typed: the type it was cast to
};

struct Outcome {
  std::optional<Value> value;
  std::string error;
};

inline std::u16string lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

inline std::u16string upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

inline std::u16string hexOf(const std::vector<std::uint8_t>& bytes) {
  static const char16_t* digits = u"0123456789ABCDEF";
  std::u16string out = u"0x";
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "yyyy-mm-ddThh:mm:ss[.f...]" or "yyyymmdd[ hh:mm:ss[.f...]]": the forms
// datetime and smalldatetime read alike under every language. Gives
// "yyyy-mm-dd", "hh:mm:ss" and the fraction digits.
inline bool neutralDateTime(const std::u16string& t, std::u16string& date, std::u16string& time,
                            std::u16string& fraction) {
  auto digits = [&](std::size_t at, std::size_t n) {
    if (at + n > t.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!isDigit(t[at + i])) return false;
    return true;
  };
  std::size_t at = 0;
  if (digits(0, 4) && t.size() >= 10 && t[4] == u'-' && digits(5, 2) && t[7] == u'-' && digits(8, 2)) {
    date = t.substr(0, 10);
    if (t.size() == 10) {
      time = u"00:00:00";
      return true;
    }
    if (t[10] != u'T') return false;  // "yyyy-mm-dd hh:mm" depends on the date format
    at = 11;
  } else if (digits(0, 8) && (t.size() == 8 || t[8] == u' ')) {
    date = t.substr(0, 4) + u"-" + t.substr(4, 2) + u"-" + t.substr(6, 2);
    if (t.size() == 8) {
      time = u"00:00:00";
      return true;
    }
    at = 9;
  } else {
    return false;
  }
  if (!(digits(at, 2) && t.size() >= at + 8 && t[at + 2] == u':' && digits(at + 3, 2) && t[at + 5] == u':' &&
        digits(at + 6, 2)))
    return false;
  time = t.substr(at, 8);
  at += 8;
  if (at == t.size()) return true;
  if (t[at] != u'.') return false;
  fraction = t.substr(at + 1);
  for (char16_t c : fraction)
    if (!isDigit(c)) return false;
  return true;
}

// The number text with exactly `scale` fraction digits (no rounding needed:
// the export writes the digits the value has).
inline std::u16string withScale(std::u16string t, int scale) {
  const std::size_t point = t.find(u'.');
  std::size_t have = point == std::u16string::npos ? 0 : t.size() - point - 1;
  if (scale == 0) return point == std::u16string::npos ? t : t.substr(0, point);
  if (point == std::u16string::npos) t += u".";
  for (; have < static_cast<std::size_t>(scale); ++have) t += u"0";
  return t;
}

// The value stored into a column (or cast) of the type, as the row output
// shows it.
inline Outcome convert(const Value& v, const Type& type) {
  Outcome out;
  if (v.kind == Value::Kind::Null) {
    out.value = v;
    return out;
  }
  const std::u16string& n = type.name;
  Value r;
  r.kind = Value::Kind::Typed;
  r.type = type;
  const bool isString = n == u"char" || n == u"varchar" || n == u"text" || n == u"nchar" || n == u"nvarchar" ||
                        n == u"ntext" || n == u"xml";
  if (n == u"sql_variant") {
    // A cast value keeps its type; a bare literal has its own.
    if (v.kind == Value::Kind::Typed || !v.type.name.empty()) {
      out.value = v;
      return out;
    }
    Type implicit;
    implicit.name = v.kind == Value::Kind::Text ? (v.unicode ? u"nvarchar" : u"varchar")
                    : v.kind == Value::Kind::Binary
                        ? u"varbinary"
                        : (v.text.find_first_of(u".eE") == std::u16string::npos ? u"int" : u"numeric");
    return convert(v, implicit);
  }
  if (v.kind == Value::Kind::Default) {
    out.error = "DEFAULT given for a column of type " + std::string(n.begin(), n.end());
    return out;
  }
  std::u16string text = v.text;
  if (v.kind == Value::Kind::Binary) {
    // The CLR types (hierarchyid, geometry, geography) are read from their
    // serialized bytes, as the server reads them.
    if (n == u"binary" || n == u"varbinary" || n == u"image" || n == u"timestamp" || n == u"hierarchyid" ||
        n == u"geometry" || n == u"geography") {
      std::vector<std::uint8_t> bytes = v.bytes;
      if (n == u"binary") bytes.resize(static_cast<std::size_t>(type.length), 0);
      r.text = hexOf(bytes);
      r.bytes = bytes;
      out.value = r;
      return out;
    }
    out.error = "binary value for a column of type " + std::string(n.begin(), n.end());
    return out;
  }
  if (isString) {
    const bool wideType = n[0] == u'n' || n == u"xml";
    Value s;
    s.kind = Value::Kind::Text;
    s.type = type;
    s.unicode = wideType;
    s.max = type.length == -1 || n == u"text" || n == u"ntext" || n == u"xml";
    s.text = text;
    if (!wideType)
      for (char16_t& c : s.text)
        if (c > 0x7F && !v.unicode) c = u'?';
    if (type.length > 0 && static_cast<std::int64_t>(s.text.size()) > type.length) s.text.resize(type.length);
    if ((n == u"char" || n == u"nchar") && type.length > 0) s.text.resize(static_cast<std::size_t>(type.length), u' ');
    out.value = s;
    return out;
  }
  if (n == u"binary" || n == u"varbinary" || n == u"image") {
    // Only an explicit CONVERT reaches here with text: its characters' bytes.
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) bytes.push_back(static_cast<std::uint8_t>(c));
    if (n == u"binary") bytes.resize(type.length > 0 ? static_cast<std::size_t>(type.length) : 30, 0);
    r.text = hexOf(bytes);
    r.bytes = bytes;
    out.value = r;
    return out;
  }
  if (n == u"bit") {
    const std::u16string l = lower(text);
    if (l == u"1" || l == u"true")
      r.text = u"True";
    else if (l == u"0" || l == u"false")
      r.text = u"False";
    else
      out.error = "not a bit";
  } else if (n == u"tinyint" || n == u"smallint" || n == u"int" || n == u"bigint") {
    r.text = text;
  } else if (n == u"money" || n == u"smallmoney") {
    r.text = withScale(text, 4);
  } else if (n == u"decimal" || n == u"numeric") {
    r.text = withScale(text, type.hasScale ? type.scale : 0);
  } else if (n == u"float" || n == u"real") {
    r.text = text;
  } else if (n == u"datetime" || n == u"smalldatetime") {
    std::u16string date, time, fraction;
    if (!neutralDateTime(text, date, time, fraction)) {
      out.error = "date text read by the session's language: " + std::string(text.begin(), text.end());
      return out;
    }
    r.text = date + u" " + time;
    if (n == u"datetime") r.text += u"." + (fraction + u"000").substr(0, 3);
  } else if (n == u"uniqueidentifier") {
    r.text = upper(text);
  } else if (n == u"date" || n == u"time" || n == u"datetime2" || n == u"datetimeoffset") {
    // yyyy-mm-dd forms: neutral for these types; written as shown.
    if (n != u"time" && !(text.size() >= 10 && text[4] == u'-' && text[7] == u'-')) {
      out.error = "date text not in yyyy-mm-dd form";
      return out;
    }
    r.text = text;
  } else {
    out.error = "type not modelled: " + std::string(n.begin(), n.end());
    return out;
  }
  if (out.error.empty()) out.value = r;
  return out;
}

// Parses the value expressions of INSERT statements.
class Parser {
 public:
  Parser(const std::u16string& text, std::filesystem::path dir) : t_(text), dir_(std::move(dir)) {}

  // Every row of every "values( ... )" list in the text, each a list of
  // outcomes (one per value). parseError names what could not be read.
  std::vector<std::vector<Outcome>> rows() {
    std::vector<std::vector<Outcome>> all;
    for (std::size_t at = find(u"values(", 0); at != std::u16string::npos; at = find(u"values(", i_)) {
      statements(at);
      i_ = at + 6;
      for (;;) {
        all.push_back(row());
        skip();
        if (i_ + 1 < t_.size() && t_[i_] == u',') {
          ++i_;
          skip();
          if (i_ < t_.size() && t_[i_] == u'(') continue;
        }
        break;
      }
    }
    return all;
  }
  std::string parseError;

 private:
  struct Variable {
    Type type;
    Value value;
  };

  static bool isWordChar(char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'@';
  }
  bool keywordAt(std::size_t at, const std::u16string& w) const {
    const char16_t first = t_[at] >= u'A' && t_[at] <= u'Z' ? static_cast<char16_t>(t_[at] - u'A' + u'a') : t_[at];
    if (first != w[0] || (at > 0 && isWordChar(t_[at - 1]))) return false;
    if (lower(t_.substr(at, w.size())) != w) return false;
    return at + w.size() >= t_.size() || !isWordChar(t_[at + w.size()]);
  }
  // A GO line: the batch ends, and its variables with it.
  bool goLineAt(std::size_t at) const {
    std::size_t start = at;
    while (start > 0 && (t_[start - 1] == u' ' || t_[start - 1] == u'\t')) --start;
    if (start > 0 && t_[start - 1] != u'\n' && t_[start - 1] != u'\r') return false;
    if (!keywordAt(at, u"go")) return false;
    std::size_t end = at + 2;
    while (end < t_.size() && (t_[end] == u' ' || t_[end] == u'\t')) ++end;
    return end >= t_.size() || t_[end] == u'\r' || t_[end] == u'\n';
  }
  // The value a variable of the type holds after an assignment (moved, so
  // that a value assembled piece by piece is not copied at every piece).
  static Outcome assigned(Outcome given, const Type& type) {
    if (!given.value || given.value->kind == Value::Kind::Null) return given;
    Value& v = *given.value;
    Outcome out;
    const std::u16string& n = type.name;
    if (n == u"varbinary" || n == u"binary") {
      if (v.kind != Value::Kind::Binary) {
        out.error = "no binary value for a binary variable";
        return out;
      }
      if (type.length > 0 && v.bytes.size() > static_cast<std::size_t>(type.length)) v.bytes.resize(type.length);
      return given;
    }
    if (v.kind != Value::Kind::Text || !(n == u"varchar" || n == u"nvarchar" || n == u"char" || n == u"nchar")) {
      out.error = "no text for a text variable";
      return out;
    }
    const bool wideType = n[0] == u'n';
    // A narrow variable holds the database's code page, which need not
    // hold what an N'...' value did.
    if (!wideType && v.unicode)
      for (char16_t& ch : v.text)
        if (ch > 0x7F) ch = u'?';
    if (type.length > 0 && static_cast<std::int64_t>(v.text.size()) > type.length) v.text.resize(type.length);
    v.unicode = wideType;
    v.max = type.length == -1;
    v.type = type;
    return given;
  }
  // Runs the DECLARE, SET and GO statements between the reading position
  // and `end` (where the next VALUES list starts).
  void statements(std::size_t end) {
    std::size_t at = i_;
    while (at < end) {
      const char16_t c = t_[at];
      if (c == u'\'' || c == u'[') {
        // A string literal or a bracketed name is skipped whole (a doubled
        // closing character stays inside).
        const char16_t close = c == u'[' ? u']' : u'\'';
        for (++at; at < t_.size(); ++at) {
          if (t_[at] != close) continue;
          if (at + 1 < t_.size() && t_[at + 1] == close) {
            ++at;
            continue;
          }
          break;
        }
        ++at;
        continue;
      }
      if (c == u'-' && at + 1 < t_.size() && t_[at + 1] == u'-') {
        while (at < end && t_[at] != u'\n') ++at;
        continue;
      }
      if (goLineAt(at)) {
        variables_.clear();
        at += 2;
        continue;
      }
      // Only statements on a variable: SET IDENTITY_INSERT and the like are
      // no assignments.
      const bool declare = keywordAt(at, u"declare");
      if (!declare && !keywordAt(at, u"set")) {
        ++at;
        continue;
      }
      i_ = at + (declare ? 7 : 3);
      skip();
      if (i_ >= t_.size() || t_[i_] != u'@') {
        at = i_;
        continue;
      }
      std::u16string name;
      while (i_ < t_.size() && isWordChar(t_[i_])) name += t_[i_++];
      name = lower(name);
      Type type;
      if (declare) {
        type = this->type();
      } else if (auto it = variables_.find(name); it != variables_.end()) {
        type = it->second.type;
      } else if (parseError.empty()) {
        parseError = "SET of an undeclared variable " + std::string(name.begin(), name.end());
      }
      expect(u'=');
      // SET @v = @v + ...: the old value is taken, not copied.
      assigning_ = declare ? std::u16string() : name;
      Outcome value = assigned(expression(), type);
      assigning_.clear();
      expect(u';');
      if (!value.value && parseError.empty())
        parseError = "assignment to " + std::string(name.begin(), name.end()) + ": " + value.error;
      variables_[name] = Variable{type, value.value ? std::move(*value.value) : Value{}};
      at = i_;
    }
  }

  std::size_t find(const std::u16string& what, std::size_t from) const {
    // Outside string literals only.
    bool inString = false;
    for (std::size_t i = from; i < t_.size(); ++i) {
      if (t_[i] == u'\'')
        inString = !inString;
      else if (!inString && t_.compare(i, what.size(), what) == 0)
        return i;
    }
    return std::u16string::npos;
  }
  void skip() {
    while (i_ < t_.size() && (t_[i_] == u' ' || t_[i_] == u'\r' || t_[i_] == u'\n' || t_[i_] == u'\t')) ++i_;
  }
  bool word(const std::u16string& w) {
    skip();
    if (lower(t_.substr(i_, w.size())) != w) return false;
    i_ += w.size();
    return true;
  }
  bool expect(char16_t c) {
    skip();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    if (parseError.empty())
      parseError = "expected '" + std::string(1, static_cast<char>(c)) + "' at " + std::to_string(i_);
    return false;
  }
  std::vector<Outcome> row() {
    std::vector<Outcome> values;
    expect(u'(');
    for (;;) {
      values.push_back(expression());
      skip();
      if (i_ < t_.size() && t_[i_] == u',') {
        ++i_;
        continue;
      }
      expect(u')');
      return values;
    }
  }
  std::u16string quoted() {
    std::u16string s;
    ++i_;
    while (i_ < t_.size()) {
      if (t_[i_] == u'\'') {
        if (i_ + 1 < t_.size() && t_[i_ + 1] == u'\'') {
          s += u'\'';
          i_ += 2;
          continue;
        }
        ++i_;
        return s;
      }
      s += t_[i_++];
    }
    parseError = "unterminated literal";
    return s;
  }
  Type type() {
    skip();
    Type ty;
    while (i_ < t_.size() && ((t_[i_] >= u'a' && t_[i_] <= u'z') || (t_[i_] >= u'A' && t_[i_] <= u'Z') ||
                              isDigit(t_[i_]) || t_[i_] == u'_'))
      ty.name += t_[i_++];
    ty.name = lower(ty.name);
    skip();
    if (i_ < t_.size() && t_[i_] == u'(') {
      ++i_;
      std::u16string a;
      while (i_ < t_.size() && t_[i_] != u')' && t_[i_] != u',') a += t_[i_++];
      if (lower(a) == u"max")
        ty.length = -1;
      else
        ty.length = std::stoll(std::string(a.begin(), a.end()));
      if (t_[i_] == u',') {
        ++i_;
        std::u16string b;
        while (i_ < t_.size() && t_[i_] != u')') b += t_[i_++];
        ty.precision = static_cast<int>(ty.length);
        ty.length = 0;
        ty.scale = std::stoi(std::string(b.begin(), b.end()));
        ty.hasScale = true;
      } else if (ty.name == u"time" || ty.name == u"datetime2" || ty.name == u"datetimeoffset") {
        ty.scale = static_cast<int>(ty.length);
        ty.hasScale = true;
      } else if (ty.name == u"decimal" || ty.name == u"numeric") {
        ty.precision = static_cast<int>(ty.length);
        ty.hasScale = true;
      }
      ++i_;
    } else if (ty.name == u"varchar" || ty.name == u"nvarchar" || ty.name == u"varbinary" || ty.name == u"char" ||
               ty.name == u"binary") {
      ty.length = 30;  // CONVERT(varchar, ...) without a length
    }
    return ty;
  }
  Outcome term() {
    skip();
    Outcome o;
    if (i_ >= t_.size()) {
      o.error = "end of text";
      return o;
    }
    const char16_t c = t_[i_];
    if (c == u'@') {
      std::u16string name;
      while (i_ < t_.size() && isWordChar(t_[i_])) name += t_[i_++];
      const auto it = variables_.find(lower(name));
      if (it == variables_.end()) {
        o.error = "variable not declared in this batch: " + std::string(name.begin(), name.end());
        parseError = o.error;
        return o;
      }
      if (lower(name) == assigning_) {
        o.value = std::move(it->second.value);
        assigning_.clear();
      } else {
        o.value = it->second.value;
      }
      return o;
    }
    if (word(u"null")) {
      o.value = Value{};
      return o;
    }
    if (word(u"default")) {
      Value v;
      v.kind = Value::Kind::Default;
      o.value = v;
      return o;
    }
    if (c == u'\'' || ((c == u'N' || c == u'n') && i_ + 1 < t_.size() && t_[i_ + 1] == u'\'')) {
      const bool unicode = c != u'\'';
      if (unicode) ++i_;
      Value v;
      v.kind = Value::Kind::Text;
      v.unicode = unicode;
      v.text = quoted();
      // A narrow literal is in the server's code page, which need not hold
      // what the source's did.
      if (!unicode)
        for (char16_t& ch : v.text)
          if (ch > 0x7F) ch = u'?';
      v.max = v.text.size() > (unicode ? 4000u : 8000u);
      o.value = v;
      return o;
    }
    if (c == u'0' && i_ + 1 < t_.size() && (t_[i_ + 1] == u'x' || t_[i_ + 1] == u'X')) {
      i_ += 2;
      Value v;
      v.kind = Value::Kind::Binary;
      auto nibble = [](char16_t h) { return h <= u'9' ? h - u'0' : (h >= u'a' ? h - u'a' + 10 : h - u'A' + 10); };
      const std::size_t start = i_;
      while (i_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[i_] < 128 ? t_[i_] : 0))) ++i_;
      v.bytes.reserve((i_ - start) / 2);
      for (std::size_t k = start; k + 1 < i_; k += 2)
        v.bytes.push_back(static_cast<std::uint8_t>(nibble(t_[k]) * 16 + nibble(t_[k + 1])));
      o.value = v;
      return o;
    }
    if (isDigit(c) || c == u'-' || c == u'+' || c == u'.') {
      Value v;
      v.kind = Value::Kind::Number;
      while (i_ < t_.size() && (isDigit(t_[i_]) || t_[i_] == u'.' || t_[i_] == u'-' || t_[i_] == u'+' ||
                                t_[i_] == u'E' || t_[i_] == u'e'))
        v.text += t_[i_++];
      o.value = v;
      return o;
    }
    if (word(u"cast")) {
      expect(u'(');
      Outcome inner = expression();
      if (!word(u"as")) parseError = "CAST without AS";
      const Type ty = type();
      expect(u')');
      return inner.value ? convert(*inner.value, ty) : inner;
    }
    if (word(u"convert")) {
      expect(u'(');
      const Type ty = type();
      expect(u',');
      Outcome inner = expression();
      expect(u')');
      return inner.value ? convert(*inner.value, ty) : inner;
    }
    if (c == u'(' && word(u"(select * from openrowset(bulk n'")) {
      --i_;
      std::u16string path = quoted();
      const std::u16string head = u"$(DIR)";
      if (!word(u",single_blob) as image)")) parseError = "OPENROWSET form";
      if (path.rfind(head, 0) != 0) {
        o.error = "side file not under $(DIR)";
        return o;
      }
      std::string relative;
      for (char16_t ch : path.substr(head.size())) relative += ch == u'\\' ? '/' : static_cast<char>(ch);
      std::ifstream in(dir_ / relative.substr(1), std::ios::binary);
      if (!in) {
        o.error = "side file missing: " + relative;
        return o;
      }
      Value v;
      v.kind = Value::Kind::Binary;
      v.bytes.assign(std::istreambuf_iterator<char>(in), {});
      o.value = v;
      return o;
    }
    o.error = "unknown term at " + std::to_string(i_);
    parseError = o.error;
    return o;
  }
  Outcome expression() {
    Outcome left = term();
    for (;;) {
      skip();
      if (i_ >= t_.size() || t_[i_] != u'+') return left;
      ++i_;
      Outcome right = term();
      if (!left.value || !right.value) return left.value ? right : left;
      Value& a = *left.value;
      const Value& b = *right.value;
      if (a.kind == Value::Kind::Binary && b.kind == Value::Kind::Binary) {
        a.bytes.insert(a.bytes.end(), b.bytes.begin(), b.bytes.end());
        continue;
      }
      if (a.kind != Value::Kind::Text || b.kind != Value::Kind::Text) {
        left.error = "+ of non-text values";
        left.value.reset();
        return left;
      }
      a.text += b.text;
      a.type = Type{};  // the sum has no declared type of its own
      a.unicode = a.unicode || b.unicode;
      a.max = a.max || b.max;
      // A + of pieces none of which is of a max type is cut.
      const std::size_t limit = a.unicode ? 4000 : 8000;
      if (!a.max && a.text.size() > limit) a.text.resize(limit);
    }
  }

  const std::u16string& t_;
  std::filesystem::path dir_;
  std::size_t i_ = 0;
  std::map<std::u16string, Variable> variables_;
  std::u16string assigning_;
};

// What sqlcmd would take out of the script before the server sees it:
// "$(" other than $(DBNAME) and $(DIR) anywhere, and a line starting inside
// a string literal (after blanks) with GO, RESET, ED, QUIT, EXIT, ":" or
// "!!".
inline std::vector<std::string> scriptProblems(const std::u16string& t) {
  std::vector<std::string> problems;
  for (std::size_t at = t.find(u"$("); at != std::u16string::npos; at = t.find(u"$(", at + 2))
    if (t.compare(at, 9, u"$(DBNAME)") != 0 && t.compare(at, 6, u"$(DIR)") != 0)
      problems.push_back("sqlcmd variable at " + std::to_string(at));
  bool inString = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\'') inString = !inString;
    if (!inString || (t[i] != u'\n' && t[i] != u'\r')) continue;
    std::size_t j = i + 1;
    while (j < t.size() && (t[j] == u' ' || t[j] == u'\t' || t[j] == u'\r' || t[j] == u'\n')) ++j;
    if (j >= t.size()) break;
    if (t[j] == u':' || t[j] == u'!') {
      problems.push_back("sqlcmd command line inside a literal at " + std::to_string(j));
      continue;
    }
    for (const std::u16string w : {u"go", u"reset", u"ed", u"quit", u"exit"}) {
      const std::size_t end = j + w.size();
      if (lower(t.substr(j, w.size())) == w &&
          (end >= t.size() ||
           !(isDigit(t[end]) || (lower(t.substr(end, 1))[0] >= u'a' && lower(t.substr(end, 1))[0] <= u'z') ||
             t[end] == u'_')))
        problems.push_back("sqlcmd command line inside a literal at " + std::to_string(j));
    }
  }
  return problems;
}

}  // namespace tsqleval
