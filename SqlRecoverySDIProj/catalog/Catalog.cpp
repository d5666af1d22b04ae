#include "catalog/Catalog.h"

#include <algorithm>
#include <array>
#include <string>

#include "catalog/ColumnDefinition.h"
#include "catalog/ModuleTexts.h"
#include "catalog/ObjectTypes.h"
#include "catalog/TypeIndex.h"
#include "common/ByteView.h"
#include "common/WideText.h"
#include "engine/CPage.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"
#include "engine/PageSet.h"

namespace {

constexpr std::uint8_t kInRowData = 1;
// Units minted by SQL Server 2005 and later put 256 or more into the page
// header's index id; smaller ones were carried over from SQL Server 2000,
// whose data pages keep header index id 0.
constexpr std::uint16_t kFirstMintedIndexId = 256;
// varbinary: the type of the raw-record column.
constexpr std::uint8_t kVarBinaryTypeId = 165;
// FixedVar records: a 4-byte header (status bytes, fixed-data end); status
// bit 0 marks a compressed record, bits 1-3 the record type (0 primary).
constexpr std::int32_t kRecordHeaderSize = 4;
constexpr std::uint8_t kStatusCompressed = 0x01;
constexpr int kPrimaryRecordType = 0;

void note(TableDefinition& def, DamageKind kind, std::string detail) {
  DamageEntry e;
  e.kind = kind;
  e.objectId = def.object.objectId;
  e.detail = std::move(detail);
  def.catalogDamage.push_back(std::move(e));
}

// Codes served by their own builders: programmable objects and constraints
// have no rows of their own.
bool isProgrammable(const std::u16string& code) {
  static const std::array<std::u16string, 11> kProgrammableCodes = {
      objtype::kExtendedProcedure, objtype::kProcedure,  objtype::kCheck,        objtype::kScalarFunction,
      objtype::kInlineFunction,    objtype::kTrigger,    objtype::kView,         objtype::kDefault,
      objtype::kTableType,         objtype::kForeignKey, objtype::kTableFunction};
  return std::find(kProgrammableCodes.begin(), kProgrammableCodes.end(), code) != kProgrammableCodes.end();
}

}  // namespace

ObjectEntry Catalog::findObject(const std::u16string& name, const std::u16string& typeCode) const {
  for (const auto& o : objects) {
    if (o.name != name) continue;
    if (o.typeCode == typeCode || (o.typeCode != objtype::kUserTable && o.typeCode != objtype::kSystemTable)) return o;
  }
  return ObjectEntry{};
}

const ObjectEntry* Catalog::objectById(std::int32_t objectId) const {
  for (const auto& o : objects)
    if (o.objectId == objectId) return &o;
  return nullptr;
}

std::vector<const ColumnEntry*> Catalog::columnsOf(std::int32_t objectId) const {
  std::vector<const ColumnEntry*> out;
  for (const auto& c : columns)
    if (c.objectId == objectId) out.push_back(&c);
  return out;
}

const TypeEntry* Catalog::typeOf(std::uint8_t typeId, std::int32_t userTypeId) const {
  // The user type row names an alias type (and every system type names
  // itself); a columns row whose user type is lost falls back to its system
  // type.
  const TypeEntry* system = nullptr;
  for (const auto& t : types) {
    if (t.systemTypeId == typeId && t.typeId == userTypeId) return &t;
    if (!system && t.typeId == typeId && t.systemTypeId == typeId) system = &t;
  }
  return system;
}

std::u16string Catalog::columnName(std::int32_t objectId, std::int32_t columnId) const {
  for (const auto& c : columns)
    if (c.objectId == objectId && c.columnId == columnId && c.number == 0) return c.name;
  return {};
}

std::int64_t Catalog::storedRowCount(std::int32_t objectId) const {
  std::int64_t count = -1;
  if (legacyLayout) {
    auto range = legacyIndexRows.equal_range(objectId);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.indexId == 0 || it->second.indexId == 1) return it->second.rowCount;
    return -1;
  }
  for (const auto& r : rowsets) {
    if (r.rowsetObjectId != objectId || (r.rowsetIndexId != 0 && r.rowsetIndexId != 1)) continue;
    count = (count < 0 ? 0 : count) + r.rowCount;
  }
  return count;
}

