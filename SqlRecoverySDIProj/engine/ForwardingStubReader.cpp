#include "engine/ForwardingStubReader.h"

#include "engine/PrimaryRecordPage.h"

std::unique_ptr<CPrimaryRecord> ForwardingStubReader::follow(const CRecord& stub, const RecordParseContext& ctx) {
  auto unreadable = [&] {
    auto r = std::make_unique<CPrimaryRecord>();
    r->page = ctx.owner;
    r->roomLength = stub.roomLength;
    r->recordType = RecordType::ForwardingStub;
    r->hasNullBitmap = stub.hasNullBitmap;
    r->hasVarColumns = stub.hasVarColumns;
    r->hasVersionInfo = stub.hasVersionInfo;
    r->forwardTarget = stub.forwardTarget;
    r->forwardSlot = stub.forwardSlot;
    r->stubTargetUnreadable = true;
    return r;
  };
  const int slot = static_cast<std::int16_t>(stub.forwardSlot);
  if (!stub.forwardTarget || stub.stubTargetUnreadable || !ctx.options.readPage || slot < 0) return unreadable();
  auto bytes = ctx.options.readPage(*stub.forwardTarget);
  if (!bytes) return unreadable();

  PrimaryRecordPage target(std::move(*bytes));
  RecordReadOptions targetOptions = ctx.options;
  targetOptions.readPage = nullptr;  // stubs at the target are not followed
  target.loadSingleSlot(slot, targetOptions);
  const CRecord* found = target.record(std::size_t(slot));
  if (found == nullptr || found->isBad || found->recordLength < 1 || !found->rawRecord) return unreadable();

  // The target's bytes are parsed as if they stood at the stub.
  const std::vector<std::uint8_t>& raw = *found->rawRecord;
  const RecordParseContext targetContext{ctx.header, targetOptions, ctx.owner};
  auto r = CPrimaryRecord::parseRecord(ByteView(raw), int(raw.size()), targetContext);
  // A stub at the target would point on: damage, or a loop.
  if (r->isBad || r->stubTargetUnreadable || r->recordType == RecordType::ForwardingStub) return unreadable();
  if (r->isCdFormat && found->cdExpanded) {
    // A compressed target is expanded against its own page's anchor and
    // dictionary, which this page does not have.
    r->cdValues = found->cdValues;
    r->cdNullFlags = found->cdNullFlags;
    r->fixedData = found->fixedData;
    r->fixedLength = found->fixedLength;
    r->varColumns = found->varColumns;
    r->cdExpanded = true;
  }
  r->forwardTarget = stub.forwardTarget;
  r->forwardSlot = stub.forwardSlot;
  r->recordType = RecordType::ForwardingStub;
  return r;
}
