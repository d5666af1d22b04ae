#include "testing/DatabaseBuilder.h"

#include <algorithm>
#include <span>

#include "testing/BootPageBuilder.h"
#include "testing/CatalogRowValues.h"
#include "testing/FileHeaderPageBuilder.h"
#include "testing/LobWriter.h"
#include "testing/RecordBuilder.h"
#include "testing/StalePageCopies.h"
#include "testing/SystemRowBuilder.h"
#include "testing/TableRowLayout.h"
#include "testing/ValueEncoder.h"

namespace synth {

using namespace catalogrows;

namespace {

// The object type code of a module kind, as sysobjects / sysschobjs store it.
const char* moduleTypeCode(ModuleKind kind) {
  switch (kind) {
    case ModuleKind::kView:
      return "V ";
    case ModuleKind::kProcedure:
      return "P ";
    case ModuleKind::kScalarFunction:
      return "FN";
    case ModuleKind::kInlineFunction:
      return "IF";
    case ModuleKind::kTableFunction:
      return "TF";
    case ModuleKind::kTrigger:
      return "TR";
  }
  return "V ";
}

// 7.0/2000: the index id of text pages and of the sysindexes row naming them.
constexpr std::uint16_t kLegacyTextIndexId = 255;

// Status values as real rows carry them.
constexpr std::uint32_t kModuleStatus = 0xC0000;
constexpr std::uint32_t kDefaultStatus = 0x20004;
constexpr std::uint32_t kIndexStatusUniqueConstraint = 0x4B;
// syscolpars.status bits.
constexpr std::uint32_t kColComputed = 0x10;
// sysobjvalues classes: module/constraint text and computed-column text;
// value is always the sql_variant int 2 in real rows.
constexpr std::uint8_t kValClassModule = 1;
constexpr std::uint8_t kValClassComputed = 2;
const std::vector<std::uint8_t> kObjValue{0x38, 0x01, 0x02, 0x00, 0x00, 0x00};
// syssingleobjrefs classes of a foreign key: key -> referenced index,
// key column -> its column, key column -> referenced column.
constexpr std::uint8_t kRefForeignKeyIndex = 27;
constexpr std::uint8_t kRefForeignKeyColumn = 28;
constexpr std::uint8_t kRefForeignKeyReferenced = 29;

// SQL Server 2005 keeps row layouts in 4 and 13 and hobt sizes in 15.
constexpr std::uint32_t kSystemTables2005[] = {4, 5, 7, 8, 13, 15, 34, 41, 50, 54, 55, 60, 74};
// date, time, datetime2 and datetimeoffset came with 2008.
bool typeExistsIn(std::uint8_t t, CatalogVersion v) {
  return v != CatalogVersion::k2005 || t < xtype::kDate || t > xtype::kDateTimeOffset;
}
// syshobtcolumns.status: the column is NOT NULL.
constexpr std::uint32_t kHobtColNotNull = 0x20;
// syshobts.status as real rows of heaps and clustered tables carry it.
constexpr std::uint32_t kHobtStatus = 0x10;

bool contains(const std::vector<std::size_t>& v, std::size_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

DatabaseBuilder::DatabaseBuilder(DatabaseDescription description) : d_(std::move(description)) {}
DatabaseBuilder::~DatabaseBuilder() = default;

// Versions before SQL Server 2005 (611) write the 7.0/2000 catalog.
constexpr std::uint16_t kFirstLaterCatalogVersion = 611;

bool DatabaseBuilder::legacy() const { return d_.version < kFirstLaterCatalogVersion; }

CatalogVersion DatabaseBuilder::catalogVersion() const {
  if (legacy()) return CatalogVersion::k2000;
  if (d_.version < static_cast<std::uint16_t>(CatalogVersion::k2008)) return CatalogVersion::k2005;
  if (d_.version >= 852) return CatalogVersion::k2016;
  if (d_.version >= 706) return CatalogVersion::k2012;
  return CatalogVersion::k2008;
}

std::uint32_t DatabaseBuilder::newObjectId(const std::u16string& name) {
  std::uint32_t id = kFirstObjectId + kObjectIdStep * nextObjectId_++;
  if (!name.empty()) objectIds_[name] = id;
  return id;
}

void DatabaseBuilder::assignObjectIds() {
  for (const TableDescription& t : d_.tables) newObjectId(t.name);
}

namespace {

// Rows of one system table, laid out on data pages.
std::vector<PageBuilder> layOutSystemRows(std::uint64_t auid, const std::vector<std::vector<std::uint8_t>>& rows,
                                          const std::vector<std::uint32_t>& pageNumbers, std::uint16_t minLen) {
  std::vector<PageBuilder> pages;
  std::size_t next = 0;
  auto newPage = [&] {
    std::uint32_t number = next < pageNumbers.size() ? pageNumbers[next] : 0;
    ++next;
    PageBuilder p(pagetype::kData, number);
    p.setAllocationUnit(auid);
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

// Writes non-leaf levels over entries (key bytes, child page) until one
// page remains; returns the root page number.
static std::uint32_t writeIndexLevels(PageAllocator& alloc, std::size_t unit, std::uint64_t auid,
                                      std::vector<std::pair<std::vector<std::uint8_t>, PageAddress>> entries,
                                      std::map<std::uint32_t, PageBytes>& out) {
  std::uint8_t level = 1;
  // Each level shrinks by at least half, so this ends; the bound keeps a
  // mistake from spinning.
  for (int guard = 0; entries.size() > 1 && guard < 16; ++guard, ++level) {
    std::vector<PageBuilder> pages;
    std::vector<std::pair<std::vector<std::uint8_t>, PageAddress>> upper;
    for (const auto& [key, child] : entries) {
      // A non-leaf index record: status 0x06, the key, the child page.
      std::vector<std::uint8_t> r{static_cast<std::uint8_t>(static_cast<std::uint8_t>(RecordKind::kIndex) << 1)};
      putBytes(r, key);
      putAddress(r, child);
      if (pages.empty() || !pages.back().addRecord(r)) {
        PageBuilder p(pagetype::kIndex, alloc.allocate(unit));
        p.setAllocationUnit(auid);
        p.header().level = level;
        p.header().minLen = static_cast<std::uint16_t>(r.size());
        p.setLsn(kLsnFile, 16, 1);
        p.addRecord(r);
        pages.push_back(p);
        upper.push_back({key, p.header().pageId});
      }
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) pages[i].setPrev(pages[i - 1].header().pageId.page);
      if (i + 1 < pages.size()) pages[i].setNext(pages[i + 1].header().pageId.page);
      out[pages[i].header().pageId.page] = pages[i].build();
    }
    entries = std::move(upper);
  }
  return entries.empty() ? 0 : entries[0].second.page;
}

void DatabaseBuilder::writeTable(std::size_t t) {
  const TableDescription& td = d_.tables[t];
  const CatalogVersion v = catalogVersion();
  const bool isLegacy = legacy();
  BuiltTable bt;
  bt.name = td.name;
  bt.objectId = objectIds_[td.name];
  TableRowLayout layout(td);

  auto columnIndex = [&](const std::u16string& name) -> std::size_t {
    for (std::size_t i = 0; i < td.columns.size(); ++i)
      if (td.columns[i].name == name) return i;
    return td.columns.size();
  };
  const IndexDescription* clustered = nullptr;
  for (const IndexDescription& ix : td.indexes)
    if (ix.clustered) clustered = &ix;
  std::vector<std::size_t> clusterKey;
  if (clustered)
    for (const auto& n : clustered->columns) clusterKey.push_back(columnIndex(n));
  const bool heap = clustered == nullptr;

  bool hasLob = std::any_of(td.columns.begin(), td.columns.end(), [](const ColumnDescription& c) {
    return c.computedText.empty() && (ValueEncoder::isTextPointerType(c) || ValueEncoder::isMaxType(c));
  });
  // The unit the IAM and index pages carry. In the 7.0/2000 layout units are
  // named by object and index id: data pages say index 0 even under a
  // clustered index, IAM and index pages their own index id, text pages 255.
  std::uint64_t indexUnit = 0;
  if (isLegacy) {
    bt.dataUnit = allocUnitId(0, bt.objectId);
    indexUnit = allocUnitId(heap ? 0 : 1, bt.objectId);
    if (hasLob) bt.lobUnit = allocUnitId(kLegacyTextIndexId, bt.objectId);
  } else {
    bt.rowsetId = allocUnitId(kUserUnitIndexPart, nextUnitCounter_++);
    bt.dataUnit = allocUnitId(kUserUnitIndexPart, nextUnitCounter_++);
    if (hasLob) bt.lobUnit = allocUnitId(kUserUnitIndexPart, nextUnitCounter_++);
    indexUnit = bt.dataUnit;
  }
  std::size_t unit = alloc_.newUnit(indexUnit);
  bt.iamPage = alloc_.iamPageOf(unit);
  LobWriter lob(alloc_, bt.lobUnit);
  OffRowWriter offRow = [&](std::size_t col, const std::vector<std::uint8_t>& value) {
    return ValueEncoder::isTextPointerType(td.columns[col]) ? lob.textValue(value) : lob.maxValue(value);
  };

  // Data pages, rows in the order given.
  std::vector<PageBuilder> pages;
  std::vector<std::size_t> firstRowOfPage;
  std::vector<std::pair<PageAddress, std::uint16_t>> rowAt(td.rows.size());
  struct Stub {
    std::size_t page;
    std::uint16_t slot;
    std::uint16_t offset;
    std::size_t row;
  };
  std::vector<Stub> stubs;
  auto newPage = [&] {
    PageBuilder p(pagetype::kData, alloc_.allocate(unit));
    p.setAllocationUnit(bt.dataUnit);
    p.header().minLen = static_cast<std::uint16_t>(4 + layout.fixedLength());
    p.setLsn(kLsnFile, 16, 1);
    pages.push_back(p);
  };
  for (std::size_t i = 0; i < td.rows.size(); ++i) {
    bool ghost = contains(td.ghostRows, i);
    bool forwarded = heap && !ghost && contains(td.forwardedRows, i);
    std::vector<std::uint8_t> record =
        forwarded ? forwardingStub({0, 1}, 0)
                  : layout.record(td.rows[i], offRow, ghost ? RecordKind::kGhostData : RecordKind::kPrimary);
    if (record.size() > kPageSize - kPageHeaderSize - 2) continue;  // cannot be stored in a row
    if (pages.empty() || pages.back().roomForRecord() < record.size()) {
      newPage();
      firstRowOfPage.push_back(i);
    }
    PageBuilder& page = pages.back();
    std::uint16_t offset = page.freeDataOffset();
    std::uint16_t slot = page.addRecord(record).value_or(0);
    rowAt[i] = {page.header().pageId, slot};
    if (forwarded) stubs.push_back({pages.size() - 1, slot, offset, i});
    if (ghost) {
      ++page.header().ghostRecordCount;
      alloc_.addPfsBits(page.header().pageId.page, pfs::kGhostRecords);
    } else {
      ++bt.rowCount;
    }
  }
  if (pages.empty()) newPage();  // a table keeps its first page even when empty
  const std::size_t chainPages = pages.size();
  // Forwarded records go to pages of their own after the chain, each with
  // the back pointer to its stub; the stubs are then aimed at them.
  std::vector<PageBuilder> forwardPages;
  for (const Stub& s : stubs) {
    std::vector<std::uint8_t> back = backPointer(pages[s.page].header().pageId, s.slot);
    std::vector<std::uint8_t> record = layout.record(td.rows[s.row], offRow, RecordKind::kForwarded, back);
    if (pages.size() == chainPages || pages.back().roomForRecord() < record.size()) newPage();
    std::uint16_t slot = pages.back().addRecord(record).value_or(0);
    pages[s.page].writeAt(s.offset, forwardingStub(pages.back().header().pageId, slot));
  }
  if (!heap) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) pages[i].setPrev(pages[i - 1].header().pageId.page);
      if (i + 1 < pages.size()) pages[i].setNext(pages[i + 1].header().pageId.page);
    }
  }
  if (td.staleCopies) {
    // Placed outside every IAM and not allocated in the PFS.
    const std::vector<PageBuilder> live(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(chainPages));
    std::vector<std::uint32_t> at;
    for (std::size_t i = 0; i < live.size(); ++i) at.push_back(alloc_.allocateLoose(false));
    for (const PageBuilder& p : StalePageCopies::of(live, at)) {
      bt.stalePages.push_back(p.header().pageId.page);
      pages_[p.header().pageId.page] = p.build();
    }
  }
  for (PageBuilder& p : pages) {
    alloc_.addPfsBits(p.header().pageId.page, pfs::fullnessOf(p.roomForRecord()));
    bt.dataPages.push_back(p.header().pageId.page);
    pages_[p.header().pageId.page] = p.build();
  }
  if (!heap) {
    std::vector<std::pair<std::vector<std::uint8_t>, PageAddress>> entries;
    for (std::size_t k = 0; k < chainPages; ++k) {
      std::size_t row = k < firstRowOfPage.size() ? firstRowOfPage[k] : 0;
      std::vector<SqlValue> none;
      entries.push_back(
          {layout.keyBytes(row < td.rows.size() ? td.rows[row] : none, clusterKey), pages[k].header().pageId});
    }
    bt.rootPage = writeIndexLevels(alloc_, unit, indexUnit, entries, pages_);
  }

  // Nonclustered indexes: leaf records of key and row locator (the RID of
  // a heap row, the clustering key otherwise) with a column count and null
  // bitmap, on linked index pages, with levels above.
  std::vector<IndexPlacement> indexUnits;
  std::uint32_t nextIndexId = 2;
  for (const IndexDescription& ix : td.indexes) {
    if (ix.clustered) continue;
    IndexPlacement iu;
    iu.index = &ix;
    iu.indexId = nextIndexId++;
    if (isLegacy) {
      iu.auid = allocUnitId(static_cast<std::uint16_t>(iu.indexId), bt.objectId);
    } else {
      iu.rowset = allocUnitId(kUserUnitIndexPart, nextUnitCounter_++);
      iu.auid = allocUnitId(kUserUnitIndexPart, nextUnitCounter_++);
    }
    std::size_t u = alloc_.newUnit(iu.auid);
    iu.iam = alloc_.iamPageOf(u);
    std::vector<std::size_t> keyCols;
    for (const auto& n : ix.columns) keyCols.push_back(columnIndex(n));
    std::vector<PageBuilder> leaf;
    std::vector<std::pair<std::vector<std::uint8_t>, PageAddress>> entries;
    for (std::size_t i = 0; i < td.rows.size(); ++i) {
      if (contains(td.ghostRows, i)) continue;
      std::vector<std::uint8_t> key = layout.keyBytes(td.rows[i], keyCols);
      std::vector<std::uint8_t> locator;
      if (heap) {
        putAddress(locator, rowAt[i].first);
        putU16(locator, rowAt[i].second);
      } else {
        locator = layout.keyBytes(td.rows[i], clusterKey);
      }
      std::vector<std::uint8_t> r{
          static_cast<std::uint8_t>((static_cast<std::uint8_t>(RecordKind::kIndex) << 1) | kStatusNullBitmap)};
      putBytes(r, key);
      putBytes(r, locator);
      std::uint16_t ncol = static_cast<std::uint16_t>(keyCols.size() + (heap ? 1 : clusterKey.size()));
      putU16(r, ncol);
      r.insert(r.end(), (ncol + 7u) / 8u, 0);
      key.insert(key.end(), locator.begin(), locator.end());
      if (leaf.empty() || !leaf.back().addRecord(r)) {
        PageBuilder p(pagetype::kIndex, alloc_.allocate(u));
        p.setAllocationUnit(iu.auid);
        p.header().minLen = static_cast<std::uint16_t>(r.size());
        p.setLsn(kLsnFile, 16, 1);
        p.addRecord(r);
        leaf.push_back(p);
        entries.push_back({key, p.header().pageId});
      }
    }
    if (leaf.empty()) {
      PageBuilder p(pagetype::kIndex, alloc_.allocate(u));
      p.setAllocationUnit(iu.auid);
      leaf.push_back(p);
      entries.push_back({{}, p.header().pageId});
    }
    for (std::size_t i = 0; i < leaf.size(); ++i) {
      if (i > 0) leaf[i].setPrev(leaf[i - 1].header().pageId.page);
      if (i + 1 < leaf.size()) leaf[i].setNext(leaf[i + 1].header().pageId.page);
      pages_[leaf[i].header().pageId.page] = leaf[i].build();
    }
    iu.first = leaf[0].header().pageId.page;
    iu.root = writeIndexLevels(alloc_, u, iu.auid, entries, pages_);
    iu.pageCount = alloc_.pagesOf(u).size();
    indexUnits.push_back(iu);
  }
  for (const PageBuilder& p : lob.pages()) {
    alloc_.addPfsBits(p.header().pageId.page, pfs::fullnessOf(p.roomForRecord()));
    pages_[p.header().pageId.page] = p.build();
  }
  if (isLegacy) {
    TablePlacement placed;
    placed.dataUnitPages = alloc_.pagesOf(unit).size();
    placed.chainPages = chainPages;
    if (!lob.pages().empty()) placed.lobFirst = lob.pages().front().header().pageId.page;
    if (lob.unit()) {
      placed.lobIam = alloc_.iamPageOf(*lob.unit());
      placed.lobPages = alloc_.pagesOf(*lob.unit()).size();
    }
    placed.indexes = indexUnits;
    writeLegacyTableRows(td, bt, placed, clusterKey);
    built_.push_back(bt);
    return;
  }

  // Catalog rows.
  auto tableLayout = [&](std::uint32_t obj) -> const SysTableLayout& { return *systemTableLayout(obj, v); };
  auto addRow = [&](std::uint32_t obj, const SystemRowBuilder& b) { systemRows_[obj].push_back(b.build()); };
  const std::uint64_t when = fixedDateTime();
  auto objectRow = [&](std::uint32_t id, const std::u16string& name, const char* type, std::uint32_t status,
                       std::uint32_t parent, std::uint32_t intprop, std::uint32_t nsid = kSchemaDbo) {
    SystemRowBuilder b(tableLayout(sysobj::kSysSchObjs));
    b.set("id", id).setText("name", name).set("nsid", nsid).set("nsclass", 0).set("status", status);
    b.set("type", typeCode(type)).set("pid", parent).set("pclass", 1).set("intprop", intprop);
    b.set("created", when).set("modified", when).set("status2", 0);
    addRow(sysobj::kSysSchObjs, b);
  };
  auto textRow = [&](std::uint8_t valclass, std::uint32_t objid, std::uint32_t subobjid, const std::u16string& text) {
    SystemRowBuilder b(tableLayout(sysobj::kSysObjValues));
    b.set("valclass", valclass).set("objid", objid).set("subobjid", subobjid).set("valnum", 0);
    b.setBytes("value", kObjValue);
    std::vector<std::uint8_t> bytes = moduleTextValue(text);
    if (!bigModuleRoot_.empty())
      b.setComplex("imageval", bigModuleRoot_);
    else
      b.setBytes("imageval", bytes);
    bigModuleRoot_.clear();
    addRow(sysobj::kSysObjValues, b);
  };

  objectRow(bt.objectId, td.name, "U ", kUserTableStatus, 0, static_cast<std::uint32_t>(td.columns.size()));

  // Columns, with their default and check constraints.
  for (std::size_t i = 0; i < td.columns.size(); ++i) {
    const ColumnDescription& c = td.columns[i];
    const std::uint32_t colid = static_cast<std::uint32_t>(i + 1);
    std::uint32_t dflt = 0, chk = 0;
    if (!c.defaultText.empty()) {
      dflt = newObjectId(u"DF__" + td.name + u"__" + c.name);
      objectRow(dflt, u"DF__" + td.name + u"__" + c.name, "D ", kDefaultStatus, bt.objectId, colid);
      textRow(kValClassModule, dflt, 0, c.defaultText);
    }
    if (!c.checkText.empty()) {
      chk = newObjectId(u"CK__" + td.name + u"__" + c.name);
      objectRow(chk, u"CK__" + td.name + u"__" + c.name, "C ", kDefaultStatus, bt.objectId, colid);
      textRow(kValClassModule, chk, 0, c.checkText);
    }
    std::uint32_t status = (c.nullable ? 0 : kColNotNull) | (isPadded(c.type) ? kColAnsiPadded : 0);
    if (c.identity) status |= kColIdentity;
    if (!c.computedText.empty()) status |= kColComputed;
    std::uint32_t collation = isCharacter(c.type) ? c.collationId.value_or(d_.collationId) : 0;
    std::int16_t length = ValueEncoder::catalogLength(c);
    SystemRowBuilder b(tableLayout(sysobj::kSysColPars));
    b.set("id", bt.objectId).set("number", 0).set("colid", colid).setText("name", c.name);
    b.set("xtype", c.type).set("utype", c.type).set("length", static_cast<std::uint16_t>(length));
    b.set("prec", ValueEncoder::precisionOf(c)).set("scale", ValueEncoder::scaleOf(c));
    b.set("collationid", collation).set("status", status);
    b.set("maxinrow", static_cast<std::uint16_t>(length < 0 ? 8000 : length));
    b.set("xmlns", 0).set("dflt", dflt).set("chk", chk);
    if (c.identity) {
      std::int64_t current = c.identity->first + c.identity->second * (static_cast<std::int64_t>(td.rows.size()) - 1);
      if (td.rows.empty()) current = c.identity->first;
      b.setBytes("idtval", identityValue(c, current));
    }
    addRow(sysobj::kSysColPars, b);
    if (!c.computedText.empty()) textRow(kValClassComputed, bt.objectId, colid, c.computedText);
  }
  if (!td.checkText.empty()) {
    std::uint32_t chk = newObjectId(u"CK_" + td.name);
    objectRow(chk, u"CK_" + td.name, "C ", kDefaultStatus, bt.objectId, 0);
    textRow(kValClassModule, chk, 0, td.checkText);
  }

  // Rowsets and their allocation units.
  auto rowsetRow = [&](std::uint64_t rowset, std::uint32_t indexId, std::uint64_t rows) {
    SystemRowBuilder b(tableLayout(sysobj::kSysRowsets));
    b.set("rowsetid", rowset).set("ownertype", 1).set("idmajor", bt.objectId).set("idminor", indexId);
    b.set("numpart", 1).set("status", 0).set("fgidfs", 0).set("rcrows", rows).set("cmprlevel", 0);
    b.set("fillfact", 0).set("maxnullbit", static_cast<std::uint64_t>(layout.storedColumnCount()));
    b.set("maxleaf", 4 + layout.fixedLength()).set("minleaf", 4 + layout.fixedLength()).set("dbfragid", 1);
    addRow(sysobj::kSysRowsets, b);
    if (v != CatalogVersion::k2005) return;
    // 2005 keeps these sizes in syshobts.
    SystemRowBuilder h(tableLayout(sysobj::kSysHobts));
    h.set("hobtid", rowset).set("status", kHobtStatus).set("fillfact", 0);
    h.set("maxnullbit", static_cast<std::uint64_t>(layout.storedColumnCount()));
    h.set("maxleaf", 4 + layout.fixedLength()).set("minleaf", 4 + layout.fixedLength());
    addRow(sysobj::kSysHobts, h);
  };
  auto unitRow = [&](std::uint64_t auid, std::uint8_t type, std::uint64_t owner, std::uint32_t first,
                     std::uint32_t root, std::uint32_t iam, std::uint64_t pageCount) {
    SystemRowBuilder b(tableLayout(sysobj::kSysAllocUnits));
    b.set("auid", auid).set("type", type).set("ownerid", owner).set("status", 0).set("fgid", 1);
    b.setAddress("pgfirst", first ? PageAddress{first, 1} : PageAddress{});
    b.setAddress("pgroot", root ? PageAddress{root, 1} : PageAddress{});
    b.setAddress("pgfirstiam", iam ? PageAddress{iam, 1} : PageAddress{});
    b.set("pcused", pageCount).set("pcdata", pageCount).set("pcreserved", pageCount);
    b.set("dbfragid", 1);
    addRow(sysobj::kSysAllocUnits, b);
  };
  rowsetRow(bt.rowsetId, heap ? 0 : 1, bt.rowCount);
  unitRow(bt.dataUnit, 1, bt.rowsetId, bt.dataPages.front(), bt.rootPage, bt.iamPage, alloc_.pagesOf(unit).size() + 1);
  if (hasLob) {
    std::uint32_t first = lob.pages().empty() ? 0 : lob.pages().front().header().pageId.page;
    std::uint32_t iam = lob.unit() ? alloc_.iamPageOf(*lob.unit()) : 0;
    unitRow(bt.lobUnit, 2, bt.rowsetId, first, 0, iam, lob.unit() ? alloc_.pagesOf(*lob.unit()).size() + 1 : 0);
  }
  for (const IndexPlacement& iu : indexUnits) {
    rowsetRow(iu.rowset, iu.indexId, bt.rowCount);
    unitRow(iu.auid, 1, iu.rowset, iu.first, iu.root, iu.iam, iu.pageCount + 1);
  }

  // Row layout of the data rowset.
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
    if (v == CatalogVersion::k2005) {
      // sysrowsetcolumns maps the rowset column (the table column's colid,
      // as in sysrscols) to its hobt column, the stored position;
      // syshobtcolumns describes that hobt column.
      const std::int16_t length = ValueEncoder::catalogLength(c);
      const std::uint64_t inRow = length > 0                    ? std::uint64_t(length)
                                  : ValueEncoder::isVariable(c) ? 0
                                                                : ValueEncoder::fixedSize(c);
      SystemRowBuilder m(tableLayout(sysobj::kSysRowsetColumns));
      m.set("rowsetid", bt.rowsetId).set("rowsetcolid", static_cast<std::uint64_t>(i + 1));
      m.set("hobtcolid", static_cast<std::uint64_t>(p.physicalOrdinal)).set("status", 0).set("rcmodified", 0);
      m.set("maxinrowlen", inRow);
      addRow(sysobj::kSysRowsetColumns, m);
      SystemRowBuilder h(tableLayout(sysobj::kSysHobtColumns));
      h.set("hobtid", bt.rowsetId).set("hobtcolumnid", static_cast<std::uint64_t>(p.physicalOrdinal));
      h.set("status", c.nullable ? 0 : kHobtColNotNull).set("ordkey", ordkey).set("xtype", c.type);
      h.set("length", static_cast<std::uint16_t>(length)).set("prec", ValueEncoder::precisionOf(c));
      h.set("scale", ValueEncoder::scaleOf(c));
      h.set("collationid", isCharacter(c.type) ? c.collationId.value_or(d_.collationId) : 0);
      h.set("offsetleaf", static_cast<std::uint16_t>(static_cast<std::int16_t>(p.leafOffset)));
      h.set("bitposleaf", p.bitPosition).set("nullbitleaf", static_cast<std::uint64_t>(p.physicalOrdinal));
      addRow(sysobj::kSysHobtColumns, h);
      continue;
    }
    SystemRowBuilder b(tableLayout(sysobj::kSysRsCols));
    // rscolid names the table column (its colid, so a computed column that
    // is not stored leaves a gap); hbcolid is the position in the stored row.
    b.set("rsid", bt.rowsetId).set("rscolid", static_cast<std::uint64_t>(i + 1));
    b.set("hbcolid", static_cast<std::uint64_t>(p.physicalOrdinal)).set("rcmodified", 0).set("ti", ti);
    b.set("cid", isCharacter(c.type) ? c.collationId.value_or(d_.collationId) : 0).set("ordkey", ordkey);
    b.set("maxinrowlen", 0).set("status", kRsColStatus);
    b.set("offset", static_cast<std::uint16_t>(static_cast<std::int16_t>(p.leafOffset)));
    b.set("nullbit", static_cast<std::uint64_t>(p.physicalOrdinal)).set("bitpos", p.bitPosition);
    addRow(sysobj::kSysRsCols, b);
  }

