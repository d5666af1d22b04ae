#pragma once
// The CD (compressed) row format: header byte, column count, one 4-bit code
// per column, the short-data region and the long-data region. Values are
// not restored here (CdExpander does that against the page's anchor and
// dictionary).

#include <cstdint>

#include "common/ByteView.h"
#include "engine/CRecord.h"

class RecordBufferPool;

class CdRecordParser {
 public:
  // rec starts at the record and ends where its room ends.
  // pool (optional): where the kept bytes' buffers come from.
  static void parse(ByteView rec, CRecord& out, RecordBufferPool* pool = nullptr);
  // The record type a CD header byte gives, in the FixedVar numbering.
  static RecordType recordTypeOf(std::uint8_t header);
};
