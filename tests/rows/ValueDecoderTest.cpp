/*
 * Checks that ValueDecoder turns the raw bytes of one column value into display text for each type
 * class. The fixture fixes the app's collation and code pages. check() decodes each table row
 * twice, once with decode and once with decodeInto into a buffer holding older text, and expects
 * the same text, decoded flag and consumed count both times. Bit columns share a BitPackingState
 * across successive calls, so those tests decode in column order and move a cursor forward by
 * consumed. Failed decodes give empty text but still report the width the column takes, which
 * keeps the columns after it in step.
 */
#include <gtest/gtest.h>

#include "RowsTestSupport.h"
#include "rows/BinaryXmlDecoder.h"
#include "rows/ValueDecoder.h"

namespace {

using namespace rowstest;

// Sets only the fields the cases vary; everything else keeps ValueColumn's defaults.
ValueColumn column(int typeClass, int maxLength, int precision = 0, int scale = 0, std::int32_t collation = 0) {
  ValueColumn c;
  c.typeClass = typeClass;
  c.maxLength = maxLength;
  c.precision = precision;
  c.scale = scale;
  c.collationId = collation;
  return c;
}

// bytes is hex text for hex(). consumed is expected even when decoded is false: "int short"
// supplies two bytes yet expects 4.
struct ValueCase {
  const char* what;
  ValueColumn column;
  const char* bytes;
  std::u16string text;
  bool decoded;
  std::size_t consumed;
};

class ValueDecoderTest : public testing::Test {
 protected:
  // Latin1 with code page 1252 is the app-wide setting. Character cases that name another
  // collation pass it in the column's collationId.
  ValueDecoderTest() {
    fillCollations(app_);
    app_.collationKnown = true;
    app_.collationId = kSqlLatin1Cp1;
    app_.defaultCodePage = 1252;
    app_.ansiCodePage = 1252;
  }

  // Each call gets a fresh BitPackingState, so a bit column decoded here always starts by loading
  // a new byte.
  DecodedValue decode(const ValueColumn& c, const std::vector<std::uint8_t>& bytes,
                      ValueEncoding encoding = ValueEncoding::Plain) {
    BitPackingState bits;
    return ValueDecoder(app_).decode(c, ByteView(bytes), bits, encoding);
  }

  void check(const ValueCase& c) {
    SCOPED_TRACE(c.what);
    const DecodedValue v = decode(c.column, hex(c.bytes));
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.decoded, c.decoded);
    EXPECT_EQ(v.consumed, c.consumed);
    // No case here is NULL; NULL values come only through nullValue.
    EXPECT_FALSE(v.isNull);
    // Into a buffer that holds an earlier, longer value: the same text and
    // nothing of the earlier one.
    const std::vector<std::uint8_t> bytes = hex(c.bytes);
    // The buffer starts longer than any expected text, so leftover characters from it would show
    // in the comparison.
    std::u16string reused = u"an earlier value, longer than any of the cases";
    BitPackingState bits;
    const DecodedValue into = ValueDecoder(app_).decodeInto(c.column, ByteView(bytes), bits, reused);
    EXPECT_EQ(reused, c.text);
    // decodeInto leaves its text in the buffer and returns an empty text field.
    EXPECT_TRUE(into.text.empty());
    EXPECT_EQ(into.decoded, c.decoded);
    EXPECT_EQ(into.consumed, c.consumed);
  }

  // Every decoder in these tests is built from app_.
  CKelvraTarnwellProjApp app_;
};

