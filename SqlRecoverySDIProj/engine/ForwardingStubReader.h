#pragma once
// Follows a FixedVar forwarding stub to the record it points at, one level
// deep: a forwarded record never points on, so a stub found at the target
// means damage (or a loop).

#include <memory>

#include "engine/CPrimaryRecord.h"
#include "engine/RecordParseContext.h"

class ForwardingStubReader {
 public:
  // A new record parsed from the target's bytes in place of the stub's. It
  // keeps type ForwardingStub (so the row is taken once, through its stub)
  // and the stub's pointer; when the target cannot be read it has no data
  // and stubTargetUnreadable.
  static std::unique_ptr<CPrimaryRecord> follow(const CRecord& stub, const RecordParseContext& ctx);
};
