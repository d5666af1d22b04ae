#include "catalog/CatalogBuilder.h"

#include <map>
#include <set>
#include <utility>

#include "catalog/ObjectTypes.h"
#include "catalog/SystemPageReclaim.h"
#include "catalog/SystemRecord.h"
#include "catalog/SystemTableReaders.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "engine/CBootPage.h"
#include "engine/DatabaseFile.h"
#include "engine/SystemObjects.h"

namespace {

// System object ids of both layouts.
namespace sysobj {
constexpr std::int32_t kLegacyObjects = 1;      // sysobjects
constexpr std::int32_t kLegacyIndexes = 2;      // sysindexes
constexpr std::int32_t kRowsetColumns = 3;      // sysrscols / syscolumns (legacy)
constexpr std::int32_t kRowsetColumnMap = 4;    // sysrowsetcolumns (2005) / systypes (legacy)
constexpr std::int32_t kRowsets = 5;            // sysrowsets
constexpr std::int32_t kAllocUnits = 7;         // sysallocunits
constexpr std::int32_t kDatabaseFiles = 8;      // sysfiles1
constexpr std::int32_t kHobtColumns = 13;       // syshobtcolumns (2005)
constexpr std::int32_t kLegacyReferences = 14;  // sysreferences (legacy)
constexpr std::int32_t kObjects = 34;           // sysschobjs
constexpr std::int32_t kColumns = 41;           // syscolpars
constexpr std::int32_t kTypes = 50;             // sysscalartypes
constexpr std::int32_t kIndexes = 54;           // sysidxstats
constexpr std::int32_t kIndexColumns = 55;      // sysiscols
constexpr std::int32_t kObjectReferences = 74;  // syssingleobjrefs
constexpr std::int32_t kMoreColumns = 2187;
constexpr std::int32_t kAllocationPages = 99;  // file header, PFS, GAM, boot...: no rows
}  // namespace sysobj

constexpr std::int32_t kFirstUserObjectId = 100;
constexpr std::uint8_t kReferenceClassFirst = 97;
constexpr std::uint8_t kReferenceClassSecond = 27;

// Repair names: a counter per table read; a missing name and an empty one
// each use it once.
class RepairNamer {
 public:
  explicit RepairNamer(const char* missingPrefix) : missingPrefix_(missingPrefix) {}
  std::u16string name(const std::optional<std::u16string>& stored) {
    if (stored && !stored->empty()) return *stored;
    const char* prefix = stored ? "RepairColumn" : missingPrefix_;
    return wide::format("%s%llu", prefix, static_cast<unsigned long long>(counter_++));
  }

 private:
  const char* missingPrefix_;
  std::uint64_t counter_ = 0;
};

class Reader {
 public:
  Reader(DatabaseFile& file, CKelvraTarnwellProjApp& app, Catalog& catalog)
      : file_(file), app_(app), catalog_(catalog) {}

  std::vector<SystemRecord> rows(std::int32_t objectId) { return readSystemTable(file_, objectId, app_.stopRequested); }

  void databaseFiles() {
    for (const auto& row : rows(sysobj::kDatabaseFiles))
      if (auto e = systemrows::databaseFile(row)) catalog_.databaseFiles.push_back(std::move(*e));
    std::vector<SecondaryFile> entries;
    for (const auto& e : catalog_.databaseFiles) {
      SecondaryFile s;
      s.fileId = e.fileId;
      s.physicalPath = e.physicalPath;
      s.logicalName = e.logicalName;
      entries.push_back(std::move(s));
    }
    file_.sweepSecondaryFiles(entries);
    // The step rewrites paths and fills lengths, and may add the files it
    // found beside the primary file when the table had no rows.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i >= catalog_.databaseFiles.size()) catalog_.databaseFiles.emplace_back();
      auto& e = catalog_.databaseFiles[i];
      e.fileId = entries[i].fileId;
      e.physicalPath = entries[i].physicalPath;
      e.logicalName = entries[i].logicalName;
      e.fileLength = entries[i].fileLength;
      e.pageCount = entries[i].pageCount;
      e.baseOffset = entries[i].baseOffset;
    }
  }

