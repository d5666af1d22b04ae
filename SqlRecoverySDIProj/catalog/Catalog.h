#pragma once
// The system-table lists of one run and what is joined from them: objects,
// columns, types, rowsets and allocation units, row layouts, indexes,
// references, keys, foreign keys, constraints, user types and module texts.
// Filled once by buildCatalog (and readModuleTexts); afterwards only the
// current-table state changes, on every buildTableDefinition.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/CatalogRows.h"
#include "catalog/ModuleText.h"
#include "catalog/SchemaLists.h"
#include "catalog/TableDefinition.h"

class DatabaseFile;

class Catalog {
 public:
  explicit Catalog(const DatabaseFile* file = nullptr) : file_(file) {}

  const DatabaseFile* file() const { return file_; }

  bool legacyLayout = false;
  // Code page of 8-bit module texts (the run's ANSI code page).
  std::int32_t codePage = 1252;
  // SQL Server 2005 keeps row layouts in objects 4 and 13 instead of 3.
  bool layoutFromHobtColumns = false;

  std::vector<DatabaseFileEntry> databaseFiles;
  std::vector<ObjectEntry> objects;
  std::vector<AllocUnitEntry> allocUnits;
  std::vector<RowsetEntry> rowsets;
  std::vector<ColumnEntry> columns;
  std::vector<TypeEntry> types;
  std::vector<RowsetColumnEntry> rowsetColumns;
  std::vector<ObjectReference> objectReferences;
  std::vector<IndexEntry> indexes;
  std::vector<IndexColumnEntry> indexColumns;
  std::vector<LegacyIndexEntry> legacyIndexes;                    // in read order
  std::multimap<std::int32_t, LegacyIndexEntry> legacyIndexRows;  // by object id
  std::vector<LegacyReferenceEntry> legacyReferences;
  std::vector<DerivedObjectRecord> derivedObjects;

  // Joined lists for the structure view and the exports.
  std::vector<IndexInfo> keysAndIndexes;
  std::vector<ForeignKeyInfo> foreignKeys;
  std::vector<ConstraintInfo> constraints;
  std::vector<UserTypeInfo> userTypes;

  // The module list (filled by readModuleTexts).
  std::vector<ModuleText> moduleTexts;

  // The current-table state.
  TableDefinition current;

  // The first object named name whose type code is code; an object that is
  // neither a user nor a system table matches by name whatever the code.
  // objectId -1 when none matches.
  ObjectEntry findObject(const std::u16string& name, const std::u16string& typeCode) const;
  const ObjectEntry* objectById(std::int32_t objectId) const;

  // Builds the current definition of the object and returns its columns.
  std::vector<ColumnDefinition> buildTableDefinition(const std::u16string& name, const std::u16string& typeCode);
  // Same for an object already found.
  std::vector<ColumnDefinition> buildTableDefinition(const ObjectEntry& object);

  // The stored definition of a module (concatenated pieces, list order).
  std::u16string moduleTextOf(std::int32_t objectId) const;
  // The expression of a computed column.
  std::u16string computedExpressionOf(std::int32_t objectId, std::int32_t columnId) const;

  // Row count the rowsets table stores for the heap or clustered index of a
  // table (sysindexes rowcnt in the 7.0/2000 layout); -1 when unknown.
  std::int64_t storedRowCount(std::int32_t objectId) const;

  // Joins the keys, foreign keys, constraints and user types from the lists.
  void buildSchemaLists();

  // Every column row of an object, in list order (table columns only:
  // procedure parameters are left out).
  std::vector<const ColumnEntry*> columnsOf(std::int32_t objectId) const;
  const TypeEntry* typeOf(std::uint8_t typeId, std::int32_t userTypeId) const;
  std::u16string columnName(std::int32_t objectId, std::int32_t columnId) const;

 private:
  void chooseRowset(TableDefinition& def) const;
  void collectPages(TableDefinition& def) const;
  void buildColumns(TableDefinition& def) const;
  void applyLayout(TableDefinition& def) const;
  void applyKeyMarks(TableDefinition& def) const;
  // Leaves out of a table's pages from the sweep those whose records cannot
  // be its rows: their fixed data ends elsewhere than the table's columns
  // end, or they have more columns than the table (each such page is noted
  // as another unit's).
  void keepPagesOfTheTablesShape(TableDefinition& def) const;
  // Whether allocation units or row layouts name the rowset id.
  bool rowsetIdInUse(std::int64_t rowsetId) const;
  // The one column of a table whose columns are lost.
  static ColumnDefinition rawRecordColumn();

  const DatabaseFile* file_;
};
