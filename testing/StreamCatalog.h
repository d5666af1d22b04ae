#pragma once
// The catalog of a file written by StreamAllocator, in the later layout of
// SQL Server 2016 (version 852): tables whose pages were placed elsewhere
// (first page, root, first IAM page, page and row counts known only after
// their rows were written) get the rows DatabaseBuilder gives its tables in
// sysschobjs, syscolpars, sysrowsets, sysallocunits, sysrscols,
// sysidxstats and sysiscols, beside the built-in types, sysfiles1 and the
// system tables' own rows. The catalog's pages are written last, through
// the same allocator, so the file's maps cover them too.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/PageStreamFile.h"
#include "testing/StreamAllocator.h"
#include "testing/TableDescription.h"

namespace synth {

// Where a table's pages went and what they hold.
struct PlacedTable {
  const TableDescription* schema = nullptr;  // columns and indexes; rows unused
  std::uint32_t objectId = 0;
  std::uint64_t rowsetId = 0;
  std::uint64_t dataUnit = 0;
  std::uint64_t lobUnit = 0;    // 0 when the table has no large columns
  std::uint32_t firstPage = 0;  // first data page (head of the leaf chain)
  std::uint32_t rootPage = 0;   // 0 for heaps
  std::uint32_t firstIam = 0;
  std::uint64_t usedPages = 0;  // data, index and IAM pages of the unit
  std::uint32_t lobFirstPage = 0;
  std::uint32_t lobFirstIam = 0;
  std::uint64_t lobUsedPages = 0;
  std::uint64_t rowCount = 0;     // live rows
  std::uint8_t compression = 0;   // sysrowsets.cmprlevel: 0 none, 1 row, 2 page
  std::int64_t lastIdentity = 0;  // current value of the identity column
};

class StreamCatalog {
 public:
  static constexpr std::uint16_t kVersion = 852;

  StreamCatalog(std::u16string databaseName, std::uint32_t collationId);

  const std::u16string& databaseName() const { return name_; }
  std::uint32_t collationId() const { return collationId_; }

  // Ids as SQL Server mints them for user objects and for rowsets and
  // allocation units.
  std::uint32_t newObjectId();
  std::uint64_t newUnitId();

  // The catalog rows of one table.
  void addTable(const PlacedTable& table);
  // Lays the system tables out on pages of their own units and writes them;
  // returns the first page of sysallocunits, which the boot page names.
  std::uint32_t write(StreamAllocator& alloc, PageStreamFile& out);

 private:
  void addRow(std::uint32_t systemTable, std::vector<std::uint8_t> row);

  std::u16string name_;
  std::uint32_t collationId_;
  std::uint32_t nextObject_ = 0;
  std::uint32_t nextUnit_ = 0;
  std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> rows_;  // by system object id
};

}  // namespace synth
