#pragma once
// One column of a table definition. In a materialised row the same structure
// carries the column's value text in valueText.

#include <cstdint>
#include <string>

// physicalOrdinal of a computed column, which is not stored in the row.
inline constexpr std::int32_t kComputedOrdinal = -99;
// physicalOrdinal of the one column of a table whose columns the catalog
// lost: it holds each record's bytes, as varbinary.
inline constexpr std::int32_t kRawRecordOrdinal = -98;

struct ColumnDefinition {
  std::int32_t columnId = 0;
  std::u16string name;
  std::int32_t typeIndex = 3;  // type class 0-34
  std::u16string typeText;     // type name + "(" + max byte length + ")", -1 for max
  std::uint8_t isNullable = 1;
  std::uint8_t isSparse = 0;
  // Definition: a computed column's expression; materialised row: the value.
  std::u16string valueText;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  // The column's id in the stored row; kComputedOrdinal for a computed
  // column, which is not stored.
  std::int32_t physicalOrdinal = 0;
  std::uint8_t hasLayoutInfo = 0;
  // Fixed column: offset of its value from the record start; variable
  // column: one's complement of its variable index (-1 for the first).
  std::int16_t leafOffset = 0;
  // 7.0/2000 layout: syscolumns.xoffset, the same convention as leafOffset.
  std::int16_t legacyOffset = 0;
  // The column's NULL flag is bit nullBit - 1 of the null bitmap.
  std::int32_t nullBit = 0;
  std::uint8_t isPrimaryKey = 0;
  std::uint8_t isUniqueIndexKey = 0;
  std::uint8_t isUniqueConstraintKey = 0;
  std::uint8_t isForeignKey = 0;
  std::uint8_t isRowGuid = 0;
  std::u16string referencedTable;
  std::u16string referencedColumn;
  std::u16string identityText;  // "identity(seed,increment)", empty without identity
  // A key column sorted descending in the table's unique index or key.
  std::uint8_t isDescendingKey = 0;
  std::int32_t collationId = 0;

  // Facts of the columns row that the exports and decoders also need.
  std::uint8_t typeId = 0;
  std::int32_t userTypeId = 0;
  std::int16_t maxLength = 0;
  std::uint8_t bitPosition = 0;  // bit columns: the bit within its byte
  std::uint8_t isIdentity = 0;
  std::uint8_t isComputed = 0;
};
