// The joins behind Catalog::buildSchemaLists: keys, indexes, foreign keys,
// constraints and user types from the raw system-table lists.

#include <algorithm>
#include <map>

#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"

namespace {

// sysidxstats.status: 0x1 an index (statistics lack it), 0x8 unique,
// 0x20 primary key, 0x40 unique constraint.
constexpr std::int32_t kIndexIsIndex = 0x1;
constexpr std::int32_t kIndexUnique = 0x8;
constexpr std::int32_t kIndexPrimaryKey = 0x20;
constexpr std::int32_t kIndexUniqueConstraint = 0x40;
constexpr std::uint8_t kIndexTypeClustered = 1;
// sysiscols.status: 0x2 an index column, 0x4 descending, 0x10 included.
constexpr std::int32_t kIndexColumnKey = 0x2;
constexpr std::int32_t kIndexColumnDescending = 0x4;
constexpr std::int32_t kIndexColumnIncluded = 0x10;
// syssingleobjrefs classes of a foreign key: 27 the referenced table and key
// index, 28 a referencing column (sub id: ordinal), 29 a referenced column.
constexpr std::uint8_t kRefForeignKeyTable = 27;
constexpr std::uint8_t kRefForeignKeyColumn = 28;
constexpr std::uint8_t kRefReferencedColumn = 29;
// Foreign-key object status: referential actions in two bits each (delete
// at bit 14, update at bit 12; 1 cascade, 2 set null, 3 set default).
constexpr int kDeleteActionShift = 14;
constexpr int kUpdateActionShift = 12;
// sysindexes.status of the 7.0/2000 layout.
constexpr std::int32_t kLegacyUnique = 0x2;
constexpr std::int32_t kLegacyClustered = 0x10;
constexpr std::int32_t kLegacyPrimaryKey = 0x800;
constexpr std::int32_t kLegacyUniqueConstraint = 0x1000;
// Hypothetical indexes and statistics, not indexes.
constexpr std::int32_t kLegacyNotAnIndex = 0x20 | 0x40 | 0x800000;
constexpr std::int16_t kLegacyTextIndexId = 255;
constexpr std::int32_t kFirstUserObjectId = 100;
// Ids above this are user-defined (alias) types.
constexpr std::int32_t kLastSystemTypeId = 256;

}  // namespace

