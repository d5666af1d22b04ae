#include "engine/TextRecord.h"

#include "engine/LobStructureBase.h"
#include "engine/RecordFormat.h"

TextRecord::TextRecord(ByteView pageBytes, std::size_t offset, int room) {
  ByteView rec = pageBytes.tail(offset);
  if (room < 0 || std::size_t(room) < rec.size()) rec = ByteView(rec.data(), room < 0 ? 0 : std::size_t(room));
  roomLength = static_cast<std::uint16_t>(rec.size());
  const auto status = rec.u8(0);
  const auto fixedOffset = rec.u16(2);
  if (!status || !fixedOffset) {
    isBad = true;
    return;
  }
  recordType = static_cast<RecordType>((*status & fixedvar::kTypeMask) >> 1);
  hasNullBitmap = (*status & fixedvar::kNullBitmap) != 0;
  hasVarColumns = (*status & fixedvar::kVarColumns) != 0;
  hasVersionInfo = (*status & fixedvar::kVersionInfo) != 0;
  isGhostForwarded = rec.u8Or(1) == 1;

  const int length = int(*fixedOffset) - 4;
  fixedLength = length;
  if (length <= 0 || length >= room) return;
  auto bytes = rec.bytes(4, std::size_t(length));
  if (!bytes) return;
  lobStructure = std::move(*bytes);
  recordLength = 4 + length;
  if (length < int(kStructureHead)) return;  // too short for a head: nothing to read
  const ByteView s = structure();
  blobId = s.u64(0).value_or(0);
  nodeType = s.u16Or(8);
  // A fragment may be short (the tail of a value): any length after the
  // head is data, none is nothing to read.
  dataLength = length - int(kStructureHead);
  if (dataLength == 0 && nodeType == lobnode::kData) nodeType = kNoData;
}
