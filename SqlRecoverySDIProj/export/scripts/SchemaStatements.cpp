#include "export/scripts/SchemaStatements.h"

#include <algorithm>
#include <atomic>

#include "catalog/ObjectTypes.h"
#include "catalog/TypeIndex.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/SqlNames.h"

namespace {

// sysschobjs.status of a check or default constraint: 0x4 leaves the name
// to the server; a check whose status carries both 0x20000 and 0x100000 is
// enabled and trusted.
constexpr std::int32_t kConstraintUnnamed = 0x4;
constexpr std::int32_t kCheckEnabled = 0x20000;
constexpr std::int32_t kCheckTrusted = 0x100000;
// Foreign-key status of the 7.0/2000 layout: update and delete cascade.
constexpr std::int32_t kLegacyUpdateCascade = 0x1000;
constexpr std::int32_t kLegacyDeleteCascade = 0x4000;
constexpr std::int16_t kMaxLength = -1;

std::u16string nameOfColumn(const WrittenColumnNames& names, std::int32_t columnId, const std::u16string& fallback) {
  auto it = names.find(columnId);
  if (it != names.end() && !it->second.empty()) return it->second;
  return fallback;
}

const IndexInfo* indexNamed(const Catalog& catalog, std::int32_t tableObjectId, const std::u16string& name) {
  for (const IndexInfo& index : catalog.keysAndIndexes)
    if (index.tableObjectId == tableObjectId && index.name == name) return &index;
  return nullptr;
}

// Key columns of an index in key order, with " desc" where descending.
std::vector<std::u16string> keyColumnsOf(const IndexInfo& index, const WrittenColumnNames& names, bool withOrder,
                                         bool included) {
  std::vector<const IndexKeyColumn*> picked;
  const bool anyIncluded = std::any_of(index.columns.begin(), index.columns.end(),
                                       [](const IndexKeyColumn& c) { return c.included || c.keyOrdinal == 0; });
  for (const IndexKeyColumn& c : index.columns) {
    const bool isIncluded = anyIncluded && (c.included || c.keyOrdinal == 0);
    if (isIncluded == included) picked.push_back(&c);
  }
  std::stable_sort(picked.begin(), picked.end(),
                   [](const IndexKeyColumn* a, const IndexKeyColumn* b) { return a->keyOrdinal < b->keyOrdinal; });
  std::vector<std::u16string> out;
  for (const IndexKeyColumn* c : picked) {
    std::u16string text = bracketed(nameOfColumn(names, c->columnId, c->name));
    if (withOrder && c->descending) text += u" desc";
    out.push_back(text);
  }
  return out;
}

std::u16string joinedTexts(const std::vector<std::u16string>& items) {
  std::u16string out;
  for (const std::u16string& item : items) {
    if (!out.empty()) out += u" , ";
    out += item;
  }
  return out;
}

std::u16string referentialAction(std::uint8_t action) {
  switch (action) {
    case 1:
      return u"cascade";
    case 2:
      return u"set null";
    case 3:
      return u"set default";
    default:
      return {};
  }
}

}  // namespace

std::u16string joinedColumnList(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> items;
  for (const std::u16string& n : names) items.push_back(bracketed(n));
  return joinedTexts(items);
}

WrittenColumnNames writtenNamesOf(const std::vector<ColumnDefinition>& columns,
                                  const std::vector<std::u16string>& namesByPosition) {
  WrittenColumnNames names;
  for (std::size_t i = 0; i < columns.size() && i < namesByPosition.size(); ++i)
    if (!namesByPosition[i].empty()) names[columns[i].columnId] = namesByPosition[i];
  return names;
}