void Catalog::buildSchemaLists() {
  keysAndIndexes.clear();
  foreignKeys.clear();
  constraints.clear();
  userTypes.clear();

  auto constraintOf = [&](std::int32_t tableId, const std::u16string& name) {
    for (const auto& o : objects)
      if ((o.typeCode == objtype::kPrimaryKey || o.typeCode == objtype::kUniqueConstraint) &&
          o.parentObjectId == tableId && o.name == name)
        return o.objectId;
    return 0;
  };

  if (!legacyLayout) {
    for (const auto& e : indexes) {
      if (e.indexId < 1 || !(e.status & kIndexIsIndex)) continue;
      const ObjectEntry* table = objectById(e.indexObjectId);
      if (!table) continue;
      IndexInfo info;
      info.tableObjectId = e.indexObjectId;
      info.tableName = table->name;
      info.indexId = e.indexId;
      info.name = e.name;
      info.status = e.status;
      info.indexType = e.indexType;
      info.isClustered = e.indexType == kIndexTypeClustered;
      info.isUnique = (e.status & kIndexUnique) != 0;
      info.isPrimaryKey = (e.status & kIndexPrimaryKey) != 0;
      info.isUniqueConstraint = (e.status & kIndexUniqueConstraint) != 0;
      if (info.isPrimaryKey || info.isUniqueConstraint) info.constraintObjectId = constraintOf(e.indexObjectId, e.name);
      std::vector<std::pair<const IndexColumnEntry*, bool>> cols;
      for (const auto& c : indexColumns) {
        if (c.objectId != e.indexObjectId || c.indexId != e.indexId || !(c.status & kIndexColumnKey)) continue;
        IndexKeyColumn k;
        k.columnId = c.columnId;
        k.name = columnName(e.indexObjectId, c.columnId);
        k.included = (c.status & kIndexColumnIncluded) != 0;
        k.descending = (c.status & kIndexColumnDescending) != 0;
        k.keyOrdinal = k.included ? 0 : c.keyOrdinal;
        info.columns.push_back(std::move(k));
      }
      std::stable_sort(info.columns.begin(), info.columns.end(), [](const IndexKeyColumn& a, const IndexKeyColumn& b) {
        if (a.included != b.included) return !a.included;
        return a.keyOrdinal < b.keyOrdinal;
      });
      keysAndIndexes.push_back(std::move(info));
    }
    for (const auto& o : objects) {
      if (o.typeCode != objtype::kForeignKey) continue;
      ForeignKeyInfo fk;
      fk.objectId = o.objectId;
      fk.name = o.name;
      fk.status = o.status;
      fk.referencingObjectId = o.parentObjectId;
      fk.deleteAction = static_cast<std::uint8_t>((o.status >> kDeleteActionShift) & 3);
      fk.updateAction = static_cast<std::uint8_t>((o.status >> kUpdateActionShift) & 3);
      std::map<std::int32_t, ForeignKeyColumnPair> byOrdinal;
      for (const auto& r : objectReferences) {
        if (r.depId != o.objectId) continue;
        if (r.refClass == kRefForeignKeyTable && r.depSubId == 0) fk.referencedObjectId = r.indepId;
        if (r.refClass == kRefForeignKeyColumn) {
          byOrdinal[r.depSubId].referencingColumnId = r.indepSubId;
          fk.referencingObjectId = r.indepId;
        }
        if (r.refClass == kRefReferencedColumn) byOrdinal[r.depSubId].referencedColumnId = r.indepSubId;
      }
      for (auto& [ordinal, pair] : byOrdinal) fk.columns.push_back(pair);
      foreignKeys.push_back(std::move(fk));
    }
  } else {
    for (const auto& e : legacyIndexes) {
      if (e.objectId <= kFirstUserObjectId || e.indexId < 1 || e.indexId >= kLegacyTextIndexId) continue;
      if (e.status & kLegacyNotAnIndex) continue;
      const ObjectEntry* table = objectById(e.objectId);
      if (!table) continue;
      IndexInfo info;
      info.tableObjectId = e.objectId;
      info.tableName = table->name;
      info.indexId = e.indexId;
      info.name = e.name;
      info.status = e.status;
      info.isClustered = e.indexId == 1 || (e.status & kLegacyClustered);
      info.indexType = info.isClustered ? 1 : 2;
      info.isUnique = (e.status & kLegacyUnique) != 0;
      info.isPrimaryKey = (e.status & kLegacyPrimaryKey) != 0;
      info.isUniqueConstraint = (e.status & kLegacyUniqueConstraint) != 0;
      if (info.isPrimaryKey || info.isUniqueConstraint) info.constraintObjectId = constraintOf(e.objectId, e.name);
      std::int32_t ordinal = 0;
      for (std::int16_t id : e.keyColumnIds) {
        IndexKeyColumn k;
        k.columnId = id;
        k.name = columnName(e.objectId, id);
        k.keyOrdinal = ++ordinal;
        info.columns.push_back(std::move(k));
      }
      keysAndIndexes.push_back(std::move(info));
    }
    for (const auto& r : legacyReferences) {
      ForeignKeyInfo fk;
      fk.objectId = r.constraintId;
      if (const ObjectEntry* o = objectById(r.constraintId)) {
        fk.name = o->name;
        fk.status = o->status;
      }
      fk.referencingObjectId = r.referencingObjectId;
      fk.referencedObjectId = r.referencedObjectId;
      for (std::size_t i = 0; i < r.referencingColumns.size() && i < r.referencedColumns.size(); ++i) {
        ForeignKeyColumnPair pair;
        pair.referencingColumnId = r.referencingColumns[i];
        pair.referencedColumnId = r.referencedColumns[i];
        fk.columns.push_back(pair);
      }
      foreignKeys.push_back(std::move(fk));
    }
  }
  for (auto& fk : foreignKeys) {
    if (const ObjectEntry* t = objectById(fk.referencingObjectId)) fk.referencingTable = t->name;
    if (const ObjectEntry* t = objectById(fk.referencedObjectId)) fk.referencedTable = t->name;
    for (auto& pair : fk.columns) {
      pair.referencingColumn = columnName(fk.referencingObjectId, pair.referencingColumnId);
      pair.referencedColumn = columnName(fk.referencedObjectId, pair.referencedColumnId);
    }
  }

  for (const auto& o : objects) {
    if ((o.typeCode != objtype::kCheck && o.typeCode != objtype::kDefault) || o.parentObjectId == 0) continue;
    ConstraintInfo c;
    c.objectId = o.objectId;
    c.name = o.name;
    c.typeCode = o.typeCode;
    c.parentObjectId = o.parentObjectId;
    if (const ObjectEntry* t = objectById(o.parentObjectId)) c.parentName = t->name;
    // The column of a column-level constraint: sysschobjs.intprop, or the
    // column whose default names the object.
    if (!legacyLayout) c.columnId = o.intProp;
    if (c.columnId == 0 && o.typeCode == objtype::kDefault)
      for (const auto& col : columns)
        if (col.objectId == o.parentObjectId && col.defaultObjectId == o.objectId) c.columnId = col.columnId;
    if (c.columnId != 0) c.columnName = columnName(o.parentObjectId, c.columnId);
    constraints.push_back(std::move(c));
  }

  for (const auto& t : types) {
    if (t.typeId <= kLastSystemTypeId) continue;
    UserTypeInfo u;
    u.typeId = t.typeId;
    u.name = t.name;
    u.baseTypeId = t.systemTypeId;
    for (const auto& base : types)
      if (base.typeId == t.systemTypeId && base.systemTypeId == t.systemTypeId) u.baseTypeName = base.name;
    u.maxLength = t.maxLength;
    u.precision = t.precision;
    u.scale = t.scale;
    u.collationId = t.collationId;
    userTypes.push_back(std::move(u));
  }
}
