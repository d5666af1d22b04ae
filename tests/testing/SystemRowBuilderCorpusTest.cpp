// Checks the writer's system-table layouts against rows SQL Server really
// wrote. The real rows are decoded here with a few lines of independent code
// (raw page bytes at 8192-byte positions, torn bits undone, the FixedVar
// frame split by hand), never with the engine's reader, so the writer cannot
// just mirror the reader's assumptions. Each real row is then rebuilt with
// SystemRowBuilder from its column values and must come out byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "corpus/CorpusFiles.h"
#include "testing/SystemRowBuilder.h"
#include "testing/TestFiles.h"

using namespace synth;
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> corpusFolder() {
  if (!corpus::corpusReady()) return std::nullopt;
  return corpus::kUnpacked;
}

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t o) { return std::uint16_t(b[o] | (b[o + 1] << 8)); }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t o) {
  return u16(b, o) | (std::uint32_t(u16(b, o + 2)) << 16);
}

struct RealRow {
  std::vector<std::uint8_t> bytes;  // the whole record
  std::vector<std::uint8_t> fixed;
  std::uint16_t columnCount = 0;
  std::vector<std::uint8_t> nullBitmap;
  std::vector<std::pair<std::vector<std::uint8_t>, bool>> vars;  // bytes, complex
};

// The live primary rows (FixedVar, type 0) on data pages of one object.
std::vector<RealRow> realRows(const fs::path& file, std::uint32_t objectId, std::size_t limit) {
  std::vector<RealRow> out;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> p(8192);
  while (out.size() < limit && in.read(reinterpret_cast<char*>(p.data()), 8192)) {
    if (p[1] != 1 || u32(p, 24) != objectId || u16(p, 6) > 1) continue;
    if (u16(p, 4) & 0x0100) {  // undo torn-page bits
      std::uint32_t torn = u32(p, 60);
      for (int k = 1; k < 16; ++k) p[512 * k + 511] = std::uint8_t((p[512 * k + 511] & ~3) | ((torn >> (2 * k)) & 3));
    }
    std::uint16_t slots = u16(p, 22);
    for (std::uint16_t j = 0; j < slots && j < 4000 && out.size() < limit; ++j) {
      std::size_t o = u16(p, 8190 - 2 * j);
      if (o < 96 || o + 4 > 8192 - 2 * std::size_t(slots)) continue;
      std::uint8_t a = p[o];
      if ((a & 0x0F) != 0 || !(a & 0x10)) continue;
      RealRow r;
      std::size_t fixEnd = o + u16(p, o + 2);
      if (fixEnd + 2 > 8192) continue;
      r.fixed.assign(p.begin() + long(o) + 4, p.begin() + long(fixEnd));
      r.columnCount = u16(p, fixEnd);
      std::size_t pos = fixEnd + 2;
      std::size_t nb = (r.columnCount + 7u) / 8;
      r.nullBitmap.assign(p.begin() + long(pos), p.begin() + long(pos + nb));
      pos += nb;
      bool ok = true;
      if (a & 0x20) {
        std::uint16_t nv = u16(p, pos);
        std::size_t start = pos + 2 + 2 * std::size_t(nv);
        for (std::uint16_t k = 0; k < nv && ok; ++k) {
          std::uint16_t e = u16(p, pos + 2 + 2 * k);
          std::size_t end = o + (e & 0x7FFF);
          if (end < start || end > 8192)
            ok = false;
          else
            r.vars.push_back(
                {std::vector<std::uint8_t>(p.begin() + long(start), p.begin() + long(end)), (e & 0x8000) != 0});
          start = end;
        }
        pos = start;
      }
      if (!ok) continue;
      r.bytes.assign(p.begin() + long(o), p.begin() + long(pos));
      out.push_back(std::move(r));
    }
  }
  return out;
}

bool isNull(const RealRow& r, std::size_t i) {
  return i / 8 < r.nullBitmap.size() && (r.nullBitmap[i / 8] >> (i % 8)) & 1;
}

