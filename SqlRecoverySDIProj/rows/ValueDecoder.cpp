#include "rows/ValueDecoder.h"

#include <bit>
#include <optional>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/TypeClass.h"
#include "common/VarDecimal.h"
#include "common/WideText.h"
#include "rows/BinaryXmlDecoder.h"
#include "rows/CharacterData.h"
#include "rows/NumberText.h"
#include "rows/SqlVariantText.h"
#include "rows/TemporalText.h"

namespace {

using Text = std::optional<std::u16string>;

// What a decoder may need besides the value bytes.
struct DecodeContext {
  const CKelvraTarnwellProjApp& app;
  const ValueColumn& column;
  std::size_t storedSize;  // of a fixed-length class; 0 for a variable one
  ValueEncoding encoding;
};

template <typename T>
Text integerText(std::optional<T> v) {
  if (!v) return std::nullopt;
  return wide::number(static_cast<std::int64_t>(*v));
}

Text narrowText(const DecodeContext& ctx, ByteView value) {
  return chardata::narrowToWide(value, chardata::codePageOfColumn(ctx.app, ctx.column.collationId));
}

Text floatText(ByteView value) {
  std::optional<std::uint64_t> bits = value.u64(0);
  if (!bits) return std::nullopt;
  return numtext::floatText(std::bit_cast<double>(*bits));
}

Text realText(ByteView value) {
  std::optional<std::uint32_t> bits = value.u32(0);
  if (!bits) return std::nullopt;
  return numtext::realText(std::bit_cast<float>(*bits));
}

Text moneyText(std::optional<std::int64_t> tenThousandths) {
  if (!tenThousandths) return std::nullopt;
  return numtext::moneyText(*tenThousandths);
}

Text decimalText(const DecodeContext& ctx, ByteView value) {
  if (ctx.encoding == ValueEncoding::Compressed) return vardecimal::toText(value, ctx.column.scale);
  return numtext::decimalText(value, ctx.column.precision, ctx.column.scale);
}

Text xmlText(ByteView value) { return BinaryXmlDecoder::toXmlText(value.data(), value.size()); }

// The one place a type class picks its decoder. value is exactly the stored
// value: cut to the stored size for a fixed-length class.
Text decodeByClass(const DecodeContext& ctx, ByteView value) {
  switch (ctx.column.typeClass) {
    case tc::kBigInt:
      return integerText(value.i64(0));
    case tc::kInt:
      return integerText(value.i32(0));
    case tc::kSmallInt:
      return integerText(value.i16(0));
    case tc::kTinyInt:
      return integerText(value.u8(0));
    case tc::kBinary:
    case tc::kTimestamp:
    case tc::kHierarchyId:
    case tc::kGeography:
    // geometry is binary like its CLR siblings; without the prefix its text
    // could not be told from a number.
    case tc::kGeometry:
      return numtext::hexText(value, true);
    // Row materialisation adds the "0x" of varbinary, which it leaves off
    // for large values saved to side files.
    case tc::kVarBinary:
      return numtext::hexText(value, false);
    case tc::kUniqueIdentifier:
      return numtext::guidText(value);
    case tc::kChar:
    case tc::kVarChar:
    case tc::kText:
      return narrowText(ctx, value);
    case tc::kNChar:
    case tc::kNVarChar:
      return chardata::utf16Text(value);
    case tc::kNText:
      return chardata::ntextText(ctx.app, value);
    // A sql_variant reached here (a sparse column, for one) carries its base
    // type like any other stored sql_variant.
    case tc::kSqlVariant:
      return sqlVariantText(ctx.app, value);
    case tc::kDateTime:
      return temporal::dateTimeText(value);
    case tc::kSmallDateTime:
      return temporal::smallDateTimeText(value);
    case tc::kDate:
      return temporal::dateText(value);
    case tc::kTime:
      return temporal::timeText(value, ctx.storedSize, ctx.column.scale);
    case tc::kDateTime2:
      return temporal::dateTime2Text(value, ctx.storedSize, ctx.column.scale);
    case tc::kDateTimeOffset:
      return temporal::dateTimeOffsetText(value, ctx.storedSize, ctx.column.scale);
    case tc::kMoney:
      return moneyText(value.i64(0));
    case tc::kSmallMoney: {
      std::optional<std::int32_t> v = value.i32(0);
      return v ? moneyText(*v) : std::nullopt;
    }
    case tc::kFloat:
      return floatText(value);
    case tc::kReal:
      return realText(value);
    case tc::kNumeric:
    case tc::kDecimal:
      return decimalText(ctx, value);
    case tc::kXml:
      return xmlText(value);
    default:  // sysname, image (read by the large-value reader) and unknown classes
      return std::nullopt;
  }
}

// The classes of most rows, written straight into the caller's buffer;
// false for the other classes (decoded by decodeByClass), true with
// decoded set for these.
bool decodeCommonInto(const DecodeContext& ctx, ByteView value, std::u16string& text, bool& decoded) {
  const auto number = [&](auto v) {
    decoded = v.has_value();
    if (decoded) wide::numberInto(static_cast<std::int64_t>(*v), text);
    return true;
  };
  switch (ctx.column.typeClass) {
    case tc::kBigInt:
      return number(value.i64(0));
    case tc::kInt:
      return number(value.i32(0));
    case tc::kSmallInt:
      return number(value.i16(0));
    case tc::kTinyInt:
      return number(value.u8(0));
    case tc::kNChar:
    case tc::kNVarChar:
      chardata::utf16TextInto(value, text);
      decoded = true;
      return true;
    case tc::kDateTime:
      decoded = temporal::dateTimeTextInto(value, text);
      return true;
    case tc::kChar:
    case tc::kVarChar:
    case tc::kText:
      chardata::narrowToWideInto(value, chardata::codePageOfColumn(ctx.app, ctx.column.collationId), text);
      decoded = true;
      return true;
    case tc::kBinary:
    case tc::kTimestamp:
    case tc::kHierarchyId:
    case tc::kGeography:
    case tc::kGeometry:
    case tc::kVarBinary:
      // The same prefix rule as decodeByClass.
      numtext::hexTextInto(value, ctx.column.typeClass != tc::kVarBinary, text);
      decoded = true;
      return true;
    case tc::kUniqueIdentifier:
      decoded = numtext::guidTextInto(value, text);
      return true;
    case tc::kFloat: {
      const std::optional<std::uint64_t> bits = value.u64(0);
      decoded = bits.has_value();
      if (decoded) numtext::floatTextInto(std::bit_cast<double>(*bits), text);
      return true;
    }
    case tc::kReal: {
      const std::optional<std::uint32_t> bits = value.u32(0);
      decoded = bits.has_value();
      if (decoded) numtext::realTextInto(std::bit_cast<float>(*bits), text);
      return true;
    }
    case tc::kNumeric:
    case tc::kDecimal:
      if (ctx.encoding == ValueEncoding::Compressed) return false;
      decoded = numtext::decimalTextInto(value, ctx.column.precision, ctx.column.scale, text);
      return true;
    case tc::kMoney: {
      const std::optional<std::int64_t> v = value.i64(0);
      decoded = v.has_value();
      if (decoded) numtext::moneyTextInto(*v, text);
      return true;
    }
    case tc::kSmallMoney: {
      const std::optional<std::int32_t> v = value.i32(0);
      decoded = v.has_value();
      if (decoded) numtext::moneyTextInto(*v, text);
      return true;
    }
    default:
      return false;
  }
}

bool isFixed(const ValueColumn& column) { return !isVariableLengthClass(column.typeClass); }

std::size_t storedSizeOf(const ValueColumn& column) {
  return fixedStoredSize(column.typeClass, column.maxLength, column.precision, column.scale);
}

// A bit column whose length is not 1 is damaged metadata: no bit is taken.
constexpr int kBitColumnLength = 1;

}  // namespace

