#include "engine/CPrimaryRecord.h"

#include <algorithm>

#include "engine/CdExpander.h"
#include "engine/PrimaryRecordPage.h"
#include "engine/SparseVector.h"

using namespace recordlimits;

struct CPrimaryRecord::Env {
  const CPage_Header& header;
  const RecordReadOptions& options;
  const RecordPage* owner;
  bool forSearch = false;  // deleted-record search: nothing is kept, stubs are not followed
  bool followStubs = true;
};

namespace {

RecordType cdTypeToRecordType(std::uint8_t cdType) {
  switch (cdType) {
    case cdrecord::kPrimary: return RecordType::Primary;
    case cdrecord::kForwarding: return RecordType::ForwardingStub;
    case cdrecord::kForwarded: return RecordType::Forwarded;
    case cdrecord::kIndex: return RecordType::Index;
    case cdrecord::kGhostIndex: return RecordType::GhostIndex;
    // Ghost empty, ghost data and ghost forwarded rows are all deleted rows.
    default: return RecordType::GhostData;
  }
}

bool typeAccepted(RecordType t, const RecordReadOptions& options) {
  switch (t) {
    case RecordType::Primary:
    case RecordType::Forwarded:
    case RecordType::ForwardingStub: return true;
    case RecordType::GhostData: return options.showDeletedRecords;
    default: return false;
  }
}

bool isGhostLikeType(RecordType t) {
  return t == RecordType::GhostIndex || t == RecordType::GhostData || t == RecordType::GhostVersion;
}

}  // namespace

std::unique_ptr<CPrimaryRecord> CPrimaryRecord::parse(ByteView page, std::size_t offset, int roomLength,
                                                      const CPage_Header& header, const RecordReadOptions& options,
                                                      const RecordPage* owner) {
  auto r = std::make_unique<CPrimaryRecord>();
  r->page = owner;
  Env env{header, options, owner};
  const int room = std::clamp(roomLength, 0, kPageSize);
  r->roomLength = static_cast<std::uint16_t>(room);
  r->parseRecord(page.tail(offset), room, env);
  return r;
}

int CPrimaryRecord::parseForSearch(ByteView page, std::size_t offset, const CPage_Header& header,
                                   const RecordReadOptions& options, CPrimaryRecord& out) {
  Env env{header, options, nullptr, true, false};
  out.roomLength = kMaxRowSize;
  ByteView rec = page.tail(offset);
  const auto status = rec.u8(0);
  if (!status) return -1;
  if (*status & fixedvar::kCdFormat) return -1;
  out.parseRecord(rec, kMaxRowSize, env);
  if (out.isBad || out.recordType == RecordType::ForwardingStub) return -1;
  if (out.columnCount <= 0 || out.columnCount >= kMaxFixedVarColumns) return -1;
  return out.recordLength;
}

std::unique_ptr<CPrimaryRecord> CPrimaryRecord::parseAnchor(ByteView bytes, int roomLength, const RecordPage* owner) {
  auto r = std::make_unique<CPrimaryRecord>();
  r->page = owner;
  const int room = std::clamp(roomLength, 0, kPageSize);
  r->roomLength = static_cast<std::uint16_t>(room);
  r->parseCd(bytes, room);
  return r;
}

void CPrimaryRecord::parseRecord(ByteView whole, int room, const Env& env) {
  // The record may use its room and no more; reads past it fail like reads
  // past the page.
  ByteView rec(whole.data(), std::min<std::size_t>(whole.size(), std::size_t(room)));
  if (env.header.pageId < 0 || env.header.type > kMaxPageType) {
    isBad = true;
    return;
  }
  const auto status = rec.u8(0);
  if (!status) {
    isBad = true;
    return;
  }
  if (*status & fixedvar::kCdFormat) {
    const std::uint8_t cdType = (*status & cdrecord::kTypeMask) >> 2;
    if (!typeAccepted(cdTypeToRecordType(cdType), env.options)) {
      isCdFormat = true;
      cdRecordType = cdType;
      recordType = cdTypeToRecordType(cdType);
      isBad = true;
      typeNotTaken = true;
      return;
    }
    parseCd(rec, room);
    if (recordType == RecordType::ForwardingStub && !isBad) {
      // The compressed stub's layout is not known: its row cannot be reached.
      fixedData.reset();
      fixedLength = 0;
      stubTargetUnreadable = true;
    }
    return;
  }
  parseFixedVar(rec, room, *status, env);
}

