// Whole synthetic databases, checked with a few lines of independent
// decoding (page headers, slot arrays, the FixedVar frame): the boot page
// leads to sysallocunits, its rows lead to the tables' pages, and those
// pages hold the rows, ghosts, forwarding stubs, IAM and PFS entries the
// description asked for.

#include <gtest/gtest.h>

#include <optional>

#include "testing/DatabaseBuilder.h"
#include "testing/SystemTableLayouts.h"

using namespace synth;

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (std::uint32_t(u16(p + 2)) << 16); }
std::uint64_t u64(const std::uint8_t* p) { return u32(p) | (std::uint64_t(u32(p + 4)) << 32); }

struct File {
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* page(std::uint32_t n) const { return bytes.data() + std::size_t(n) * kPageSize; }
  std::uint32_t pages() const { return static_cast<std::uint32_t>(bytes.size() / kPageSize); }
  const std::uint8_t* record(std::uint32_t n, std::uint16_t slot) const {
    return page(n) + u16(page(n) + 8190 - 2 * slot);
  }
};

// Fixed data of the type-1 rows of one system table.
std::vector<const std::uint8_t*> systemRows(const File& f, std::uint32_t obj) {
  std::vector<const std::uint8_t*> rows;
  for (std::uint32_t n = 0; n < f.pages(); ++n) {
    const std::uint8_t* p = f.page(n);
    if (p[1] != pagetype::kData || u32(p + 24) != obj || u16(p + 6) > 1) continue;
    for (std::uint16_t s = 0; s < u16(p + 22); ++s) rows.push_back(f.record(n, s) + 4);
  }
  return rows;
}

ColumnDescription column(std::u16string name, std::uint8_t type, std::int16_t length = 0) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  return c;
}

DatabaseDescription sample() {
  DatabaseDescription d;
  d.name = u"unit";
  d.version = 706;
  TableDescription heap;
  heap.name = u"H";
  heap.columns = {column(u"id", xtype::kInt), column(u"name", xtype::kNVarChar, 20), column(u"flag", xtype::kBit)};
  for (int i = 0; i < 5; ++i)
    heap.rows.push_back(
        {SqlValue::of(std::u16string(1, char16_t(u'1' + i))), SqlValue::of(u"row"), SqlValue::of(u"1")});
  heap.ghostRows = {1};
  heap.forwardedRows = {2};
  TableDescription keyed;
  keyed.name = u"K";
  ColumnDescription id = column(u"id", xtype::kInt);
  id.nullable = false;
  keyed.columns = {id, column(u"pad", xtype::kChar, 40), column(u"notes", xtype::kText),
                   column(u"blob", xtype::kVarBinary, kMaxLength)};
  keyed.indexes = {{u"PK_K", {u"id"}, true, true, true, false}};
  for (int i = 0; i < 600; ++i) {
    std::u16string n =
        std::u16string(1, char16_t(u'1' + i / 100)) + char16_t(u'0' + (i / 10) % 10) + char16_t(u'0' + i % 10);
    keyed.rows.push_back({SqlValue::of(n), SqlValue::of(u"x"),
                          i == 0 ? SqlValue::of(std::u16string(100, u'n')) : SqlValue::null(),
                          i == 1 ? SqlValue::raw(std::vector<std::uint8_t>(9000, 0xAB)) : SqlValue::null()});
  }
  d.tables = {heap, keyed};
  d.damage = {{u"K", 1, PageDamage::kZeroed}};
  return d;
}