// Fixed-width classes consume their declared length whatever arrives. "int with the rest of the
// fixed data" reads 4 of 6 bytes. "int short" and "binary short" fail and still consume 4. binary
// and timestamp texts carry 0x, and varbinary without prefix does not. Classes with length -1
// consume the bytes given.
TEST_F(ValueDecoderTest, IntegersBinaryAndGuids) {
  const ValueCase cases[] = {
      {"bigint -1", column(tc::kBigInt, 8), "FF FF FF FF FF FF FF FF", u"-1", true, 8},
      {"bigint min", column(tc::kBigInt, 8), "00 00 00 00 00 00 00 80", u"-9223372036854775808", true, 8},
      {"int with the rest of the fixed data behind it", column(tc::kInt, 4), "D2 04 00 00 FF FF", u"1234", true, 4},
      {"int max", column(tc::kInt, 4), "FF FF FF 7F", u"2147483647", true, 4},
      {"int short", column(tc::kInt, 4), "D2 04", u"", false, 4},
      {"smallint min", column(tc::kSmallInt, 2), "00 80", u"-32768", true, 2},
      {"tinyint is unsigned", column(tc::kTinyInt, 1), "FF", u"255", true, 1},
      {"binary(4)", column(tc::kBinary, 4), "01 02 0A FF 77", u"0x01020AFF", true, 4},
      {"binary short", column(tc::kBinary, 4), "01 02 0A", u"", false, 4},
      {"timestamp", column(tc::kTimestamp, 8), "00 00 00 00 00 00 07 D1", u"0x00000000000007D1", true, 8},
      {"varbinary without prefix", column(tc::kVarBinary, 50), "01 02", u"0102", true, 2},
      {"hierarchyid", column(tc::kHierarchyId, 892), "58", u"0x58", true, 1},
      {"geography", column(tc::kGeography, -1), "E6 10", u"0xE610", true, 2},
      {"geometry", column(tc::kGeometry, -1), "00 00 00 00 01 0C", u"0x00000000010C", true, 6},
      {"uniqueidentifier", column(tc::kUniqueIdentifier, 16), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
       u"03020100-0504-0706-0809-0A0B0C0D0E0F", true, 16},
      {"uniqueidentifier short", column(tc::kUniqueIdentifier, 16), "00 01 02 03", u"", false, 16},
  };
  for (const ValueCase& c : cases) check(c);
}

// The column's collation picks the code page for 8-bit classes. "varchar cut at zero" stops the
// text at the zero byte yet consumes all four bytes. nchar(4) counts its length in bytes, so two
// UTF-16 units of the six bytes. The same ntext column is expected to read both byte patterns.
TEST_F(ValueDecoderTest, CharacterClasses) {
  const ValueCase cases[] = {
      {"char(5) keeps its blanks", column(tc::kChar, 5, 0, 0, kSqlLatin1Cp1), "61 62 E9 20 20 41", u"ab\u00E9  ", true,
       5},
      {"varchar in GBK", column(tc::kVarChar, 50, 0, 0, kChinesePrc), "D6 D0 CE C4", u"\u4E2D\u6587", true, 4},
      {"varchar in Big5", column(tc::kVarChar, 50, 0, 0, kChineseTaiwan), "A4 70 A9 FA", u"\u5C0F\u660E", true, 4},
      {"text in Cyrillic", column(tc::kText, 16, 0, 0, kCyrillic), "CF F0 E8", u"\u041F\u0440\u0438", true, 3},
      {"varchar in Shift_JIS", column(tc::kVarChar, 50, 0, 0, kJapanese), "93 FA 96 7B", u"\u65E5\u672C", true, 4},
      {"varchar cut at zero", column(tc::kVarChar, 50, 0, 0, kSqlLatin1Cp1), "61 62 00 63", u"ab", true, 4},
      {"empty varchar is a value", column(tc::kVarChar, 50, 0, 0, kSqlLatin1Cp1), "", u"", true, 0},
      {"nchar(4)", column(tc::kNChar, 4), "41 00 42 00 43 00", u"AB", true, 4},
      {"nvarchar", column(tc::kNVarChar, 100), "2D 4E 87 65", u"\u4E2D\u6587", true, 4},
      {"ntext as UTF-16", column(tc::kNText, 16), "41 00 42 00", u"AB", true, 4},
      {"ntext as 8-bit", column(tc::kNText, 16), "41 42 43 44", u"ABCD", true, 4},
  };
  for (const ValueCase& c : cases) check(c);
}