std::vector<std::u16string> BuildUserTypeStatements(const Catalog& catalog, const std::atomic<std::uint8_t>& stop) {
  std::vector<std::u16string> statements;
  for (const UserTypeInfo& type : catalog.userTypes) {
    if (stop.load() != 0) break;
    if (type.baseTypeName.empty()) continue;
    const std::int32_t baseClass = typeIndexOf(type.baseTypeId, type.baseTypeId);
    std::int64_t length = type.maxLength;
    if (length != kMaxLength && (baseClass == tc::kNChar || baseClass == tc::kNVarChar)) length /= 2;
    const std::u16string L = length == kMaxLength ? std::u16string(u"max") : wide::number(length);
    std::u16string base = type.baseTypeName;
    switch (baseClass) {
      case tc::kBinary:
      case tc::kChar:
      case tc::kNChar:
      case tc::kNVarChar:
      case tc::kVarBinary:
      case tc::kVarChar:
        base += u"(" + L + u")";
        break;
      case tc::kDecimal:
      case tc::kNumeric:
        // Without them the type would fall back to (18, 0) and drop digits.
        if (type.precision >= 1 && type.precision <= 38 && type.scale <= type.precision)
          base += u"(" + wide::number(type.precision) + u", " + wide::number(type.scale) + u")";
        break;
      default:
        break;
    }
    statements.push_back(u"Create type " + bracketed(type.name) + u" from " + base);
  }
  return statements;
}

std::vector<std::u16string> tableConstraintStatements(const Catalog& catalog, std::int32_t tableObjectId,
                                                      const std::u16string& tableName,
                                                      const std::vector<ColumnDefinition>& columns,
                                                      const WrittenColumnNames& names,
                                                      const std::atomic<std::uint8_t>& stop) {
  std::vector<std::u16string> statements;
  const std::u16string T = bracketed(tableName);
  std::vector<std::u16string> constraintNames;
  for (const ObjectEntry& o : catalog.objects) {
    if (o.parentObjectId != tableObjectId || o.objectId == tableObjectId) continue;
    if (o.typeCode != objtype::kPrimaryKey && o.typeCode != objtype::kUniqueConstraint &&
        o.typeCode != objtype::kCheck && o.typeCode != objtype::kDefault && o.typeCode != objtype::kForeignKey)
      continue;
    constraintNames.push_back(o.name);
    if (stop.load() != 0) continue;
    const IndexInfo* index = indexNamed(catalog, tableObjectId, o.name);
    if (o.typeCode == objtype::kPrimaryKey) {
      if (!index) continue;
      const std::vector<std::u16string> keys = keyColumnsOf(*index, names, false, false);
      if (keys.empty()) continue;
      statements.push_back(u"Alter Table " + T + u" add constraint " + bracketed(o.name) + u" Primary key" +
                           (index->isClustered ? u"" : u" nonclustered ") + u"(" + joinedTexts(keys) + u")");
    } else if (o.typeCode == objtype::kUniqueConstraint) {
      std::vector<std::u16string> keys;
      if (index) {
        keys = keyColumnsOf(*index, names, false, false);
      } else {
        // Without its index the unique columns are known only by their marks.
        std::vector<std::size_t> marked;
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (columns[i].isUniqueConstraintKey) marked.push_back(i);
        std::stable_sort(marked.begin(), marked.end(), [&](std::size_t a, std::size_t b) {
          return columns[a].isDescendingKey < columns[b].isDescendingKey;
        });
        for (std::size_t i : marked)
          keys.push_back(bracketed(nameOfColumn(names, columns[i].columnId, columns[i].name)));
      }
      if (keys.empty()) continue;
      const bool clustered = index && index->isClustered;
      statements.push_back(u"Alter Table " + T + u" add constraint " + bracketed(o.name) +
                           (clustered ? u" unique clustered(" : u" unique(") + joinedTexts(keys) + u")");
    } else if (o.typeCode == objtype::kCheck || o.typeCode == objtype::kDefault) {
      const std::u16string text = catalog.moduleTextOf(o.objectId);
      const bool named = (o.status & kConstraintUnnamed) == 0;
      std::u16string head = u"Alter Table " + T;
      if (o.typeCode == objtype::kDefault) {
        std::u16string column;
        for (const ConstraintInfo& c : catalog.constraints)
          if (c.objectId == o.objectId && c.columnId != 0)
            column = bracketed(nameOfColumn(names, c.columnId, c.columnName));
        statements.push_back(head + u" add" + (named ? u" constraint " + bracketed(o.name) : u"") + u" default " +
                             text + u" for " + column);
        continue;
      }
      if ((o.status & kCheckEnabled) && (o.status & kCheckTrusted)) {
        statements.push_back(head + u" add" + (named ? u" constraint " + bracketed(o.name) : u"") + u" check " + text);
        continue;
      }
      // A check the source did not enforce on every row: added without
      // checking and left disabled, so neither the ALTER nor the INSERTs
      // that follow can fail on it. Its text is needed for anything at all.
      if (text.empty()) continue;
      statements.push_back(head + u" with nocheck add constraint " + bracketed(o.name) + u" check " + text);
      statements.push_back(head + u" nocheck constraint " + bracketed(o.name));
    }
  }

  for (const IndexInfo& index : catalog.keysAndIndexes) {
    if (stop.load() != 0) break;
    if (index.tableObjectId != tableObjectId) continue;
    if (std::find(constraintNames.begin(), constraintNames.end(), index.name) != constraintNames.end()) continue;
    const std::vector<std::u16string> keys = keyColumnsOf(index, names, true, false);
    if (keys.empty()) continue;
    const std::vector<std::u16string> included = keyColumnsOf(index, names, true, true);
    std::u16string text = u"Create " + std::u16string(index.isUnique ? u"unique " : u"") +
                          (index.isClustered ? u"clustered " : u"") + u"Index " + bracketed(index.name) + u" on " + T +
                          u"(" + joinedTexts(keys) + u")";
    if (!included.empty()) text += u" include(" + joinedTexts(included) + u")";
    statements.push_back(text);
  }
  return statements;
}

