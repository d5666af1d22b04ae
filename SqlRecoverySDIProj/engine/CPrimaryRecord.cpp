#include "engine/CPrimaryRecord.h"

#include <algorithm>

#include "engine/CdRecordParser.h"
#include "engine/FixedVarRecordParser.h"
#include "engine/ForwardingStubReader.h"
#include "engine/RecordBufferPool.h"

using namespace recordlimits;

namespace {

// Parses into out, which holds the room and owner already. Stubs are read
// as far as their pointer.
void parseInto(ByteView whole, const RecordParseContext& ctx, CPrimaryRecord& out) {
  // The record may use its room and no more; reads past it fail like reads
  // past the page.
  const ByteView rec = whole.prefix(out.roomLength);
  if (ctx.header.pageId < 0 || ctx.header.type > kMaxPageType) {
    out.markBad("page header out of range");
    return;
  }
  const auto status = rec.u8(0);
  if (!status) {
    out.markBad("record header past the page", 0);
    return;
  }
  if (!(*status & fixedvar::kCdFormat)) {
    FixedVarRecordParser::parse(rec, *status, ctx, out);
    return;
  }
  const RecordType type = CdRecordParser::recordTypeOf(*status);
  if (!recordTypeTaken(type, ctx.options)) {
    out.isCdFormat = true;
    out.cdRecordType = (*status & cdrecord::kTypeMask) >> 2;
    out.recordType = type;
    out.isBad = true;
    out.typeNotTaken = true;
    return;
  }
  CdRecordParser::parse(rec, out, ctx.options.recordPool);
  if (out.recordType == RecordType::ForwardingStub && !out.isBad) {
    // The compressed stub's layout is not known: its row cannot be reached.
    out.fixedData.reset();
    out.fixedLength = 0;
    out.stubTargetUnreadable = true;
  }
}

std::unique_ptr<CPrimaryRecord> emptyRecord(int room, const RecordPage* owner, RecordBufferPool* pool = nullptr) {
  auto r = pool != nullptr ? pool->takeRecord() : std::make_unique<CPrimaryRecord>();
  r->page = owner;
  r->roomLength = static_cast<std::uint16_t>(std::clamp(room, 0, kPageSize));
  return r;
}

}  // namespace

std::unique_ptr<CPrimaryRecord> CPrimaryRecord::parse(ByteView page, std::size_t offset, int roomLength,
                                                      const CPage_Header& header, const RecordReadOptions& options,
                                                      const RecordPage* owner) {
  const RecordParseContext ctx{header, options, owner};
  auto r = parseRecord(page.tail(offset), roomLength, ctx);
  if (r->recordType == RecordType::ForwardingStub && !r->isCdFormat && !r->isBad)
    return ForwardingStubReader::follow(*r, ctx);
  return r;
}

std::unique_ptr<CPrimaryRecord> CPrimaryRecord::parseRecord(ByteView rec, int room, const RecordParseContext& ctx) {
  auto r = emptyRecord(room, ctx.owner, ctx.options.recordPool);
  parseInto(rec, ctx, *r);
  return r;
}

int CPrimaryRecord::parseForSearch(ByteView page, std::size_t offset, const CPage_Header& header,
                                   const RecordReadOptions& options, CPrimaryRecord& out) {
  const RecordParseContext ctx{header, options, nullptr, true};
  out.roomLength = kMaxRowSize;
  const ByteView rec = page.tail(offset);
  const auto status = rec.u8(0);
  if (!status || (*status & fixedvar::kCdFormat)) return -1;
  parseInto(rec, ctx, out);
  if (out.isBad || out.recordType == RecordType::ForwardingStub) return -1;
  if (out.columnCount <= 0 || out.columnCount >= kMaxFixedVarColumns) return -1;
  return out.recordLength;
}

std::unique_ptr<CPrimaryRecord> CPrimaryRecord::parseAnchor(ByteView bytes, int roomLength, const RecordPage* owner) {
  auto r = emptyRecord(roomLength, owner);
  CdRecordParser::parse(bytes.prefix(r->roomLength), *r);
  return r;
}