// Out-of-range values fail with empty text but still consume their length: 24 hours of ticks,
// negative ticks, years past 9999, smalldatetime at 24:00, time at 24 hours, datetimeoffset before
// year 1. A datetime before 1753 decodes and shows year 1753. One, two and three ticks show .003,
// .007 and .010. Scale sets length and fraction digits: time(3) takes 4 bytes, time(0) 3 with no
// fraction, datetime2(0) 6. datetimeoffset shows the local time with its offset, crossing the day
// boundary in both directions.
TEST_F(ValueDecoderTest, DateAndTimeClasses) {
  const ValueCase cases[] = {
      {"datetime epoch", column(tc::kDateTime, 8), "00 00 00 00 00 00 00 00", u"1900-01-01 00:00:00.000", true, 8},
      {"datetime one tick", column(tc::kDateTime, 8), "01 00 00 00 00 00 00 00", u"1900-01-01 00:00:00.003", true, 8},
      {"datetime two ticks", column(tc::kDateTime, 8), "02 00 00 00 00 00 00 00", u"1900-01-01 00:00:00.007", true, 8},
      {"datetime three ticks", column(tc::kDateTime, 8), "03 00 00 00 00 00 00 00", u"1900-01-01 00:00:00.010", true,
       8},
      {"datetime last tick", column(tc::kDateTime, 8), "FF 81 8B 01 7F 24 2D 00", u"9999-12-31 23:59:59.997", true, 8},
      {"datetime 24 hours of ticks", column(tc::kDateTime, 8), "00 82 8B 01 00 00 00 00", u"", false, 8},
      {"datetime negative ticks", column(tc::kDateTime, 8), "FF FF FF FF 00 00 00 00", u"", false, 8},
      {"datetime after 9999", column(tc::kDateTime, 8), "00 00 00 00 80 24 2D 00", u"", false, 8},
      {"datetime 1753", column(tc::kDateTime, 8), "00 00 00 00 46 2E FF FF", u"1753-01-01 00:00:00.000", true, 8},
      {"datetime in 1700 shows 1753", column(tc::kDateTime, 8), "00 00 00 00 4D E3 FE FF", u"1753-06-15 00:00:00.000",
       true, 8},
      {"datetime short", column(tc::kDateTime, 8), "00 00 00 00 00 00", u"", false, 8},
      {"smalldatetime", column(tc::kSmallDateTime, 4), "D0 02 01 00", u"1900-01-02 12:00:00", true, 4},
      {"smalldatetime 24:00", column(tc::kSmallDateTime, 4), "A0 05 01 00", u"", false, 4},
      {"date first day", column(tc::kDate, 3), "00 00 00", u"0001-01-01", true, 3},
      {"date leap day", column(tc::kDate, 3), "80 46 0B", u"2024-02-29", true, 3},
      {"date last day", column(tc::kDate, 3), "DA B9 37", u"9999-12-31", true, 3},
      {"date after 9999", column(tc::kDate, 3), "DB B9 37", u"", false, 3},
      {"time(7) keeps leading fraction zeros", column(tc::kTime, 5, 16, 7), "05 00 00 00 00", u"00:00:00.0000005", true,
       5},
      {"time(7) last unit", column(tc::kTime, 5, 16, 7), "FF BF 69 2A C9", u"23:59:59.9999999", true, 5},
      {"time(7) 24 hours", column(tc::kTime, 5, 16, 7), "00 C0 69 2A C9", u"", false, 5},
      {"time(3) in 4 bytes", column(tc::kTime, 4, 12, 3), "95 2C B3 02 FF", u"12:34:56.789", true, 4},
      {"time(0) has no fraction", column(tc::kTime, 3, 8, 0), "27 BA 00", u"13:14:15", true, 3},
      {"datetime2(7)", column(tc::kDateTime2, 8, 27, 7), "05 00 00 00 00 91 40 0B", u"2020-01-02 00:00:00.0000005",
       true, 8},
      {"datetime2(0) in 6 bytes", column(tc::kDateTime2, 6, 19, 0), "27 BA 00 91 40 0B 99", u"2020-01-02 13:14:15",
       true, 6},
      {"datetime2 short", column(tc::kDateTime2, 8, 27, 7), "05 00 00 00 00 91 40", u"", false, 8},
      {"datetimeoffset carries into the next day", column(tc::kDateTimeOffset, 10, 34, 7),
       "00 20 58 A3 A7 90 40 0B 4A 01", u"2020-01-02 01:30:00.0000000 +05:30", true, 10},
      {"datetimeoffset negative offset goes back a day", column(tc::kDateTimeOffset, 10, 34, 7),
       "00 D0 88 C3 10 90 40 0B B6 FE", u"2019-12-31 20:30:00.0000000 -05:30", true, 10},
      {"datetimeoffset(0) in 8 bytes", column(tc::kDateTimeOffset, 8, 26, 0), "27 BA 00 91 40 0B 00 00",
       u"2020-01-02 13:14:15 +00:00", true, 8},
      {"datetimeoffset before year 1", column(tc::kDateTimeOffset, 10, 34, 7), "00 00 00 00 00 00 00 00 20 FE", u"",
       false, 10},
  };
  for (const ValueCase& c : cases) check(c);
}