void CPrimaryRecord::parseFixedVar(ByteView rec, int room, std::uint8_t status, const Env& env) {
  isCdFormat = false;
  recordType = static_cast<RecordType>((status & fixedvar::kTypeMask) >> 1);
  hasNullBitmap = (status & fixedvar::kNullBitmap) != 0;
  hasVarColumns = (status & fixedvar::kVarColumns) != 0;
  hasVersionInfo = (status & fixedvar::kVersionInfo) != 0;
  isGhostLike = isGhostLikeType(recordType);
  if (!typeAccepted(recordType, env.options)) {
    isBad = true;
    typeNotTaken = true;
    return;
  }
  if (recordType == RecordType::ForwardingStub) {
    if (env.forSearch) return;
    followStub(rec, env);
    return;
  }

  isGhostForwarded = rec.u8Or(1) == 1;
  const auto fixedOffset = rec.u16(2);
  if (!fixedOffset) {
    isBad = true;
    return;
  }
  int pos = 4;
  const int storedFixed = int(*fixedOffset) - 4;
  fixedLength = storedFixed;
  bool hadFixed = false;
  if (storedFixed > 0 && storedFixed < kMaxRowSize && storedFixed <= room) {
    if (env.forSearch) {
      // The search only measures the record.
      hadFixed = true;
      pos += storedFixed;
    } else if (auto bytes = rec.bytes(4, std::size_t(storedFixed))) {
      fixedData = std::move(*bytes);
      hadFixed = true;
      pos += storedFixed;
    }
  }

  const auto count = rec.u16(std::size_t(pos));
  columnCount = static_cast<std::int16_t>(count.value_or(0));
  if (!count || *count == 0 || *count >= kMaxFixedVarColumns) return;
  pos += 2;

  if (hasNullBitmap) {
    const int bitmapBytes = (columnCount + 7) / 8;
    auto bitmap = rec.bytes(std::size_t(pos), std::size_t(bitmapBytes));
    if (!bitmap) {
      isBad = true;
      return;
    }
    if (!env.forSearch) nullBitmap = std::move(*bitmap);
    pos += bitmapBytes;
  }
  recordLength = pos;
  if (hasVarColumns) parseVarColumns(rec, room, pos, hadFixed || hasNullBitmap, env);
  recordLength = pos;
  if (!env.forSearch && recordLength > 0 && recordLength <= room) {
    if (auto raw = rec.bytes(0, std::size_t(recordLength))) rawRecord = std::move(*raw);
  }
}

void CPrimaryRecord::parseVarColumns(ByteView rec, int room, int& pos, bool hasCountField, const Env& env) {
  int count = columnCount;
  if (hasCountField) {
    count = 0;
    if (pos + 2 <= room) count = rec.u16Or(std::size_t(pos));
    pos += 2;
  }
  if (count > columnCount) {
    varColumnCount = 0;
    pos = 0;
    return;
  }
  varColumnCount = static_cast<std::int16_t>(count);
  if (count <= 0 || count >= kMaxFixedVarColumns) return;

  std::vector<std::uint16_t> rawOffsets(std::size_t(count), 0);
  for (int k = 0; k < count; ++k) {
    const int at = pos + 2 * k;
    if (at + 2 > room) break;
    rawOffsets[std::size_t(k)] = rec.u16Or(std::size_t(at));
  }
  pos += 2 * count;

  if (!env.forSearch) varColumns.reserve(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    if (env.options.stopped()) break;
    VarColumnEntry entry;
    std::uint16_t end = rawOffsets[std::size_t(k)];
    if (end & fixedvar::kComplexBit) {
      end &= ~fixedvar::kComplexBit;
      entry.isComplex = 1;
    }
    if (!env.forSearch) varOffsets.push_back(end);
    const int length = int(end) - pos;
    const bool usable = end >= pos && end <= room && end <= kPageSize - 1 && length <= kPageSize - 1 && length != 0 &&
                        pos >= 1 && pos <= kPageSize - 1;
    if (usable) {
      if (env.forSearch) {
        pos = end;
        continue;
      }
      if (auto bytes = rec.bytes(std::size_t(pos), std::size_t(length))) {
        entry.data = std::move(*bytes);
        entry.length = length;
        pos = end;
        const auto& data = *entry.data;
        if (entry.isComplex && length != 16 && data[0] == fixedvar::kSparseVectorKind) {
          sparseColumns = parseSparseVector(ByteView(data));
        }
      }
    }
    if (!env.forSearch) varColumns.push_back(std::move(entry));
  }
}

