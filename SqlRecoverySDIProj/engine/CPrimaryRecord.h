#pragma once
// A row of a heap or clustered-index leaf, or the anchor record of a
// page-compressed page, in either row format.

#include <cstddef>
#include <memory>

#include "common/ByteView.h"
#include "engine/CPage_Header.h"
#include "engine/CRecord.h"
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

  // The deleted-record search's parse at offset (room 8060): the record's
  // length, or -1 for a CD record, a forwarding stub, a type that is not
  // accepted, a page that fails the checks, or a column count out of range.
  // Fixed data and variable entries are not kept.
  static int parseForSearch(ByteView page, std::size_t offset, const CPage_Header& header,
                            const RecordReadOptions& options, CPrimaryRecord& out);

  // The anchor record of a page's compression information: always parsed
  // as a CD record, whatever its header says.
  static std::unique_ptr<CPrimaryRecord> parseAnchor(ByteView bytes, int roomLength, const RecordPage* owner);

 private:
  struct Env;
  void parseRecord(ByteView rec, int room, const Env& env);
  void parseFixedVar(ByteView rec, int room, std::uint8_t status, const Env& env);
  // hasCountField: the record has fixed data or a null bitmap, so the
  // variable-column count is stored; otherwise it is the column count.
  void parseVarColumns(ByteView rec, int room, int& pos, bool hasCountField, const Env& env);
  void parseCd(ByteView rec, int room);
  void followStub(ByteView rec, const Env& env);
};