// money and smallmoney always show four decimals, even for 0. In the decimal rows a first byte of
// 00 goes with negative text and 01 with positive. Zero keeps its scale (0.00). Past the
// precision, fraction digits are dropped first, as decimal(3,1) shows "123"; an integer part too
// long by itself fails.
TEST_F(ValueDecoderTest, MoneyAndDecimalClasses) {
  const ValueCase cases[] = {
      {"money 0", column(tc::kMoney, 8), "00 00 00 00 00 00 00 00", u"0.0000", true, 8},
      {"money -1234.5678", column(tc::kMoney, 8), "B2 9E 43 FF FF FF FF FF", u"-1234.5678", true, 8},
      {"money -0.0005", column(tc::kMoney, 8), "FB FF FF FF FF FF FF FF", u"-0.0005", true, 8},
      {"money min", column(tc::kMoney, 8), "00 00 00 00 00 00 00 80", u"-922337203685477.5808", true, 8},
      {"money 119.97", column(tc::kMoney, 8), "54 4E 12 00 00 00 00 00", u"119.9700", true, 8},
      {"smallmoney max", column(tc::kSmallMoney, 4), "FF FF FF 7F", u"214748.3647", true, 4},
      {"smallmoney -0.0001", column(tc::kSmallMoney, 4), "FF FF FF FF", u"-0.0001", true, 4},
      {"smallmoney 0", column(tc::kSmallMoney, 4), "00 00 00 00", u"0.0000", true, 4},
      {"decimal(5,2) negative", column(tc::kDecimal, 5, 5, 2), "00 05 00 00 00", u"-0.05", true, 5},
      {"decimal(2,2): the leading zero is not a digit of the precision", column(tc::kDecimal, 5, 2, 2),
       "01 05 00 00 00", u"0.05", true, 5},
      {"decimal(18,1)", column(tc::kDecimal, 9, 18, 1), "01 0A 00 00 00 00 00 00 00", u"1.0", true, 9},
      {"decimal zero keeps its scale", column(tc::kDecimal, 9, 18, 2), "01 00 00 00 00 00 00 00 00", u"0.00", true, 9},
      {"numeric(18,0) in 9 bytes at the end of the fixed data", column(tc::kNumeric, 9, 18, 0),
       "01 E5 F3 AF 4C 02 00 00 00", u"9876534245", true, 9},
      {"numeric(18,0) one byte short", column(tc::kNumeric, 9, 18, 0), "01 E5 F3 AF 4C 02 00 00", u"", false, 9},
      {"decimal(9,2) largest", column(tc::kDecimal, 5, 9, 2), "01 FF C9 9A 3B", u"9999999.99", true, 5},
      {"decimal(38,0) largest", column(tc::kDecimal, 17, 38, 0), "01 FF FF FF FF 3F 22 8A 09 7A C4 86 5A A8 4C 3B 4B",
       u"99999999999999999999999999999999999999", true, 17},
      {"decimal(38,38)", column(tc::kDecimal, 17, 38, 38), "01 00 00 00 00 A0 36 F4 00 D9 46 DA D5 10 EE 85 07",
       u"0.10000000000000000000000000000000000000", true, 17},
      {"decimal(20,2) in 13 bytes", column(tc::kDecimal, 13, 20, 2), "00 01 00 00 00 00 00 00 00 00 00 00 00", u"-0.01",
       true, 13},
      {"too many digits lose fraction digits", column(tc::kDecimal, 5, 3, 1), "01 D2 04 00 00", u"123", true, 5},
      {"too many integer digits give nothing", column(tc::kDecimal, 5, 3, 1), "01 39 30 00 00", u"", false, 5},
  };
  for (const ValueCase& c : cases) check(c);
}

// Compressed decimal and numeric values are read as vardecimal. The same four bytes give 12345 at
// scale 0 and 12345.00 at scale 2. No bytes at all is a decoded zero with the scale's digits.
TEST_F(ValueDecoderTest, CompressedDecimalIsVardecimal) {
  const ValueColumn numeric = column(tc::kNumeric, 9, 18, 0);
  const ValueColumn money = column(tc::kDecimal, 9, 18, 2);
  EXPECT_EQ(decode(numeric, hex("C4 03 15 90"), ValueEncoding::Compressed).text, u"12345");
  EXPECT_EQ(decode(money, hex("C4 03 15 90"), ValueEncoding::Compressed).text, u"12345.00");
  const DecodedValue zero = decode(money, {}, ValueEncoding::Compressed);
  EXPECT_TRUE(zero.decoded);
  EXPECT_EQ(zero.text, u"0.00");
  // Other compressed classes arrive expanded to their ordinary bytes.
  EXPECT_EQ(decode(column(tc::kInt, 4), hex("2A 00 00 00"), ValueEncoding::Compressed).text, u"42");
}

