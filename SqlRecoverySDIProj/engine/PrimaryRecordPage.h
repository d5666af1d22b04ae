#pragma once
// A page of rows (heap or clustered-index leaf) with its page-compression
// state. Loading builds one record per slot, after reading the compression
// information and, when asked, searching the page for records its slot
// array no longer lists.

#include <cstdint>
#include <vector>

#include "engine/DamageReport.h"
#include "engine/PageCompressionInfo.h"
#include "engine/RecordPage.h"
#include "engine/RecordReadOptions.h"

class PrimaryRecordPage : public RecordPage {
 public:
  explicit PrimaryRecordPage(std::vector<std::uint8_t> buffer);
  ~PrimaryRecordPage() override;

  PageCompressionInfo compression;
  // Record offsets after the deleted-record search: the slot offsets, then
  // the offsets it found, in the order found.
  std::vector<std::uint16_t> foundOffsets;

  // Normal load: compression information, the deleted-record search (when
  // both deleted-record switches are on), then one record per slot; CD
  // records are expanded against options.columns.
  void load(const RecordReadOptions& options);

  // Builds only the record of one slot (to follow a forwarding stub): no
  // deleted-record search, and stubs found there are not followed again.
  void loadSingleSlot(int slot, const RecordReadOptions& options);

 private:
  std::unique_ptr<CRecord> buildRecord(std::uint16_t offset, const RecordReadOptions& options) const;
  void report(const RecordReadOptions& options, DamageKind kind, int slot, int offset, const std::string& detail) const;
};