  // Indexes and their key columns, constraints behind them.
  auto indexRow = [&](std::uint32_t indid, const std::u16string* name, std::uint32_t status, std::uint8_t type,
                      std::uint64_t rowset) {
    SystemRowBuilder b(tableLayout(sysobj::kSysIdxStats));
    b.set("id", bt.objectId).set("indid", indid);
    if (name) b.setText("name", *name);
    b.set("status", status).set("intprop", 0).set("fillfact", 0).set("type", type).set("tinyprop", 0);
    b.set("dataspace", 1).set("lobds", hasLob ? 1 : 0).set("rowset", rowset);
    addRow(sysobj::kSysIdxStats, b);
  };
  if (heap) indexRow(0, nullptr, kIndexStatusHeap, 0, bt.rowsetId);
  std::size_t nc = 0;
  for (const IndexDescription& ix : td.indexes) {
    std::uint32_t indid = ix.clustered ? 1 : indexUnits[nc].indexId;
    std::uint64_t rowset = ix.clustered ? bt.rowsetId : indexUnits[nc++].rowset;
    std::uint32_t status = ix.primaryKey         ? kIndexStatusPrimaryKey
                           : ix.uniqueConstraint ? kIndexStatusUniqueConstraint
                           : ix.unique           ? kIndexStatusUnique
                                                 : kIndexStatusPlain;
    indexRow(indid, &ix.name, status, ix.clustered ? 1 : 2, rowset);
    for (std::size_t k = 0; k < ix.columns.size(); ++k) {
      SystemRowBuilder b(tableLayout(sysobj::kSysIsCols));
      b.set("idmajor", bt.objectId).set("idminor", indid).set("subid", k + 1).set("status", kIsColKey);
      b.set("intprop", columnIndex(ix.columns[k]) + 1).set("tinyprop1", k + 1).set("tinyprop2", 0);
      addRow(sysobj::kSysIsCols, b);
    }
    if (ix.primaryKey || ix.uniqueConstraint)
      objectRow(newObjectId(ix.name), ix.name, ix.primaryKey ? "PK" : "UQ", 0, bt.objectId, 0);
  }
  built_.push_back(bt);
}

std::vector<std::uint8_t> DatabaseBuilder::moduleTextValue(const std::u16string& text) {
  // Real module texts are stored 8-bit when every character is ASCII, else
  // as UTF-16LE.
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  std::vector<std::uint8_t> bytes = ascii ? ValueEncoder::narrow(text) : utf16le(text);
  bigModuleRoot_.clear();
  if (bytes.size() > TableRowLayout::kMaxInRow) {
    static constexpr std::uint64_t kObjValuesLobUnit = (std::uint64_t(255) << 48) | (std::uint64_t(60) << 16);
    if (!moduleLob_) moduleLob_ = std::make_unique<LobWriter>(alloc_, kObjValuesLobUnit);
    bigModuleRoot_ = moduleLob_->maxValue(bytes);
  }
  return bytes;
}

void DatabaseBuilder::writeModules() {
  const CatalogVersion v = catalogVersion();
  const std::uint64_t when = fixedDateTime();
  for (const ModuleDescription& m : d_.modules) {
    const char* type = moduleTypeCode(m.kind);
    std::uint32_t id = newObjectId(m.name);
    std::uint32_t parent = 0;
    if (auto it = objectIds_.find(m.parentTable); !m.parentTable.empty() && it != objectIds_.end()) parent = it->second;
    SystemRowBuilder o(*systemTableLayout(sysobj::kSysSchObjs, v));
    o.set("id", id).setText("name", m.name).set("nsid", kSchemaDbo).set("nsclass", 0).set("status", kModuleStatus);
    o.set("type", typeCode(type)).set("pid", parent).set("pclass", 1).set("intprop", 0);
    o.set("created", when).set("modified", when).set("status2", 0);
    systemRows_[sysobj::kSysSchObjs].push_back(o.build());

    SystemRowBuilder t(*systemTableLayout(sysobj::kSysObjValues, v));
    // Procedures carry their group number 1 as subobjid, other modules 0.
    t.set("valclass", kValClassModule).set("objid", id).set("subobjid", m.kind == ModuleKind::kProcedure ? 1 : 0);
    t.set("valnum", 0).setBytes("value", kObjValue);
    std::vector<std::uint8_t> bytes = moduleTextValue(m.text);
    if (!bigModuleRoot_.empty())
      t.setComplex("imageval", bigModuleRoot_);
    else
      t.setBytes("imageval", bytes);
    systemRows_[sysobj::kSysObjValues].push_back(t.build());
  }
  // Foreign keys, once every table has its id.
  for (const TableDescription& td : d_.tables) {
    const std::uint32_t tableId = objectIds_[td.name];
    for (const ForeignKeyDescription& fk : td.foreignKeys) {
      auto refIt = std::find_if(d_.tables.begin(), d_.tables.end(),
                                [&](const TableDescription& x) { return x.name == fk.referencedTable; });
      if (refIt == d_.tables.end()) continue;
      std::uint32_t fkId = newObjectId(fk.name);
      std::uint32_t refId = objectIds_[refIt->name];
      auto colid = [](const TableDescription& t, const std::u16string& n) -> std::uint32_t {
        for (std::size_t i = 0; i < t.columns.size(); ++i)
          if (t.columns[i].name == n) return static_cast<std::uint32_t>(i + 1);
        return 0;
      };
      SystemRowBuilder o(*systemTableLayout(sysobj::kSysSchObjs, v));
      o.set("id", fkId).setText("name", fk.name).set("nsid", kSchemaDbo).set("nsclass", 0).set("status", 0);
      o.set("type", typeCode("F ")).set("pid", tableId).set("pclass", 1);
      o.set("intprop", fk.columns.empty() ? 0 : colid(td, fk.columns[0]));
      o.set("created", when).set("modified", when).set("status2", 0);
      systemRows_[sysobj::kSysSchObjs].push_back(o.build());
      // The referenced key's index: the referenced table's primary key or
      // unique index (its index id), else 1.
      std::uint32_t refIndex = 1, nextId = 2;
      for (const IndexDescription& ix : refIt->indexes) {
        std::uint32_t id = ix.clustered ? 1 : nextId++;
        if (ix.primaryKey || ix.uniqueConstraint) refIndex = id;
      }
      auto ref = [&](std::uint8_t cls, std::uint32_t depsub, std::uint32_t indep, std::uint32_t indepsub) {
        SystemRowBuilder r(*systemTableLayout(sysobj::kSysSingleObjRefs, v));
        r.set("class", cls)
            .set("depid", fkId)
            .set("depsubid", depsub)
            .set("indepid", indep)
            .set("indepsubid", indepsub)
            .set("status", 0);
        systemRows_[sysobj::kSysSingleObjRefs].push_back(r.build());
      };
      ref(kRefForeignKeyIndex, 0, refId, refIndex);
      for (std::size_t k = 0; k < fk.columns.size(); ++k) {
        ref(kRefForeignKeyColumn, static_cast<std::uint32_t>(k + 1), tableId, colid(td, fk.columns[k]));
        std::uint32_t refCol = k < fk.referencedColumns.size() ? colid(*refIt, fk.referencedColumns[k]) : 0;
        ref(kRefForeignKeyReferenced, static_cast<std::uint32_t>(k + 1), refId, refCol);
      }
    }
  }
  if (moduleLob_)
    for (const PageBuilder& p : moduleLob_->pages()) pages_[p.header().pageId.page] = p.build();
}

void DatabaseBuilder::writeSystemTables() {
  const CatalogVersion v = catalogVersion();
  const std::uint64_t when = fixedDateTime();
  const std::span<const std::uint32_t> systemTables = v == CatalogVersion::k2005
                                                          ? std::span<const std::uint32_t>(kSystemTables2005)
                                                          : std::span<const std::uint32_t>(kSystemTables);
  // Rows that do not depend on where the system tables land.
  for (std::uint8_t t : kBuiltinTypes) {
    if (!typeExistsIn(t, v)) continue;
    ColumnDescription c;
    c.type = t;
    c.maxLength = 8000;
    SystemRowBuilder b(*systemTableLayout(sysobj::kSysScalarTypes, v));
    std::int16_t length = t == xtype::kXml ? -1
                          : (ValueEncoder::isVariable(c) || isPadded(t))
                              ? ValueEncoder::catalogLength(c)
                              : static_cast<std::int16_t>(ValueEncoder::fixedSize(c));
    if (ValueEncoder::isTextPointerType(c)) length = 16;
    if (t == xtype::kDecimal || t == xtype::kNumeric) {
      c.precision = 38;
      length = 17;
    }
    b.set("id", t).set("schid", kSchemaSys).setText("name", typeName(t)).set("xtype", t);
    b.set("length", static_cast<std::uint16_t>(length)).set("prec", ValueEncoder::precisionOf(c));
    b.set("scale", t == xtype::kDecimal || t == xtype::kNumeric ? 38 : ValueEncoder::scaleOf(c));
    b.set("collationid", isCharacter(t) ? d_.collationId : 0).set("status", t == xtype::kTimestamp ? 1 : 0);
    b.set("created", when).set("modified", when).set("dflt", 0).set("chk", 0);
    systemRows_[sysobj::kSysScalarTypes].push_back(b.build());
  }
  {
    SystemRowBuilder f(*systemTableLayout(sysobj::kSysFiles1, v));
    f.set("status", 2).set("fileid", 1).setText("name", d_.name).setText("filename", d_.name + u".mdf");
    systemRows_[sysobj::kSysFiles1].push_back(f.build());
  }
  for (std::uint32_t obj : systemTables) {
    const SysTableLayout& s = *systemTableLayout(obj, v);
    SystemRowBuilder o(*systemTableLayout(sysobj::kSysSchObjs, v));
    o.set("id", obj).setText("name", std::u16string(s.tableName.begin(), s.tableName.end())).set("nsid", kSchemaSys);
    o.set("nsclass", 0).set("status", kSystemTableStatus).set("type", typeCode("S ")).set("pid", 0).set("pclass", 1);
    o.set("intprop", s.columns.size()).set("created", when).set("modified", when).set("status2", 0);
    systemRows_[sysobj::kSysSchObjs].push_back(o.build());
  }

  // The rowset and unit rows of the system tables name their own pages;
  // their sizes do not depend on the page numbers, so one pass with zeros
  // counts the pages, the second writes the real ones.
  struct Placement {
    std::size_t unit = 0;
    std::vector<std::uint32_t> pages;
  };
  std::map<std::uint32_t, Placement> placed;
  auto selfRows = [&](bool final) {
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> rows = systemRows_;
    for (std::uint32_t obj : systemTables) {
      std::uint64_t id = systemUnitId(obj);
      SystemRowBuilder r(*systemTableLayout(sysobj::kSysRowsets, v));
      r.set("rowsetid", id).set("ownertype", 1).set("idmajor", obj).set("idminor", 1).set("numpart", 1);
      // The row count includes the rows this step adds to 5 and 7 (and to
      // 15 in 2005).
      const bool self = obj == sysobj::kSysRowsets || obj == sysobj::kSysAllocUnits ||
                        (v == CatalogVersion::k2005 && obj == sysobj::kSysHobts);
      std::size_t selfAdded = self ? systemTables.size() : 0;
      r.set("status", 0).set("fgidfs", 0).set("rcrows", systemRows_[obj].size() + selfAdded);
      r.set("maxnullbit", systemTableLayout(obj, v)->columns.size());
      rows[sysobj::kSysRowsets].push_back(r.build());
      if (v == CatalogVersion::k2005) {
        SystemRowBuilder h(*systemTableLayout(sysobj::kSysHobts, v));
        h.set("hobtid", id).set("status", kHobtStatus).set("maxnullbit", systemTableLayout(obj, v)->columns.size());
        rows[sysobj::kSysHobts].push_back(h.build());
      }
      SystemRowBuilder a(*systemTableLayout(sysobj::kSysAllocUnits, v));
      std::uint32_t first = 0, iam = 0;
      std::size_t count = 0;
      if (final) {
        first = placed[obj].pages.front();
        iam = alloc_.iamPageOf(placed[obj].unit);
        count = placed[obj].pages.size() + 1;
      }
      a.set("auid", id).set("type", 1).set("ownerid", id).set("status", 0).set("fgid", 1);
      a.setAddress("pgfirst", {first, 1}).setAddress("pgroot", {first, 1}).setAddress("pgfirstiam", {iam, 1});
      a.set("pcused", count).set("pcdata", count).set("pcreserved", count);
      rows[sysobj::kSysAllocUnits].push_back(a.build());
    }
    return rows;
  };
  auto countPass = selfRows(false);
  for (std::uint32_t obj : systemTables) {
    const SysTableLayout& s = *systemTableLayout(obj, v);
    std::uint16_t minLen = static_cast<std::uint16_t>(4 + s.fixedLength());
    std::size_t n = layOutSystemRows(systemUnitId(obj), countPass[obj], {}, minLen).size();
    Placement& p = placed[obj];
    p.unit = alloc_.newUnit(systemUnitId(obj));
    for (std::size_t k = 0; k < n; ++k) p.pages.push_back(alloc_.allocate(p.unit));
  }
  auto finalRows = selfRows(true);
  for (std::uint32_t obj : systemTables) {
    const SysTableLayout& s = *systemTableLayout(obj, v);
    std::uint16_t minLen = static_cast<std::uint16_t>(4 + s.fixedLength());
    for (const PageBuilder& p : layOutSystemRows(systemUnitId(obj), finalRows[obj], placed[obj].pages, minLen))
      pages_[p.header().pageId.page] = p.build();
  }
  firstAllocUnitPage_ = placed[sysobj::kSysAllocUnits].pages.front();
}

// ---- The 7.0/2000 catalog layout ----

namespace {

constexpr std::uint32_t kLegacySystemTables[] = {sysobj::kSysObjects, sysobj::kSysIndexes,  sysobj::kSysColumns,
                                                 sysobj::kSysTypes,   sysobj::kSysComments, sysobj::kSysFiles1};
// The 2000 built-in types: no date/time family, no xml.
constexpr std::uint8_t kLegacyBuiltinTypes[] = {34,  35,  36,  48,  52,  56,  58,  59,  60,  61,  62,  98, 99,
                                                104, 106, 108, 122, 127, 165, 167, 173, 175, 189, 231, 239};
// systypes.xusertype of sysname (an nvarchar(128) alias); systypes.status
// as real rows have it: 2 for the padded character and binary types, 1 for
// timestamp and sysname.
constexpr std::uint16_t kLegacySysNameUserType = 256;
constexpr std::int16_t kLegacySysNameLength = 256;
constexpr std::uint8_t kLegacyTypePadded = 2;
constexpr std::uint8_t kLegacyTypeTimestampOrSysName = 1;
// sysindexes.status bits; syscolumns.colstat bits; syscolumns.typestat bit.
constexpr std::uint32_t kLegacyIndexUnique = 0x2;
constexpr std::uint32_t kLegacyIndexClustered = 0x10;
constexpr std::uint32_t kLegacyIndexPrimaryKey = 0x800;
constexpr std::uint32_t kLegacyIndexUniqueConstraint = 0x1000;
constexpr std::uint16_t kLegacyColIdentity = 0x1;
constexpr std::uint16_t kLegacyColComputed = 0x4;
constexpr std::uint8_t kLegacyTypeStatNotNull = 0x1;
constexpr std::uint8_t kLegacyTypeStatPadded = 0x2;
// sysindexes.keys: one 32-byte descriptor per key column, column id at 16.
constexpr std::size_t kLegacyKeyDescriptor = 32;
constexpr std::size_t kLegacyKeyColumnAt = 16;
// syscomments.ctext is nvarchar(4000): longer texts take several rows.
constexpr std::size_t kLegacyCommentPiece = 4000;
constexpr std::uint16_t kLegacyPrimaryFileGroup = 1;
constexpr std::uint16_t kLegacyDbo = 1;

// char, varchar, nchar, nvarchar, binary and varbinary (not the text types).
bool isLegacyPadded(std::uint8_t t) {
  return t == xtype::kChar || t == xtype::kVarChar || t == xtype::kNChar || t == xtype::kNVarChar ||
         t == xtype::kBinary || t == xtype::kVarBinary;
}

std::vector<std::uint8_t> legacyKeys(const std::vector<std::uint16_t>& columnIds) {
  std::vector<std::uint8_t> keys(columnIds.size() * kLegacyKeyDescriptor, 0);
  for (std::size_t k = 0; k < columnIds.size(); ++k) {
    keys[k * kLegacyKeyDescriptor + kLegacyKeyColumnAt] = static_cast<std::uint8_t>(columnIds[k]);
    keys[k * kLegacyKeyDescriptor + kLegacyKeyColumnAt + 1] = static_cast<std::uint8_t>(columnIds[k] >> 8);
  }
  return keys;
}

// One sysindexes row.
struct LegacyIndexRow {
  std::uint32_t objectId = 0;
  std::uint16_t indexId = 0;
  std::u16string name;
  std::uint32_t status = 0;
  std::uint32_t first = 0, root = 0, firstIam = 0;
  std::uint16_t minLen = 0;
  std::vector<std::uint16_t> keyColumns;
  std::uint64_t dataPages = 0, usedPages = 0, rows = 0;

