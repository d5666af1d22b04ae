#pragma once
// ExportToDatabase: everything checked in the object tree straight into a
// SQL Server database. Creates (or opens) the database, then per checked
// table: CREATE TABLE, its constraints and indexes, its rows; then the
// primary keys of the 7.0/2000 layout, the foreign keys and the modules,
// retrying modules that depend on modules created later. The tree walk and
// the order per object are the script export's.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "export/database/DataAccess.h"
#include "export/database/ProviderDrivers.h"
#include "export/database/RowValues.h"
#include "export/database/TargetServer.h"
#include "export/scripts/SchemaStatements.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;
class ExportSelection;
class UiPort;

// Texts of the export's boxes.
inline const std::u16string kDatabaseFieldsMissing =
    u"Please Select SQL Server or give Database name or select Provider name to create Database,all fields are "
    u"mandatory ";
inline const std::u16string kNothingSelected = u"Nothing selected for saving,blank Database created.";
inline const std::u16string kSavingCompleted = u"Saving process completed.";

struct DatabaseExportJob {
  CKelvraTarnwellProjApp& app;
  UiPort& ui;
  // The open data file and its catalog; null when no database is open.
  const DatabaseFile* file = nullptr;
  Catalog* catalog = nullptr;
  const ExportSelection& selection;
  DataAccess& access;
  ProviderDrivers drivers;
  bool advancedMode = false;
  // The date null key date columns get; today when empty.
  std::u16string today;
};

class DatabaseExport {
 public:
  explicit DatabaseExport(DatabaseExportJob job);
  ~DatabaseExport();

  // The worker body. False when the export could not start or the database
  // could not be created or opened.
  bool run();

 private:
  struct Module {
    std::u16string text;
    std::u16string typeCode;
    bool done = false;
  };
  struct LegacyKey {
    std::int32_t objectId = 0;
    std::u16string tableName;
    std::vector<ColumnDefinition> columns;
    WrittenColumnNames names;
  };

  void exportTable(const ObjectEntry& object, bool systemTable);
  void CreateTableInDatabase(const std::u16string& createText);
  void insertRows(const TableDefinition& table, const FieldList& fields, Recordset& rows);
  bool CreateModuleInDatabase(const std::u16string& text, const std::u16string& typeCode);
  void createModules();
  const WrittenColumnNames& namesOf(std::int32_t objectId);
  void line(const std::u16string& text);
  void finish();

  DatabaseExportJob job_;
  std::unique_ptr<TargetServer> server_;
  RowValueContext values_;
  int progress_ = 0;
  std::vector<Module> modules_;
  std::vector<LegacyKey> legacyKeys_;
  std::map<std::int32_t, WrittenColumnNames> namesByTable_;
};