void CPrimaryRecord::parseCd(ByteView whole, int room) {
  ByteView rec(whole.data(), std::min<std::size_t>(whole.size(), std::size_t(room)));
  isCdFormat = true;
  const auto head = rec.u8(0);
  if (!head) {
    isBad = true;
    return;
  }
  cdRecordType = (*head & cdrecord::kTypeMask) >> 2;
  recordType = cdTypeToRecordType(cdRecordType);
  isGhostLike = isGhostLikeType(recordType);
  isGhostForwarded = cdRecordType == cdrecord::kGhostForwarded;
  hasVersionInfo = (*head & cdrecord::kVersionInfo) != 0;
  hasVarColumns = (*head & cdrecord::kLongData) != 0;
  hasNullBitmap = false;  // NULL is code 0; CD records have no null bitmap

  // Column count: one byte below 128, else 15 bits big-endian with the flag.
  const auto b1 = rec.u8(1);
  if (!b1) {
    isBad = true;
    return;
  }
  int n = *b1;
  std::size_t cdStart = 2;
  if (*b1 & cdrecord::kWideCount) {
    const auto b2 = rec.u8(2);
    if (!b2) {
      isBad = true;
      return;
    }
    n = ((*b1 & 0x7F) << 8) | *b2;
    cdStart = 3;
  }
  if (n == 0 || n > kMaxCdColumns) {
    isBad = true;
    return;
  }
  columnCount = static_cast<std::int16_t>(n);

  cdCodes.reserve(std::size_t(n));
  int shortLength = 0;
  for (int i = 0; i < n; ++i) {
    const auto b = rec.u8(cdStart + std::size_t(i / 2));
    if (!b) {
      isBad = true;
      return;
    }
    const std::uint8_t code = (i % 2 == 0) ? (*b & 0x0F) : (*b >> 4);
    if (code > cdcode::kDictionary) {
      isBad = true;  // codes 13-15 are never written
      return;
    }
    cdCodes.push_back(code);
    shortLength += cdcode::shortBytes(code);
    if (code == cdcode::kLong) ++longColumnCount;
  }

  const int clusterBytes = (n - 1) / cdrecord::kClusterColumns;
  int pos = int(cdStart) + (n + 1) / 2 + clusterBytes;
  if (shortLength > 0) {
    auto region = rec.bytes(std::size_t(pos), std::size_t(shortLength));
    if (!region || shortLength >= kMaxRowSize) {
      isBad = true;
      return;
    }
    fixedData = std::move(*region);
    fixedLength = shortLength;
    pos += shortLength;
  }

  if (hasVarColumns) {
    // Long-data region: flag byte (bit 0 always set), u16 count, count u16
    // cumulative end offsets (0x8000 complex), one cluster byte per 30
    // columns, then the data. A damaged header leaves the code-10 columns
    // without values; the rest of the row still reads.
    const auto flag = rec.u8(std::size_t(pos));
    const auto count = rec.u16(std::size_t(pos) + 1);
    if (flag && (*flag & 0x01) && count && *count > 0 && *count <= n) {
      const int m = *count;
      std::vector<CdLongEntry> entries;
      bool offsetsRead = true;
      for (int k = 0; k < m; ++k) {
        const auto raw = rec.u16(std::size_t(pos) + 3 + 2 * std::size_t(k));
        if (!raw) {
          offsetsRead = false;
          break;
        }
        entries.push_back({static_cast<std::uint16_t>(*raw & 0x7FFF), (*raw & 0x8000) != 0});
      }
      if (offsetsRead) {
        longData = entries;
        const int dataStart = pos + 3 + 2 * m + clusterBytes;
        int previous = 0;
        int furthest = dataStart;
        varColumns.reserve(entries.size());
        for (const auto& e : entries) {
          VarColumnEntry entry;
          entry.isComplex = e.isComplex ? 1 : 0;
          const int length = int(e.endOffset) - previous;
          const int start = dataStart + previous;
          if (length > 0 && start + length <= room && start + length < kPageSize) {
            if (auto bytes = rec.bytes(std::size_t(start), std::size_t(length))) {
              entry.data = std::move(*bytes);
              entry.length = length;
              furthest = std::max(furthest, start + length);
            }
          }
          if (int(e.endOffset) > previous) previous = e.endOffset;
          varColumns.push_back(std::move(entry));
        }
        varColumnCount = static_cast<std::int16_t>(varColumns.size());
        pos = furthest;
      }
    }
  }
  if (hasVersionInfo && pos + cdrecord::kVersionTagSize <= room) pos += cdrecord::kVersionTagSize;
  recordLength = pos;
  if (recordLength > 0 && recordLength <= room) {
    if (auto raw = rec.bytes(0, std::size_t(recordLength))) rawRecord = std::move(*raw);
  }
}