  std::vector<std::uint8_t> build() const {
    SystemRowBuilder b(*systemTableLayout(sysobj::kSysIndexes, CatalogVersion::k2000));
    auto address = [](std::uint32_t page) { return page ? PageAddress{page, 1} : PageAddress{}; };
    b.set("id", objectId).set("status", status).setAddress("first", address(first)).set("indid", indexId);
    b.setAddress("root", address(root)).set("minlen", minLen).set("keycnt", keyColumns.size());
    b.set("groupid", kLegacyPrimaryFileGroup).set("dpages", dataPages).set("reserved", usedPages);
    b.set("used", usedPages).set("rowcnt", rows).set("rowmodctr", 0).setAddress("FirstIAM", address(firstIam));
    if (!keyColumns.empty()) b.setBytes("keys", legacyKeys(keyColumns));
    b.setText("name", name);
    return b.build();
  }
};

}  // namespace

void DatabaseBuilder::addLegacyObject(std::uint32_t id, const std::u16string& name, const char* type,
                                      std::uint32_t parent, std::uint16_t info) {
  SystemRowBuilder b(*systemTableLayout(sysobj::kSysObjects, CatalogVersion::k2000));
  b.setText("name", name).set("id", id).set("xtype", typeCode(type)).set("uid", kLegacyDbo).set("info", info);
  b.set("status", 0).set("base_schema_ver", 0).set("replinfo", 0).set("parent_obj", parent);
  b.set("crdate", fixedDateTime()).set("ftcatid", 0);
  systemRows_[sysobj::kSysObjects].push_back(b.build());
}

void DatabaseBuilder::addLegacyComments(std::uint32_t id, std::uint16_t number, const std::u16string& text) {
  std::uint16_t colid = 1;
  std::size_t at = 0;
  do {
    SystemRowBuilder b(*systemTableLayout(sysobj::kSysComments, CatalogVersion::k2000));
    b.set("id", id).set("number", number).set("colid", colid++).set("status", 0);
    b.setBytes("ctext", utf16le(text.substr(at, kLegacyCommentPiece)));
    systemRows_[sysobj::kSysComments].push_back(b.build());
    at += kLegacyCommentPiece;
  } while (at < text.size());
}

void DatabaseBuilder::writeLegacyTableRows(const TableDescription& td, const BuiltTable& bt,
                                           const TablePlacement& placed, const std::vector<std::size_t>& clusterKey) {
  const TableRowLayout layout(td);
  const std::uint16_t minLen = static_cast<std::uint16_t>(4 + layout.fixedLength());
  addLegacyObject(bt.objectId, td.name, "U ", 0, static_cast<std::uint16_t>(td.columns.size()));

  for (std::size_t i = 0; i < td.columns.size(); ++i) {
    const ColumnDescription& c = td.columns[i];
    const ColumnPlacement& p = layout.placements()[i];
    const std::uint16_t colid = static_cast<std::uint16_t>(i + 1);
    std::uint32_t dflt = 0, chk = 0;
    if (!c.defaultText.empty()) {
      dflt = newObjectId(u"DF__" + td.name + u"__" + c.name);
      addLegacyObject(dflt, u"DF__" + td.name + u"__" + c.name, "D ", bt.objectId, colid);
      addLegacyComments(dflt, 0, c.defaultText);
    }
    if (!c.checkText.empty()) {
      chk = newObjectId(u"CK__" + td.name + u"__" + c.name);
      addLegacyObject(chk, u"CK__" + td.name + u"__" + c.name, "C ", bt.objectId, colid);
      addLegacyComments(chk, 0, c.checkText);
    }
    std::uint16_t colstat = 0;
    if (c.identity) colstat |= kLegacyColIdentity;
    if (!c.computedText.empty()) colstat |= kLegacyColComputed;
    const std::uint16_t xoffset = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.stored ? p.leafOffset : 0));
    SystemRowBuilder b(*systemTableLayout(sysobj::kSysColumns, CatalogVersion::k2000));
    b.setText("name", c.name).set("id", bt.objectId).set("xtype", c.type);
    const std::uint8_t typestat = static_cast<std::uint8_t>((c.nullable ? 0 : kLegacyTypeStatNotNull) |
                                                            (isLegacyPadded(c.type) ? kLegacyTypeStatPadded : 0));
    b.set("typestat", typestat).set("xusertype", c.type);
    b.set("length", static_cast<std::uint16_t>(ValueEncoder::catalogLength(c)));
    b.set("xprec", ValueEncoder::precisionOf(c)).set("xscale", ValueEncoder::scaleOf(c));
    b.set("colid", colid).set("xoffset", xoffset).set("bitpos", p.bitPosition).set("colstat", colstat);
    b.set("cdefault", dflt).set("domain", chk).set("number", 0).set("colorder", colid);
    if (c.identity) {
      std::int64_t current = c.identity->first + c.identity->second * (static_cast<std::int64_t>(td.rows.size()) - 1);
      if (td.rows.empty()) current = c.identity->first;
      b.setBytes("autoval", identityValue(c, current));
    }
    b.set("offset", xoffset).set("collationid", isCharacter(c.type) ? c.collationId.value_or(d_.collationId) : 0);
    b.set("language", 0);
    systemRows_[sysobj::kSysColumns].push_back(b.build());
    // A computed column's expression is filed under its column id.
    if (!c.computedText.empty()) addLegacyComments(bt.objectId, colid, c.computedText);
  }
  if (!td.checkText.empty()) {
    const std::uint32_t chk = newObjectId(u"CK_" + td.name);
    addLegacyObject(chk, u"CK_" + td.name, "C ", bt.objectId, 0);
    addLegacyComments(chk, 0, td.checkText);
  }

  auto columnIdOf = [&](const std::u16string& name) -> std::uint16_t {
    for (std::size_t i = 0; i < td.columns.size(); ++i)
      if (td.columns[i].name == name) return static_cast<std::uint16_t>(i + 1);
    return 0;
  };
  auto statusOf = [](const IndexDescription& ix) {
    std::uint32_t status = ix.clustered ? kLegacyIndexClustered : 0;
    if (ix.unique || ix.primaryKey || ix.uniqueConstraint) status |= kLegacyIndexUnique;
    if (ix.primaryKey) status |= kLegacyIndexPrimaryKey;
    if (ix.uniqueConstraint) status |= kLegacyIndexUniqueConstraint;
    return status;
  };
  auto keysOf = [&](const IndexDescription& ix) {
    std::vector<std::uint16_t> ids;
    for (const auto& n : ix.columns) ids.push_back(columnIdOf(n));
    return ids;
  };

  // The table's own row: index 0 (a heap, named as the table) or 1 (the
  // clustered index). A heap's root names its first data page as well.
  LegacyIndexRow data;
  data.objectId = bt.objectId;
  data.name = td.name;
  data.first = bt.dataPages.front();
  data.root = bt.rootPage ? bt.rootPage : bt.dataPages.front();
  data.firstIam = bt.iamPage;
  data.minLen = minLen;
  data.dataPages = placed.chainPages;
  data.usedPages = placed.dataUnitPages + 1;
  data.rows = bt.rowCount;
  for (const IndexDescription& ix : td.indexes) {
    if (!ix.clustered) continue;
    data.indexId = 1;
    data.name = ix.name;
    data.status = statusOf(ix);
    for (std::size_t k : clusterKey) data.keyColumns.push_back(static_cast<std::uint16_t>(k + 1));
  }
  std::vector<std::vector<std::uint8_t>>& indexRows = systemRows_[sysobj::kSysIndexes];
  indexRows.push_back(data.build());
  for (const IndexPlacement& iu : placed.indexes) {
    LegacyIndexRow r;
    r.objectId = bt.objectId;
    r.indexId = static_cast<std::uint16_t>(iu.indexId);
    r.name = iu.index->name;
    r.status = statusOf(*iu.index);
    r.first = iu.first;
    r.root = iu.root;
    r.firstIam = iu.iam;
    r.keyColumns = keysOf(*iu.index);
    r.dataPages = iu.pageCount;
    r.usedPages = iu.pageCount + 1;
    r.rows = bt.rowCount;
    indexRows.push_back(r.build());
  }
  if (bt.lobUnit) {
    // Text, ntext and image values: index 255, named t + the table name.
    LegacyIndexRow text;
    text.objectId = bt.objectId;
    text.indexId = kLegacyTextIndexId;
    text.name = u"t" + td.name;
    text.first = placed.lobFirst;
    text.root = placed.lobFirst;
    text.firstIam = placed.lobIam;
    text.usedPages = placed.lobPages ? placed.lobPages + 1 : 0;
    indexRows.push_back(text.build());
  }
  for (const IndexDescription& ix : td.indexes)
    if (ix.primaryKey || ix.uniqueConstraint)
      addLegacyObject(newObjectId(ix.name), ix.name, ix.primaryKey ? "PK" : "UQ", bt.objectId, 0);
}

