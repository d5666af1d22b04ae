#pragma once
// What a record parser needs to know besides the record's bytes.

#include "engine/CPage_Header.h"
#include "engine/RecordFormat.h"
#include "engine/RecordReadOptions.h"

class RecordPage;

struct RecordParseContext {
  const CPage_Header& header;
  const RecordReadOptions& options;
  const RecordPage* owner = nullptr;
  // The deleted-record search only measures records: no bytes are kept.
  bool forSearch = false;
};

// Whether the run takes a record of this type as a row (deleted rows only
// when they are shown; index records never).
inline bool recordTypeTaken(RecordType t, const RecordReadOptions& options) {
  switch (t) {
    case RecordType::Primary:
    case RecordType::Forwarded:
    case RecordType::ForwardingStub:
      return true;
    case RecordType::GhostData:
      return options.showDeletedRecords;
    default:
      return false;
  }
}

inline bool isGhostLikeRecordType(RecordType t) {
  return t == RecordType::GhostIndex || t == RecordType::GhostData || t == RecordType::GhostVersion;
}
