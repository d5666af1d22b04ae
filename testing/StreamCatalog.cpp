#include "testing/StreamCatalog.h"

#include <span>

#include "testing/CatalogRowValues.h"
#include "testing/PfsPageBuilder.h"
#include "testing/SystemRowBuilder.h"
#include "testing/TableRowLayout.h"
#include "testing/ValueEncoder.h"

namespace synth {

using namespace catalogrows;

namespace {

constexpr CatalogVersion kCatalog = CatalogVersion::k2016;

const SysTableLayout& layoutOf(std::uint32_t obj) { return *systemTableLayout(obj, kCatalog); }

}  // namespace

StreamCatalog::StreamCatalog(std::u16string databaseName, std::uint32_t collationId)
    : name_(std::move(databaseName)), collationId_(collationId), nextUnit_(kFirstUnitCounter) {}

std::uint32_t StreamCatalog::newObjectId() { return kFirstObjectId + kObjectIdStep * nextObject_++; }
std::uint64_t StreamCatalog::newUnitId() { return allocUnitId(kUserUnitIndexPart, nextUnit_++); }

void StreamCatalog::addRow(std::uint32_t systemTable, std::vector<std::uint8_t> row) {
  rows_[systemTable].push_back(std::move(row));
}

void StreamCatalog::addTable(const PlacedTable& t) {
  const TableDescription& td = *t.schema;
  const TableRowLayout layout(td);
  const std::uint64_t when = fixedDateTime();
  auto objectRow = [&](std::uint32_t id, const std::u16string& name, const char* type, std::uint32_t status,
                       std::uint32_t parent, std::uint32_t intprop) {
    SystemRowBuilder b(layoutOf(sysobj::kSysSchObjs));
    b.set("id", id).setText("name", name).set("nsid", kSchemaDbo).set("nsclass", 0).set("status", status);
    b.set("type", typeCode(type)).set("pid", parent).set("pclass", 1).set("intprop", intprop);
    b.set("created", when).set("modified", when).set("status2", 0);
    addRow(sysobj::kSysSchObjs, b.build());
  };
  objectRow(t.objectId, td.name, "U ", kUserTableStatus, 0, static_cast<std::uint32_t>(td.columns.size()));

  auto columnIndex = [&](const std::u16string& name) -> std::size_t {
    for (std::size_t i = 0; i < td.columns.size(); ++i)
      if (td.columns[i].name == name) return i;
    return td.columns.size();
  };
  std::vector<std::size_t> clusterKey;
  for (const IndexDescription& ix : td.indexes)
    if (ix.clustered)
      for (const auto& n : ix.columns) clusterKey.push_back(columnIndex(n));
  const bool heap = clusterKey.empty();

  for (std::size_t i = 0; i < td.columns.size(); ++i) {
    const ColumnDescription& c = td.columns[i];
    std::uint32_t status = (c.nullable ? 0 : kColNotNull) | (isPadded(c.type) ? kColAnsiPadded : 0);
    if (c.identity) status |= kColIdentity;
    const std::int16_t length = ValueEncoder::catalogLength(c);
    SystemRowBuilder b(layoutOf(sysobj::kSysColPars));
    b.set("id", t.objectId).set("number", 0).set("colid", i + 1).setText("name", c.name);
    b.set("xtype", c.type).set("utype", c.type).set("length", static_cast<std::uint16_t>(length));
    b.set("prec", ValueEncoder::precisionOf(c)).set("scale", ValueEncoder::scaleOf(c));
    b.set("collationid", isCharacter(c.type) ? c.collationId.value_or(collationId_) : 0).set("status", status);
    b.set("maxinrow", static_cast<std::uint16_t>(length < 0 ? 8000 : length));
    b.set("xmlns", 0).set("dflt", 0).set("chk", 0);
    if (c.identity) b.setBytes("idtval", identityValue(c, t.lastIdentity));
    addRow(sysobj::kSysColPars, b.build());
  }

  {
    SystemRowBuilder b(layoutOf(sysobj::kSysRowsets));
    b.set("rowsetid", t.rowsetId).set("ownertype", 1).set("idmajor", t.objectId).set("idminor", heap ? 0 : 1);
    b.set("numpart", 1).set("status", 0).set("fgidfs", 0).set("rcrows", t.rowCount).set("cmprlevel", t.compression);
    b.set("fillfact", 0).set("maxnullbit", static_cast<std::uint64_t>(layout.storedColumnCount()));
    b.set("maxleaf", 4 + layout.fixedLength()).set("minleaf", 4 + layout.fixedLength()).set("dbfragid", 1);
    addRow(sysobj::kSysRowsets, b.build());
  }
  auto unitRow = [&](std::uint64_t auid, std::uint8_t type, std::uint32_t first, std::uint32_t root, std::uint32_t iam,
                     std::uint64_t pages) {
    SystemRowBuilder b(layoutOf(sysobj::kSysAllocUnits));
    b.set("auid", auid).set("type", type).set("ownerid", t.rowsetId).set("status", 0).set("fgid", 1);
    b.setAddress("pgfirst", first ? PageAddress{first, 1} : PageAddress{});
    b.setAddress("pgroot", root ? PageAddress{root, 1} : PageAddress{});
    b.setAddress("pgfirstiam", iam ? PageAddress{iam, 1} : PageAddress{});
    b.set("pcused", pages).set("pcdata", pages).set("pcreserved", pages);
    b.set("dbfragid", 1);
    addRow(sysobj::kSysAllocUnits, b.build());
  };
  unitRow(t.dataUnit, kInRowData, t.firstPage, t.rootPage, t.firstIam, t.usedPages);
  if (t.lobUnit != 0) unitRow(t.lobUnit, kLobData, t.lobFirstPage, 0, t.lobFirstIam, t.lobUsedPages);

  // The stored row's layout: rscolid names the table column, hbcolid its
  // place in the stored row.
  for (std::size_t i = 0; i < td.columns.size(); ++i) {
    const ColumnDescription& c = td.columns[i];
    const ColumnPlacement& p = layout.placements()[i];
    if (!p.stored) continue;
    std::uint32_t ti = c.type;
    if (c.type == xtype::kDecimal || c.type == xtype::kNumeric)
      ti |= std::uint32_t(ValueEncoder::precisionOf(c)) << 8 | std::uint32_t(ValueEncoder::scaleOf(c)) << 16;
    else if (c.type == xtype::kTime || c.type == xtype::kDateTime2 || c.type == xtype::kDateTimeOffset)
      ti |= std::uint32_t(ValueEncoder::scaleOf(c)) << 8;
    else if (ValueEncoder::catalogLength(c) > 0 && (ValueEncoder::isVariable(c) || isPadded(c.type)))
      ti |= std::uint32_t(static_cast<std::uint16_t>(ValueEncoder::catalogLength(c))) << 8;
    std::uint16_t ordkey = 0;
    for (std::size_t k = 0; k < clusterKey.size(); ++k)
      if (clusterKey[k] == i) ordkey = static_cast<std::uint16_t>(k + 1);
    SystemRowBuilder b(layoutOf(sysobj::kSysRsCols));
    b.set("rsid", t.rowsetId).set("rscolid", i + 1).set("hbcolid", static_cast<std::uint64_t>(p.physicalOrdinal));
    b.set("rcmodified", 0).set("ti", ti);
    b.set("cid", isCharacter(c.type) ? c.collationId.value_or(collationId_) : 0).set("ordkey", ordkey);
    b.set("maxinrowlen", 0).set("status", kRsColStatus);
    b.set("offset", static_cast<std::uint16_t>(static_cast<std::int16_t>(p.leafOffset)));
    b.set("nullbit", static_cast<std::uint64_t>(p.physicalOrdinal)).set("bitpos", p.bitPosition);
    addRow(sysobj::kSysRsCols, b.build());
  }

  const bool hasLob = t.lobUnit != 0;
  auto indexRow = [&](std::uint32_t indid, const std::u16string* name, std::uint32_t status, std::uint8_t type) {
    SystemRowBuilder b(layoutOf(sysobj::kSysIdxStats));
    b.set("id", t.objectId).set("indid", indid);
    if (name) b.setText("name", *name);
    b.set("status", status).set("intprop", 0).set("fillfact", 0).set("type", type).set("tinyprop", 0);
    b.set("dataspace", 1).set("lobds", hasLob ? 1 : 0).set("rowset", t.rowsetId);
    addRow(sysobj::kSysIdxStats, b.build());
  };
  if (heap) indexRow(0, nullptr, kIndexStatusHeap, 0);
  for (const IndexDescription& ix : td.indexes) {
    // Only the clustered index is written: the bench tables have no others.
    if (!ix.clustered) continue;
    const std::uint32_t status = ix.primaryKey ? kIndexStatusPrimaryKey
                                 : ix.unique   ? kIndexStatusUnique
                                               : kIndexStatusPlain;
    indexRow(1, &ix.name, status, 1);
    for (std::size_t k = 0; k < ix.columns.size(); ++k) {
      SystemRowBuilder b(layoutOf(sysobj::kSysIsCols));
      b.set("idmajor", t.objectId).set("idminor", 1).set("subid", k + 1).set("status", kIsColKey);
      b.set("intprop", columnIndex(ix.columns[k]) + 1).set("tinyprop1", k + 1).set("tinyprop2", 0);
      addRow(sysobj::kSysIsCols, b.build());
    }
    if (ix.primaryKey) objectRow(newObjectId(), ix.name, "PK", 0, t.objectId, 0);
  }
}

namespace {

// Rows of one system table on linked data pages at the given numbers
// (placeholders when none are given: only the count matters then).
std::vector<PageBuilder> layOut(std::uint32_t obj, const std::vector<std::vector<std::uint8_t>>& rows,
                                const std::vector<std::uint32_t>& numbers) {
  const std::uint16_t minLen = static_cast<std::uint16_t>(4 + layoutOf(obj).fixedLength());
  std::vector<PageBuilder> pages;
  auto newPage = [&] {
    const std::uint32_t number = pages.size() < numbers.size() ? numbers[pages.size()] : 0;
    PageBuilder p(pagetype::kData, number);
    p.setAllocationUnit(systemUnitId(obj));
    p.header().minLen = minLen;
    p.setLsn(kLsnFile, 16, 1);
    pages.push_back(p);
  };
  newPage();
  for (const auto& row : rows) {
    if (pages.back().addRecord(row)) continue;
    newPage();
    pages.back().addRecord(row);
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) pages[i].setPrev(pages[i - 1].header().pageId.page);
    if (i + 1 < pages.size()) pages[i].setNext(pages[i + 1].header().pageId.page);
  }
  return pages;
}

}  // namespace