void DatabaseBuilder::writeLegacyModules() {
  for (const ModuleDescription& m : d_.modules) {
    const char* type = moduleTypeCode(m.kind);
    const std::uint32_t id = newObjectId(m.name);
    std::uint32_t parent = 0;
    if (auto it = objectIds_.find(m.parentTable); !m.parentTable.empty() && it != objectIds_.end()) parent = it->second;
    addLegacyObject(id, m.name, type, parent, 0);
    // Procedures carry their group number 1, other modules 0.
    addLegacyComments(id, m.kind == ModuleKind::kProcedure ? 1 : 0, m.text);
  }
}

void DatabaseBuilder::writeLegacySystemTables() {
  const CatalogVersion v = CatalogVersion::k2000;
  auto typeRow = [&](std::uint8_t t, std::uint16_t userType, const std::u16string& name, std::int16_t length,
                     std::uint8_t precision, std::uint8_t scale, std::uint8_t status) {
    SystemRowBuilder b(*systemTableLayout(sysobj::kSysTypes, v));
    b.setText("name", name).set("xtype", t).set("status", status).set("xusertype", userType);
    b.set("length", static_cast<std::uint16_t>(length)).set("xprec", precision).set("xscale", scale);
    b.set("tdefault", 0).set("domain", 0).set("uid", kLegacyDbo).set("reserved", 0);
    b.set("collationid", isCharacter(t) ? d_.collationId : 0);
    systemRows_[sysobj::kSysTypes].push_back(b.build());
  };
  for (std::uint8_t t : kLegacyBuiltinTypes) {
    ColumnDescription c;
    c.type = t;
    c.maxLength = 8000;
    std::int16_t length = (ValueEncoder::isVariable(c) || isPadded(t))
                              ? ValueEncoder::catalogLength(c)
                              : static_cast<std::int16_t>(ValueEncoder::fixedSize(c));
    std::uint8_t scale = ValueEncoder::scaleOf(c);
    if (t == xtype::kDecimal || t == xtype::kNumeric) {
      c.precision = 38;
      length = 17;
      scale = 38;
    }
    const std::uint8_t status = isLegacyPadded(t)        ? kLegacyTypePadded
                                : t == xtype::kTimestamp ? kLegacyTypeTimestampOrSysName
                                                         : 0;
    typeRow(t, t, typeName(t), length, ValueEncoder::precisionOf(c), scale, status);
  }
  typeRow(xtype::kNVarChar, kLegacySysNameUserType, u"sysname", kLegacySysNameLength, 0, 0,
          kLegacyTypeTimestampOrSysName);
  {
    SystemRowBuilder f(*systemTableLayout(sysobj::kSysFiles1, v));
    f.set("status", 2).set("fileid", 1).setText("name", d_.name).setText("filename", d_.name + u".mdf");
    systemRows_[sysobj::kSysFiles1].push_back(f.build());
  }
  for (std::uint32_t obj : kLegacySystemTables) {
    const SysTableLayout& s = *systemTableLayout(obj, v);
    addLegacyObject(obj, std::u16string(s.tableName.begin(), s.tableName.end()), "S ", 0,
                    static_cast<std::uint16_t>(s.columns.size()));
  }

  // sysindexes describes the system tables too, itself included; the rows'
  // sizes do not depend on the page numbers, so one pass counts the pages
  // and the second writes the real ones (as for the later layout). sysfiles1
  // is a heap, the others are clustered.
  auto indexIdOf = [](std::uint32_t obj) -> std::uint16_t { return obj == sysobj::kSysFiles1 ? 0 : 1; };
  struct Placement {
    std::size_t unit = 0;
    std::vector<std::uint32_t> pages;
  };
  std::map<std::uint32_t, Placement> placed;
  auto withSelfRows = [&](bool final) {
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> rows = systemRows_;
    for (std::uint32_t obj : kLegacySystemTables) {
      const SysTableLayout& s = *systemTableLayout(obj, v);
      LegacyIndexRow r;
      r.objectId = obj;
      r.indexId = indexIdOf(obj);
      r.name = std::u16string(s.tableName.begin(), s.tableName.end());
      r.status = r.indexId == 1 ? kLegacyIndexClustered | kLegacyIndexUnique : 0;
      r.minLen = static_cast<std::uint16_t>(4 + s.fixedLength());
      const std::size_t selfAdded = obj == sysobj::kSysIndexes ? std::size(kLegacySystemTables) : 0;
      r.rows = systemRows_[obj].size() + selfAdded;
      if (final) {
        r.first = placed[obj].pages.front();
        r.root = r.first;
        r.firstIam = alloc_.iamPageOf(placed[obj].unit);
        r.dataPages = placed[obj].pages.size();
        r.usedPages = r.dataPages + 1;
      }
      rows[sysobj::kSysIndexes].push_back(r.build());
    }
    return rows;
  };
  auto countPass = withSelfRows(false);
  for (std::uint32_t obj : kLegacySystemTables) {
    const std::uint16_t minLen = static_cast<std::uint16_t>(4 + systemTableLayout(obj, v)->fixedLength());
    const std::size_t n = layOutSystemRows(allocUnitId(0, obj), countPass[obj], {}, minLen).size();
    Placement& p = placed[obj];
    p.unit = alloc_.newUnit(allocUnitId(indexIdOf(obj), obj));
    for (std::size_t k = 0; k < n; ++k) p.pages.push_back(alloc_.allocate(p.unit));
  }
  auto finalRows = withSelfRows(true);
  for (std::uint32_t obj : kLegacySystemTables) {
    const std::uint16_t minLen = static_cast<std::uint16_t>(4 + systemTableLayout(obj, v)->fixedLength());
    for (const PageBuilder& p : layOutSystemRows(allocUnitId(0, obj), finalRows[obj], placed[obj].pages, minLen))
      pages_[p.header().pageId.page] = p.build();
  }
  firstAllocUnitPage_ = 0;
}

