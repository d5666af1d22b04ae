#pragma once
// A column's type as a person writes it in T-SQL: "nvarchar(max)" rather
// than the stored byte length -1, "nchar(5)" in characters, "numeric(9,2)",
// "datetimeoffset(7)" with its scale rather than its stored size. For
// people and other tools (the command line's schema, the SQLite export's
// metadata); the scripts keep their own texts.

#include <string>

#include "catalog/ColumnDefinition.h"

std::u16string columnTypeName(const ColumnDefinition& column);