std::u16string foreignKeyStatement(const ForeignKeyInfo& key, bool legacyLayout,
                                   const std::function<const WrittenColumnNames&(std::int32_t)>& namesOf) {
  std::vector<std::u16string> from;
  std::vector<std::u16string> to;
  {
    const WrittenColumnNames& names = namesOf(key.referencingObjectId);
    for (const ForeignKeyColumnPair& pair : key.columns)
      from.push_back(bracketed(nameOfColumn(names, pair.referencingColumnId, pair.referencingColumn)));
  }
  {
    const WrittenColumnNames& names = namesOf(key.referencedObjectId);
    for (const ForeignKeyColumnPair& pair : key.columns)
      to.push_back(bracketed(nameOfColumn(names, pair.referencedColumnId, pair.referencedColumn)));
  }
  std::u16string text = u"alter table " + bracketed(key.referencingTable);
  text += key.name.empty() ? u"  add foreign key(" : u" add constraint " + bracketed(key.name) + u" foreign key(";
  text += joinedTexts(from) + u") references " + bracketed(key.referencedTable) + u"(" + joinedTexts(to) + u")";
  if (legacyLayout) {
    if ((key.status & kLegacyUpdateCascade) && (key.status & kLegacyDeleteCascade))
      text += u" on update cascade on delete cascade";
    else if (key.status & kLegacyDeleteCascade)
      text += u" on delete cascade";
    return text;
  }
  // Each action as the source declared it (cascade, set null, set default).
  if (!referentialAction(key.updateAction).empty()) text += u" on update " + referentialAction(key.updateAction);
  if (!referentialAction(key.deleteAction).empty()) text += u" on delete " + referentialAction(key.deleteAction);
  return text;
}

std::u16string legacyPrimaryKeyStatement(const Catalog& catalog, std::int32_t tableObjectId,
                                         const std::u16string& tableName, const std::vector<ColumnDefinition>& columns,
                                         const WrittenColumnNames& names) {
  std::vector<std::u16string> keys;
  for (const IndexInfo& index : catalog.keysAndIndexes)
    if (index.tableObjectId == tableObjectId && index.isPrimaryKey) {
      keys = keyColumnsOf(index, names, false, false);
      break;
    }
  if (keys.empty())
    for (const ColumnDefinition& c : columns)
      if (c.isPrimaryKey) keys.push_back(bracketed(nameOfColumn(names, c.columnId, c.name)));
  if (keys.empty()) return {};
  return u"ALTER TABLE " + bracketed(tableName) + u"  ADD PRIMARY KEY (" + joinedTexts(keys) + u")";
}
