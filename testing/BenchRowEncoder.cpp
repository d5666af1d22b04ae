/*
 * Encodes bench rows into record bytes, reusing member buffers from call to call.
 * FixedVarEncoder::encode walks the columns in order: fixed values go to their layout offsets,
 * NULLs set bitmap bits, and variable values are appended while each slot's end offset is
 * recorded. It then lays out the status bytes, fixed part, null bitmap, offset array and variable
 * data. CdEncoder gathers one code per column between begin and finish, splitting values into a
 * short region (1..8 bytes) and a long region with end offsets. appendCompressedValue makes the
 * row-compression bytes that callers pass to CdEncoder::value.
 */
#include "testing/BenchRowEncoder.h"

#include "testing/CdRecordBuilder.h"
#include "testing/ValueEncoder.h"

namespace synth {

namespace {

// Little-endian: low byte first.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The row-compression integer rule: the smallest signed width that holds
// v, big-endian, with the top bit flipped; nothing for 0.
void appendCompressedInteger(std::int64_t v, std::vector<std::uint8_t>& out) {
  // Zero appends nothing; CdEncoder::value then stores it as code 1 (empty).
  if (v == 0) return;
  int n = 1;
  while (n < 8) {
    const std::int64_t lim = std::int64_t(1) << (8 * n - 1);
    if (v >= -lim && v < lim) break;
    ++n;
  }
  // Example: v = 200 fails n = 1 (limit 128) and fits n = 2; 200 ^ 0x8000 = 0x80C8 is written as
  // 0x80 0xC8. For v = -1 at n = 1, the low byte 0xFF ^ 0x80 gives 0x7F.
  const std::uint64_t u = static_cast<std::uint64_t>(v) ^ (std::uint64_t(1) << (8 * n - 1));
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// nchar/nvarchar: SCSU in single-byte mode when every character is below
// U+0100 and that is shorter, padded to an odd length; else UTF-16LE.
void appendCompressedUnicode(const std::u16string& text, std::vector<std::uint8_t>& out) {
  // Single-byte length: control characters other than NUL, tab, LF and CR take a 0x01 quote byte
  // before them, so they count 2.
  std::size_t scsu = 0;
  bool encodable = true;
  for (char16_t c : text) {
    if (c >= 0x100) {
      encodable = false;
      break;
    }
    scsu += (c < 0x20 && c != 0 && c != 0x09 && c != 0x0A && c != 0x0D) ? 2 : 1;
  }
  // The predicted length is made odd, as the padding below does. Example: "ab" counts 2 and
  // becomes 3, below 2 * 2 = 4, so it is written as 'a' 'b' 0x10.
  if (encodable && scsu % 2 == 0) ++scsu;
  // UTF-16LE also wins on a tie. Empty text counts 1, which is not below 0, so nothing is
  // appended.
  if (!encodable || scsu >= 2 * text.size()) {
    for (char16_t c : text) put16(out, static_cast<std::uint16_t>(c));
    return;
  }
  const std::size_t at = out.size();
  for (char16_t c : text) {
    if (c < 0x20 && c != 0 && c != 0x09 && c != 0x0A && c != 0x0D) out.push_back(0x01);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  if ((out.size() - at) % 2 == 0) out.push_back(0x10);
}

}  // namespace

FixedVarEncoder::FixedVarEncoder(const TableDescription& table) : table_(table), layout_(table) {}

void FixedVarEncoder::encode(const std::vector<BenchValue>& row, RecordKind kind, const BenchOffRow& offRow,
                             std::span<const std::uint8_t> backPointer, std::vector<std::uint8_t>& out) {
  const std::vector<ColumnPlacement>& placements = layout_.placements();
  const auto storedCount = static_cast<std::size_t>(layout_.storedColumnCount());
  const auto varCount = static_cast<std::size_t>(layout_.variableColumnCount());
  fixed_.assign(layout_.fixedLength(), 0);
  varData_.clear();
  varEnds_.assign(varCount, 0);
  // Which variable slots hold a value (a NULL one before the last stored
  // one is stored empty).
  std::size_t lastVar = 0;  // 1 + the last non-NULL slot
  // One bit per stored column, indexed by physicalOrdinal - 1; 128 bytes hold 1024 bits.
  std::uint8_t nullBitmap[128] = {};
  // Values are placed slot by slot; slots are in column order, so the data
  // grows in slot order.
  std::size_t slot = 0;
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    const ColumnPlacement& p = placements[i];
    if (!p.stored) continue;
    const ColumnDescription& c = table_.columns[i];
    const BenchValue& v = row[i];
    // A negative leafOffset marks a variable column whose slot is -leafOffset - 1, so -1 is slot
    // 0.
    if (p.leafOffset < 0) {
      const auto k = static_cast<std::size_t>(-p.leafOffset - 1);
      // Slots come in column order: any skipped ones end where the data is.
      for (; slot < k; ++slot) varEnds_[slot] = static_cast<std::uint16_t>(varData_.size());
      if (v.null) {
        nullBitmap[(p.physicalOrdinal - 1) / 8] |= static_cast<std::uint8_t>(1u << ((p.physicalOrdinal - 1) % 8));
        // A NULL slot ends where the data already ends, so it has zero length.
        varEnds_[slot++] = static_cast<std::uint16_t>(varData_.size());
        continue;
      }
      value_.clear();
      appendStoredValue(c, v, value_);
      std::uint16_t complex = 0;
      // Large values of max types are replaced by the root bytes offRow returns, and their end
      // offset carries kComplexOffsetBit.
      if (ValueEncoder::isMaxType(c) && value_.size() > TableRowLayout::kMaxInRow) {
        const std::vector<std::uint8_t> root = offRow(value_);
        varData_.insert(varData_.end(), root.begin(), root.end());
        complex = kComplexOffsetBit;
      } else {
        varData_.insert(varData_.end(), value_.begin(), value_.end());
      }
      varEnds_[slot++] = static_cast<std::uint16_t>(varData_.size() | complex);
      // Only non-NULL slots advance lastVar, so trailing NULL slots are dropped.
      lastVar = slot;
      continue;
    }
    if (v.null) {
      nullBitmap[(p.physicalOrdinal - 1) / 8] |= static_cast<std::uint8_t>(1u << ((p.physicalOrdinal - 1) % 8));
      continue;
    }
    // Fixed offsets count from the record start, past the 4 bytes of status A, status B and the
    // fixed-length word.
    const auto at = static_cast<std::size_t>(p.leafOffset - 4);
    if (c.type == xtype::kBit) {
      // Bit columns share a byte, and bitPosition selects the bit.
      if (v.i) fixed_[at] |= static_cast<std::uint8_t>(1u << p.bitPosition);
      continue;
    }
    value_.clear();
    appendStoredValue(c, v, value_);
    // Copying stops at the end of the fixed part.
    for (std::size_t k = 0; k < value_.size() && at + k < fixed_.size(); ++k) fixed_[at + k] = value_[k];
  }
  // Trailing NULL slots are left out; with a back pointer they are kept
  // (empty) and the pointer follows them.
  std::size_t varsStored = backPointer.empty() ? lastVar : varCount + 1;
  const std::size_t dataEnd =
      backPointer.empty() ? (lastVar ? (varEnds_[lastVar - 1] & ~kComplexOffsetBit) : 0) : varData_.size();
  if (!backPointer.empty()) {
    for (; slot < varCount; ++slot) varEnds_[slot] = static_cast<std::uint16_t>(varData_.size());
    varData_.insert(varData_.end(), backPointer.begin(), backPointer.end());
    varEnds_.push_back(static_cast<std::uint16_t>(varData_.size() | kComplexOffsetBit));
  }

  out.clear();
  // The kind sits above the null-bitmap flag bit.
  std::uint8_t statusA = static_cast<std::uint8_t>((static_cast<std::uint8_t>(kind) << 1) | kStatusNullBitmap);
  if (varsStored != 0) statusA |= kStatusVarColumns;
  out.push_back(statusA);
  out.push_back(0);
  put16(out, static_cast<std::uint16_t>(4 + fixed_.size()));
  out.insert(out.end(), fixed_.begin(), fixed_.end());
  put16(out, static_cast<std::uint16_t>(storedCount));
  // ceil(storedCount / 8) bitmap bytes; for example, 9 columns take 2.
  out.insert(out.end(), nullBitmap, nullBitmap + (storedCount + 7) / 8);
  if (varsStored == 0) return;
  put16(out, static_cast<std::uint16_t>(varsStored));
  // Offsets in the record are absolute: data begins after the count and 2 bytes per offset. The
  // complex bit is carried over.
  const std::size_t dataStart = out.size() + 2 * varsStored;
  for (std::size_t k = 0; k < varsStored; ++k) {
    const std::uint16_t end = varEnds_[k];
    put16(out, static_cast<std::uint16_t>((dataStart + (end & ~kComplexOffsetBit)) | (end & kComplexOffsetBit)));
  }
  out.insert(out.end(), varData_.begin(),
             varData_.begin() + static_cast<std::ptrdiff_t>(backPointer.empty() ? dataEnd : varData_.size()));
}

void CdEncoder::begin() {
  codes_.clear();
  shortData_.clear();
  longData_.clear();
  longEnds_.clear();
}

void CdEncoder::null() { codes_.push_back(cdcode::kNull); }
void CdEncoder::empty() { codes_.push_back(cdcode::kEmpty); }

void CdEncoder::value(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    empty();
  } else if (bytes.size() <= 8) {
    // Short codes 2..9 are the length plus one; a 3-byte value gets code 4.
    codes_.push_back(static_cast<std::uint8_t>(1 + bytes.size()));
    shortData_.insert(shortData_.end(), bytes.begin(), bytes.end());
  } else {
    codes_.push_back(cdcode::kLong);
    longData_.insert(longData_.end(), bytes.begin(), bytes.end());
    // Long ends are cumulative offsets into the long region.
    longEnds_.push_back(static_cast<std::uint16_t>(longData_.size()));
  }
}

void CdEncoder::dictionary(std::uint8_t symbol) {
  codes_.push_back(cdcode::kDictionary);
  shortData_.push_back(symbol);
}

void CdEncoder::finish(std::vector<std::uint8_t>& out) {
  const std::size_t n = codes_.size();
  const bool hasLong = !longEnds_.empty();
  out.clear();
  // Header byte 0x01, with 0x20 added when a long region follows.
  out.push_back(static_cast<std::uint8_t>(0x01 | (hasLong ? 0x20 : 0)));
  out.push_back(static_cast<std::uint8_t>(n));
  // Column i in the low nibble when i is even; an unused high nibble is 1.
  for (std::size_t i = 0; i < n; i += 2)
    out.push_back(static_cast<std::uint8_t>(codes_[i] | ((i + 1 < n ? codes_[i + 1] : 1) << 4)));
  out.insert(out.end(), shortData_.begin(), shortData_.end());
  if (!hasLong) return;
  // The long region is 0x01, the count of long values, their end offsets, then their bytes.
  out.push_back(0x01);
  put16(out, static_cast<std::uint16_t>(longEnds_.size()));
  for (std::uint16_t end : longEnds_) put16(out, end);
  out.insert(out.end(), longData_.begin(), longData_.end());
}

void appendCompressedValue(const ColumnDescription& c, const BenchValue& v, std::vector<std::uint8_t>& out) {
  switch (c.type) {
    case xtype::kInt:
    case xtype::kMoney:
      appendCompressedInteger(v.i, out);
      return;
    case xtype::kDateTime: {
      const std::uint64_t combined =
          (std::uint64_t(static_cast<std::uint32_t>(v.i)) << 32) | static_cast<std::uint32_t>(v.t * 3 / 10);
      appendCompressedInteger(static_cast<std::int64_t>(combined), out);
      return;
    }
    case xtype::kNVarChar:
      appendCompressedUnicode(v.s, out);
      return;
    // Other types append nothing.
    default:
      return;
  }
}

}  // namespace synth
