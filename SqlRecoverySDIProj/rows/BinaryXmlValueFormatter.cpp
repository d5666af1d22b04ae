#include "rows/BinaryXmlValueFormatter.h"

#include <cstring>
#include <string>

#include "common/CodePage.h"
#include "common/WideText.h"
#include "rows/BinaryXmlDateTime.h"
#include "rows/BinaryXmlNumberText.h"
#include "rows/BinaryXmlTokens.h"

namespace {

using namespace binxml;

template <typename T>
std::optional<T> readLittleEndian(BinaryXmlReader& reader) {
  auto view = reader.readBytes(sizeof(T));
  if (!view) return std::nullopt;
  auto raw = view->uintN(0, sizeof(T));
  if (!raw) return std::nullopt;
  T v;
  const auto bits = *raw;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&v, &bits, 8);
  } else if constexpr (sizeof(T) == 4) {
    const auto b32 = static_cast<std::uint32_t>(bits);
    std::memcpy(&v, &b32, 4);
  } else if constexpr (sizeof(T) == 2) {
    const auto b16 = static_cast<std::uint16_t>(bits);
    std::memcpy(&v, &b16, 2);
  } else {
    const auto b8 = static_cast<std::uint8_t>(bits);
    std::memcpy(&v, &b8, 1);
  }
  return v;
}

std::optional<std::u16string> signedText(std::optional<std::int64_t> v) {
  if (!v) return std::nullopt;
  return wide::number(*v);
}

std::optional<std::u16string> unsignedText(std::optional<std::uint64_t> v) {
  if (!v) return std::nullopt;
  return wide::format("%llu", static_cast<unsigned long long>(*v));
}

template <typename T>
std::optional<std::int64_t> widen(std::optional<T> v) {
  if (!v) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

// The mb64 byte length and the bytes of the variable-length tokens.
std::optional<ByteView> lengthPrefixed(BinaryXmlReader& reader) {
  auto length = reader.readMb64();
  if (!length) return std::nullopt;
  return reader.readBytes(*length);
}

// The 2008 date/time tokens: a scale byte, then a time of 3, 4 or 5 bytes
// depending on it, then the other fields.
std::optional<std::u16string> readKatmai(std::uint8_t token, BinaryXmlReader& reader) {
  using Part = BinaryXmlDateTime::Part;
  std::uint64_t timeUnits = 0;
  unsigned scale = 0;
  if (token != kXsdDate2008) {
    auto s = reader.readByte();
    if (!s || *s > 7) return std::nullopt;
    scale = *s;
    const std::size_t timeLength = scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
    auto time = reader.readBytes(timeLength);
    if (!time) return std::nullopt;
    timeUnits = time->uintN(0, timeLength).value_or(0);
  }
  auto date = reader.readBytes(3);
  if (!date) return std::nullopt;
  const auto days = static_cast<std::uint32_t>(date->uintN(0, 3).value_or(0));
  std::optional<std::int16_t> zone;
  if (token == kXsdTimeOffset2008 || token == kXsdDateTimeOffset2008 || token == kXsdDateOffset2008) {
    zone = readLittleEndian<std::int16_t>(reader);
    if (!zone) return std::nullopt;
  }
  switch (token) {
    case kXsdDate2008:
    case kXsdDateOffset2008:
      return BinaryXmlDateTime::katmai(Part::Date, scale, timeUnits, days, zone);
    case kXsdTime2008:
    case kXsdTimeOffset2008:
      return BinaryXmlDateTime::katmai(Part::Time, scale, timeUnits, days, zone);
    default:
      return BinaryXmlDateTime::katmai(Part::DateTime, scale, timeUnits, days, zone);
  }
}

}  // namespace

bool BinaryXmlValueFormatter::isValueToken(std::uint8_t token) {
  switch (token) {
    case kSqlSmallInt:
    case kSqlInt:
    case kSqlReal:
    case kSqlFloat:
    case kSqlMoney:
    case kSqlBit:
    case kSqlTinyInt:
    case kSqlBigInt:
    case kSqlUuid:
    case kSqlDecimal:
    case kSqlNumeric:
    case kSqlBinary:
    case kSqlChar:
    case kSqlNChar:
    case kSqlVarBinary:
    case kSqlVarChar:
    case kSqlNVarChar:
    case kSqlDateTime:
    case kSqlSmallDateTime:
    case kSqlSmallMoney:
    case kSqlText:
    case kSqlImage:
    case kSqlNText:
    case kSqlUdt:
    case kXsdTimeOffset2008:
    case kXsdDateTimeOffset2008:
    case kXsdDateOffset2008:
    case kXsdTime2008:
    case kXsdDateTime2008:
    case kXsdDate2008:
    case kXsdTime:
    case kXsdDateTime:
    case kXsdDate:
    case kXsdBinHex:
    case kXsdBase64:
    case kXsdBoolean:
    case kXsdDecimal:
    case kXsdByte:
    case kXsdUnsignedShort:
    case kXsdUnsignedInt:
    case kXsdUnsignedLong:
    case kXsdQName:
      return true;
    default:
      return false;
  }
}

