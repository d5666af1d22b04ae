#pragma once
// A parsed record: what the record format isolates of one row (fixed data,
// null bitmap, variable-length entries, CD codes), without interpreting the
// column values. Owns copies of every byte range it keeps.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/PageRef.h"
#include "engine/RecordFormat.h"
#include "engine/RecordOrigin.h"
#include "engine/VarColumnEntry.h"

class RecordPage;

// One entry of the long-data region of a CD record.
struct CdLongEntry {
  std::uint16_t endOffset = 0;  // cumulative, from the start of the long data
  bool isComplex = false;
};

// One column of an expanded CD record, in CD slot order.
struct CdValue {
  enum class State : std::uint8_t {
    Null,     // code 0
    Value,    // bytes hold the value in its ordinary (uncompressed) storage form
    Invalid,  // the stored bytes could not be restored (damage)
  };
  State state = State::Null;
  std::vector<std::uint8_t> bytes;
  // Came from the long-data region (or a long anchor value) rather than the
  // short-data region.
  bool isLong = false;
  // An off-row pointer (text pointer, row-overflow or in-row LOB root), kept
  // as stored.
  bool isComplex = false;
};

class CRecord {
 public:
  CRecord() = default;
  CRecord(const CRecord&) = default;
  CRecord& operator=(const CRecord&) = default;
  CRecord(CRecord&&) = default;
  CRecord& operator=(CRecord&&) = default;
  virtual ~CRecord();

  // --- header ---
  bool isCdFormat = false;
  RecordType recordType = RecordType::Primary;
  std::uint8_t cdRecordType = 0;  // CD records: header bits 2-4 as stored
  bool hasNullBitmap = false;
  bool hasVarColumns = false;  // CD records: the long-data region is present
  bool hasVersionInfo = false;
  bool isGhostLike = false;
  bool isGhostForwarded = false;
  std::uint16_t roomLength = 0;
  bool isBad = false;
  // Why the record was given up, and at which byte of it (set with isBad
  // by the parsers; the damage report carries it).
  const char* badReason = nullptr;
  int badOffset = -1;
  // Set with isBad for a record of a type the run does not take as a row
  // (index records; deleted records unless they are shown): not damage.
  bool typeNotTaken = false;
  // A forwarding stub whose target record could not be read: no data.
  bool stubTargetUnreadable = false;
  // Found by the deleted-record search at an offset the slot array does not
  // list (set by the page load).
  bool foundByDeepScan = false;

  // --- FixedVar parts (CD: the short-data region, after expansion the
  // rebuilt fixed-length area) ---
  std::optional<std::vector<std::uint8_t>> fixedData;
  std::int32_t fixedLength = 0;
  std::int16_t columnCount = 0;
  std::optional<std::vector<std::uint8_t>> nullBitmap;
  std::int16_t varColumnCount = 0;
  std::vector<std::uint16_t> varOffsets;  // top bit cleared
  // FixedVar: the variable-length columns in order. CD: the long-data
  // entries as parsed; after expansion one entry per variable-length column.
  std::vector<VarColumnEntry> varColumns;
  std::int32_t recordLength = 0;  // just past the last byte parsed; 0 when impossible
  std::optional<std::vector<std::uint8_t>> rawRecord;
  std::optional<std::vector<VarColumnEntry>> sparseColumns;

  // --- forwarding stubs ---
  // Where the stub pointed (page, file) and the slot there.
  std::optional<PageRef> forwardTarget;
  std::uint16_t forwardSlot = 0;

  // --- CD format ---
  std::vector<std::uint8_t> cdCodes;  // one ColumnDescriptorCode per column
  std::int32_t longColumnCount = 0;   // number of code-10 columns
  std::vector<CdLongEntry> longData;
  // After expansion: one flag per CD column, set where the code is 0.
  std::vector<std::uint8_t> cdNullFlags;
  // After expansion: one value per CD column (see CdExpander.h).
  std::vector<CdValue> cdValues;
  bool cdExpanded = false;

  // --- LOB read options, set by row materialisation per column ---
  bool asHex = false;
  bool isWide = false;
  bool isVariant = false;

  // The page the record was read from (not owned).
  const RecordPage* page = nullptr;

  RecordOrigin origin() const {
    if (foundByDeepScan) return RecordOrigin::DeepScan;
    return isGhostLike ? RecordOrigin::Deleted : RecordOrigin::Live;
  }

  void markBad(const char* why, int offset = -1) {
    isBad = true;
    if (badReason == nullptr) {
      badReason = why;
      badOffset = offset;
    }
  }

  bool isNull(std::size_t cdSlot) const { return cdSlot < cdNullFlags.size() && cdNullFlags[cdSlot] != 0; }
};