// Expected text for a double whose in-memory 8 bytes are the column value.
struct FloatCase {
  double value;
  const char16_t* text;
};

// Fixed notation holds from 1E-4 up to 15 integer digits: 0.0001 and 123456789012345 stay fixed,
// while 1E-05 and 1E+15 switch to an exponent with sign and at least two digits. Integral values
// drop any ".0". Infinity is expected as "0".
TEST_F(ValueDecoderTest, FloatIsTheShortestRoundTripText) {
  const FloatCase cases[] = {
      {1.5, u"1.5"},
      {100.0, u"100"},
      {70.0, u"70"},
      {0.1, u"0.1"},
      {-2.5, u"-2.5"},
      {0.0, u"0"},
      {1.0 / 3.0, u"0.3333333333333333"},
      {1.5e-7, u"1.5E-07"},
      {1e-5, u"1E-05"},
      {1e-4, u"0.0001"},
      {1.25e-4, u"0.000125"},
      {1e15, u"1E+15"},
      {123456789012345.0, u"123456789012345"},
      {1.7976931348623157e308, u"1.7976931348623157E+308"},
      {5e-324, u"5E-324"},
      {__builtin_inf(), u"0"},
  };
  for (const FloatCase& c : cases) {
    std::vector<std::uint8_t> bytes(8);
    // memcpy copies the host's representation of the double straight into the column bytes.
    std::memcpy(bytes.data(), &c.value, 8);
    EXPECT_EQ(decode(column(tc::kFloat, 8, 53), bytes).text, c.text) << c.value;
  }
}

// A real is decoded as a float: 0.2f gives "0.2", not the longer digits of its value widened to
// double.
TEST_F(ValueDecoderTest, RealIsTheShortestRoundTripTextOfTheFloat) {
  const std::pair<float, const char16_t*> cases[] = {
      {0.05f, u"0.05"}, {14.0f, u"14"}, {1.5e-7f, u"1.5E-07"}, {3.4028235e38f, u"3.4028235E+38"}, {0.2f, u"0.2"},
  };
  for (const auto& [value, text] : cases) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    EXPECT_EQ(decode(column(tc::kReal, 4, 24), bytes).text, text) << value;
  }
}

// Nine bit columns read from one cursor and one shared state. Only the first and ninth load a
// byte, so consumed is 1 for them and 0 for the seven between; the cursor ends at 2.
TEST_F(ValueDecoderTest, NineBitColumnsShareTwoBytes) {
  const ValueDecoder decoder(app_);
  const ValueColumn bit = column(tc::kBit, 1);
  // Fixed data: bits 0..7 of 0xA5 = 1,0,1,0,0,1,0,1; the ninth column takes the next byte.
  const std::vector<std::uint8_t> fixed = hex("A5 01");
  const char16_t* expected[] = {u"True", u"False", u"True", u"False", u"False", u"True", u"False", u"True", u"True"};
  BitPackingState bits;
  std::size_t cursor = 0;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // tail(cursor) starts each column where the previous consumed count left off, while bits
    // remembers the loaded byte and the next bit.
    const DecodedValue v = decoder.decode(bit, ByteView(fixed).tail(cursor), bits);
    EXPECT_EQ(v.text, expected[i]);
    EXPECT_EQ(v.consumed, i == 0 || i == 8 ? 1u : 0u);
    cursor += v.consumed;
  }
  EXPECT_EQ(cursor, 2u);
}

