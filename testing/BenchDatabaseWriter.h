#pragma once
// Writes the bench database: a data file of about the size asked for, in
// the later layout (SQL Server 2016), holding the bench tables (BenchTables)
// in equal shares of its pages. Rows are made, encoded and written one at a
// time, pages go to the file as they fill (PageStreamFile), the allocation
// maps are kept for the current interval only (StreamAllocator) and the
// catalog is written last (StreamCatalog): memory does not grow with the
// size of the file.
//
// Row r of each table has the values benchRow gives for r (its key is
// r + 1), so what the writer reports is all a test needs to check a reader.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/BenchTables.h"

namespace synth {

struct BenchOptions {
  std::uint64_t sizeMb = 64;
  std::vector<BenchTable> tables = allBenchTables();
  std::uint64_t seed = 1;
  std::u16string databaseName = u"bench";
};

struct BenchTableReport {
  BenchTable table = BenchTable::kNarrow;
  std::uint64_t rowsWritten = 0;    // rows 0 .. rowsWritten-1, ghosts included
  std::uint64_t liveRows = 0;       // what a reader should recover
  std::uint64_t ghostRows = 0;      // deleted records (Heap)
  std::uint64_t forwardedRows = 0;  // live rows behind a forwarding stub (Heap)
  std::uint64_t offRowValues = 0;   // large values stored on LOB pages (Blobs)
  std::uint64_t pages = 0;          // data, index, LOB and IAM pages
};

struct BenchReport {
  bool ok = false;
  std::string error;
  std::uint32_t pageCount = 0;
  std::vector<BenchTableReport> tables;
};

// The smallest size the tool accepts: the catalog and the fixed pages
// already take about a megabyte.
constexpr std::uint64_t kMinBenchSizeMb = 2;

BenchReport writeBenchDatabase(const std::filesystem::path& file, const BenchOptions& options);

}  // namespace synth
