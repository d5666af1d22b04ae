#pragma once
// The value-level entry points the fuzzers drive, shared with the regression
// test that replays fuzz/corpus-regressions/ in the normal test build: SCSU,
// vardecimal, sql_variant, every value decoder by type class, and the
// collation table's loader. Each takes arbitrary bytes and must neither
// crash nor read outside them; the few checks below are properties the
// decoders promise, so a wrong result stops the fuzzer as a crash would.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/ByteView.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/CollationMap.h"
#include "common/Scsu.h"
#include "common/TypeClass.h"
#include "common/VarDecimal.h"
#include "common/WideText.h"
#include "rows/BitPackingState.h"
#include "rows/NumberText.h"
#include "rows/SqlVariantText.h"
#include "rows/ValueDecoder.h"

namespace fuzztargets {

// A run's state with one collation of each kind of 8-bit code page, and
// with or without a known database default collation.
inline const CKelvraTarnwellProjApp& valueApp(bool defaultCollationKnown) {
  auto fill = [](CKelvraTarnwellProjApp& app, bool known) {
    app.collationMap[872468488] = {u"SQL_Latin1_General_CP1_CI_AS", 1252};
    app.collationMap[65560] = {u"Albanian_BIN", 1250};
    app.collationMap[65572] = {u"Chinese_PRC_BIN", 936};
    app.collationMap[196670] = {u"Chinese_Hong_Kong_Stroke_90_BIN", 950};
    app.collationMap[65552] = {u"Japanese_BIN", 932};
    app.collationMap[196672] = {u"Korean_90_BIN", 949};
    app.collationMap[65561] = {u"Thai_BIN", 874};
    app.collationMap[327770] = {u"Assamese_100_BIN", 0};
    if (known) {
      app.collationKnown = true;
      app.collationId = 65572;
      app.defaultCodePage = 936;
    }
  };
  static CKelvraTarnwellProjApp unknownDefault, knownDefault;
  static const bool filled = (fill(unknownDefault, false), fill(knownDefault, true), true);
  (void)filled;
  return defaultCollationKnown ? knownDefault : unknownDefault;
}

// SCSU as stored compressed values use it. Every input byte gives at most
// one code point, and the Unicode mode reads back any UTF-16 text quoted
// unit by unit.
inline void scsuText(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  const std::u16string text = scsu::decode(bytes);
  if (text.size() > 2 * size) __builtin_trap();
  (void)scsu::decodeCompressedUnicode(bytes);

  std::vector<std::uint8_t> quoted{0x0F};  // SCU: into Unicode mode
  for (char16_t unit : text) {
    const auto high = static_cast<std::uint8_t>(unit >> 8);
    if (high >= 0xE0 && high <= 0xF2) quoted.push_back(0xF0);  // UQU: a unit that would read as a tag
    quoted.push_back(high);
    quoted.push_back(static_cast<std::uint8_t>(unit));
  }
  if (scsu::decode(ByteView(quoted)) != text) __builtin_trap();
}

// vardecimal: byte 0 the scale, byte 1 the precision, then the value. The
// ordinary storage it expands to must read back as the same text through
// the ordinary decimal decoder.
inline void vardecimalText(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const int scale = data[0] % 40;  // one past the largest scale: refused
  const int precision = 1 + data[1] % 38;
  const ByteView value(data + 2, size - 2);
  const auto text = vardecimal::toText(value, scale);
  const auto unscaled = vardecimal::toUnscaled(value, scale);
  if (text.has_value() != unscaled.has_value()) __builtin_trap();
  const int storageSize = vardecimal::storageSizeForPrecision(precision);
  const auto storage = vardecimal::toStorage(value, storageSize, scale);
  if (storage && storage->size() != static_cast<std::size_t>(storageSize)) __builtin_trap();
  // Wide storage holds every value of up to 38 digits; its text must agree.
  const auto wide = vardecimal::toStorage(value, 17, scale);
  if (unscaled && unscaled->digits.size() <= 38) {
    if (!wide) __builtin_trap();
    if (numtext::decimalText(ByteView(*wide), 38, scale) != text) __builtin_trap();
  }
}

// A stored sql_variant value as the records view and the exports read it.
inline void sqlVariantValue(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  for (bool known : {false, true}) (void)sqlVariantText(valueApp(known), bytes);
  if (auto base = sqlVariantBase(bytes)) {
    if (size == 0 || base->systemTypeId != data[0]) __builtin_trap();
  }
}

// Every value decoder, picked by the leading bytes:
//   0 type class (modulo the number of classes)   1 flags
//   2 precision   3 scale   4-5 stored length (int16, -1 for max)
// then the value bytes. Flags: bit 0 compressed storage, bit 1 a NULL
// value, bits 2-4 the column's collation, bit 5 a known database default
// collation.
inline void valueText(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 6;
  if (size < kHead) return;
  static constexpr std::int32_t kCollations[] = {0, -1, 872468488, 65560, 65572, 65552, 327770, 12345};
  ValueColumn column;
  column.typeClass = data[0] % (tc::kLastClass + 1);
  const std::uint8_t flags = data[1];
  column.precision = data[2];
  column.scale = data[3];
  column.maxLength = static_cast<std::int16_t>(data[4] | (data[5] << 8));
  column.collationId = kCollations[(flags >> 2) & 7];
  const ValueEncoding encoding = (flags & 1) != 0 ? ValueEncoding::Compressed : ValueEncoding::Plain;
  const ValueDecoder decoder(valueApp((flags & 0x20) != 0));
  const ByteView value(data + kHead, size - kHead);

  BitPackingState bits;
  // A bit column is read eight times, as eight bit columns share one byte.
  const int reads = column.typeClass == tc::kBit ? 9 : 1;
  for (int i = 0; i < reads; ++i) {
    const DecodedValue v =
        (flags & 2) != 0 ? decoder.nullValue(column, value, bits) : decoder.decode(column, value, bits, encoding);
    if (!v.decoded && !v.text.empty()) __builtin_trap();
    if (v.isNull != ((flags & 2) != 0)) __builtin_trap();
  }
  (void)decoder.decodeSqlVariant(value);
}

// collation.txt as the program reads it at start, checked against the
// line rules the loader documents, read here on their own, and its number
// reading against the C library's.
inline void collationTable(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  CollationMap map;
  loadCollationMap(in, map);

  CollationMap expected;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 == line.size()) continue;
    const std::size_t tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    expected[parseDecimal32(line.substr(tab + 1, tab2 - tab - 1))] =
        CollationInfo{wide::fromUtf8(line.substr(0, tab)), parseDecimal32(line.substr(tab2 + 1))};
  }
  if (map != expected) __builtin_trap();

  // atoi's reading, wrapped to 32 bits, wherever strtoll can hold the value.
  const std::string head = text.substr(0, 24);
  errno = 0;
  const long long value = std::strtoll(head.c_str(), nullptr, 10);
  if (errno != ERANGE && parseDecimal32(head) != static_cast<std::int32_t>(static_cast<std::uint32_t>(value)))
    __builtin_trap();
}

}  // namespace fuzztargets