  void objects(bool legacy) {
    RepairNamer namer("Repairname");
    for (const auto& row : rows(legacy ? sysobj::kLegacyObjects : sysobj::kObjects)) {
      auto e = legacy ? systemrows::legacyObject(row) : systemrows::object(row);
      if (!e) continue;
      e->name = namer.name(systemrows::nameOf(row));
      catalog_.objects.push_back(std::move(*e));
    }
  }

  void columns(std::int32_t objectId, bool legacy) {
    RepairNamer namer("RepairColumn");
    for (const auto& row : rows(objectId)) {
      auto c = legacy ? systemrows::legacyColumn(row) : systemrows::column(row);
      if (!c) continue;
      c->name = namer.name(systemrows::nameOf(row));
      catalog_.columns.push_back(std::move(*c));
    }
  }

  void types(bool legacy) {
    for (const auto& row : rows(legacy ? sysobj::kRowsetColumnMap : sysobj::kTypes)) {
      auto t = legacy ? systemrows::legacyType(row) : systemrows::type(row);
      if (!t) continue;
      t->name = systemrows::nameOf(row).value_or(u"");
      catalog_.types.push_back(std::move(*t));
    }
  }

  void legacyIndexes() {
    for (const auto& row : rows(sysobj::kLegacyIndexes)) {
      auto e = systemrows::legacyIndex(row);
      if (!e) continue;
      if (e->objectId > kFirstUserObjectId && e->indexId == 1)
        if (const ObjectEntry* o = catalog_.objectById(e->objectId)) e->objectName = o->name;
      catalog_.legacyIndexes.push_back(*e);
      catalog_.legacyIndexRows.emplace(e->objectId, std::move(*e));
    }
    for (const auto& row : rows(sysobj::kLegacyReferences))
      if (auto e = systemrows::legacyReference(row)) catalog_.legacyReferences.push_back(std::move(*e));
  }

  void rowsetLayouts() {
    for (const auto& row : rows(sysobj::kRowsetColumns))
      if (auto e = systemrows::rowsetColumn(row)) catalog_.rowsetColumns.push_back(*e);
    if (!catalog_.rowsetColumns.empty()) return;
    // SQL Server 2005 keeps the layout in sysrowsetcolumns (4), which maps a
    // rowset's columns to hobt columns, and syshobtcolumns (13), which holds
    // their offsets and null bits.
    std::map<std::pair<std::int64_t, std::int32_t>, systemrows::HobtColumn> hobt;
    for (const auto& row : rows(sysobj::kHobtColumns))
      if (auto h = systemrows::hobtColumn(row)) hobt.emplace(std::make_pair(h->hobtId, h->hobtColumnId), *h);
    for (const auto& row : rows(sysobj::kRowsetColumnMap)) {
      auto m = systemrows::rowsetColumnMap(row);
      if (!m) continue;
      auto it = hobt.find({m->rowsetId, m->hobtColumnId});
      if (it == hobt.end()) continue;
      RowsetColumnEntry e;
      e.rowsetId = m->rowsetId;
      e.columnId = m->columnId;
      e.physicalOrdinal = m->hobtColumnId;
      e.status = it->second.status;
      e.keyOrdinal = it->second.keyOrdinal;
      e.leafOffset = it->second.leafOffset;
      e.nullBit = it->second.nullBit;
      e.bitPosition = it->second.bitPosition;
      catalog_.rowsetColumns.push_back(e);
    }
    catalog_.layoutFromHobtColumns = !catalog_.rowsetColumns.empty();
  }

  void laterTables() {
    for (const auto& row : rows(sysobj::kAllocUnits))
      if (auto e = systemrows::allocUnit(row)) catalog_.allocUnits.push_back(*e);
    for (const auto& row : rows(sysobj::kRowsets))
      if (auto e = systemrows::rowset(row)) catalog_.rowsets.push_back(*e);
  }