std::vector<ColumnDefinition> Catalog::buildTableDefinition(const std::u16string& name,
                                                            const std::u16string& typeCode) {
  ObjectEntry object = findObject(name, typeCode);
  if (object.objectId == -1) {
    current = TableDefinition{};
    return {};
  }
  if (typeCode == objtype::kPrimaryKey) object.typeCode = objtype::kPrimaryKey;
  return buildTableDefinition(object);
}

std::vector<ColumnDefinition> Catalog::buildTableDefinition(const ObjectEntry& object) {
  current = TableDefinition{};
  current.object = object;
  if (object.objectId == -1) return {};
  if (object.typeCode == objtype::kPrimaryKey || object.typeCode == objtype::kUniqueConstraint) {
    // A key's columns are its table's key columns, in key order.
    const ObjectEntry* parent = objectById(object.parentObjectId);
    if (!parent) return {};
    ObjectEntry keyObject = object;
    buildTableDefinition(*parent);
    std::vector<ColumnDefinition> keyColumns;
    for (const auto& idx : keysAndIndexes) {
      if (idx.constraintObjectId != keyObject.objectId) continue;
      for (const auto& kc : idx.columns)
        for (const auto& c : current.columns)
          if (c.columnId == kc.columnId && !kc.included) keyColumns.push_back(c);
    }
    current = TableDefinition{};
    current.object = keyObject;
    current.columns = keyColumns;
    return keyColumns;
  }
  if (isProgrammable(object.typeCode)) {
    // Views, functions and procedures keep their result columns and
    // parameters as column rows; they have no pages.
    buildColumns(current);
    return current.columns;
  }
  chooseRowset(current);
  collectPages(current);
  buildColumns(current);
  applyLayout(current);
  applyKeyMarks(current);
  if (current.pagesFromSweep) keepPagesOfTheTablesShape(current);
  if (current.columns.empty() && object.typeCode == objtype::kUserTable) {
    // Every table has columns: none means their rows are lost. Rather than
    // rows without values, each record is shown as its bytes.
    current.columnsLost = true;
    current.columns = {rawRecordColumn()};
    note(current, DamageKind::ColumnsUnknown,
         "the catalog keeps no column of the table: each record is shown as its bytes");
  }
  return current.columns;
}

ColumnDefinition Catalog::rawRecordColumn() {
  ColumnDefinition c;
  // No key, index or constraint of the table names column 0.
  c.columnId = 0;
  c.name = u"RawRecord";
  c.typeId = kVarBinaryTypeId;
  c.userTypeId = kVarBinaryTypeId;
  c.typeIndex = typeIndexOf(kVarBinaryTypeId, kVarBinaryTypeId);
  c.maxLength = -1;
  c.typeText = u"varbinary(-1)";
  c.isNullable = 1;
  c.physicalOrdinal = kRawRecordOrdinal;
  return c;
}

void Catalog::keepPagesOfTheTablesShape(TableDefinition& def) const {
  if (!file_ || def.tablePages.empty()) return;
  // Where the fixed data of the table's records ends: behind its last
  // fixed-length column. Without located columns (or with a fixed column of
  // unknown size) nothing can be told.
  std::int32_t fixedEnd = kRecordHeaderSize;
  bool located = false;
  for (const ColumnDefinition& c : def.columns) {
    if (!c.hasLayoutInfo || c.physicalOrdinal == kComputedOrdinal || c.leafOffset == 0) continue;
    located = true;
    if (c.leafOffset < 0) continue;  // variable-length
    if (c.maxLength <= 0) return;
    fixedEnd = std::max<std::int32_t>(fixedEnd, c.leafOffset + c.maxLength);
  }
  if (!located) return;
  // A record never has more columns than its table (one written before
  // columns were added has fewer): the table's stored columns, a
  // uniquifier and dropped columns included, as its row layout lists them.
  std::size_t columnCount = 0;
  for (const RowsetColumnEntry& r : rowsetColumns) columnCount += r.rowsetId == def.rowset.rowsetId ? 1 : 0;
  std::vector<PageRef> kept;
  for (const PageRef& ref : def.tablePages) {
    auto raw = file_->readRawPage(ref);
    if (!raw) {
      kept.push_back(ref);  // its walk reports it
      continue;
    }
    CPage page(std::move(*raw));
    const ByteView view = page.view();
    bool seen = false, fits = false;
    for (std::size_t j = 0; j < page.slots.size() && !fits; ++j) {
      const std::size_t at = page.slots.offsets[j];
      const auto status = view.u8(at);
      const auto end = view.u16(at + 2);
      if (at < page::kHeaderSize || !status || !end || (*status & kStatusCompressed) != 0) continue;
      if (((*status >> 1) & 7) != kPrimaryRecordType) continue;
      seen = true;
      const auto stored = view.u16(at + *end);
      fits = *end == fixedEnd && (columnCount == 0 || (stored && *stored <= columnCount));
    }
    if (!seen || fits) {
      kept.push_back(ref);
      continue;
    }
    DamageEntry e;
    e.kind = DamageKind::OtherUnitSkipped;
    e.fileId = ref.fileId;
    e.page = ref.pageNumber;
    e.objectId = def.object.objectId;
    e.detail =
        "page the sweep found for the table holds records whose fixed data does not end where the table's "
        "columns end (" +
        std::to_string(fixedEnd) + ") or that have more columns than the table (" + std::to_string(columnCount) +
        "): another unit's page";
    def.catalogDamage.push_back(std::move(e));
  }
  def.tablePages = std::move(kept);
}