// Rebuilds a real row from its column values through the writer.
std::vector<std::uint8_t> rebuild(const SysTableLayout& layout, const RealRow& r) {
  SystemRowBuilder b(layout);
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const SysColumnLayout& c = layout.columns[i];
    if (c.size != 0) {
      int at = layout.fixedOffsetOf(c.name);
      b.setBytes(c.name, std::span<const std::uint8_t>(r.fixed.data() + at, c.size));
    } else {
      std::size_t k = std::size_t(layout.variableIndexOf(c.name));
      if (k < r.vars.size() && r.vars[k].second)
        b.setComplex(c.name, r.vars[k].first);
      else if (k < r.vars.size())
        b.setBytes(c.name, r.vars[k].first);
      else
        b.setBytes(c.name, {});  // trailing empty column, not stored
    }
    if (isNull(r, i)) b.setNull(c.name);
  }
  return b.build();
}

// Null-bitmap bits past the column count are not defined (SQL Server leaves
// junk there in some rows); clear them before comparing.
void clearUnusedBits(std::vector<std::uint8_t>& record, std::uint16_t ncol) {
  if (ncol % 8 == 0 || record.size() < 4) return;
  std::size_t last = std::size_t(u16(record, 2)) + 2 + (ncol - 1) / 8;
  if (last < record.size()) record[last] &= std::uint8_t((1u << (ncol % 8)) - 1);
}

std::u16string textOf(const std::vector<std::uint8_t>& b) {
  std::u16string s;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
  return s;
}

struct FileCase {
  const char* file;
  CatalogVersion version;
};

const FileCase kFiles[] = {
    {"Akshayborsaniya__190802015-asp__Database.mdf", CatalogVersion::k2008},           // 655, created 655
    {"0xHamzaCakmak__Gorsel-Programlama2-sql__Database1.mdf", CatalogVersion::k2012},  // 706, created 706
    {"Or1gani__Project__Database1.mdf", CatalogVersion::k2016},                        // 904, created 782
    {"edwardyi__rentHouse__RentHouse.mdf", CatalogVersion::k2005},                     // 611, created 611
    {"ahaoouba__sqldata__pubs.mdf", CatalogVersion::k2000},
    {"ahaoouba__sqldata__northwnd.mdf", CatalogVersion::k2000},
};

TEST(SystemRowBuilderCorpusTest, RealSystemRowsRebuildByteForByte) {
  auto folder = corpusFolder();
  if (!folder) GTEST_SKIP() << "corpus folder " << VANTREL_CORPUS_DIR << " is absent";
  const std::uint32_t later[] = {3, 5, 7, 8, 34, 41, 50, 54, 55, 60, 74};
  // 2005: the row layout in 4 and 13, the hobt sizes in 15, no sysrscols.
  const std::uint32_t sql2005[] = {4, 5, 7, 8, 13, 15, 34, 41, 50, 54, 55, 60, 74};
  const std::uint32_t legacy[] = {1, 2, 3, 4, 6, 8};
  for (const FileCase& fc : kFiles) {
    fs::path file = *folder / fc.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    std::span<const std::uint32_t> objects =
        fc.version == CatalogVersion::k2000   ? std::span<const std::uint32_t>(legacy)
        : fc.version == CatalogVersion::k2005 ? std::span<const std::uint32_t>(sql2005)
                                              : std::span<const std::uint32_t>(later);
    for (std::uint32_t obj : objects) {
      const SysTableLayout* layout = systemTableLayout(obj, fc.version);
      ASSERT_NE(layout, nullptr) << obj;
      std::vector<RealRow> rows = realRows(file, obj, 40);
      ASSERT_FALSE(rows.empty()) << fc.file << " object " << obj;
      std::size_t matching = 0;
      for (const RealRow& r : rows) {
        // Rows written before a column was added keep the older shape; the
        // writer models the shape of the file's own version.
        if (r.columnCount != layout->columns.size()) continue;
        ++matching;
        EXPECT_EQ(r.fixed.size(), layout->fixedLength()) << fc.file << " " << layout->tableName;
        std::vector<std::uint8_t> built = rebuild(*layout, r);
        std::vector<std::uint8_t> real = r.bytes;
        clearUnusedBits(built, r.columnCount);
        clearUnusedBits(real, r.columnCount);
        EXPECT_EQ(built, real) << fc.file << " " << layout->tableName;
      }
      EXPECT_GT(matching, 0u) << fc.file << " " << layout->tableName << ": no row has " << layout->columns.size()
                              << " columns";
    }
  }
}