TEST(DatabaseBuilderTest, BootPageLeadsToUnitsThatLeadToTheRows) {
  DatabaseBuilder builder(sample());
  File f{builder.build().bytes()};
  ASSERT_EQ(builder.tables().size(), 2u);
  const std::uint8_t* boot = f.page(9);
  EXPECT_EQ(boot[1], pagetype::kBoot);
  EXPECT_EQ(u16(boot + 100), 706);
  std::uint32_t firstUnits = u32(boot + 612);
  EXPECT_EQ(firstUnits, builder.firstAllocUnitPage());
  EXPECT_EQ(f.page(firstUnits)[1], pagetype::kData);
  EXPECT_EQ(u32(f.page(firstUnits) + 24), sysobj::kSysAllocUnits);

  const SysTableLayout& au = *systemTableLayout(sysobj::kSysAllocUnits, CatalogVersion::k2012);
  const SysTableLayout& rs = *systemTableLayout(sysobj::kSysRowsets, CatalogVersion::k2012);
  for (const BuiltTable& t : builder.tables()) {
    const std::uint8_t* unitRow = nullptr;
    for (const std::uint8_t* r : systemRows(f, sysobj::kSysAllocUnits))
      if (u64(r) == t.dataUnit) unitRow = r;
    ASSERT_NE(unitRow, nullptr) << "no allocation unit row";
    EXPECT_EQ(u64(unitRow + au.fixedOffsetOf("ownerid")), t.rowsetId);
    EXPECT_EQ(u32(unitRow + au.fixedOffsetOf("pgfirst")), t.dataPages.front());
    EXPECT_EQ(u32(unitRow + au.fixedOffsetOf("pgfirstiam")), t.iamPage);
    EXPECT_EQ(u32(unitRow + au.fixedOffsetOf("pgroot")), t.rootPage);
    bool counted = false;
    for (const std::uint8_t* r : systemRows(f, sysobj::kSysRowsets)) {
      if (u64(r) != t.rowsetId) continue;
      counted = true;
      EXPECT_EQ(u64(r + rs.fixedOffsetOf("rcrows")), t.rowCount);
      EXPECT_EQ(u32(r + rs.fixedOffsetOf("idmajor")), t.objectId);
    }
    EXPECT_TRUE(counted);
    // The IAM page names the first data page and carries the unit's ids.
    const std::uint8_t* iam = f.page(t.iamPage);
    EXPECT_EQ(iam[1], pagetype::kIam);
    EXPECT_EQ(u32(iam + 24), objectIdOfAllocUnit(t.dataUnit));
    EXPECT_EQ(u16(iam + 6), indexIdOfAllocUnit(t.dataUnit));
    EXPECT_EQ(u32(iam + 96 + 4 + 42), t.dataPages.front());
    // PFS: allocated data pages, the IAM page flagged as one.
    const std::uint8_t* pfs = f.page(1);
    EXPECT_EQ(pfs[100 + t.iamPage] & 0x50, 0x50);
    for (std::uint32_t p : t.dataPages) EXPECT_TRUE(pfs[100 + p] & 0x40) << p;
  }
  EXPECT_EQ(builder.tables()[0].rowCount, 4u);
  EXPECT_EQ(builder.tables()[1].rowCount, 600u);
}

TEST(DatabaseBuilderTest, HeapHoldsGhostAndForwardedRows) {
  DatabaseBuilder builder(sample());
  File f{builder.build().bytes()};
  const BuiltTable& h = builder.tables()[0];
  ASSERT_GE(h.dataPages.size(), 2u);  // the chain page and the page of the moved row
  std::uint32_t first = h.dataPages.front();
  const std::uint8_t* p = f.page(first);
  EXPECT_EQ(u32(p + 8), 0u);  // heap pages are not linked
  EXPECT_EQ(u32(p + 16), 0u);
  EXPECT_EQ(u16(p + 22), 5);
  EXPECT_EQ(u16(p + 58), 1);                      // ghost count
  EXPECT_EQ(f.record(first, 1)[0] & 0x0E, 0x0C);  // ghost data record
  EXPECT_TRUE(f.page(1)[100 + first] & 0x08);     // PFS: has ghosts
  const std::uint8_t* stub = f.record(first, 2);
  ASSERT_EQ(stub[0], 0x04);
  std::uint32_t target = u32(stub + 1);
  std::uint16_t targetSlot = u16(stub + 7);
  EXPECT_EQ(target, h.dataPages.back());
  const std::uint8_t* moved = f.record(target, targetSlot);
  EXPECT_EQ(moved[0] & 0x0E, 0x02);  // forwarded record
  // Its last variable column is the back pointer to the stub, complex.
  std::size_t fixedEnd = u16(moved + 2);
  std::uint16_t ncol = u16(moved + fixedEnd);
  const std::uint8_t* vars = moved + fixedEnd + 2 + (ncol + 7) / 8;
  std::uint16_t nvar = u16(vars);
  std::uint16_t lastEnd = u16(vars + 2 * nvar);
  std::uint16_t prevEnd = u16(vars + 2 * (nvar - 1));
  EXPECT_TRUE(lastEnd & 0x8000);
  const std::uint8_t* back = moved + (prevEnd & 0x7FFF);
  EXPECT_EQ(u16(back), 0x0400);
  EXPECT_EQ(u32(back + 2), first);
  EXPECT_EQ(u16(back + 8), 2);
}

