#include "engine/FixedVarRecordParser.h"

#include "common/ByteCursor.h"
#include "engine/RecordBufferPool.h"
#include "engine/SparseVector.h"

using namespace recordlimits;

void FixedVarRecordParser::parse(ByteView rec, std::uint8_t status, const RecordParseContext& ctx, CRecord& out) {
  const int room = out.roomLength;
  out.isCdFormat = false;
  out.recordType = static_cast<RecordType>((status & fixedvar::kTypeMask) >> 1);
  out.hasNullBitmap = (status & fixedvar::kNullBitmap) != 0;
  out.hasVarColumns = (status & fixedvar::kVarColumns) != 0;
  out.hasVersionInfo = (status & fixedvar::kVersionInfo) != 0;
  out.isGhostLike = isGhostLikeRecordType(out.recordType);
  if (!recordTypeTaken(out.recordType, ctx.options)) {
    out.isBad = true;
    out.typeNotTaken = true;
    return;
  }
  if (out.recordType == RecordType::ForwardingStub) {
    if (!ctx.forSearch) readStubPointer(rec, out);
    return;
  }

  out.isGhostForwarded = rec.u8Or(1) == 1;
  ByteCursor cursor(rec, 2);
  const auto fixedOffset = cursor.u16("fixed-data offset");
  if (!fixedOffset) {
    out.markBad(cursor.failure(), int(cursor.failureOffset()));
    return;
  }
  int pos = 4;
  const int storedFixed = int(*fixedOffset) - 4;
  out.fixedLength = storedFixed;
  bool hadFixed = false;
  if (storedFixed > 0 && storedFixed < kMaxRowSize && storedFixed <= room) {
    if (ctx.forSearch) {
      // The search only measures the record.
      hadFixed = true;
      pos += storedFixed;
    } else if (const auto bytes = rec.sub(4, std::size_t(storedFixed))) {
      assignRecordBytes(ctx.options.recordPool, out.fixedData, *bytes);
      hadFixed = true;
      pos += storedFixed;
    }
  }

  // A column count that cannot be read or is out of range leaves a record
  // without columns (and without length), not a damaged one: the row
  // materialiser and the page load tell such records apart.
  const auto count = rec.u16(std::size_t(pos));
  out.columnCount = static_cast<std::int16_t>(count.value_or(0));
  if (!count || *count == 0 || *count >= kMaxFixedVarColumns) return;
  pos += 2;

  if (out.hasNullBitmap) {
    const int bitmapBytes = (out.columnCount + 7) / 8;
    cursor.seek(std::size_t(pos));
    const auto bitmap = cursor.sub(std::size_t(bitmapBytes), "null bitmap");
    if (!bitmap) {
      out.markBad(cursor.failure(), int(cursor.failureOffset()));
      return;
    }
    if (!ctx.forSearch) assignRecordBytes(ctx.options.recordPool, out.nullBitmap, *bitmap);
    pos += bitmapBytes;
  }
  out.recordLength = pos;
  if (out.hasVarColumns) parseVarColumns(rec, pos, hadFixed || out.hasNullBitmap, ctx, out);
  out.recordLength = pos;
  if (!ctx.forSearch && out.recordLength > 0 && out.recordLength <= room) {
    if (const auto raw = rec.sub(0, std::size_t(out.recordLength)))
      assignRecordBytes(ctx.options.recordPool, out.rawRecord, *raw);
  }
}

void FixedVarRecordParser::parseVarColumns(ByteView rec, int& pos, bool hasCountField, const RecordParseContext& ctx,
                                           CRecord& out) {
  const int room = out.roomLength;
  int count = out.columnCount;
  if (hasCountField) {
    count = 0;
    if (pos + 2 <= room) count = rec.u16Or(std::size_t(pos));
    pos += 2;
  }
  if (count > out.columnCount) {
    // More variable columns than columns: the record has no usable length.
    out.varColumnCount = 0;
    pos = 0;
    return;
  }
  out.varColumnCount = static_cast<std::int16_t>(count);
  if (count <= 0 || count >= kMaxFixedVarColumns) return;

  // The end offsets, read as they are needed; one past the room reads as 0.
  const int offsetsAt = pos;
  pos += 2 * count;

  if (!ctx.forSearch) out.varColumns.reserve(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    if (ctx.options.stopped()) break;
    VarColumnEntry entry;
    const int at = offsetsAt + 2 * k;
    std::uint16_t end = at + 2 <= room ? rec.u16Or(std::size_t(at)) : 0;
    if (end & fixedvar::kComplexBit) {
      end &= ~fixedvar::kComplexBit;
      entry.isComplex = 1;
    }
    if (!ctx.forSearch) out.varOffsets.push_back(end);
    const int length = int(end) - pos;
    // A column whose end lies before its start or outside the room keeps no
    // bytes; the columns after it still read from their own ends.
    const bool usable = end >= pos && end <= room && end <= kPageSize - 1 && length <= kPageSize - 1 && length != 0 &&
                        pos >= 1 && pos <= kPageSize - 1;
    if (usable) {
      if (ctx.forSearch) {
        pos = end;
        continue;
      }
      if (const auto bytes = rec.sub(std::size_t(pos), std::size_t(length))) {
        assignRecordBytes(ctx.options.recordPool, entry.data, *bytes);
        entry.length = length;
        pos = end;
        const auto& data = *entry.data;
        if (entry.isComplex && length != 16 && data[0] == fixedvar::kSparseVectorKind) {
          out.sparseColumns = parseSparseVector(ByteView(data));
        }
      }
    }
    if (!ctx.forSearch) out.varColumns.push_back(std::move(entry));
  }
}

void FixedVarRecordParser::readStubPointer(ByteView rec, CRecord& out) {
  // Status byte, then page (4), file (2) and slot (2) of the target.
  const auto pageNumber = rec.i32(1);
  const auto fileId = rec.i16(5);
  const auto slot = rec.i16(7);
  if (!pageNumber || !fileId || !slot) {
    out.stubTargetUnreadable = true;
    return;
  }
  out.forwardTarget = PageRef{*fileId, *pageNumber, 0, 0};
  out.forwardSlot = static_cast<std::uint16_t>(*slot);
}
