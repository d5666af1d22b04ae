#pragma once
// A row of a heap or clustered-index leaf, or the anchor record of a
// page-compressed page, in either row format. The formats are parsed by
// FixedVarRecordParser and CdRecordParser; forwarding stubs are followed by
// ForwardingStubReader. This class decides which applies.

#include <cstddef>
#include <memory>

#include "common/ByteView.h"
#include "engine/CPage_Header.h"
#include "engine/CRecord.h"
#include "engine/RecordParseContext.h"
#include "engine/RecordReadOptions.h"

class CPrimaryRecord : public CRecord {
 public:
  // Parses the record at offset of the page bytes, which may occupy at most
  // roomLength bytes. Never reads outside page or outside the room. A record
  // that fails a check is returned with isBad set. A FixedVar forwarding
  // stub is replaced by the record it points at (read through
  // options.readPage, one level deep); it keeps type ForwardingStub, or gets
  // stubTargetUnreadable and no data when the target cannot be read.
  static std::unique_ptr<CPrimaryRecord> parse(ByteView page, std::size_t offset, int roomLength,
                                               const CPage_Header& header, const RecordReadOptions& options,
                                               const RecordPage* owner);

  // The record at the start of rec, in whichever format its first byte
  // names, in at most room bytes.
  static std::unique_ptr<CPrimaryRecord> parseRecord(ByteView rec, int room, const RecordParseContext& ctx);

  // The deleted-record search's parse at offset (room 8060): the record's
  // length, or -1 for a CD record, a forwarding stub, a type that is not
  // accepted, a page that fails the checks, or a column count out of range.
  // Fixed data and variable entries are not kept.
  static int parseForSearch(ByteView page, std::size_t offset, const CPage_Header& header,
                            const RecordReadOptions& options, CPrimaryRecord& out);

  // The anchor record of a page's compression information: always parsed
  // as a CD record, whatever its header says.
  static std::unique_ptr<CPrimaryRecord> parseAnchor(ByteView bytes, int roomLength, const RecordPage* owner);
};