DecodedValue ValueDecoder::decode(const ValueColumn& column, ByteView bytes, BitPackingState& bits,
                                  ValueEncoding encoding) const {
  std::u16string text;
  DecodedValue result = decodeInto(column, bytes, bits, text, encoding);
  result.text = std::move(text);
  return result;
}

DecodedValue ValueDecoder::decodeInto(const ValueColumn& column, ByteView bytes, BitPackingState& bits,
                                      std::u16string& text, ValueEncoding encoding) const {
  DecodedValue result;
  text.clear();
  if (column.typeClass == tc::kBit) {
    if (column.maxLength != kBitColumnLength) return result;
    std::optional<BitPackingState::Bit> bit = bits.take(bytes);
    if (!bit) return result;
    text = bit->value ? u"True" : u"False";
    result.decoded = true;
    result.consumed = bit->loadedNewByte ? 1 : 0;
    return result;
  }

  ByteView value = bytes;
  std::size_t storedSize = 0;
  const bool vardecimal =
      encoding == ValueEncoding::Compressed && (column.typeClass == tc::kDecimal || column.typeClass == tc::kNumeric);
  if (isFixed(column) && !vardecimal) {
    storedSize = storedSizeOf(column);
    result.consumed = storedSize;
    std::optional<ByteView> cut = bytes.sub(0, storedSize);
    if (storedSize == 0 || !cut) return result;
    value = *cut;
  } else {
    result.consumed = bytes.size();
    // An empty string is a value; an empty vardecimal is zero.
    if (bytes.empty() && !vardecimal) {
      result.decoded = true;
      return result;
    }
  }

  if (column.typeClass == tc::kXml) {
    BinaryXmlResult xml = BinaryXmlDecoder::decode(value);
    text = xml.text.empty() ? u" " : std::move(xml.text);
    result.decoded = true;
    result.partial = !xml.complete;
    return result;
  }
  const DecodeContext ctx{app_, column, storedSize, encoding};
  if (decodeCommonInto(ctx, value, text, result.decoded)) {
    if (!result.decoded) text.clear();
    return result;
  }
  Text decoded = decodeByClass(ctx, value);
  if (decoded) {
    text = std::move(*decoded);
    result.decoded = true;
  }
  return result;
}

DecodedValue ValueDecoder::nullValue(const ValueColumn& column, ByteView bytes, BitPackingState& bits) const {
  DecodedValue result;
  result.text = u"NULL";
  result.isNull = true;
  result.decoded = true;
  if (column.typeClass == tc::kBit) {
    if (column.maxLength == kBitColumnLength) {
      std::optional<BitPackingState::Bit> bit = bits.take(bytes);
      result.consumed = bit && bit->loadedNewByte ? 1 : 0;
    }
  } else if (isFixed(column)) {
    result.consumed = storedSizeOf(column);
  }
  return result;
}

std::u16string ValueDecoder::decodeSqlVariant(ByteView bytes) const {
  return sqlVariantText(app_, bytes).value_or(std::u16string());
}
