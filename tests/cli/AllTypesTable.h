#pragma once
// The round-trip table: a column of every type the value decoders know, with
// the values the synthetic writer stores and the text the row output must
// show for each (row k holds the k-th value of every column, NULL where a
// column has fewer). Shared by the tests that read it back through the
// command line and through the exports.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/WideText.h"
#include "testing/BinaryXmlBuilder.h"
#include "testing/DatabaseBuilder.h"

namespace alltypes {

namespace fs = std::filesystem;
using synth::ColumnDescription;
using synth::SqlValue;
namespace xt = synth::xtype;

struct Value {
  SqlValue in;
  std::string expected;  // the row output's field: UTF-8, escaped, \N for NULL
};

struct ColumnCase {
  ColumnDescription column;
  std::vector<Value> values;
  bool since2008 = false;  // a type (or value) SQL Server 2000 files cannot hold
};

inline ColumnDescription col(const char16_t* name, std::uint8_t type, std::int16_t maxLength = 0,
                             std::uint8_t precision = 0, std::uint8_t scale = 0, bool scaleSet = false) {
  ColumnDescription c;
  c.name = name;
  c.type = type;
  c.maxLength = maxLength;
  c.precision = precision;
  c.scale = scale;
  c.scaleSet = scaleSet;
  return c;
}

inline constexpr std::uint32_t kCyrillicGeneralCiAs = 53269;
inline constexpr std::uint32_t kGreekCiAs = 53255;

inline ColumnDescription withCollation(ColumnDescription c, std::uint32_t collationId) {
  c.collationId = collationId;
  return c;
}

inline Value v(const char16_t* text, std::string expected) { return {SqlValue::of(text), std::move(expected)}; }
inline Value same(const char16_t* text) { return {SqlValue::of(text), wide::toUtf8(text)}; }
inline Value null() { return {SqlValue::null(), "\\N"}; }
inline Value variant(std::uint8_t base, const char16_t* text, std::string expected) {
  return {SqlValue::variant(base, text), std::move(expected)};
}

inline std::string repeat(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "0x";
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

// Large values: long enough to leave the row (text pointers always do;
// (max) values beyond the in-row limit do) and to span several LOB data
// records.
inline const std::u16string kLongNarrow = wide::fromUtf8(repeat("0123456789abcdef", 1100));  // 17600 chars
inline const std::u16string kLongWide =
    wide::fromUtf8(repeat("\xC3\x9Cnic\xE2\x9C\x93"
                          "de-",
                          900));  // 7200 chars
inline std::vector<std::uint8_t> longBytes() {
  std::vector<std::uint8_t> b(12000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}
inline std::u16string hexText16(const std::vector<std::uint8_t>& b) { return wide::fromUtf8(hexOf(b)); }

// <a b="1">x &amp; y</a> as binary XML.
inline std::vector<std::uint8_t> elementXml() {
  BinaryXmlBuilder x;
  const std::uint32_t a = x.qname(u"a");
  const std::uint32_t b = x.qname(u"b");
  x.element(a).attribute(b).nvarchar(u"1").endAttributes().nvarchar(u"x & y").endElement();
  return x.bytes();
}

// 10,000 characters with what sqlcmd would take for its own: a scripting
// variable, and lines that begin with its commands (QUIT, GO, ":r", "!!",
// EXIT, RESET, ED) in any case and after blanks.
inline const std::u16string kSqlcmdText = [] {
  const std::string piece =
      "price $(amount) due\r\nQUIT\r\n  go\r\n:r other.sql\r\n!!dir\r\nexit(1)\r\nReset\r\ned\r\n";
  std::string text;
  while (text.size() < 10000) text += piece;
  return wide::fromUtf8(text.substr(0, 10000));
}();

// The row output's field of a text: backslash, tab, CR and LF escaped.
inline std::string escaped(const std::u16string& text) {
  std::string out;
  for (char c : wide::toUtf8(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

inline std::vector<ColumnCase> cases() {
  const std::vector<std::uint8_t> big = longBytes();
  std::vector<ColumnCase> all = {
      {col(u"c_tinyint", xt::kTinyInt), {same(u"0"), same(u"255"), null()}},
      {col(u"c_smallint", xt::kSmallInt), {same(u"-32768"), same(u"32767"), null()}},
      {col(u"c_int", xt::kInt), {same(u"-2147483648"), same(u"2147483647"), same(u"0")}},
      // A name with blanks, dots, hyphens and brackets is kept as stored.
      {col(u"c Record-No.[x]", xt::kInt), {same(u"1"), null(), same(u"3")}},
      {col(u"c_bigint", xt::kBigInt), {same(u"-9223372036854775808"), same(u"9223372036854775807"), null()}},
      {col(u"c_bit1", xt::kBit), {v(u"1", "True"), v(u"0", "False"), null()}},
      {col(u"c_bit2", xt::kBit), {v(u"0", "False"), null(), v(u"1", "True")}},
      {col(u"c_decimal", xt::kDecimal, 0, 10, 2), {same(u"12.50"), same(u"-0.05"), same(u"0.00"), null()}},
      {col(u"c_decimal38", xt::kDecimal, 0, 38, 10),
       {same(u"1234567890123456789012345678.0123456789"), same(u"-0.0000000001"),
        same(u"9999999999999999999999999999.9999999999"), same(u"-9999999999999999999999999999.9999999999")}},
      {col(u"c_numeric", xt::kNumeric, 0, 5, 0), {same(u"99999"), same(u"-1"), null()}},
      {col(u"c_numeric19", xt::kNumeric, 0, 19, 4), {same(u"123456789012345.6789")}},
      {col(u"c_money", xt::kMoney),
       {same(u"922337203685477.5807"), v(u"-12.5", "-12.5000"), v(u"0", "0.0000"), same(u"-922337203685477.5808")}},
      {col(u"c_smallmoney", xt::kSmallMoney), {same(u"214748.3647"), same(u"-214748.3648"), null()}},
      {col(u"c_float", xt::kFloat),
       {same(u"3.14159"), v(u"1e20", "1E+20"), v(u"-1.5e-7", "-1.5E-07"), same(u"0.0001")}},
      {col(u"c_real", xt::kReal), {same(u"1.5"), same(u"0.1"), v(u"-3.4e38", "-3.4E+38"), null()}},
      {col(u"c_date", xt::kDate), {same(u"2024-03-01"), same(u"0001-01-01"), same(u"9999-12-31"), null()}, true},
      {col(u"c_time7", xt::kTime),
       {same(u"10:15:30.1234567"), same(u"00:00:00.0000000"), same(u"23:59:59.9999999")},
       true},
      {col(u"c_time0", xt::kTime, 0, 0, 0, true), {same(u"10:15:30"), null(), same(u"23:59:59")}, true},
      {col(u"c_datetime", xt::kDateTime),
       {same(u"2024-03-01 10:15:00.123"), same(u"1753-01-01 00:00:00.000"), same(u"9999-12-31 23:59:59.997"),
        same(u"1900-01-01 00:00:00.003")}},
      {col(u"c_smalldatetime", xt::kSmallDateTime),
       {same(u"2024-03-01 10:15:00"), same(u"1900-01-01 00:00:00"), same(u"2079-06-06 23:59:00"), null()}},
      {col(u"c_datetime2", xt::kDateTime2),
       {same(u"2024-03-01 10:15:30.1234567"), same(u"0001-01-01 00:00:00.0000000")},
       true},
      {col(u"c_datetime2_3", xt::kDateTime2, 0, 0, 3, true), {same(u"2024-03-01 10:15:30.123"), null()}, true},
      {col(u"c_dto", xt::kDateTimeOffset),
       {same(u"2024-03-01 10:15:30.1234567 +05:30"), same(u"2024-03-01 23:30:00.0000000 -02:00"),
        same(u"2024-03-01 00:15:00.0000000 +14:00")},
       true},
      {col(u"c_dto0", xt::kDateTimeOffset, 0, 0, 0, true), {same(u"2024-12-31 22:00:00 -08:00"), null()}, true},
      {col(u"c_char", xt::kChar, 10), {v(u"abc", "abc       "), same(u"0123456789"), v(u"", "          ")}},
      {col(u"c_varchar", xt::kVarChar, 40),
       {v(u"h\u00e9llo", "h\xC3\xA9llo"), v(u"tab\tend", "tab\\tend"), v(u"", "")}},
      // 8-bit text in its column's own code page: Cyrillic_General_CI_AS
      // (1251) and, off-row, Greek_CI_AS (1253).
      {withCollation(col(u"c_varchar_1251", xt::kVarChar, 20), kCyrillicGeneralCiAs),
       {{SqlValue::raw({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        null()}},
      {withCollation(col(u"c_text_1253", xt::kText), kGreekCiAs),
       {null(), {SqlValue::raw({0xC3, 0xE5, 0xE9, 0xDC}), "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC"}}},
      {col(u"c_nchar", xt::kNChar, 5), {v(u"ab", "ab   "), v(u"\u00dc\u2713", "\xC3\x9C\xE2\x9C\x93   "), null()}},
      {col(u"c_nvarchar", xt::kNVarChar, 40),
       {v(u"\u00dcnic\u2713de \u65e5\u672c",
          "\xC3\x9Cnic\xE2\x9C\x93"
          "de \xE6\x97\xA5\xE6\x9C\xAC"),
        same(u"plain"), v(u"", ""), v(u"\U0001F600 pair", "\xF0\x9F\x98\x80 pair")}},
      {col(u"c_varcharmax", xt::kVarChar, synth::kMaxLength),
       {same(u"short in row"),
        {SqlValue::of(kLongNarrow), wide::toUtf8(kLongNarrow)},
        null(),
        {SqlValue::of(kSqlcmdText), escaped(kSqlcmdText)}},
       true},
      {col(u"c_nvarcharmax", xt::kNVarChar, synth::kMaxLength),
       {{SqlValue::of(kLongWide), wide::toUtf8(kLongWide)},
        same(u"short"),
        null(),
        {SqlValue::of(kSqlcmdText), escaped(kSqlcmdText)}},
       true},
      {col(u"c_text", xt::kText),
       {same(u"a text value"),
        {SqlValue::of(kLongNarrow), wide::toUtf8(kLongNarrow)},
        null(),
        {SqlValue::of(kSqlcmdText), escaped(kSqlcmdText)}}},
      {col(u"c_ntext", xt::kNText),
       {{SqlValue::of(kLongWide), wide::toUtf8(kLongWide)}, v(u"\u00dc\u2713", "\xC3\x9C\xE2\x9C\x93"), null()}},
      {col(u"c_image", xt::kImage), {same(u"0x00FF10"), {SqlValue::of(hexText16(big)), hexOf(big)}, null()}},
      {col(u"c_binary", xt::kBinary, 4), {v(u"0x0A0B", "0x0A0B0000"), same(u"0xDEADBEEF"), null()}},
      {col(u"c_varbinary", xt::kVarBinary, 20),
       {same(u"0x00FF"), same(u"0x0102030405"), null(), same(u"0x0000"), v(u"", "0x")}},
      {col(u"c_varbinarymax", xt::kVarBinary, synth::kMaxLength),
       {{SqlValue::of(hexText16(big)), hexOf(big)}, same(u"0xCAFE"), null()},
       true},
      {col(u"c_guid", xt::kUniqueIdentifier),
       {same(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"), same(u"00000000-0000-0000-0000-000000000000"), null()}},
      {col(u"c_timestamp", xt::kTimestamp), {same(u"0x0000000000000FA1"), same(u"0x0102030405060708")}},
      {col(u"c_variant", xt::kSqlVariant),
       {variant(xt::kInt, u"42", "42"),
        variant(xt::kNVarChar, u"\u00dc text", "\xC3\x9C text"),
        variant(xt::kDecimal, u"-12.345", "-12.345"),
        variant(xt::kDateTime, u"2024-03-01 10:15:00.000", "2024-03-01 10:15:00.000"),
        variant(xt::kMoney, u"1.5", "1.5000"),
        variant(xt::kBit, u"1", "True"),
        variant(xt::kFloat, u"2.5", "2.5"),
        variant(xt::kVarChar, u"narrow", "narrow"),
        variant(xt::kBigInt, u"-5000000000", "-5000000000"),
        variant(xt::kSmallInt, u"-5", "-5"),
        variant(xt::kTinyInt, u"200", "200"),
        variant(xt::kReal, u"1.5", "1.5"),
        variant(xt::kSmallMoney, u"-2.5", "-2.5000"),
        variant(xt::kNumeric, u"7.50", "7.50"),
        variant(xt::kChar, u"fixed", "fixed"),
        variant(xt::kNChar, u"\u00fc", "\xC3\xBC"),
        variant(xt::kBinary, u"0x00AB", "0x00AB"),
        variant(xt::kSmallDateTime, u"2024-03-01 10:15", "2024-03-01 10:15:00"),
        variant(xt::kUniqueIdentifier, u"6F9619FF-8B86-D011-B42D-00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        variant(xt::kVarBinary, u"0x0102", "0x0102"),
        null()}},
      {col(u"c_variant_date", xt::kSqlVariant),
       {variant(xt::kDate, u"2024-03-01", "2024-03-01"), null(),
        variant(xt::kTime, u"10:15:30.1234567", "10:15:30.1234567"),
        variant(xt::kDateTime2, u"2024-03-01 10:15:30.1234567", "2024-03-01 10:15:30.1234567"),
        variant(xt::kDateTimeOffset, u"2024-03-01 10:15:30.1234567 +05:30", "2024-03-01 10:15:30.1234567 +05:30")},
       true},
      {col(u"c_xml", xt::kXml),
       {{SqlValue::raw(elementXml()), "<a b=\"1\">x &amp; y</a>"}, v(u"just text", "just text"), null()},
       true},
  };
  // Nine more bit columns side by side, so that they fill one byte and
  // start the next; row r sets bit column k when (r + k) is odd, and each
  // column has one NULL.
  for (int k = 3; k <= 11; ++k) {
    ColumnCase c{col(wide::fromUtf8("c_bit" + std::to_string(k)).c_str(), xt::kBit), {}};
    for (int r = 0; r < 4; ++r)
      c.values.push_back(r == k % 4 ? null() : (r + k) % 2 ? v(u"1", "True") : v(u"0", "False"));
    all.push_back(c);
  }
  return all;
}

inline std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table of cases as one table (a heap, or clustered on an added key),
// written to a file of the given version in dir.
inline fs::path writeDatabase(const fs::path& dir, const std::vector<ColumnCase>& all, bool clustered,
                              std::uint16_t version) {
  synth::TableDescription t;
  t.name = u"AllTypes";
  std::size_t rowCount = 0;
  if (clustered) {
    ColumnDescription key = col(u"k", xt::kInt);
    key.nullable = false;
    t.columns.push_back(key);
    t.indexes = {{u"PK_AllTypes", {u"k"}, true, true, true, false}};
  }
  for (const ColumnCase& c : all) {
    t.columns.push_back(c.column);
    rowCount = std::max(rowCount, c.values.size());
  }
  for (std::size_t r = 0; r < rowCount; ++r) {
    std::vector<SqlValue> row;
    if (clustered) row.push_back(SqlValue::of(wide::number(static_cast<std::int64_t>(r + 1))));
    for (const ColumnCase& c : all) row.push_back(r < c.values.size() ? c.values[r].in : SqlValue::null());
    t.rows.push_back(std::move(row));
  }
  synth::DatabaseDescription d;
  d.version = version;
  d.tables = {t};
  synth::DatabaseBuilder builder(d);
  const fs::path file = dir / "alltypes.mdf";
  EXPECT_TRUE(builder.build().writeTo(file));
  return file;
}

inline constexpr std::uint16_t kSql2000 = 539;
inline constexpr std::uint16_t kSql2016 = 852;

inline std::string nameOf(std::uint16_t version, bool clustered) {
  return "V" + std::to_string(version) + (clustered ? "Clustered" : "Heap");
}

// Later files hold every case; SQL Server 2000 files (the 7.0/2000 catalog,
// columns placed by syscolumns) the types that version has.
}  // namespace alltypes