  void referencesAndIndexes() {
    for (const auto& row : rows(sysobj::kObjectReferences))
      if (auto e = systemrows::objectReference(row)) catalog_.objectReferences.push_back(*e);
    for (const auto& row : rows(sysobj::kIndexes))
      if (auto e = systemrows::index(row)) catalog_.indexes.push_back(std::move(*e));
    for (const auto& row : rows(sysobj::kIndexColumns))
      if (auto e = systemrows::indexColumn(row)) catalog_.indexColumns.push_back(*e);
  }

  // Every object of the default namespace with parent class 1 gets a derived
  // record; references of class 97 and 27 that name it fill its two values.
  void joinDerivedRecords() {
    std::map<std::int32_t, std::size_t> byId;
    for (const auto& o : catalog_.objects) {
      if (o.nsClass != 0 || o.pClass != 1) continue;
      DerivedObjectRecord d;
      d.name = o.name;
      d.objectId = o.objectId;
      d.schemaId = o.schemaId;
      d.parentObjectId = o.parentObjectId;
      d.typeCode = o.typeCode;
      d.intProp = o.intProp;
      byId.emplace(o.objectId, catalog_.derivedObjects.size());
      catalog_.derivedObjects.push_back(std::move(d));
    }
    for (const auto& r : catalog_.objectReferences) {
      if (r.depSubId != 0) continue;
      auto it = byId.find(r.depId);
      if (it == byId.end()) continue;
      if (r.refClass == kReferenceClassFirst) catalog_.derivedObjects[it->second].firstReference = r.indepId;
      if (r.refClass == kReferenceClassSecond) catalog_.derivedObjects[it->second].secondReference = r.indepId;
    }
  }

  // A database whose objects table is lost still shows one user table per
  // object id of the columns table.
  void objectsFromColumns() {
    std::set<std::int32_t> known;
    for (const auto& c : catalog_.columns) {
      if (!known.insert(c.objectId).second) continue;
      ObjectEntry o;
      o.objectId = c.objectId;
      o.name = wide::number(c.objectId);
      o.typeCode = objtype::kUserTable;
      catalog_.objects.push_back(std::move(o));
    }
  }

 private:
  DatabaseFile& file_;
  CKelvraTarnwellProjApp& app_;
  Catalog& catalog_;
};

}  // namespace

std::unique_ptr<Catalog> buildCatalog(DatabaseFile& file, CKelvraTarnwellProjApp& app, UiPort& ui) {
  (void)ui;
  auto catalog = std::make_unique<Catalog>(&file);
  Reader reader(file, app, *catalog);
  readBootPage(file);
  catalog->codePage = app.ansiCodePage;
  // Catalog pages whose header ids were damaged are filed under their table
  // again before its rows are read: the database files first, since the
  // secondary files they name are swept before the other tables are read.
  const std::int32_t databaseFilesId[] = {sysobj::kDatabaseFiles};
  reclaimSystemPages(file, databaseFilesId, app.stopRequested);
  reader.databaseFiles();
  std::vector<std::int32_t> catalogTables;
  for (std::int32_t id : systemobjects::kPrimary)
    if (id != sysobj::kDatabaseFiles && id != sysobj::kAllocationPages) catalogTables.push_back(id);
  reclaimSystemPages(file, catalogTables, app.stopRequested);

  reader.objects(false);
  const bool legacy = catalog->objects.empty();
  app.LegacyLayout = legacy ? 1 : 0;
  catalog->legacyLayout = legacy;
  if (legacy) reader.objects(true);

  // The 7.0/2000 layout has no allocation-unit or rowset rows: object 99
  // holds the allocation pages there, and allocation lives in sysindexes.
  if (!legacy) reader.laterTables();

  if (legacy) {
    reader.legacyIndexes();
    reader.columns(sysobj::kRowsetColumns, true);
  } else {
    reader.columns(sysobj::kColumns, false);
    reader.columns(sysobj::kMoreColumns, false);
  }
  if (catalog->objects.empty()) reader.objectsFromColumns();
  reader.types(legacy);
  if (!legacy) {
    reader.rowsetLayouts();
    reader.referencesAndIndexes();
    reader.joinDerivedRecords();
  }
  catalog->buildSchemaLists();
  return catalog;
}
