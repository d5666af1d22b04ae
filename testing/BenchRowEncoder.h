#pragma once
// The bench writer's records, encoded into buffers that are reused from row
// to row. TableRowLayout::record with RecordBuilder, and CdRecordBuilder
// with the cdvalue encoders, make the same bytes (the tests hold these
// encoders to them, row for row), but allocate for every value; at millions
// of rows that is most of the writer's time.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "testing/BenchTables.h"
#include "testing/RecordBuilder.h"
#include "testing/TableRowLayout.h"

namespace synth {

// The off-row form (in-row root) of a large value, given its bytes.
using BenchOffRow = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> value)>;

// FixedVar records of one table, as TableRowLayout::record lays them out.
class FixedVarEncoder {
 public:
  explicit FixedVarEncoder(const TableDescription& table);

  // The record of a row into out (replacing what it held). Values of (max)
  // columns longer than TableRowLayout::kMaxInRow go through offRow. A
  // forwarded record gets the back pointer as its last variable column.
  void encode(const std::vector<BenchValue>& row, RecordKind kind, const BenchOffRow& offRow,
              std::span<const std::uint8_t> backPointer, std::vector<std::uint8_t>& out);

  std::size_t fixedLength() const { return layout_.fixedLength(); }

 private:
  const TableDescription& table_;
  TableRowLayout layout_;
  std::vector<std::uint8_t> fixed_;
  std::vector<std::uint8_t> value_;
  std::vector<std::uint8_t> varData_;
  std::vector<std::uint16_t> varEnds_;  // end offsets relative to the variable data, complex bit included
};

// A CD record of fewer than 31 columns (one cluster), as CdRecordBuilder
// builds it: call begin, then one of the column calls per column in order,
// then finish.
class CdEncoder {
 public:
  void begin();
  void null();
  void empty();
  // 1..8 bytes as a short value, longer ones in the long region; no bytes
  // is code 1, as CdRecordBuilder::value has it.
  void value(std::span<const std::uint8_t> bytes);
  void dictionary(std::uint8_t symbol);
  // The primary record into out (replacing what it held).
  void finish(std::vector<std::uint8_t>& out);

 private:
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint8_t> shortData_;
  std::vector<std::uint8_t> longData_;
  std::vector<std::uint16_t> longEnds_;
};

// The row-compression form of a non-NULL value of the Narrow layout's
// types (int, money, datetime, nvarchar), appended to out: what
// compressedValue returns.
void appendCompressedValue(const ColumnDescription& column, const BenchValue& value, std::vector<std::uint8_t>& out);

}  // namespace synth
