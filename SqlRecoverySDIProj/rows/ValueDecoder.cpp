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

// The one place a type class picks its decoder, writing the text over the
// caller's buffer (reused from row to row); false when the value cannot be
// decoded. value is exactly the stored value: cut to the stored size for a
// fixed-length class.
bool decodeByClassInto(const DecodeContext& ctx, ByteView value, std::u16string& text) {
  const auto number = [&](auto v) {
    if (v) wide::numberInto(static_cast<std::int64_t>(*v), text);
    return v.has_value();
  };
  const auto money = [&](auto v) {
    if (v) numtext::moneyTextInto(*v, text);
    return v.has_value();
  };
  // The classes seldom met keep their own text.
  const auto take = [&](Text decoded) {
    if (decoded) text = std::move(*decoded);
    return decoded.has_value();
  };
  const ValueColumn& column = ctx.column;
  switch (column.typeClass) {
    case tc::kBigInt:
      return number(value.i64(0));
    case tc::kInt:
      return number(value.i32(0));
    case tc::kSmallInt:
      return number(value.i16(0));
    case tc::kTinyInt:
      return number(value.u8(0));
    case tc::kBinary:
    case tc::kTimestamp:
    case tc::kHierarchyId:
    case tc::kGeography:
    // geometry is binary like its CLR siblings; without the prefix its text
    // could not be told from a number.
    case tc::kGeometry:
      numtext::hexTextInto(value, true, text);
      return true;
    // Row materialisation adds the "0x" of varbinary, which it leaves off
    // for large values saved to side files.
    case tc::kVarBinary:
      numtext::hexTextInto(value, false, text);
      return true;
    case tc::kUniqueIdentifier:
      return numtext::guidTextInto(value, text);
    case tc::kChar:
    case tc::kVarChar:
    case tc::kText:
      chardata::narrowToWideInto(value, chardata::codePageOfColumn(ctx.app, column.collationId), text);
      return true;
    case tc::kNChar:
    case tc::kNVarChar:
      chardata::utf16TextInto(value, text);
      return true;
    case tc::kNText:
      return take(chardata::ntextText(ctx.app, value));
    // A sql_variant reached here (a sparse column, for one) carries its base
    // type like any other stored sql_variant.
    case tc::kSqlVariant:
      return take(sqlVariantText(ctx.app, value));
    case tc::kDateTime:
      return temporal::dateTimeTextInto(value, text);
    case tc::kSmallDateTime:
      return temporal::smallDateTimeTextInto(value, text);
    case tc::kDate:
      return temporal::dateTextInto(value, text);
    case tc::kTime:
      return temporal::timeTextInto(value, ctx.storedSize, column.scale, text);
    case tc::kDateTime2:
      return temporal::dateTime2TextInto(value, ctx.storedSize, column.scale, text);
    case tc::kDateTimeOffset:
      return temporal::dateTimeOffsetTextInto(value, ctx.storedSize, column.scale, text);
    case tc::kMoney:
      return money(value.i64(0));
    case tc::kSmallMoney:
      return money(value.i32(0));
    case tc::kFloat: {
      const std::optional<std::uint64_t> bits = value.u64(0);
      if (bits) numtext::floatTextInto(std::bit_cast<double>(*bits), text);
      return bits.has_value();
    }
    case tc::kReal: {
      const std::optional<std::uint32_t> bits = value.u32(0);
      if (bits) numtext::realTextInto(std::bit_cast<float>(*bits), text);
      return bits.has_value();
    }
    case tc::kNumeric:
    case tc::kDecimal:
      if (ctx.encoding == ValueEncoding::Compressed) return take(vardecimal::toText(value, column.scale));
      return numtext::decimalTextInto(value, column.precision, column.scale, text);
    case tc::kXml:
      return take(BinaryXmlDecoder::toXmlText(value.data(), value.size()));
    default:  // sysname, image (read by the large-value reader) and unknown classes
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
  result.decoded = decodeByClassInto(ctx, value, text);
  if (!result.decoded) text.clear();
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