bool Catalog::rowsetIdInUse(std::int64_t rowsetId) const {
  for (const auto& u : allocUnits)
    if (u.ownerId == rowsetId) return true;
  for (const auto& r : rowsetColumns)
    if (r.rowsetId == rowsetId) return true;
  return false;
}

void Catalog::chooseRowset(TableDefinition& def) const {
  const std::int32_t id = def.object.objectId;
  if (legacyLayout) {
    auto range = legacyIndexRows.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
      const auto& e = it->second;
      if (e.indexId != 0 && e.indexId != 1) continue;
      if (def.hasRowset && def.legacyIndex.indexId <= e.indexId) continue;
      def.legacyIndex = e;
      def.hasRowset = true;
    }
    if (def.hasRowset) {
      // The first-page information of sysindexes stands in for the unit.
      def.chosenAllocUnit.allocType = kInRowData;
      def.chosenAllocUnit.status = 0;
      def.chosenAllocUnit.firstPage = def.legacyIndex.firstPage;
      def.chosenAllocUnit.rootPage = def.legacyIndex.rootPage;
      def.chosenAllocUnit.firstIamPage = def.legacyIndex.firstIamPage;
    }
    return;
  }
  for (const auto& r : rowsets) {
    if (r.rowsetObjectId != id || (r.rowsetIndexId != 0 && r.rowsetIndexId != 1)) continue;
    if (def.hasRowset && def.rowset.rowsetIndexId <= r.rowsetIndexId) continue;
    def.rowset = r;
    def.hasRowset = true;
  }
  if (def.hasRowset) {
    // The table's index row keeps its rowset id too. Where the two disagree,
    // the rowset row's id is taken as damaged when no allocation unit and no
    // row layout names it, or another rowset row claims it as well, while
    // the index row's id is named by them and claimed by no rowset row.
    const std::int64_t own = def.rowset.rowsetId;
    auto claimedByRowsetRow = [&](std::int64_t rowsetId, bool otherThanOwn) {
      return std::any_of(rowsets.begin(), rowsets.end(), [&](const RowsetEntry& r) {
        return r.rowsetId == rowsetId &&
               (!otherThanOwn || r.rowsetObjectId != id || r.rowsetIndexId != def.rowset.rowsetIndexId);
      });
    };
    for (const auto& idx : indexes) {
      if (idx.indexObjectId != id || idx.indexId != def.rowset.rowsetIndexId || idx.rowsetId == 0 ||
          idx.rowsetId == own)
        continue;
      if (rowsetIdInUse(own) && !claimedByRowsetRow(own, true)) break;
      if (!rowsetIdInUse(idx.rowsetId) || claimedByRowsetRow(idx.rowsetId, false)) break;
      note(def, DamageKind::CatalogRowsDisagree,
           "the table's rowset row names rowset " + std::to_string(own) + ", its index row rowset " +
               std::to_string(idx.rowsetId) + ", which the allocation units confirm: " + std::to_string(idx.rowsetId) +
               " is used");
      def.rowset.rowsetId = idx.rowsetId;
      break;
    }
  }
  if (!def.hasRowset) {
    for (const auto& idx : indexes) {
      if (idx.indexObjectId != id || idx.rowsetId == 0) continue;
      def.rowset.rowsetId = idx.rowsetId;
      def.rowset.rowsetObjectId = id;
      def.rowset.rowsetIndexId = idx.indexId;
      def.hasRowset = true;
      break;
    }
  }
  if (!def.hasRowset) return;
  for (const auto& u : allocUnits) {
    if (u.ownerId != def.rowset.rowsetId) continue;
    def.allocUnits.push_back(u);
    if (u.allocType == kInRowData) def.chosenAllocUnit = u;
  }
}