void CPrimaryRecord::followStub(ByteView rec, const Env& env) {
  auto markUnreadable = [this] {
    fixedData.reset();
    fixedLength = 0;
    stubTargetUnreadable = true;
  };
  const auto pageNumber = rec.i32(1);
  const auto fileId = rec.i16(5);
  const auto slot = rec.i16(7);
  if (!pageNumber || !fileId || !slot) {
    markUnreadable();
    return;
  }
  forwardTarget = PageRef{*fileId, *pageNumber, 0, 0};
  forwardSlot = static_cast<std::uint16_t>(*slot);
  // One level only: a forwarded record never points on, so a stub found at
  // the target means damage (or a loop).
  if (!env.followStubs || !env.options.readPage || *slot < 0) {
    markUnreadable();
    return;
  }
  auto bytes = env.options.readPage(*forwardTarget);
  if (!bytes) {
    markUnreadable();
    return;
  }
  PrimaryRecordPage target(std::move(*bytes));
  RecordReadOptions targetOptions = env.options;
  targetOptions.readPage = nullptr;  // stubs at the target are not followed
  target.loadSingleSlot(*slot, targetOptions);
  const CRecord* found = target.record(std::size_t(*slot));
  if (found == nullptr || found->isBad || found->recordLength < 1 || !found->rawRecord) {
    markUnreadable();
    return;
  }

  // The target's bytes are parsed in place of the stub's; the record stays
  // a stub so that the row is taken once, through its stub.
  const std::vector<std::uint8_t> raw = *found->rawRecord;
  const PageRef keepTarget = *forwardTarget;
  const std::uint16_t keepSlot = forwardSlot;
  const bool expandedThere = found->cdExpanded;
  *static_cast<CRecord*>(this) = CRecord();
  page = env.owner;
  forwardTarget = keepTarget;
  forwardSlot = keepSlot;
  roomLength = static_cast<std::uint16_t>(raw.size());
  Env again{env.header, targetOptions, env.owner, false, false};
  parseRecord(ByteView(raw), int(raw.size()), again);
  if (isCdFormat && !isBad && expandedThere) {
    // A compressed target is expanded against its own page's anchor and
    // dictionary, which this page does not have.
    cdValues = found->cdValues;
    cdNullFlags = found->cdNullFlags;
    fixedData = found->fixedData;
    fixedLength = found->fixedLength;
    varColumns = found->varColumns;
    cdExpanded = true;
  }
  if (isBad || stubTargetUnreadable) {
    markUnreadable();
    isBad = false;
  }
  recordType = RecordType::ForwardingStub;
}
