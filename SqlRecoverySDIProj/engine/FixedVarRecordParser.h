#pragma once
// The FixedVar row format: status bytes, fixed-length data, column count,
// null bitmap, variable-column offsets and data. A forwarding stub is read
// as far as its pointer; following it is ForwardingStubReader's job.

#include <cstdint>

#include "common/ByteView.h"
#include "engine/CRecord.h"
#include "engine/RecordParseContext.h"

class FixedVarRecordParser {
 public:
  // rec starts at the record and ends where its room ends. A record that
  // fails a check gets isBad and the reason.
  static void parse(ByteView rec, std::uint8_t status, const RecordParseContext& ctx, CRecord& out);

 private:
  // hasCountField: the record has fixed data or a null bitmap, so the
  // variable-column count is stored; otherwise it is the column count.
  static void parseVarColumns(ByteView rec, int& pos, bool hasCountField, const RecordParseContext& ctx, CRecord& out);
  static void readStubPointer(ByteView rec, CRecord& out);
};
