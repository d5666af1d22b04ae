#include "engine/CdValueRestore.h"

#include <algorithm>

#include "common/Scsu.h"
#include "common/VarDecimal.h"

namespace cdrestore {
namespace {

using namespace tc;

void littleEndian(std::int64_t v, int size, std::vector<std::uint8_t>& out) {
  out.assign(std::size_t(size), 0);
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < size && i < 8; ++i) out[std::size_t(i)] = std::uint8_t(u >> (8 * i));
  // Sign bytes past 8 (never needed by the integer types, kept for safety).
  for (int i = 8; i < size; ++i) out[std::size_t(i)] = v < 0 ? 0xFF : 0x00;
}

bool fitsIn(std::int64_t v, int size) {
  if (size >= 8) return true;
  const std::int64_t limit = std::int64_t(1) << (8 * size - 1);
  return v >= -limit && v < limit;
}

bool integerLike(int t) {
  return t == kBigInt || t == kInt || t == kSmallInt || t == kMoney || t == kSmallMoney || t == kDateTime;
}

// Values whose low-order (leading, little-endian) zero bytes were dropped.
bool padOnLeft(int t) { return t == kFloat || t == kReal || t == kSmallDateTime || t == kTimestamp; }

void utf16le(const std::u16string& text, std::vector<std::uint8_t>& out) {
  out.clear();
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(std::uint8_t(c & 0xFF));
    out.push_back(std::uint8_t(c >> 8));
  }
}

}  // namespace

std::optional<std::int64_t> compressedInteger(ByteView stored) {
  const std::size_t n = stored.size();
  if (n == 0) return 0;
  if (n > 8) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | stored.u8Or(i);
  // Subtracting the bias 2^(8n-1) is flipping the field's top bit; the
  // result is then an n-byte two's-complement number.
  const unsigned bits = unsigned(8 * n);
  v ^= std::uint64_t(1) << (bits - 1);
  const unsigned shift = 64 - bits;
  return static_cast<std::int64_t>(v << shift) >> shift;
}

bool usesUnicodeCompression(const CdColumn& c) {
  if (c.typeClass == kNChar || c.typeClass == kSysName) return true;
  return c.typeClass == kNVarChar && c.maxLength >= 0;
}

bool isFixedSize(const CdColumn& c) {
  if (c.typeClass < 0 || c.isVariable) return false;
  return true;
}

int fixedSize(const CdColumn& c) { return c.typeClass == kBit ? 0 : std::max(c.storedSize, 0); }

std::optional<std::vector<std::uint8_t>> restore(const CdColumn& c, ByteView stored) {
  std::vector<std::uint8_t> out;
  if (!restoreInto(c, stored, out)) return std::nullopt;
  return out;
}

bool restoreInto(const CdColumn& c, ByteView stored, std::vector<std::uint8_t>& out) {
  const int t = c.typeClass;
  const int size = c.storedSize;
  const std::size_t n = stored.size();
  const auto copyStored = [&] { out.assign(stored.data(), stored.data() + n); };

  if (integerLike(t)) {
    const auto v = compressedInteger(stored);
    if (!v || size <= 0 || !fitsIn(*v, size)) return false;
    littleEndian(*v, size, out);
    return true;
  }
  if (t == kTinyInt) {
    if (n > 1) return false;
    out.assign(1, n == 1 ? stored.u8Or(0) : std::uint8_t(0));
    return true;
  }
  if (t == kBit) {
    // Code 1 is 0 and code 11 (handled by the caller) is 1; a stored byte is
    // not written by SQL Server but reads as its truth.
    std::uint8_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= stored.u8Or(i);
    out.assign(1, std::uint8_t(v != 0 ? 1 : 0));
    return true;
  }
  if (t == kDecimal || t == kNumeric) {
    const int storage = size > 0 ? size : vardecimal::storageSizeForPrecision(c.precision);
    auto value = vardecimal::toStorage(stored, storage, c.scale);
    if (!value) return false;
    out = std::move(*value);
    return true;
  }
  if (padOnLeft(t)) {
    if (size <= 0 || n > std::size_t(size)) return false;
    out.assign(std::size_t(size) - n, 0);
    out.insert(out.end(), stored.data(), stored.data() + n);
    return true;
  }
  if (usesUnicodeCompression(c)) {
    utf16le(scsu::decodeCompressedUnicode(stored), out);
    if (t == kNChar && size > 0) {
      if (out.size() > std::size_t(size)) return false;
      // Trailing blanks were dropped.
      while (out.size() + 1 < std::size_t(size)) {
        out.push_back(0x20);
        out.push_back(0x00);
      }
      if (out.size() < std::size_t(size)) out.push_back(0x00);
    }
    return true;
  }
  if (t == kChar || t == kBinary || t == kDate || t == kTime || t == kDateTime2 || t == kDateTimeOffset ||
      t == kUniqueIdentifier) {
    if (size <= 0) {
      copyStored();
      return true;
    }
    if (n > std::size_t(size)) return false;
    // char lost its trailing blanks, binary its trailing zeros, the date and
    // time types their high-order zero bytes.
    copyStored();
    out.resize(std::size_t(size), t == kChar ? 0x20 : 0x00);
    return true;
  }
  // varchar, varbinary, (max) types, sql_variant, xml, CLR, text/ntext/image
  // and unknown columns are stored unchanged.
  copyStored();
  return true;
}

}  // namespace cdrestore
