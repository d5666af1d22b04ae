#include "rows/SqlVariantText.h"

#include <bit>
#include <cstdint>

#include "common/TypeClass.h"
#include "common/WideText.h"
#include "rows/CharacterData.h"
#include "rows/NumberText.h"
#include "rows/TemporalText.h"

namespace {

// Offsets inside the stored value.
constexpr std::size_t kBaseTypeOffset = 0;
constexpr std::size_t kPlainDataOffset = 2;  // fixed-size base types
constexpr std::size_t kScaleOffset = 2;      // time, datetime2, datetimeoffset
constexpr std::size_t kScaledDataOffset = 3;
constexpr std::size_t kPrecisionOffset = 2;  // decimal, numeric
constexpr std::size_t kDecimalScaleOffset = 3;
constexpr std::size_t kDecimalDataOffset = 4;
constexpr std::size_t kBinaryDataOffset = 4;     // after the 2-byte maximum length
constexpr std::size_t kCollationOffset = 4;      // character base types
constexpr std::size_t kCharacterDataOffset = 8;  // after maximum length and collation

std::optional<std::u16string> fixed(ByteView bytes, std::size_t dataLength,
                                    std::optional<std::u16string> (*text)(ByteView)) {
  if (bytes.size() != kPlainDataOffset + dataLength) return std::nullopt;
  return text(bytes.tail(kPlainDataOffset));
}

std::optional<std::u16string> integerText(std::optional<std::int64_t> v) {
  if (!v) return std::nullopt;
  return wide::number(*v);
}

}  // namespace

std::optional<std::u16string> sqlVariantText(const CKelvraTarnwellProjApp& app, ByteView bytes) {
  std::optional<std::uint8_t> baseType = bytes.u8(kBaseTypeOffset);
  if (!baseType) return std::nullopt;
  const std::size_t length = bytes.size();
  const ByteView data = bytes.tail(kPlainDataOffset);
  switch (*baseType) {
    case systype::kUniqueIdentifier:
      return fixed(bytes, 16, numtext::guidText);
    case systype::kDate:
      return fixed(bytes, 3, temporal::dateText);
    case systype::kSmallDateTime:
      return fixed(bytes, 4, temporal::smallDateTimeText);
    case systype::kDateTime:
      return fixed(bytes, 8, temporal::dateTimeText);
    case systype::kTime:
    case systype::kDateTime2:
    case systype::kDateTimeOffset: {
      if (length <= kScaledDataOffset) return std::nullopt;
      const int scale = bytes.u8Or(kScaleOffset);
      const ByteView value = bytes.tail(kScaledDataOffset);
      const std::size_t n = value.size();
      if (*baseType == systype::kTime) return temporal::timeText(value, n, scale);
      if (*baseType == systype::kDateTime2) return temporal::dateTime2Text(value, n, scale);
      return temporal::dateTimeOffsetText(value, n, scale);
    }
    case systype::kTinyInt:
      return length == 3 ? integerText(data.u8(0)) : std::nullopt;
    case systype::kSmallInt:
      return length == 4 ? integerText(data.i16(0)) : std::nullopt;
    case systype::kInt:
      return length == 6 ? integerText(data.i32(0)) : std::nullopt;
    case systype::kBigInt:
      return length == 10 ? integerText(data.i64(0)) : std::nullopt;
    case systype::kBit:
      if (length != 3) return std::nullopt;
      return data.u8Or(0) != 0 ? std::u16string(u"True") : std::u16string(u"False");
    case systype::kMoney:
      if (length != 10) return std::nullopt;
      return numtext::moneyText(*data.i64(0));
    case systype::kSmallMoney:
      if (length != 6) return std::nullopt;
      return numtext::moneyText(*data.i32(0));
    case systype::kReal:
      if (length != 6) return std::nullopt;
      return numtext::realText(std::bit_cast<float>(*data.u32(0)));
    case systype::kFloat:
      if (length != 10) return std::nullopt;
      return numtext::floatText(std::bit_cast<double>(*data.u64(0)));
    case systype::kDecimal:
    case systype::kNumeric:
      if (length <= kDecimalDataOffset) return std::nullopt;
      return numtext::decimalText(bytes.tail(kDecimalDataOffset), bytes.u8Or(kPrecisionOffset),
                                  bytes.u8Or(kDecimalScaleOffset));
    case systype::kBinary:
    case systype::kVarBinary:
      // Binary data is shown as binary, never as text: its bytes are not
      // characters of any code page and may hold zeros.
      if (length < kBinaryDataOffset) return std::nullopt;
      return numtext::hexText(bytes.tail(kBinaryDataOffset), true);
    case systype::kChar:
    case systype::kVarChar: {
      // The value is in the code page of the collation stored with it.
      std::optional<std::int32_t> collation = bytes.i32(kCollationOffset);
      if (!collation || length < kCharacterDataOffset) return std::nullopt;
      return chardata::narrowToWide(bytes.tail(kCharacterDataOffset), chardata::codePageOfColumn(app, *collation));
    }
    case systype::kNChar:
    case systype::kNVarChar:
      if (length < kCharacterDataOffset) return std::nullopt;
      return chardata::utf16Text(bytes.tail(kCharacterDataOffset));
    case systype::kClr:
      return numtext::hexText(data, true);
    default:
      return std::nullopt;
  }
}

std::optional<SqlVariantBase> sqlVariantBase(ByteView bytes) {
  std::optional<std::uint8_t> baseType = bytes.u8(kBaseTypeOffset);
  if (!baseType) return std::nullopt;
  SqlVariantBase base;
  base.systemTypeId = *baseType;
  switch (*baseType) {
    case systype::kTime:
    case systype::kDateTime2:
    case systype::kDateTimeOffset: {
      std::optional<std::uint8_t> scale = bytes.u8(kScaleOffset);
      if (!scale) return std::nullopt;
      base.scale = *scale;
      break;
    }
    case systype::kDecimal:
    case systype::kNumeric: {
      std::optional<std::uint8_t> precision = bytes.u8(kPrecisionOffset);
      std::optional<std::uint8_t> scale = bytes.u8(kDecimalScaleOffset);
      if (!precision || !scale) return std::nullopt;
      base.precision = *precision;
      base.scale = *scale;
      break;
    }
    case systype::kBinary:
    case systype::kVarBinary:
    case systype::kChar:
    case systype::kVarChar:
    case systype::kNChar:
    case systype::kNVarChar: {
      std::optional<std::uint16_t> maxLength = bytes.u16(kPlainDataOffset);
      if (!maxLength) return std::nullopt;
      base.maxLength = *maxLength;
      break;
    }
    default:
      break;
  }
  return base;
}
