#pragma once
// The user tables of the bench database and their rows. Every value of row
// r of a table follows from the seed, the table and r alone, so a writer
// can make rows by the million without keeping any, and a test can
// regenerate any row it samples to check what a reader made of it.
//
//   Narrow          int identity key, nvarchar(50), datetime, money;
//                   clustered
//   Wide            30 columns of mixed fixed and variable types, some
//                   NULL; clustered
//   Blobs           nvarchar(max) and varbinary(max) values in row, off row
//                   in one piece and over several LOB pages; clustered
//   RowCompressed   the Narrow layout, row compression
//   PageCompressed  the Narrow layout, page compression (rows written in
//                   key order, values that repeat within a page)
//   Heap            the Narrow layout without a key, with forwarded rows
//                   and ghost (deleted) records

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/TableDescription.h"

namespace synth {

enum class BenchTable { kNarrow, kWide, kBlobs, kRowCompressed, kPageCompressed, kHeap };

// All six, in the order the writer writes them.
const std::vector<BenchTable>& allBenchTables();
std::u16string benchTableName(BenchTable table);
// By name, as given on a command line (exact, case-sensitive).
std::optional<BenchTable> benchTableNamed(std::string_view name);

// Columns and the clustered primary key (none for Heap); no rows.
const TableDescription& benchTableSchema(BenchTable table);
// sysrowsets.cmprlevel of the table: 0 none, 1 row, 2 page.
std::uint8_t benchCompression(BenchTable table);

// One generated value in the form its column's type takes:
//   integers and bit         i
//   money, smallmoney        i = value x 10000
//   decimal(p,s)             i = the value's digits without the point
//   float, real              f
//   datetime                 i = days since 1900-01-01, t = milliseconds of
//                            the day (multiples of 10, exact in 1/300 s)
//   date                     i = days since 0001-01-01
//   datetime2                i = days since 0001-01-01, t = 100-ns ticks
//   char, varchar, nchar,
//   nvarchar                 s
//   binary, varbinary        b
//   uniqueidentifier         b = the 16 bytes in the order the text shows
struct BenchValue {
  bool null = false;
  std::int64_t i = 0;
  std::int64_t t = 0;
  double f = 0;
  std::u16string s;
  std::vector<std::uint8_t> b;
};

// Row r (0-based) of a table: one value per column. out is reused, so a
// caller making many rows keeps its buffers.
void benchRow(BenchTable table, std::uint64_t seed, std::uint64_t r, std::vector<BenchValue>& out);

// Heap only: row r is written as a ghost (deleted) record, or moved to a
// page of its own behind a forwarding stub. Never both.
bool benchRowIsGhost(BenchTable table, std::uint64_t seed, std::uint64_t r);
bool benchRowIsForwarded(BenchTable table, std::uint64_t seed, std::uint64_t r);

// The value as the text ValueEncoder reads (a SQL literal without quotes;
// binary as 0x and hex digits). Empty for NULL.
std::u16string benchValueText(const ColumnDescription& column, const BenchValue& value);

// The stored bytes of a non-NULL value in a FixedVar record (the whole
// value for large types), appended to out.
void appendStoredValue(const ColumnDescription& column, const BenchValue& value, std::vector<std::uint8_t>& out);

// The stored form under row compression of a non-NULL value of the Narrow
// layout's types (int, nvarchar, datetime, money); empty means code 1.
std::vector<std::uint8_t> compressedValue(const ColumnDescription& column, const BenchValue& value);

}  // namespace synth