void DatabaseBuilder::applyDamage() {
  for (const DamageDescription& dmg : d_.damage) {
    auto it = std::find_if(built_.begin(), built_.end(), [&](const BuiltTable& b) { return b.name == dmg.table; });
    if (it == built_.end() || dmg.pageIndex >= it->dataPages.size()) continue;
    PageBytes& page = pages_[it->dataPages[dmg.pageIndex]];
    if (dmg.kind == PageDamage::kZeroed) {
      page.fill(0);
      continue;
    }
    // Deterministic garbage: the same bytes on every run.
    std::uint32_t x = 0x9E3779B9u ^ it->dataPages[dmg.pageIndex];
    for (std::uint8_t& b : page) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
  }
}

FileBuilder DatabaseBuilder::build() {
  alloc_ = PageAllocator();
  pages_.clear();
  built_.clear();
  objectIds_.clear();
  systemRows_.clear();
  moduleLob_.reset();
  nextObjectId_ = 0;
  nextUnitCounter_ = kFirstUnitCounter;

  assignObjectIds();
  for (std::size_t t = 0; t < d_.tables.size(); ++t) writeTable(t);
  const bool isLegacy = legacy();
  if (isLegacy) {
    writeLegacyModules();
    writeLegacySystemTables();
  } else {
    writeModules();
    writeSystemTables();
  }
  for (std::size_t u = 0; u < alloc_.unitCount(); ++u) {
    PageBuilder iam = alloc_.iamPage(u).page();
    iam.setLsn(kLsnFile, 16, 1);
    pages_[iam.header().pageId.page] = iam.build();
  }
  // SQL Server 2000 writes torn-page bits into every page (damage comes
  // after: a zeroed page has none).
  if (isLegacy)
    for (auto& [number, bytes] : pages_) applyTornBits(bytes);
  applyDamage();

  FileBuilder file;
  std::uint32_t count = (alloc_.pageCount() + 7) / 8 * 8;
  FileHeaderInfo fh;
  fh.sizePages = count;
  fh.logicalName = d_.name;
  for (std::size_t i = 0; i < fh.bindingId.size(); ++i) fh.bindingId[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  auto fixedPage = [&](PageBuilder p) {
    if (isLegacy) p.enableTornBits();
    file.addPage(p);
  };
  fixedPage(FileHeaderPageBuilder::page(fh));
  fixedPage(alloc_.pfsPage().page());
  fixedPage(alloc_.gamPage().page());
  fixedPage(alloc_.sgamPage().page());
  fixedPage(AllocationMapPageBuilder(pagetype::kDiffMap, 6).page());
  fixedPage(AllocationMapPageBuilder(pagetype::kMlMap, 7).page());
  BootInfo boot;
  boot.version = d_.version;
  boot.createVersion = d_.version;
  boot.name = d_.name;
  boot.collationId = d_.collationId;
  // The 7.0/2000 layout has no allocation-unit table to point at.
  boot.firstAllocUnitPage = isLegacy ? PageAddress{} : PageAddress{firstAllocUnitPage_, 1};
  fixedPage(BootPageBuilder::page(boot));
  for (const auto& [number, bytes] : pages_) file.putPage(number, bytes);
  file.setMinimumPageCount(count);
  return file;
}

}  // namespace synth