TEST(DatabaseBuilderTest, ClusteredTableIsLinkedUnderARootWithLargeValuesOffRow) {
  DatabaseBuilder builder(sample());
  File f{builder.build().bytes()};
  const BuiltTable& k = builder.tables()[1];
  ASSERT_GE(k.dataPages.size(), 3u);
  for (std::size_t i = 0; i < k.dataPages.size(); ++i) {
    if (i == 1) continue;  // the damaged page
    const std::uint8_t* p = f.page(k.dataPages[i]);
    EXPECT_EQ(p[1], pagetype::kData);
    EXPECT_EQ(u16(p + 6), indexIdOfAllocUnit(k.dataUnit));
    EXPECT_EQ(u32(p + 16), i + 1 < k.dataPages.size() ? k.dataPages[i + 1] : 0u);
    EXPECT_EQ(u32(p + 8), i > 0 ? k.dataPages[i - 1] : 0u);
  }
  // Damage: the second page is zeros.
  const std::uint8_t* damaged = f.page(k.dataPages[1]);
  EXPECT_TRUE(std::all_of(damaged, damaged + kPageSize, [](std::uint8_t b) { return b == 0; }));
  // Root: one index page over the leaf pages, records 06 key child.
  const std::uint8_t* root = f.page(k.rootPage);
  EXPECT_EQ(root[1], pagetype::kIndex);
  EXPECT_EQ(root[3], 1);
  EXPECT_EQ(u16(root + 22), k.dataPages.size());
  const std::uint8_t* entry = f.record(k.rootPage, 0);
  EXPECT_EQ(entry[0], 0x06);
  EXPECT_EQ(u32(entry + 5), k.dataPages[0]);
  // Row 0's text pointer names a root record on a text page of the LOB unit.
  const std::uint8_t* row = f.record(k.dataPages[0], 0);
  std::size_t fixedEnd = u16(row + 2);
  const std::uint8_t* vars = row + fixedEnd + 2 + 1;
  ASSERT_EQ(u16(vars), 1);
  EXPECT_TRUE(u16(vars + 2) & 0x8000);
  const std::uint8_t* pointer = vars + 4;
  std::uint32_t lobPage = u32(pointer + 8);
  EXPECT_EQ(f.page(lobPage)[1], pagetype::kTextMix);
  EXPECT_EQ(u32(f.page(lobPage) + 24), objectIdOfAllocUnit(k.lobUnit));
  const std::uint8_t* lobRoot = f.record(lobPage, u16(pointer + 14));
  EXPECT_EQ(u64(lobRoot + 4), u64(pointer));  // blob id = the pointer's timestamp
  EXPECT_EQ(u16(lobRoot + 12), 5);            // LargeRootYukon: 100 bytes exceed a small root
  EXPECT_EQ(u16(lobRoot + 16), 1);            // one link ...
  EXPECT_EQ(u32(lobRoot + 24), 100u);         // ... covering the whole value
  // Row 1's 9000-byte value: an in-row root (type 4) of two data pieces.
  const std::uint8_t* row1 = f.record(k.dataPages[0], 1);
  const std::uint8_t* vars1 = row1 + u16(row1 + 2) + 2 + 1;
  ASSERT_EQ(u16(vars1), 2);
  const std::uint8_t* inRoot = row1 + (u16(vars1 + 2) & 0x7FFF);
  EXPECT_EQ(inRoot[0], 4);
  EXPECT_EQ(u32(inRoot + 12), 8000u);
  EXPECT_EQ(u32(inRoot + 24), 9000u);
  const std::uint8_t* piece = f.record(u32(inRoot + 28), u16(inRoot + 34));
  EXPECT_EQ(u16(piece + 12), 3);  // data node
  EXPECT_EQ(piece[14], 0xAB);
}

TEST(DatabaseBuilderTest, OutputIsTheSameBytesEveryRun) {
  EXPECT_EQ(DatabaseBuilder(sample()).build().bytes(), DatabaseBuilder(sample()).build().bytes());
}

}  // namespace
