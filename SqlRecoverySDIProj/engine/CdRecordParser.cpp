#include "engine/CdRecordParser.h"

#include <algorithm>

#include "common/ByteCursor.h"
#include "engine/RecordBufferPool.h"
#include "engine/RecordParseContext.h"

using namespace recordlimits;

namespace {

RecordType cdTypeToRecordType(std::uint8_t cdType) {
  switch (cdType) {
    case cdrecord::kPrimary:
      return RecordType::Primary;
    case cdrecord::kForwarding:
      return RecordType::ForwardingStub;
    case cdrecord::kForwarded:
      return RecordType::Forwarded;
    case cdrecord::kIndex:
      return RecordType::Index;
    case cdrecord::kGhostIndex:
      return RecordType::GhostIndex;
    // Ghost empty, ghost data and ghost forwarded rows are all deleted rows.
    default:
      return RecordType::GhostData;
  }
}

// The long-data region: flag byte (bit 0 always set), u16 count, count u16
// cumulative end offsets (0x8000 complex), one cluster byte per 30
// columns, then the data. A damaged header leaves the code-10 columns
// without values; the rest of the row still reads. Gives the offset just
// past the furthest value read (pos when nothing was read).
int parseLongData(ByteView rec, int pos, int clusterBytes, CRecord& out, RecordBufferPool* pool) {
  const int room = out.roomLength;
  const auto flag = rec.u8(std::size_t(pos));
  const auto count = rec.u16(std::size_t(pos) + 1);
  if (!flag || !(*flag & 0x01) || !count || *count == 0 || *count > out.columnCount) return pos;
  const int m = *count;
  // The offsets must all be there before any is kept.
  if (!rec.contains(std::size_t(pos) + 3, 2 * std::size_t(m))) return pos;
  std::vector<CdLongEntry>& entries = out.longData;
  entries.clear();
  for (int k = 0; k < m; ++k) {
    const std::uint16_t raw = rec.u16Or(std::size_t(pos) + 3 + 2 * std::size_t(k));
    entries.push_back({static_cast<std::uint16_t>(raw & 0x7FFF), (raw & 0x8000) != 0});
  }
  const int dataStart = pos + 3 + 2 * m + clusterBytes;
  int previous = 0;
  int furthest = dataStart;
  out.varColumns.reserve(entries.size());
  for (const auto& e : entries) {
    VarColumnEntry entry;
    entry.isComplex = e.isComplex ? 1 : 0;
    const int length = int(e.endOffset) - previous;
    const int start = dataStart + previous;
    if (length > 0 && start + length <= room && start + length < kPageSize) {
      if (const auto bytes = rec.sub(std::size_t(start), std::size_t(length))) {
        assignRecordBytes(pool, entry.data, *bytes);
        entry.length = length;
        furthest = std::max(furthest, start + length);
      }
    }
    if (int(e.endOffset) > previous) previous = e.endOffset;
    out.varColumns.push_back(std::move(entry));
  }
  out.varColumnCount = static_cast<std::int16_t>(out.varColumns.size());
  return furthest;
}

}  // namespace

RecordType CdRecordParser::recordTypeOf(std::uint8_t header) {
  return cdTypeToRecordType((header & cdrecord::kTypeMask) >> 2);
}

void CdRecordParser::parse(ByteView rec, CRecord& out, RecordBufferPool* pool) {
  const int room = out.roomLength;
  out.isCdFormat = true;
  ByteCursor cursor(rec);
  const auto head = cursor.u8("record header");
  if (!head) {
    out.markBad(cursor.failure(), 0);
    return;
  }
  out.cdRecordType = (*head & cdrecord::kTypeMask) >> 2;
  out.recordType = cdTypeToRecordType(out.cdRecordType);
  out.isGhostLike = isGhostLikeRecordType(out.recordType);
  out.isGhostForwarded = out.cdRecordType == cdrecord::kGhostForwarded;
  out.hasVersionInfo = (*head & cdrecord::kVersionInfo) != 0;
  out.hasVarColumns = (*head & cdrecord::kLongData) != 0;
  out.hasNullBitmap = false;  // NULL is code 0; CD records have no null bitmap

  // Column count: one byte below 128, else 15 bits big-endian with the flag.
  const auto b1 = cursor.u8("column count");
  if (!b1) {
    out.markBad(cursor.failure(), int(cursor.failureOffset()));
    return;
  }
  int n = *b1;
  if (*b1 & cdrecord::kWideCount) {
    const auto b2 = cursor.u8("column count");
    if (!b2) {
      out.markBad(cursor.failure(), int(cursor.failureOffset()));
      return;
    }
    n = ((*b1 & 0x7F) << 8) | *b2;
  }
  const std::size_t cdStart = cursor.pos();
  if (n == 0 || n > kMaxCdColumns) {
    out.markBad("column count out of range", 1);
    return;
  }
  out.columnCount = static_cast<std::int16_t>(n);

  out.cdCodes.reserve(std::size_t(n));
  int shortLength = 0;
  for (int i = 0; i < n; ++i) {
    const auto b = rec.u8(cdStart + std::size_t(i / 2));
    if (!b) {
      out.markBad("column descriptor codes", int(cdStart) + i / 2);
      return;
    }
    const std::uint8_t code = (i % 2 == 0) ? (*b & 0x0F) : (*b >> 4);
    if (code > cdcode::kDictionary) {
      out.markBad("column descriptor code 13-15, never written", int(cdStart) + i / 2);
      return;
    }
    out.cdCodes.push_back(code);
    shortLength += cdcode::shortBytes(code);
    if (code == cdcode::kLong) ++out.longColumnCount;
  }

  const int clusterBytes = (n - 1) / cdrecord::kClusterColumns;
  int pos = int(cdStart) + (n + 1) / 2 + clusterBytes;
  if (shortLength > 0) {
    cursor.seek(std::size_t(pos));
    const auto region = cursor.sub(std::size_t(shortLength), "short-data region");
    if (!region || shortLength >= kMaxRowSize) {
      out.markBad(region ? "short-data region longer than a row" : cursor.failure(), pos);
      return;
    }
    assignRecordBytes(pool, out.fixedData, *region);
    out.fixedLength = shortLength;
    pos += shortLength;
  }

  if (out.hasVarColumns) pos = parseLongData(rec, pos, clusterBytes, out, pool);
  if (out.hasVersionInfo && pos + cdrecord::kVersionTagSize <= room) pos += cdrecord::kVersionTagSize;
  out.recordLength = pos;
  if (out.recordLength > 0 && out.recordLength <= room) {
    if (const auto raw = rec.sub(0, std::size_t(out.recordLength))) assignRecordBytes(pool, out.rawRecord, *raw);
  }
}
