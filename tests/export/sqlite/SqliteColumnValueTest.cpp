// Each type's SQLite column: the declared type's affinity never converts
// the values bound to it, and each value text converts without loss.

#include <gtest/gtest.h>

#include "common/TypeClass.h"
#include "export/sqlite/SqliteColumnValue.h"
#include "rows/CellSupport.h"

namespace {

ColumnDefinition column(int typeIndex, std::int16_t maxLength = 0, std::uint8_t precision = 0, std::uint8_t scale = 0) {
  ColumnDefinition c;
  c.typeIndex = typeIndex;
  c.maxLength = maxLength;
  c.precision = precision;
  c.scale = scale;
  return c;
}

struct TypeCase {
  ColumnDefinition column;
  std::string declared;
  SqliteStorage storage;
};

TEST(SqliteDeclaredType, KeepsEveryStorageClassUnderItsAffinity) {
  const std::vector<TypeCase> cases = {
      {column(tc::kInt), "int", SqliteStorage::Integer},
      {column(tc::kBigInt), "bigint", SqliteStorage::Integer},
      {column(tc::kBit), "bit", SqliteStorage::Integer},
      {column(tc::kFloat), "float", SqliteStorage::Real},
      {column(tc::kReal), "real", SqliteStorage::Real},
      {column(tc::kDecimal, 17, 38, 10), "TEXT decimal(38,10)", SqliteStorage::Text},
      {column(tc::kNumeric, 5, 9, 2), "TEXT numeric(9,2)", SqliteStorage::Text},
      {column(tc::kMoney), "TEXT money", SqliteStorage::Text},
      {column(tc::kDateTimeOffset, 10, 34, 7), "TEXT datetimeoffset(7)", SqliteStorage::Text},
      {column(tc::kDateTime), "TEXT datetime", SqliteStorage::Text},
      {column(tc::kUniqueIdentifier), "TEXT uniqueidentifier", SqliteStorage::Text},
      {column(tc::kXml, -1), "TEXT xml", SqliteStorage::Text},
      {column(tc::kNVarChar, -1), "nvarchar", SqliteStorage::Text},
      {column(tc::kNVarChar, 80), "nvarchar(40)", SqliteStorage::Text},
      {column(tc::kChar, 10), "char(10)", SqliteStorage::Text},
      {column(tc::kVarBinary, -1), "varbinary", SqliteStorage::Blob},
      {column(tc::kBinary, 4), "binary(4)", SqliteStorage::Blob},
      {column(tc::kTimestamp, 8), "timestamp", SqliteStorage::Blob},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(sqliteDeclaredType(c.column), c.declared);
    EXPECT_EQ(sqliteStorageOf(c.column), c.storage) << c.declared;
    const SqliteAffinity a = sqliteAffinityOf(c.declared);
    switch (c.storage) {
      case SqliteStorage::Integer:
        EXPECT_TRUE(a == SqliteAffinity::Integer || a == SqliteAffinity::Numeric) << c.declared;
        break;
      case SqliteStorage::Real:
        EXPECT_EQ(a, SqliteAffinity::Real) << c.declared;
        break;
      case SqliteStorage::Text:
        EXPECT_EQ(a, SqliteAffinity::Text) << c.declared;
        break;
      case SqliteStorage::Blob:
        break;  // blobs are never converted
    }
  }
}

TEST(SqliteDeclaredType, AnIdentityDecimalOfUpTo18DigitsIsAnInteger) {
  ColumnDefinition c = column(tc::kDecimal, 9, 18, 0);
  c.isIdentity = 1;
  EXPECT_EQ(sqliteStorageOf(c), SqliteStorage::Integer);
  c.precision = 19;
  EXPECT_EQ(sqliteStorageOf(c), SqliteStorage::Text);
}

MaterializedColumn value(int typeIndex, const std::u16string& text, bool isNull = false) {
  ColumnDefinition d;
  d.typeIndex = typeIndex;
  return cells::of(d, text, isNull);
}

SqliteValue expect(SqliteValue::Kind kind, std::int64_t integer = 0, double real = 0, std::string text = {},
                   std::vector<std::uint8_t> blob = {}) {
  SqliteValue v;
  v.kind = kind;
  v.integer = integer;
  v.real = real;
  v.text = std::move(text);
  v.blob = std::move(blob);
  return v;
}

TEST(SqliteValue, ConvertsEachTextWithoutLoss) {
  using K = SqliteValue::Kind;
  struct Case {
    MaterializedColumn in;
    SqliteStorage storage;
    SqliteValue out;
  };
  const std::vector<Case> cases = {
      {value(tc::kBigInt, u"-9223372036854775808"), SqliteStorage::Integer, expect(K::Integer, INT64_MIN)},
      {value(tc::kBit, u"True"), SqliteStorage::Integer, expect(K::Integer, 1)},
      {value(tc::kBit, u"False"), SqliteStorage::Integer, expect(K::Integer, 0)},
      {value(tc::kInt, u"12", true), SqliteStorage::Integer, expect(K::Null)},
      {value(tc::kFloat, u"0.1"), SqliteStorage::Real, expect(K::Real, 0, 0.1)},
      // A real reads back as the float it was, not as the decimal text.
      {value(tc::kReal, u"0.1"), SqliteStorage::Real, expect(K::Real, 0, static_cast<double>(0.1f))},
      {value(tc::kDecimal, u"-9999999999999999999999999999.9999999999"), SqliteStorage::Text,
       expect(K::Text, 0, 0, "-9999999999999999999999999999.9999999999")},
      {value(tc::kDateTimeOffset, u"2024-03-01 10:15:30.1234567 +05:30"), SqliteStorage::Text,
       expect(K::Text, 0, 0, "2024-03-01 10:15:30.1234567+05:30")},
      {value(tc::kVarBinary, u"0x00FF"), SqliteStorage::Blob, expect(K::Blob, 0, 0, "", {0x00, 0xFF})},
      {value(tc::kVarBinary, u"0x"), SqliteStorage::Blob, expect(K::Blob)},
      // What does not read as its class is kept as text, not lost.
      {value(tc::kVarBinary, u"<BINARY DATA>"), SqliteStorage::Blob, expect(K::Text, 0, 0, "<BINARY DATA>")},
      {value(tc::kInt, u"12x"), SqliteStorage::Integer, expect(K::Text, 0, 0, "12x")},
  };
  for (const Case& c : cases) {
    const SqliteValue v = sqliteValueOf(c.in, c.storage);
    const std::string label(c.in.valueText.begin(), c.in.valueText.end());
    EXPECT_EQ(v.kind, c.out.kind) << label;
    EXPECT_EQ(v.integer, c.out.integer) << label;
    EXPECT_EQ(v.real, c.out.real) << label;
    EXPECT_EQ(v.text, c.out.text) << label;
    EXPECT_EQ(v.blob, c.out.blob) << label;
  }
}

}  // namespace
