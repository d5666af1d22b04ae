// Stored forms of values, one case per type family. Expected bytes come from
// real rows where the corpus has them (int, money, datetime of the Halloween
// Invoices table) and otherwise from the documented formats.

#include <gtest/gtest.h>

#include "HexBytes.h"
#include "testing/ValueEncoder.h"

using namespace synth;

namespace {

struct Case {
  std::uint8_t type;
  std::int16_t length;
  std::uint8_t precision;
  int scale;  // -1: the type's default
  const char16_t* text;
  const char* hex;
};

ColumnDescription columnOf(const Case& c) {
  ColumnDescription col;
  col.type = c.type;
  col.maxLength = c.length;
  col.precision = c.precision;
  if (c.scale >= 0) {
    col.scale = static_cast<std::uint8_t>(c.scale);
    col.scaleSet = true;
  }
  return col;
}

TEST(ValueEncoderTest, ValuesAreStoredAsSqlServerStoresThem) {
  const Case cases[] = {
      {xtype::kInt, 0, 0, -1, u"1000", "e8030000"},                     // real: Invoices.InvoiceNumber
      {xtype::kMoney, 0, 0, -1, u"119.97", "544e120000000000"},         // real: Invoices.Subtotal
      {xtype::kDateTime, 0, 0, -1, u"2010-10-02", "00000000039e0000"},  // real: Invoices.OrderDate
      {xtype::kDateTime, 0, 0, -1, u"1900-01-02 00:00:00.003", "0100000001000000"},
      {xtype::kSmallInt, 0, 0, -1, u"-2", "feff"},
      {xtype::kBigInt, 0, 0, -1, u"1099511627776", "0000000000010000"},
      {xtype::kTinyInt, 0, 0, -1, u"255", "ff"},
      {xtype::kBigInt, 0, 0, -1, u"-9223372036854775808", "0000000000000080"},  // the most negative
      {xtype::kMoney, 0, 0, -1, u"-922337203685477.5808", "0000000000000080"},
      {xtype::kSmallMoney, 0, 0, -1, u"-1.5", "68c5ffff"},
      {xtype::kDecimal, 0, 10, 2, u"24.90", "01ba09000000000000"},
      {xtype::kNumeric, 0, 5, 2, u"-0.05", "0005000000"},
      {xtype::kDecimal, 0, 38, 0, u"1", "0101000000000000000000000000000000"},
      {xtype::kDate, 0, 0, -1, u"0001-01-01", "000000"},
      {xtype::kDate, 0, 0, -1, u"2024-03-01", "81460b"},
      {xtype::kSmallDateTime, 0, 0, -1, u"2024-03-01 10:15:00", "670226b1"},
      {xtype::kTime, 0, 0, -1, u"13:45:10.1234567", "874d554673"},
      {xtype::kDateTime2, 0, 0, 0, u"2024-03-01 00:00:01", "01000081460b"},
      // UTC time and date, then the offset in minutes.
      {xtype::kDateTimeOffset, 0, 0, 3, u"2024-03-01 10:15:00.123 +05:30", "5bed040181460b4a01"},
      {xtype::kDateTimeOffset, 0, 0, 0, u"2024-03-01 01:00:00 +05:30", "38120180460b4a01"},  // previous UTC day
      {xtype::kReal, 0, 0, -1, u"1.75", "0000e03f"},
      {xtype::kFloat, 0, 0, -1, u"0.125", "000000000000c03f"},
      {xtype::kChar, 5, 0, -1, u"ab", "6162202020"},
      {xtype::kVarChar, 10, 0, -1, u"M\u00fcnchen", "4dfc6e6368656e"},
      {xtype::kNChar, 3, 0, -1, u"ab", "610062002000"},
      {xtype::kNVarChar, 10, 0, -1, u"\u738b", "8b73"},
      {xtype::kBinary, 4, 0, -1, u"0xCAFE", "cafe0000"},
      {xtype::kVarBinary, 10, 0, -1, u"0x0102", "0102"},
      {xtype::kUniqueIdentifier, 0, 0, -1, u"6F9619FF-8B86-D011-B42D-00C04FC964FF", "ff19966f868b11d0b42d00c04fc964ff"},
      {xtype::kBit, 0, 0, -1, u"1", "01"},
  };
  for (const Case& c : cases) {
    auto bytes = ValueEncoder::encode(columnOf(c), SqlValue::of(c.text));
    ASSERT_TRUE(bytes) << int(c.type) << " " << c.hex;
    EXPECT_EQ(*bytes, hexBytes(c.hex)) << int(c.type) << " " << c.hex;
    if (!ValueEncoder::isVariable(columnOf(c))) {
      EXPECT_EQ(bytes->size(), ValueEncoder::fixedSize(columnOf(c))) << c.hex;
    }
  }
}

TEST(ValueEncoderTest, SqlVariantCarriesBaseTypeVersionAndProperties) {
  ColumnDescription v;
  v.type = xtype::kSqlVariant;
  EXPECT_EQ(ValueEncoder::encode(v, SqlValue::variant(xtype::kInt, u"42")), hexBytes("3801 2a000000"));
  EXPECT_EQ(ValueEncoder::encode(v, SqlValue::variant(xtype::kDecimal, u"3.14")),
            hexBytes("6a01 1202 01 3a010000 00000000"));
  // Character base types: maximum length, collation id, then the text.
  EXPECT_EQ(ValueEncoder::encode(v, SqlValue::variant(xtype::kNVarChar, u"ab")),
            hexBytes("e701 401f 08d00034 61006200"));
  // binary(n) holds the n bytes of the digits given, not one per digit.
  EXPECT_EQ(ValueEncoder::encode(v, SqlValue::variant(xtype::kBinary, u"0x00AB")), hexBytes("ad01 0200 00ab"));
}

TEST(ValueEncoderTest, UnreadableTextsGiveNothingInsteadOfWrongBytes) {
  const Case bad[] = {
      {xtype::kInt, 0, 0, -1, u"12x", ""},
      {xtype::kDecimal, 0, 4, 2, u"123.45", ""},  // five digits do not fit precision 4
      {xtype::kDate, 0, 0, -1, u"2024-13-01", ""},
      {xtype::kDateTime, 0, 0, -1, u"yesterday", ""},
      {xtype::kUniqueIdentifier, 0, 0, -1, u"1234", ""},
      {xtype::kFloat, 0, 0, -1, u"", ""},
      {xtype::kBigInt, 0, 0, -1, u"9223372036854775808", ""},  // one past the largest
  };
  for (const Case& c : bad) EXPECT_FALSE(ValueEncoder::encode(columnOf(c), SqlValue::of(c.text))) << int(c.type);
  EXPECT_FALSE(ValueEncoder::encode(columnOf(bad[0]), SqlValue::null()));
}

TEST(ValueEncoderTest, StorageSizesFollowPrecisionAndScale) {
  ColumnDescription d;
  d.type = xtype::kDecimal;
  for (auto [precision, size] : {std::pair{1, 5}, {9, 5}, {10, 9}, {19, 9}, {20, 13}, {28, 13}, {29, 17}, {38, 17}}) {
    d.precision = static_cast<std::uint8_t>(precision);
    EXPECT_EQ(ValueEncoder::fixedSize(d), static_cast<std::size_t>(size)) << precision;
  }
  ColumnDescription t;
  t.type = xtype::kDateTimeOffset;
  t.scaleSet = true;
  for (auto [scale, size] : {std::pair{0, 8}, {2, 8}, {3, 9}, {4, 9}, {5, 10}, {7, 10}}) {
    t.scale = static_cast<std::uint8_t>(scale);
    EXPECT_EQ(ValueEncoder::fixedSize(t), static_cast<std::size_t>(size)) << scale;
  }
}

}  // namespace
