#pragma once
// A column's type as a person writes it in T-SQL: "nvarchar(max)" rather
// than the stored byte length -1, "nchar(5)" in characters, "numeric(9,2)",
// "datetimeoffset(7)" with its scale rather than its stored size. For
// people and other tools (the object tree, the command line's schema, the
// SQLite export's metadata); the scripts keep their own texts.

#include <cstdint>
#include <string>

#include "catalog/ColumnDefinition.h"

std::u16string columnTypeName(const ColumnDefinition& column);

// The declared byte length of a column, from the part of typeText between
// the first "(" and the first ")": text is "max" for -1 and "8000" when the
// length is missing; bytes is the number (0 when not a number).
struct DeclaredLength {
  std::u16string text;
  std::int64_t bytes = 0;
};
DeclaredLength declaredLengthOf(const std::u16string& typeText);
