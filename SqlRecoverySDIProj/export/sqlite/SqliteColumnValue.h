#pragma once
// How a recovered column is kept in SQLite without changing a value: the
// storage class of its values, the declared type of its SQLite column (so
// that SQLite's type affinity never converts them: a declared type that
// gives NUMERIC affinity would turn a 38-digit decimal text into a lossy
// real), and each value converted from its materialised text.

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "rows/MaterializedRow.h"

enum class SqliteStorage { Integer, Real, Text, Blob };

// Integers and bit (and identity decimals that fit 64 bits) as integers,
// float and real as reals, the binary types as blobs, everything else
// (decimal, money, date/time, uniqueidentifier, character data, xml,
// sql_variant) as text.
SqliteStorage sqliteStorageOf(const ColumnDefinition& column);

// The affinity SQLite gives a declared type (its documented rules).
enum class SqliteAffinity { Integer, Text, Blob, Real, Numeric };
SqliteAffinity sqliteAffinityOf(const std::string& declaredType);

// The declared type: the T-SQL type name where its affinity keeps the values
// as they are bound, otherwise "TEXT " + that name (e.g. "TEXT decimal(38,10)");
// "(max)" is left out ("nvarchar"), as SQLite takes only numbers there.
std::string sqliteDeclaredType(const ColumnDefinition& column);

struct SqliteValue {
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;  // UTF-8
  std::vector<std::uint8_t> blob;
};

// One value. A text that does not read as its storage class (a damaged or
// placeholder value) is kept as text rather than lost.
SqliteValue sqliteValueOf(const MaterializedColumn& value, SqliteStorage storage);

// A datetimeoffset text as ISO 8601: the offset follows the time without
// the blank the row texts put before it.
std::u16string isoOffsetText(const std::u16string& text);