// nullValue takes its width from the column, not the bytes. A bit loads its byte and uses bit 0,
// numeric(18,0) reports 9 even for an empty view, and varchar reports 0.
TEST_F(ValueDecoderTest, NullColumnsKeepTheFixedDataInStep) {
  const ValueDecoder decoder(app_);
  const ValueColumn bit = column(tc::kBit, 1);
  const std::vector<std::uint8_t> fixed = hex("02 D2 04 00 00");
  BitPackingState bits;
  // A NULL bit column still uses bit 0, so the next bit column reads bit 1.
  const DecodedValue first = decoder.nullValue(bit, ByteView(fixed), bits);
  EXPECT_TRUE(first.isNull);
  EXPECT_EQ(first.text, u"NULL");
  EXPECT_EQ(first.consumed, 1u);
  // The NULL bit already consumed the byte, so this read starts at tail(1) and takes bit 1 from
  // the state.
  EXPECT_EQ(decoder.decode(bit, ByteView(fixed).tail(1), bits).text, u"True");
  const DecodedValue nullDecimal = decoder.nullValue(column(tc::kNumeric, 9, 18, 0), ByteView(), bits);
  EXPECT_EQ(nullDecimal.consumed, 9u);
  EXPECT_EQ(decoder.nullValue(column(tc::kVarChar, 10), ByteView(), bits).consumed, 0u);
}

// A bit column of length 2 is rejected. Empty input fails, consumes 0 and loads no byte into the
// state.
TEST_F(ValueDecoderTest, BitEdgeCases) {
  const ValueDecoder decoder(app_);
  BitPackingState bits;
  EXPECT_FALSE(decoder.decode(column(tc::kBit, 2), ByteView(hex("01")), bits).decoded);  // bit column of length 2
  const DecodedValue noByte = decoder.decode(column(tc::kBit, 1), ByteView(), bits);
  EXPECT_FALSE(noByte.decoded);
  EXPECT_EQ(noByte.consumed, 0u);
  // The failed read left the state unloaded: the next column loads its byte.
  const DecodedValue next = decoder.decode(column(tc::kBit, 1), ByteView(hex("01")), bits);
  EXPECT_EQ(next.text, u"True");
  EXPECT_EQ(next.consumed, 1u);
}

// sysname and image have no decoder but consume their two bytes of input. Class numbers 12 and 99,
// and char of length 0, consume nothing. sql_variant decodes through the column decoder and
// consumes all six bytes.
TEST_F(ValueDecoderTest, ClassesWithoutDecoderAndOtherPaths) {
  const ValueCase cases[] = {
      {"sysname", column(tc::kSysName, 256), "41 00", u"", false, 2},
      {"image", column(tc::kImage, 16), "41 00", u"", false, 2},
      {"class 12", column(12, 4), "41 00 00 00", u"", false, 0},
      {"class 99", column(99, 4), "41 00 00 00", u"", false, 0},
      {"sql_variant through the column decoder", column(tc::kSqlVariant, 8016), "38 01 2A 00 00 00", u"42", true, 6},
      {"char of length 0", column(tc::kChar, 0), "41", u"", false, 0},
  };
  for (const ValueCase& c : cases) check(c);
}

// An xml value that stops inside its first element still decodes, and its text is exactly what
// toXmlText gives for the same bytes.
TEST_F(ValueDecoderTest, XmlGoesToTheBinaryXmlDecoder) {
  const std::vector<std::uint8_t> damaged = hex("DF FF 01 B0 04 F0 FF FF");
  const DecodedValue v = decode(column(tc::kXml, -1), damaged);
  EXPECT_TRUE(v.decoded);
  EXPECT_EQ(v.text, BinaryXmlDecoder::toXmlText(damaged.data(), damaged.size()));
  EXPECT_FALSE(v.text.empty());
}

// Every prefix of every value must decode without reading outside it.
TEST_F(ValueDecoderTest, ShortInputsNeverReadOutside) {
  // Each prefix is copied into a vector of exactly its length, so nothing lies past its end. Every
  // class from 0 to one past tc::kLastClass is tried with the same column: length 17, precision
  // 38, scale 7, Chinese PRC collation. A failed decode must leave the text empty.
  const std::vector<std::uint8_t> full = hex("01 FF C9 9A 3B 00 20 58 A3 A7 90 40 0B 4A 01 41 00 42 00 D6 D0");
  for (int cls = 0; cls <= tc::kLastClass + 1; ++cls) {
    const ValueColumn c = column(cls, 17, 38, 7, std::int32_t(kChinesePrc));
    for (std::size_t n = 0; n <= full.size(); ++n) {
      std::vector<std::uint8_t> exact(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      BitPackingState bits;
      const DecodedValue v = ValueDecoder(app_).decode(c, ByteView(exact.data(), exact.size()), bits);
      if (!v.decoded) {
        EXPECT_TRUE(v.text.empty()) << cls << " " << n;
      }
    }
  }
}

}  // namespace
