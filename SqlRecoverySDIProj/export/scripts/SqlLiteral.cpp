#include "export/scripts/SqlLiteral.h"

#include <ctime>

#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/SqlNames.h"
#include "export/scripts/SqlTypeText.h"

namespace {

bool isNumeric(int t) {
  switch (t) {
    case tc::kBigInt:
    case tc::kInt:
    case tc::kSmallInt:
    case tc::kTinyInt:
    case tc::kMoney:
    case tc::kFloat:
    case tc::kNumeric:
    case tc::kDecimal:
    case tc::kReal:
    case tc::kSmallMoney:
      return true;
    default:
      return false;
  }
}

bool isQuoted(int t) {
  switch (t) {
    case tc::kBit:
    case tc::kChar:
    case tc::kDateTime:
    case tc::kDate:
    case tc::kTime:
    case tc::kDateTime2:
    case tc::kDateTimeOffset:
    case tc::kNChar:
    case tc::kNVarChar:
    case tc::kUniqueIdentifier:
    case tc::kVarChar:
    case tc::kNText:
    case tc::kText:
    case tc::kSmallDateTime:
    case tc::kXml:
      return true;
    default:
      return false;
  }
}

bool isUnicode(int t) { return t == tc::kNChar || t == tc::kNVarChar || t == tc::kNText || t == tc::kXml; }

// Values whose every character is data: white space at their ends is kept.
bool isCharacter(int t) {
  return t == tc::kChar || t == tc::kVarChar || t == tc::kText || t == tc::kSqlVariant || isUnicode(t);
}

bool isDateKind(int t) {
  return t == tc::kDateTime || t == tc::kDate || t == tc::kDateTime2 || t == tc::kSmallDateTime;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Values longer than the declared length cannot be stored in the target
// column; they are cut before the apostrophes are doubled, so a doubled
// apostrophe is never split and no character within the length is lost.
void cutToDeclaredLength(std::u16string& v, int t, const MaterializedColumn& cell, const LiteralContext& context) {
  if (context.allVariableAsMax) return;
  if (t != tc::kVarChar && t != tc::kNVarChar && t != tc::kSqlVariant && t != tc::kVarBinary) return;
  const DeclaredLength length = declaredLengthOf(cell.column().typeText);
  if (length.text == u"max") return;
  const std::int64_t n = length.text == u"8000" && length.bytes == 0 ? 8000 : length.bytes;
  if (n <= 0) return;  // no usable length: nothing to cut to
  if (t == tc::kVarBinary) {
    const std::size_t keep = static_cast<std::size_t>(2 * n + 2);
    if (v.size() > keep) v.resize(keep);
    return;
  }
  if (!cell.isNull && v.size() > static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
}

// An empty binary value is "0x": any quoted placeholder would be stored as
// the bytes of its characters.
bool isClrType(int t) { return t == tc::kHierarchyId || t == tc::kGeometry || t == tc::kGeography; }

const char16_t* clrTypeName(int t) {
  return t == tc::kHierarchyId ? u"hierarchyid" : t == tc::kGeometry ? u"geometry" : u"geography";
}

// A binary literal ("0x..," or a side-file load) cast to its CLR type.
std::u16string clrLiteral(std::u16string binary, int t) {
  if (!binary.empty() && binary.back() == u',') binary.pop_back();
  return u"CAST(" + binary + u" AS " + clrTypeName(t) + u"),";
}

std::u16string binaryLiteral(const std::u16string& v, const LiteralContext& context) {
  if (context.sideFiles && v.find(u'\\') != std::u16string::npos)
    return u"(Select * from OPENROWSET(BULK N'$(DIR)" + quotedBody(v) + u"',SINGLE_BLOB) as Image),";
  if (v.empty()) return u"0x,";
  return v + u",";
}

bool isWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// sqlcmd reads a line that begins with one of these words (any case) as its
// own command, whatever the T-SQL around it: GO ends the batch, QUIT and EXIT
// end the run, RESET drops the batch, ED opens an editor.
bool startsWithSqlcmdWord(const std::u16string& v, std::size_t at) {
  for (const std::u16string_view word : {u"GO", u"RESET", u"ED", u"QUIT", u"EXIT"}) {
    if (at + word.size() > v.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k) {
      char16_t c = v[at + k];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      same = c == word[k];
    }
    if (same && (at + word.size() == v.size() || !isWordChar(v[at + word.size()]))) return true;
  }
  return false;
}

// What sqlcmd would take for its own command at the start of a line: the
// words above, ":" commands and "!!" shell commands.
bool startsSqlcmdCommand(const std::u16string& v, std::size_t at) {
  return startsWithSqlcmdWord(v, at) || v[at] == u':' || v[at] == u'!';
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// The quoted literal of a character value, ready for the replay through
// sqlcmd. sqlcmd reads "$(" as a scripting variable anywhere in the text,
// and a line that begins (after blanks) with one of its commands as that
// command even inside a string, so such places are split into concatenated
// pieces ('$'+'(', ...'+'GO): the stored value is the same, and sqlcmd sees
// neither. A concatenation of literals is cut at 4000 characters (8000 for
// narrow ones) unless a piece is of a max type, so the first piece is made
// one.
std::u16string quotedForReplay(const std::u16string& v, bool unicode) {
  const std::u16string open = unicode ? u"N'" : u"'";
  const std::u16string split = u"'+" + open;
  std::u16string out = open;
  std::size_t firstPieceEnd = std::u16string::npos;  // the "'" that closes the first piece
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (c == u'\'') {
      out += u"''";
      continue;
    }
    bool splitHere = c == u'(' && i > 0 && v[i - 1] == u'$';
    if (!isBlank(c) && i > 0) {
      // The first non-blank character of a line (not of the value: the
      // value never starts a line of the script).
      std::size_t lineStart = i;
      while (lineStart > 0 && isBlank(v[lineStart - 1])) --lineStart;
      const bool atLineStart = lineStart > 0 && (v[lineStart - 1] == u'\n' || v[lineStart - 1] == u'\r');
      if (atLineStart && startsSqlcmdCommand(v, i)) splitHere = true;
    }
    if (splitHere) {
      if (firstPieceEnd == std::u16string::npos) firstPieceEnd = out.size();
      out += split;
    }
    out += c;
  }
  out += u"'";
  if (firstPieceEnd == std::u16string::npos) return out;
  // CONVERT(nvarchar(max),N'first')+N'...': every later + is then of the
  // max type.
  return std::u16string(unicode ? u"CONVERT(nvarchar(max)," : u"CONVERT(varchar(max),") +
         out.substr(0, firstPieceEnd + 1) + u")" + out.substr(firstPieceEnd + 1);
}

namespace {

bool hasNonAscii(const std::u16string& v) {
  for (char16_t c : v)
    if (c > 0x7F) return true;
  return false;
}

bool isNumberText(const std::u16string& v) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) ++i;
  bool digits = false;
  while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') ++i, digits = true;
  if (i < v.size() && v[i] == u'.') ++i;
  while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') ++i, digits = true;
  if (!digits) return false;
  if (i < v.size() && (v[i] == u'E' || v[i] == u'e')) {
    ++i;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) ++i;
    bool exponent = false;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') ++i, exponent = true;
    if (!exponent) return false;
  }
  return i == v.size();
}

bool isHexText(const std::u16string& v) {
  if (v.size() < 2 || v[0] != u'0' || (v[1] != u'x' && v[1] != u'X')) return false;
  for (std::size_t i = 2; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

std::u16string lengthIn(std::int64_t n, std::int64_t widest) {
  return wide::number(n >= 1 && n <= widest ? n : widest);
}

std::u16string castOf(const std::u16string& expression, const std::u16string& type) {
  return u"CAST(" + expression + u" AS " + type + u"),";
}

// A character value without a base type: nvarchar keeps every character.
std::u16string variantText(const std::u16string& v) { return castOf(quotedForReplay(v, true), u"nvarchar(4000)"); }

// The largest scale of time, datetime2 and datetimeoffset, and the largest
// precision of decimal and numeric.
constexpr int kLargestTimeScale = 7;
constexpr int kLargestPrecision = 38;

// A sql_variant value with its base type: CAST(42 AS int), CAST(N'...' AS
// nvarchar(10)), so the replayed variant holds the type the source held.
std::u16string variantLiteral(const std::u16string& v, const SqlVariantBase& base) {
  const std::optional<std::u16string> type = sqlVariantCastType(base, v);
  if (!type) return variantText(v);
  switch (base.systemTypeId) {
    case systype::kBit:
      return castOf(v == u"True" ? u"1" : u"0", *type);
    case systype::kBinary:
    case systype::kVarBinary:
      return castOf(v.empty() ? u"0x" : v, *type);
    case systype::kDateTime:
    case systype::kSmallDateTime:
      return castOf(quotedForReplay(isoDateTime(v), false), *type);
    case systype::kNChar:
    case systype::kNVarChar:
      return castOf(quotedForReplay(v, true), *type);
    case systype::kChar:
    case systype::kVarChar:
    case systype::kDate:
    case systype::kTime:
    case systype::kDateTime2:
    case systype::kDateTimeOffset:
    case systype::kUniqueIdentifier:
      return castOf(quotedForReplay(v, hasNonAscii(v)), *type);
    default:
      // The number bases: the text was checked to be a number.
      return castOf(v, *type);
  }
}

}  // namespace

std::u16string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return wide::format("%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::u16string isoDateTime(std::u16string value) {
  if (value.size() >= 19 && value[4] == u'-' && value[7] == u'-' && value[10] == u' ' && value[13] == u':')
    value[10] = u'T';
  return value;
}

std::optional<std::u16string> sqlVariantCastType(const SqlVariantBase& base, const std::u16string& v) {
  auto when = [](bool fits, std::u16string type) -> std::optional<std::u16string> {
    if (!fits) return std::nullopt;
    return type;
  };
  const bool number = isNumberText(v);
  const std::u16string scale = wide::number(base.scale);
  const bool timeScale = base.scale <= kLargestTimeScale;
  switch (base.systemTypeId) {
    case systype::kTinyInt:
      return when(number, u"tinyint");
    case systype::kSmallInt:
      return when(number, u"smallint");
    case systype::kInt:
      return when(number, u"int");
    case systype::kBigInt:
      return when(number, u"bigint");
    case systype::kMoney:
      return when(number, u"money");
    case systype::kSmallMoney:
      return when(number, u"smallmoney");
    case systype::kReal:
      return when(number, u"real");
    case systype::kFloat:
      return when(number, u"float");
    case systype::kDecimal:
    case systype::kNumeric:
      return when(number && base.precision >= 1 && base.precision <= kLargestPrecision && base.scale <= base.precision,
                  (base.systemTypeId == systype::kDecimal ? u"decimal(" : u"numeric(") + wide::number(base.precision) +
                      u"," + scale + u")");
    case systype::kBit:
      return when(v == u"True" || v == u"False", u"bit");
    case systype::kDate:
      return when(!v.empty(), u"date");
    case systype::kDateTime:
      return when(!v.empty(), u"datetime");
    case systype::kSmallDateTime:
      return when(!v.empty(), u"smalldatetime");
    case systype::kUniqueIdentifier:
      return when(!v.empty(), u"uniqueidentifier");
    case systype::kTime:
      return when(!v.empty() && timeScale, u"time(" + scale + u")");
    case systype::kDateTime2:
      return when(!v.empty() && timeScale, u"datetime2(" + scale + u")");
    case systype::kDateTimeOffset:
      return when(!v.empty() && timeScale, u"datetimeoffset(" + scale + u")");
    case systype::kBinary:
      return when(v.empty() || isHexText(v), u"binary(" + lengthIn(base.maxLength, 8000) + u")");
    case systype::kVarBinary:
      return when(v.empty() || isHexText(v), u"varbinary(" + lengthIn(base.maxLength, 8000) + u")");
    case systype::kChar:
      return u"char(" + lengthIn(base.maxLength, 8000) + u")";
    case systype::kVarChar:
      return u"varchar(" + lengthIn(base.maxLength, 8000) + u")";
    // The stored length of the Unicode bases is in bytes, two a character.
    case systype::kNChar:
      return u"nchar(" + lengthIn(base.maxLength / 2, 4000) + u")";
    case systype::kNVarChar:
      return u"nvarchar(" + lengthIn(base.maxLength / 2, 4000) + u")";
    default:
      return std::nullopt;
  }
}

std::u16string SqlLiteral(const MaterializedColumn& cell, const LiteralContext& context) {
  int t = cell.column().typeIndex;
  if (t == tc::kTimestamp) t = tc::kVarBinary;
  std::u16string v = isCharacter(t) ? cell.valueText : trimmed(cell.valueText);
  cutToDeclaredLength(v, t, cell, context);

  if (t == tc::kSqlVariant && !cell.isNull && cell.variantBase) return variantLiteral(v, *cell.variantBase);
  if (cell.isNull || v.empty()) {
    if (!cell.column().isPrimaryKey) {
      if (cell.isNull) return u"NULL,";
      if (isNumeric(t)) return u"0,";
      // An empty hierarchyid is the root node, a value like any other.
      if (isClrType(t)) return clrLiteral(u"0x,", t);
      if (t == tc::kBinary || t == tc::kVarBinary || t == tc::kImage) return u"0x,";
      return u"'',";
    }
    // A key column cannot take NULL: it gets the neutral value of its type.
    if (isNumeric(t))
      v = u"0";
    else if (isDateKind(t))
      v = context.today + u" 00:00:00";
    else if (t == tc::kUniqueIdentifier)
      v = u"00000000-0000-0000-0000-000000000000";
    else
      v.clear();
  }

  if (isNumeric(t)) return v + u",";
  if (t == tc::kDateTime || t == tc::kSmallDateTime) return quotedForReplay(isoDateTime(v), false) + u",";
  // Narrow text outside ASCII goes as N'...': the server converts it by the
  // column's own collation, not by its own code page, which may lack it.
  if (isQuoted(t)) return quotedForReplay(v, isUnicode(t) || hasNonAscii(v)) + u",";
  if (t == tc::kBinary || t == tc::kVarBinary || t == tc::kImage) return binaryLiteral(v, context);
  if (t == tc::kSqlVariant) return variantText(v);
  // hierarchyid, geometry and geography are written as their bytes, which
  // the server casts back to the type (a DEFAULT or NULL here would lose
  // the value).
  if (isClrType(t)) return clrLiteral(binaryLiteral(v, context), t);
  return u"NULL,";
}

std::optional<PieceableValue> pieceableValue(const MaterializedColumn& cell, const LiteralContext& context) {
  int t = cell.column().typeIndex;
  if (t == tc::kTimestamp) t = tc::kVarBinary;
  if (cell.isNull) return std::nullopt;
  std::u16string v = isCharacter(t) ? cell.valueText : trimmed(cell.valueText);
  cutToDeclaredLength(v, t, cell, context);
  if (v.empty()) return std::nullopt;
  PieceableValue out;
  if (t == tc::kBinary || t == tc::kVarBinary || t == tc::kImage || isClrType(t)) {
    if (!isHexText(v)) return std::nullopt;
    out.binary = true;
    out.body = v.substr(2);
    if (isClrType(t)) out.castType = clrTypeName(t);
    return out;
  }
  // The quoted character types (sql_variant has its own casts and is short).
  if (!isCharacter(t) || !isQuoted(t)) return std::nullopt;
  out.unicode = isUnicode(t) || hasNonAscii(v);
  out.body = std::move(v);
  return out;
}