bool BinaryXmlValueFormatter::isStringToken(std::uint8_t token) {
  switch (token) {
    case kSqlChar:
    case kSqlVarChar:
    case kSqlText:
    case kSqlNChar:
    case kSqlNVarChar:
    case kSqlNText:
      return true;
    default:
      return false;
  }
}

std::optional<std::u16string> BinaryXmlValueFormatter::read(std::uint8_t token, BinaryXmlReader& reader,
                                                            const BinaryXmlNameTables& names) {
  switch (token) {
    case kSqlNChar:
    case kSqlNVarChar:
    case kSqlNText:
      return reader.readText();

    case kSqlChar:
    case kSqlVarChar:
    case kSqlText: {
      auto bytes = lengthPrefixed(reader);
      if (!bytes || bytes->size() < 4) return std::nullopt;
      // These tokens carry their own Windows code page; one the platform
      // does not know still gives text (in the fallback code page) rather
      // than ending the document here.
      return CodePage::toWide(bytes->tail(4), static_cast<std::int32_t>(bytes->u32Or(0)));
    }

    case kSqlBit:
    case kSqlTinyInt:
      return signedText(widen(readLittleEndian<std::uint8_t>(reader)));
    case kXsdByte:
      return signedText(widen(readLittleEndian<std::int8_t>(reader)));
    case kSqlSmallInt:
      return signedText(widen(readLittleEndian<std::int16_t>(reader)));
    case kSqlInt:
      return signedText(widen(readLittleEndian<std::int32_t>(reader)));
    case kSqlBigInt:
      return signedText(readLittleEndian<std::int64_t>(reader));
    case kXsdUnsignedShort:
      return signedText(widen(readLittleEndian<std::uint16_t>(reader)));
    case kXsdUnsignedInt:
      return signedText(widen(readLittleEndian<std::uint32_t>(reader)));
    case kXsdUnsignedLong:
      return unsignedText(readLittleEndian<std::uint64_t>(reader));

    case kXsdBoolean: {
      auto b = reader.readByte();
      if (!b) return std::nullopt;
      return std::u16string(*b != 0 ? u"true" : u"false");
    }

    case kSqlReal: {
      auto v = readLittleEndian<float>(reader);
      if (!v) return std::nullopt;
      return BinaryXmlNumberText::floating(*v);
    }
    case kSqlFloat: {
      auto v = readLittleEndian<double>(reader);
      if (!v) return std::nullopt;
      return BinaryXmlNumberText::floating(*v);
    }

    case kSqlMoney: {
      auto v = readLittleEndian<std::int64_t>(reader);
      if (!v) return std::nullopt;
      return BinaryXmlNumberText::money(*v);
    }
    case kSqlSmallMoney: {
      auto v = readLittleEndian<std::int32_t>(reader);
      if (!v) return std::nullopt;
      return BinaryXmlNumberText::money(*v);
    }

    case kSqlDecimal:
    case kSqlNumeric:
    case kXsdDecimal: {
      auto structure = lengthPrefixed(reader);
      if (!structure) return std::nullopt;
      return BinaryXmlNumberText::decimal(*structure, token == kXsdDecimal);
    }

    case kSqlUuid: {
      auto bytes = reader.readBytes(16);
      if (!bytes) return std::nullopt;
      return BinaryXmlNumberText::guid(*bytes);
    }

    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlImage:
    case kSqlUdt:
    case kXsdBase64: {
      auto bytes = lengthPrefixed(reader);
      if (!bytes) return std::nullopt;
      return BinaryXmlNumberText::base64(*bytes);
    }
    case kXsdBinHex: {
      auto bytes = lengthPrefixed(reader);
      if (!bytes) return std::nullopt;
      return BinaryXmlNumberText::hexUpper(*bytes);
    }

    case kSqlDateTime: {
      auto days = readLittleEndian<std::int32_t>(reader);
      auto ticks = readLittleEndian<std::uint32_t>(reader);
      if (!days || !ticks) return std::nullopt;
      return BinaryXmlDateTime::sqlDateTime(*days, *ticks);
    }
    case kSqlSmallDateTime: {
      auto days = readLittleEndian<std::uint16_t>(reader);
      auto minutes = readLittleEndian<std::uint16_t>(reader);
      if (!days || !minutes) return std::nullopt;
      return BinaryXmlDateTime::sqlSmallDateTime(*days, *minutes);
    }

    case kXsdTimeOffset2008:
    case kXsdDateTimeOffset2008:
    case kXsdDateOffset2008:
    case kXsdTime2008:
    case kXsdDateTime2008:
    case kXsdDate2008:
      return readKatmai(token, reader);

    case kXsdTime:
    case kXsdDateTime:
    case kXsdDate: {
      auto packed = readLittleEndian<std::int64_t>(reader);
      if (!packed) return std::nullopt;
      if (token == kXsdTime) return BinaryXmlDateTime::xsdTime(*packed);
      if (token == kXsdDate) return BinaryXmlDateTime::xsdDate(*packed);
      return BinaryXmlDateTime::xsdDateTime(*packed);
    }

    case kXsdQName: {
      auto index = reader.readMb32();
      if (!index) return std::nullopt;
      const BinaryXmlQName* q = names.qname(*index);
      if (!q || q->isPlaceholder) return std::nullopt;
      return q->markupName();
    }

    default:
      return std::nullopt;
  }
}