void Catalog::collectPages(TableDefinition& def) const {
  if (!file_) return;
  // One bit per page of each file: a table can hold most pages of a large
  // file, and a tree node per page cost more than the page list itself.
  const DatabaseFile* file = file_;
  PageSet listed([file](std::int16_t fileId) { return file->pageCountOf(fileId); });
  auto append = [&](std::int32_t key, auto&& accept) {
    auto it = file_->dataPages.find(key);
    if (it == file_->dataPages.end()) return;
    for (const PageRef& ref : it->second) {
      if (ref.type != page::kTypeData || !accept(ref)) continue;
      if (!listed.insert(ref)) continue;
      def.tablePages.push_back(ref);
    }
  };
  // A unit's pages carry its id in the header as (object id, index id); the
  // object id alone is shared with system tables by large unit ids.
  auto appendUnit = [&](std::int64_t unitId) {
    AllocUnitEntry probe;
    probe.allocUnitId = unitId;
    const std::uint16_t indexId = probe.pageIndexId();
    append(probe.pageObjectId(), [&](const PageRef& ref) {
      return ref.indexId == indexId || (indexId < kFirstMintedIndexId && ref.indexId == 0);
    });
  };
  if (!legacyLayout && def.hasRowset) {
    if (def.chosenAllocUnit.allocType == kInRowData) {
      // An in-row unit that stores no page references holds no rows: pages
      // still filed under its key belong to someone else or to nobody.
      if (!def.chosenAllocUnit.hasPageReferences()) return;
      for (const auto& u : def.allocUnits) appendUnit(u.allocUnitId);
      return;
    }
    // The units table lost the rowset's in-row unit: such units are minted
    // with the rowset's own id, and the sweep filed their pages under it.
    appendUnit(def.rowset.rowsetId);
    def.pagesFromSweep = true;
    if (!def.tablePages.empty()) {
      note(def, DamageKind::PagesFromSweep,
           "the catalog keeps no in-row allocation unit of rowset " + std::to_string(def.rowset.rowsetId) + ": the " +
               std::to_string(def.tablePages.size()) + " pages the sweep found for it are read");
      return;
    }
  }
  if (!legacyLayout) {
    def.pagesFromSweep = true;
  }
  // 7.0/2000 layout (and objects without rowset information): the data
  // pages of the table's own id, which carry header index id 0.
  append(def.object.objectId, [](const PageRef& ref) { return ref.indexId == 0; });
  if (def.pagesFromSweep)
    note(def, DamageKind::PagesFromSweep,
         std::string(def.hasRowset ? "the catalog keeps no in-row allocation unit of the table's rowset"
                                   : "the catalog keeps no rowset of the table") +
             ": the " + std::to_string(def.tablePages.size()) + " pages the sweep found under its object id are read");
}

void Catalog::buildColumns(TableDefinition& def) const {
  for (const ColumnEntry* c : columnsOf(def.object.objectId)) {
    if (c->typeId == 0) continue;
    ColumnDefinition d;
    d.columnId = c->columnId;
    d.name = c->name;
    d.typeIndex = typeIndexOf(c->typeId, c->userTypeId);
    const TypeEntry* t = typeOf(c->typeId, c->userTypeId);
    d.typeText = (t ? t->name : std::u16string()) + u"(" + wide::number(c->maxLength) + u")";
    d.isNullable = c->isNullable ? 1 : 0;
    d.isSparse = c->isSparse ? 1 : 0;
    d.isRowGuid = c->isRowGuid ? 1 : 0;
    d.precision = c->precision;
    d.scale = c->scale;
    d.collationId = c->collationId;
    d.identityText = c->isIdentity ? c->identityText : std::u16string();
    d.typeId = c->typeId;
    d.userTypeId = c->userTypeId;
    d.maxLength = c->maxLength;
    d.isIdentity = c->isIdentity ? 1 : 0;
    d.isComputed = c->isComputed ? 1 : 0;
    d.legacyOffset = c->legacyOffset;
    if (legacyLayout) d.bitPosition = c->legacyBitPos;
    def.columns.push_back(std::move(d));
  }
  std::stable_sort(def.columns.begin(), def.columns.end(),
                   [](const ColumnDefinition& a, const ColumnDefinition& b) { return a.columnId < b.columnId; });
}

