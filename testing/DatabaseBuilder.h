#pragma once
// Turns a DatabaseDescription into a whole primary data file of the later
// catalog layout (SQL Server 2012 and later shapes, chosen by the
// description's version): file header, PFS, GAM, SGAM, DIFF and ML pages,
// the boot page, every table's data pages (heaps unlinked, clustered leaf
// pages linked by prev/next with index levels above), nonclustered index
// pages, IAM pages, LOB pages, and the catalog: sysschobjs, syscolpars,
// sysrowsets (row counts), sysallocunits, sysrscols, sysidxstats, sysiscols,
// sysobjvalues (module texts, computed column texts), sysscalartypes (the
// built-in types), syssingleobjrefs (foreign keys) and sysfiles1. Only
// format facts are used; the engine is never asked.
//
// A description of version 611 gives the SQL Server 2005 file: no
// sysrscols; each stored column of a table's data rowset has a row in
// sysrowsetcolumns (4, rowset column id -> hobt column id) and one in
// syshobtcolumns (13, type, length, leaf offset, bit position, null bit),
// the sizes sysrowsets carries later are in syshobts (15), sysrowsets and
// sysallocunits have their shorter 2005 shapes and the date and time types
// of 2008 are not among the built-in types. The internal-level fields of
// syshobtcolumns (offsetint, nullbitint, ...) are left zero.
//
// A description of version 539 gives the file SQL Server 2000 writes
// instead: the catalog in sysobjects (1), sysindexes (2, with first page,
// root, first IAM page and row counts), syscolumns (3, with xoffset,
// typestat, bitpos, autoval), systypes (4), syscomments (6, module,
// constraint and computed-column texts) and sysfiles1 (8); data pages with
// header index id 0, IAM and index pages with their index id, text pages
// with 255; the allocation pages under object 99; torn bits on every page.
// Not written in that layout: foreign keys (sysreferences), and computed
// columns keep the later layout's placement (no null bit of their own),
// which a 2000 file would not have.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/FileBuilder.h"
#include "testing/PageAllocator.h"
#include "testing/SystemTableLayouts.h"
#include "testing/TableDescription.h"

namespace synth {

class LobWriter;

struct BuiltTable {
  std::u16string name;
  std::uint32_t objectId = 0;
  std::uint64_t rowsetId = 0;
  std::uint64_t dataUnit = 0;            // IN_ROW_DATA allocation unit
  std::uint64_t lobUnit = 0;             // LOB_DATA unit, 0 when the table has no large columns
  std::vector<std::uint32_t> dataPages;  // in chain order (forwarded-record pages last)
  std::uint32_t iamPage = 0;
  std::uint32_t rootPage = 0;             // 0 for heaps
  std::uint64_t rowCount = 0;             // live rows (ghosts not counted)
  std::vector<std::uint32_t> stalePages;  // unallocated old copies (staleCopies)
};

class DatabaseBuilder {
 public:
  explicit DatabaseBuilder(DatabaseDescription description);
  ~DatabaseBuilder();

  FileBuilder build();

  // Valid after build().
  const std::vector<BuiltTable>& tables() const { return built_; }
  std::uint32_t firstAllocUnitPage() const { return firstAllocUnitPage_; }
  // Object ids given to modules and constraints, by name.
  const std::map<std::u16string, std::uint32_t>& objectIds() const { return objectIds_; }

 private:
  void assignObjectIds();
  // Where a table's pages went, for its catalog rows.
  struct IndexPlacement {
    const IndexDescription* index = nullptr;
    std::uint64_t rowset = 0, auid = 0;
    std::uint32_t first = 0, root = 0, iam = 0;
    std::size_t pageCount = 0;
    std::uint32_t indexId = 0;
  };
  struct TablePlacement {
    std::size_t dataUnitPages = 0;  // data and index pages of the table's unit
    std::size_t chainPages = 0;     // data pages
    std::uint32_t lobFirst = 0, lobIam = 0;
    std::size_t lobPages = 0;
    std::vector<IndexPlacement> indexes;  // nonclustered
  };

  bool legacy() const;
  void writeTable(std::size_t t);
  void writeModules();
  void writeSystemTables();
  // The 7.0/2000 catalog rows.
  void writeLegacyTableRows(const TableDescription& td, const BuiltTable& bt, const TablePlacement& placed,
                            const std::vector<std::size_t>& clusterKey);
  void writeLegacyModules();
  void writeLegacySystemTables();
  // info: the column count of a table, the column id of a column constraint.
  void addLegacyObject(std::uint32_t id, const std::u16string& name, const char* type, std::uint32_t parent,
                       std::uint16_t info);
  void addLegacyComments(std::uint32_t id, std::uint16_t number, const std::u16string& text);
  void applyDamage();
  CatalogVersion catalogVersion() const;
  std::uint32_t newObjectId(const std::u16string& name);
  std::vector<std::uint8_t> moduleTextValue(const std::u16string& text);

  DatabaseDescription d_;
  PageAllocator alloc_;
  std::map<std::uint32_t, PageBytes> pages_;
  std::vector<BuiltTable> built_;
  std::map<std::u16string, std::uint32_t> objectIds_;
  std::uint32_t nextObjectId_ = 0;
  std::uint32_t nextUnitCounter_ = 0;
  std::uint32_t firstAllocUnitPage_ = 0;
  std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> systemRows_;  // by system object id
  std::vector<std::uint8_t> bigModuleRoot_;  // in-row root of the last module text stored off-row
  std::unique_ptr<LobWriter> moduleLob_;
};

}  // namespace synth
