#pragma once
// Where each column of a table sits in its FixedVar records, as SQL Server
// lays a new table out: stored (non-computed) columns in column order get
// null-bitmap bits 1, 2, ...; fixed-length ones fill the fixed part in
// column order from record offset 4, consecutive bit columns sharing one
// byte (eight to a byte) placed where the first of them falls; variable
// ones take variable slots 1, 2, ... (their leaf offset is -slot). Records
// leave out trailing NULL variable columns, as SQL Server does.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "testing/RecordBuilder.h"
#include "testing/TableDescription.h"

namespace synth {

struct ColumnPlacement {
  bool stored = false;           // false for computed columns
  int physicalOrdinal = 0;       // 1-based among stored columns (the null bit)
  int leafOffset = 0;            // >= 4: fixed offset in the record; < 0: -(variable slot)
  std::uint8_t bitPosition = 0;  // bit columns: bit in their shared byte
};

// What the record gets for a value that lives outside the row: the bytes of
// the complex column (a text pointer or an in-row root).
using OffRowWriter =
    std::function<std::vector<std::uint8_t>(std::size_t column, const std::vector<std::uint8_t>& value)>;

class TableRowLayout {
 public:
  explicit TableRowLayout(const TableDescription& table);

  const std::vector<ColumnPlacement>& placements() const { return placements_; }
  std::size_t fixedLength() const { return fixedLength_; }
  int storedColumnCount() const { return storedCount_; }
  int variableColumnCount() const { return varCount_; }
  // Values longer than this stay in the row for (max) types.
  static constexpr std::size_t kMaxInRow = 4000;

  // The record of one row. offRow is called for text/ntext/image values and
  // for (max) values longer than kMaxInRow. kind selects primary, ghost or
  // forwarded records; a forwarded record gets the back pointer as an extra
  // complex variable column.
  std::vector<std::uint8_t> record(const std::vector<SqlValue>& row, const OffRowWriter& offRow,
                                   RecordKind kind = RecordKind::kPrimary,
                                   const std::vector<std::uint8_t>& backPointer = {}) const;
  // Just the fixed-part bytes of the given columns' values (index keys).
  std::vector<std::uint8_t> keyBytes(const std::vector<SqlValue>& row, const std::vector<std::size_t>& columns) const;

 private:
  const TableDescription& table_;
  std::vector<ColumnPlacement> placements_;
  std::size_t fixedLength_ = 0;
  int storedCount_ = 0;
  int varCount_ = 0;
};

}  // namespace synth
