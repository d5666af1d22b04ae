#pragma once
// What the record parser reads of the run: the open-dialog switches, the
// legacy-layout flag, the stop request, a way to read another page (for
// forwarding stubs; reading pages is the data file's business) and the
// current table's columns (for CD expansion only).

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/CdColumn.h"
#include "engine/PageRef.h"

class CKelvraTarnwellProjApp;
class DamageSink;
class RecordBufferPool;

// The raw bytes of a page (8192, or 8193 with the trailing zero of a raw
// read), or nothing when it cannot be read.
using PageFetch = std::function<std::optional<std::vector<std::uint8_t>>(const PageRef&)>;

struct RecordReadOptions {
  bool showDeletedRecords = false;
  bool deepScanDeletedRecords = false;
  bool legacyLayout = false;
  const std::atomic<std::uint8_t>* stopRequested = nullptr;
  // Reads forwarding-stub targets; when empty, stubs cannot be followed.
  PageFetch readPage;
  // The current table's columns in CD slot order; none: CD values are kept
  // as stored.
  const std::vector<CdColumn>* columns = nullptr;
  // Where skipped slots and records are reported; none: not reported.
  DamageSink* damage = nullptr;
  // Spare records and buffers to parse into (a walk over many pages keeps
  // one); none: every record is allocated anew.
  RecordBufferPool* recordPool = nullptr;

  bool stopped() const { return stopRequested != nullptr && stopRequested->load() != 0; }

  // The switches and the stop flag of the run.
  static RecordReadOptions fromApp(const CKelvraTarnwellProjApp& app);
};