std::uint32_t StreamCatalog::write(StreamAllocator& alloc, PageStreamFile& out) {
  const std::uint64_t when = fixedDateTime();
  for (std::uint8_t t : kBuiltinTypes) {
    ColumnDescription c;
    c.type = t;
    c.maxLength = 8000;
    std::int16_t length = t == xtype::kXml ? -1
                          : (ValueEncoder::isVariable(c) || isPadded(t))
                              ? ValueEncoder::catalogLength(c)
                              : static_cast<std::int16_t>(ValueEncoder::fixedSize(c));
    if (ValueEncoder::isTextPointerType(c)) length = 16;
    if (t == xtype::kDecimal || t == xtype::kNumeric) {
      c.precision = 38;
      length = 17;
    }
    SystemRowBuilder b(layoutOf(sysobj::kSysScalarTypes));
    b.set("id", t).set("schid", kSchemaSys).setText("name", typeName(t)).set("xtype", t);
    b.set("length", static_cast<std::uint16_t>(length)).set("prec", ValueEncoder::precisionOf(c));
    b.set("scale", t == xtype::kDecimal || t == xtype::kNumeric ? 38 : ValueEncoder::scaleOf(c));
    b.set("collationid", isCharacter(t) ? collationId_ : 0).set("status", t == xtype::kTimestamp ? 1 : 0);
    b.set("created", when).set("modified", when).set("dflt", 0).set("chk", 0);
    addRow(sysobj::kSysScalarTypes, b.build());
  }
  {
    SystemRowBuilder f(layoutOf(sysobj::kSysFiles1));
    f.set("status", 2).set("fileid", 1).setText("name", name_).setText("filename", name_ + u".mdf");
    addRow(sysobj::kSysFiles1, f.build());
  }
  for (std::uint32_t obj : kSystemTables) {
    const SysTableLayout& s = layoutOf(obj);
    SystemRowBuilder o(layoutOf(sysobj::kSysSchObjs));
    o.set("id", obj).setText("name", std::u16string(s.tableName.begin(), s.tableName.end())).set("nsid", kSchemaSys);
    o.set("nsclass", 0).set("status", kSystemTableStatus).set("type", typeCode("S ")).set("pid", 0).set("pclass", 1);
    o.set("intprop", s.columns.size()).set("created", when).set("modified", when).set("status2", 0);
    addRow(sysobj::kSysSchObjs, o.build());
  }

  // The system tables' own rowset and unit rows name their pages; the rows'
  // sizes do not depend on the numbers, so a pass with zeros counts the
  // pages and the second pass writes the real ones.
  struct Placement {
    std::size_t unit = 0;
    std::vector<std::uint32_t> pages;
  };
  std::map<std::uint32_t, Placement> placed;
  auto withSelfRows = [&](bool final) {
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> rows = rows_;
    for (std::uint32_t obj : kSystemTables) rows[obj];  // tables without rows of their own
    for (std::uint32_t obj : kSystemTables) {
      const std::uint64_t id = systemUnitId(obj);
      const bool self = obj == sysobj::kSysRowsets || obj == sysobj::kSysAllocUnits;
      SystemRowBuilder r(layoutOf(sysobj::kSysRowsets));
      r.set("rowsetid", id).set("ownertype", 1).set("idmajor", obj).set("idminor", 1).set("numpart", 1);
      r.set("status", 0).set("fgidfs", 0).set("rcrows", rows_[obj].size() + (self ? std::size(kSystemTables) : 0));
      r.set("maxnullbit", layoutOf(obj).columns.size());
      rows[sysobj::kSysRowsets].push_back(r.build());
      std::uint32_t first = 0, iam = 0;
      std::uint64_t used = 0;
      if (final) {
        first = placed[obj].pages.front();
        iam = alloc.firstIamOf(placed[obj].unit);
        used = alloc.usedPagesOf(placed[obj].unit);
      }
      SystemRowBuilder a(layoutOf(sysobj::kSysAllocUnits));
      a.set("auid", id).set("type", kInRowData).set("ownerid", id).set("status", 0).set("fgid", 1);
      a.setAddress("pgfirst", {first, 1}).setAddress("pgroot", {first, 1}).setAddress("pgfirstiam", {iam, 1});
      a.set("pcused", used).set("pcdata", used).set("pcreserved", used);
      rows[sysobj::kSysAllocUnits].push_back(a.build());
    }
    return rows;
  };
  const auto counting = withSelfRows(false);
  for (std::uint32_t obj : kSystemTables) {
    const std::size_t n = layOut(obj, counting.at(obj), {}).size();
    Placement& p = placed[obj];
    p.unit = alloc.newUnit(systemUnitId(obj));
    for (std::size_t k = 0; k < n; ++k) p.pages.push_back(alloc.allocate(p.unit));
  }
  const auto finalRows = withSelfRows(true);
  for (std::uint32_t obj : kSystemTables) {
    for (const PageBuilder& p : layOut(obj, finalRows.at(obj), placed[obj].pages)) {
      out.write(p.header().pageId.page, p.build());
      alloc.finished(p.header().pageId.page, pfs::fullnessOf(p.roomForRecord()));
    }
  }
  return placed[sysobj::kSysAllocUnits].pages.front();
}

}  // namespace synth