void Catalog::applyLayout(TableDefinition& def) const {
  if (legacyLayout) {
    // syscolumns: xoffset is the fixed offset (>= 4) or -k for variable slot
    // k; column k's NULL flag is bitmap bit k - 1.
    for (auto& c : def.columns) {
      c.leafOffset = c.legacyOffset;
      c.nullBit = c.columnId;
      c.physicalOrdinal = c.columnId;
      c.hasLayoutInfo = 1;
    }
  } else {
    bool any = false;
    if (def.hasRowset) {
      // sysrscols (or the 2005 join of objects 4 and 13): rscolid names the
      // table column, hbcolid is its id in the stored row, the low 16 bits of
      // offset and nullbit place it.
      for (const auto& r : rowsetColumns) {
        if (r.rowsetId != def.rowset.rowsetId) continue;
        any = true;
        for (auto& c : def.columns) {
          if (c.columnId != r.columnId) continue;
          c.leafOffset = r.leafOffset;
          c.physicalOrdinal = r.physicalOrdinal;
          c.nullBit = r.nullBit;
          c.bitPosition = r.bitPosition;
          c.hasLayoutInfo = 1;
          break;
        }
      }
    }
    if (!any)
      for (auto& c : def.columns) c.hasLayoutInfo = 1;  // sequential decoding
  }
  for (auto& c : def.columns) {
    if (!c.isComputed) continue;
    c.physicalOrdinal = kComputedOrdinal;
    c.valueText = computedExpressionOf(def.object.objectId, c.columnId);
  }
}

void Catalog::applyKeyMarks(TableDefinition& def) const {
  // Key marks come from the joined index list: sysidxstats.status 0x20
  // primary key, 0x08 unique index, 0x40 unique constraint, over the
  // sysiscols key rows (intprop = column id); in the 7.0/2000 layout from
  // sysindexes status 0x800, 0x2 and 0x1000 over its keys column.
  for (const auto& idx : keysAndIndexes) {
    if (idx.tableObjectId != def.object.objectId) continue;
    for (const auto& kc : idx.columns) {
      if (kc.included) continue;
      for (auto& c : def.columns) {
        if (c.columnId != kc.columnId) continue;
        if (idx.isPrimaryKey) c.isPrimaryKey = 1;
        if (idx.isUnique && !idx.isPrimaryKey && !idx.isUniqueConstraint) c.isUniqueIndexKey = 1;
        if (idx.isUniqueConstraint) {
          c.isUniqueConstraintKey = 1;
          c.isDescendingKey = kc.descending ? 1 : 0;
        }
      }
    }
  }
  // Foreign keys: syssingleobjrefs classes 27/28/29 (sysreferences in the
  // 7.0/2000 layout), joined into foreignKeys.
  for (const auto& fk : foreignKeys) {
    if (fk.referencingObjectId != def.object.objectId) continue;
    for (const auto& pair : fk.columns) {
      if (fk.referencedTable.empty() || pair.referencedColumn.empty()) continue;
      for (auto& c : def.columns) {
        if (c.columnId != pair.referencingColumnId) continue;
        c.isForeignKey = 1;
        c.referencedTable = fk.referencedTable;
        c.referencedColumn = pair.referencedColumn;
      }
    }
  }
}

std::u16string Catalog::moduleTextOf(std::int32_t objectId) const {
  const std::u16string key = wide::number(objectId);
  std::u16string text;
  for (const auto& m : moduleTexts)
    if (m.objectIdText == key) text += decodeModuleDefinition(m.definitionText, codePage).text;
  return text;
}

std::u16string Catalog::computedExpressionOf(std::int32_t objectId, std::int32_t columnId) const {
  const std::u16string key = wide::number(objectId);
  const std::u16string sub = wide::number(columnId);
  std::u16string text;
  for (const auto& m : moduleTexts)
    if (m.objectIdText == key && m.secondKeyText == sub && !m.definitionText.empty())
      text += decodeModuleDefinition(m.definitionText, codePage).text;
  return text;
}