// Field meanings: known system rows must show their known values at the
// offsets the layouts give.
TEST(SystemRowBuilderCorpusTest, NamedFieldsHoldTheirKnownValues) {
  auto folder = corpusFolder();
  if (!folder) GTEST_SKIP() << "corpus folder " << VANTREL_CORPUS_DIR << " is absent";
  auto fieldU32 = [](const SysTableLayout& s, const RealRow& r, const char* col) {
    return u32(r.fixed, std::size_t(s.fixedOffsetOf(col)));
  };
  auto name = [](const SysTableLayout& s, const RealRow& r, const char* col) {
    std::size_t k = std::size_t(s.variableIndexOf(col));
    return k < r.vars.size() ? textOf(r.vars[k].first) : std::u16string();
  };

  for (CatalogVersion v : {CatalogVersion::k2008, CatalogVersion::k2012}) {
    fs::path file = *folder / (v == CatalogVersion::k2008 ? kFiles[0].file : kFiles[1].file);
    const SysTableLayout& so = *systemTableLayout(sysobj::kSysSchObjs, v);
    bool sawRowsets = false;
    for (const RealRow& r : realRows(file, sysobj::kSysSchObjs, 2000)) {
      if (fieldU32(so, r, "id") != 5) continue;
      sawRowsets = true;
      EXPECT_EQ(name(so, r, "name"), u"sysrowsets");
      EXPECT_EQ(r.fixed[std::size_t(so.fixedOffsetOf("type"))], 'S');
      EXPECT_EQ(fieldU32(so, r, "nsid"), 4u);  // sys schema
    }
    EXPECT_TRUE(sawRowsets);
    // System heaps and clusters: rowset id = object id << 16, and the
    // allocation unit of that rowset carries the same id.
    const SysTableLayout& rs = *systemTableLayout(sysobj::kSysRowsets, v);
    for (const RealRow& r : realRows(file, sysobj::kSysRowsets, 3)) {
      std::uint32_t idmajor = fieldU32(rs, r, "idmajor");
      EXPECT_EQ(u32(r.fixed, std::size_t(rs.fixedOffsetOf("rowsetid")) + 2), idmajor);  // (id << 16), low word 0
    }
    const SysTableLayout& au = *systemTableLayout(sysobj::kSysAllocUnits, v);
    for (const RealRow& r : realRows(file, sysobj::kSysAllocUnits, 3)) {
      EXPECT_EQ(std::memcmp(r.fixed.data() + au.fixedOffsetOf("auid"), r.fixed.data() + au.fixedOffsetOf("ownerid"), 8),
                0);
      EXPECT_EQ(r.fixed[std::size_t(au.fixedOffsetOf("type"))], 1);
    }
    const SysTableLayout& cp = *systemTableLayout(sysobj::kSysColPars, v);
    bool sawAuid = false;
    for (const RealRow& r : realRows(file, sysobj::kSysColPars, 4000)) {
      if (fieldU32(cp, r, "id") == 7 && fieldU32(cp, r, "colid") == 1) {
        sawAuid = true;
        EXPECT_EQ(name(cp, r, "name"), u"auid");
        EXPECT_EQ(r.fixed[std::size_t(cp.fixedOffsetOf("xtype"))], 127);  // bigint
      }
    }
    EXPECT_TRUE(sawAuid);
  }

  // 2005: objects 4 and 13 are named as such, and each rowset column row
  // finds its hobt column: rowsetid of sysrowsetcolumns itself (rowset
  // 4 << 16, column 1) is a bigint at leaf offset 4 with null bit 1.
  {
    fs::path file = *folder / "edwardyi__rentHouse__RentHouse.mdf";
    const SysTableLayout& so = *systemTableLayout(sysobj::kSysSchObjs, CatalogVersion::k2005);
    std::map<std::uint32_t, std::u16string> names;
    for (const RealRow& r : realRows(file, sysobj::kSysSchObjs, 2000))
      names[fieldU32(so, r, "id")] = name(so, r, "name");
    EXPECT_EQ(names[sysobj::kSysRowsetColumns], u"sysrowsetcolumns");
    EXPECT_EQ(names[sysobj::kSysHobtColumns], u"syshobtcolumns");
    EXPECT_EQ(names.count(sysobj::kSysRsCols), 0u);
    const SysTableLayout& rc = *systemTableLayout(sysobj::kSysRowsetColumns, CatalogVersion::k2005);
    const SysTableLayout& hc = *systemTableLayout(sysobj::kSysHobtColumns, CatalogVersion::k2005);
    std::set<std::pair<std::uint64_t, std::uint32_t>> hobtColumns;
    bool sawRowsetId = false;
    for (const RealRow& r : realRows(file, sysobj::kSysHobtColumns, 4000)) {
      std::uint64_t hobt = u32(r.fixed, 0) | std::uint64_t(u32(r.fixed, 4)) << 32;
      std::uint32_t col = fieldU32(hc, r, "hobtcolumnid");
      hobtColumns.insert({hobt, col});
      if (hobt != std::uint64_t(sysobj::kSysRowsetColumns) << 16 || col != 1) continue;
      sawRowsetId = true;
      EXPECT_EQ(r.fixed[std::size_t(hc.fixedOffsetOf("xtype"))], 127);
      EXPECT_EQ(u16(r.fixed, std::size_t(hc.fixedOffsetOf("length"))), 8);
      EXPECT_EQ(u16(r.fixed, std::size_t(hc.fixedOffsetOf("offsetleaf"))), 4);
      EXPECT_EQ(u16(r.fixed, std::size_t(hc.fixedOffsetOf("nullbitleaf"))), 1);
    }
    EXPECT_TRUE(sawRowsetId);
    std::size_t joined = 0, mapRows = 0;
    for (const RealRow& r : realRows(file, sysobj::kSysRowsetColumns, 4000)) {
      ++mapRows;
      std::uint64_t rowset = u32(r.fixed, 0) | std::uint64_t(u32(r.fixed, 4)) << 32;
      joined += hobtColumns.count({rowset, fieldU32(rc, r, "hobtcolid")});
    }
    EXPECT_GT(mapRows, 0u);
    EXPECT_EQ(joined, mapRows);
  }

  fs::path pubs = *folder / "ahaoouba__sqldata__pubs.mdf";
  const SysTableLayout& ob = *systemTableLayout(sysobj::kSysObjects, CatalogVersion::k2000);
  bool sawSysobjects = false;
  for (const RealRow& r : realRows(pubs, sysobj::kSysObjects, 2000)) {
    if (fieldU32(ob, r, "id") != 1) continue;
    sawSysobjects = true;
    EXPECT_EQ(name(ob, r, "name"), u"sysobjects");
    EXPECT_EQ(r.fixed[std::size_t(ob.fixedOffsetOf("xtype"))], 'S');
  }
  EXPECT_TRUE(sawSysobjects);
  const SysTableLayout& ix = *systemTableLayout(sysobj::kSysIndexes, CatalogVersion::k2000);
  for (const RealRow& r : realRows(pubs, sysobj::kSysIndexes, 1)) {
    EXPECT_EQ(fieldU32(ix, r, "id"), 1u);
    EXPECT_EQ(name(ix, r, "name"), u"sysobjects");
    EXPECT_EQ(r.vars[0].first.size(), 32u);  // one 32-byte key descriptor per key column
  }
  const SysTableLayout& ty = *systemTableLayout(sysobj::kSysTypes, CatalogVersion::k2000);
  for (const RealRow& r : realRows(pubs, sysobj::kSysTypes, 1)) {
    EXPECT_EQ(name(ty, r, "name"), u"bigint");
    EXPECT_EQ(r.fixed[std::size_t(ty.fixedOffsetOf("xtype"))], 127);
  }
}

}  // namespace
