#pragma once
// The physical column lists of the system base tables, as real data files
// hold them: every column in stored-column order with its fixed size, or
// 0 for a variable-length column. Fixed columns are stored in this order in
// the fixed part, variable ones in this order in the variable part, and
// column i owns null-bitmap bit i.
//
// Later layout (object ids 3, 5, 7, 8, 34, 41, 50, 54, 55, 60, 74) as
// written by a server of that version into a database it created: 2008
// (655/661), 2012 and 2014 (706/782), 2016 and later (852+) differ in a few
// trailing columns. SQL Server 2005 (611) has no sysrscols: the row layout
// is in sysrowsetcolumns (4) and syshobtcolumns (13), the hobt sizes in
// syshobts (15), and sysrowsets and sysallocunits are shorter. Legacy
// layout (objects 1, 2, 3, 4, 6, 8) as SQL Server 2000 writes it. Checked
// against the corpus files.

#include <cstdint>
#include <string_view>
#include <vector>

namespace synth {

enum class CatalogVersion : std::uint16_t {
  k2000 = 539,
  k2005 = 611,
  k2008 = 655,
  k2012 = 706,  // also 2014 (782)
  k2016 = 852,  // also 2017 and 2019 (869, 904)
};

struct SysColumnLayout {
  std::string_view name;
  std::uint16_t size = 0;  // 0 = variable length
};

struct SysTableLayout {
  std::uint32_t objectId = 0;
  std::string_view tableName;
  std::vector<SysColumnLayout> columns;

  // Size of the fixed part (sum of the fixed columns).
  std::size_t fixedLength() const;
  // Offset of a fixed column inside the fixed part, or -1 (unknown or
  // variable).
  int fixedOffsetOf(std::string_view column) const;
  // Index among the variable columns (0-based), or -1.
  int variableIndexOf(std::string_view column) const;
  // Physical column index, or -1.
  int columnIndexOf(std::string_view column) const;
};

namespace sysobj {
// Later layout.
constexpr std::uint32_t kSysRsCols = 3;
constexpr std::uint32_t kSysRowsets = 5;
constexpr std::uint32_t kSysAllocUnits = 7;
constexpr std::uint32_t kSysFiles1 = 8;
constexpr std::uint32_t kSysSchObjs = 34;
constexpr std::uint32_t kSysColPars = 41;
constexpr std::uint32_t kSysScalarTypes = 50;
constexpr std::uint32_t kSysIdxStats = 54;
constexpr std::uint32_t kSysIsCols = 55;
constexpr std::uint32_t kSysObjValues = 60;
constexpr std::uint32_t kSysSingleObjRefs = 74;
// SQL Server 2005 only.
constexpr std::uint32_t kSysRowsetColumns = 4;
constexpr std::uint32_t kSysHobtColumns = 13;
constexpr std::uint32_t kSysHobts = 15;
// Legacy (7.0/2000) layout.
constexpr std::uint32_t kSysObjects = 1;
constexpr std::uint32_t kSysIndexes = 2;
constexpr std::uint32_t kSysColumns = 3;
constexpr std::uint32_t kSysTypes = 4;
constexpr std::uint32_t kSysComments = 6;
// Allocation pages (file header, PFS, GAM, SGAM, boot) of every version.
constexpr std::uint32_t kAllocationPages = 99;
}  // namespace sysobj

// The layout of a system table for a catalog version, or nullptr when that
// version has no such table (or the writer does not know it).
const SysTableLayout* systemTableLayout(std::uint32_t objectId, CatalogVersion version);

}  // namespace synth
