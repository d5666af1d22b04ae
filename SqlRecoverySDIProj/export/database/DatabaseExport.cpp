#include "export/database/DatabaseExport.h"

#include <algorithm>

#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "export/scripts/CreateTableText.h"
#include "export/scripts/ExportSelection.h"
#include "export/scripts/ExportedObjects.h"
#include "export/scripts/SqlLiteral.h"
#include "export/scripts/SqlNames.h"
#include "rows/TablePageWalk.h"

namespace {

constexpr int kWindowsAuthentication = 1;
constexpr int kSchemaOnly = 2;

// Modules that may fail only because they use one not created yet.
bool isRetried(const std::u16string& code) {
  for (const std::u16string& retried : {objtype::kProcedure, objtype::kScalarFunction, objtype::kInlineFunction,
                                        objtype::kView, objtype::kTrigger, objtype::kTableFunction})
    if (code == retried) return true;
  return false;
}

std::u16string kindOf(const std::u16string& code) {
  if (code == objtype::kView) return u"VIEW";
  if (code == objtype::kScalarFunction || code == objtype::kInlineFunction || code == objtype::kTableFunction)
    return u"FUNCTION";
  if (code == objtype::kProcedure) return u"STORED PROCEDURE";
  if (code == objtype::kTrigger) return u"TRIGGER";
  if (code == objtype::kDefault) return u"DEFAULT";
  return {};
}

int clampedInt(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

DatabaseExport::DatabaseExport(DatabaseExportJob job) : job_(std::move(job)) {}
DatabaseExport::~DatabaseExport() = default;

void DatabaseExport::line(const std::u16string& text) { job_.app.appendOutputLine(job_.ui, text); }

const WrittenColumnNames& DatabaseExport::namesOf(std::int32_t objectId) {
  return writtenNamesOfTable(*job_.catalog, namesByTable_, objectId);
}

void DatabaseExport::CreateTableInDatabase(const std::u16string& createText) {
  const DbError error = server_->executeOnce(ConnectionUse::TableCreation, createText);
  if (error.failed()) line(error.message + u"\r\n");
}

void DatabaseExport::insertRows(const TableDefinition& table, const FieldList& fields, Recordset& rows) {
  CKelvraTarnwellProjApp& app = job_.app;
  UiPort& ui = job_.ui;
  const auto pageCount = static_cast<std::int64_t>(table.tablePages.size());
  const bool pageList = job_.advancedMode;
  const bool legacy = !pageList && job_.catalog->legacyLayout;
  const bool firstPageForm = legacy && table.legacyIndex.firstPage.pageNumber != 0;
  ui.progressRange(0, clampedInt(pageCount));
  if (legacy && !firstPageForm) line(u"");

  std::int64_t total = 0;
  std::int64_t pagesDone = 0;
  std::int32_t rowNumber = 0;
  TablePageWalk walk(*job_.file, *job_.catalog, table, app);
  const WalkKind ran = walk.run(
      [&](const PageRef&, std::vector<MaterializedRow>& pageRows) {
        putLiveRowsFirst(pageRows);
        for (const MaterializedRow& row : pageRows) {
          if (app.stopRequested.load() != 0) break;
          ++rowNumber;
          const DbError error = rows.addNew(fields.names, BuildRowValues(row, fields, values_));
          if (error.failed()) {
            app.logFile.write(wide::format("row not inserted after %d  row no.\r\n", rowNumber));
            if (error.code == DbErrorCode::IntegrityViolation) rows.cancelUpdate();
            continue;
          }
          ++total;
        }
        if (pageList && pageCount > 0)
          ui.statusText(
              wide::format("%lld%% rows have been processed", static_cast<long long>(pagesDone * 100 / pageCount)));
        ++pagesDone;
        // The line that announced the table counts up in place.
        const std::u16string counter = wide::format(" row %d inserted", clampedInt(total));
        ui.statusText(counter);
        app.replaceLastOutputLine(ui, counter, false);
        ui.progressPosition(clampedInt(pagesDone));
      },
      job_.advancedMode);
  if (ran != WalkKind::None || pageList || legacy) ui.progressPosition(clampedInt(pageCount));
  if (firstPageForm && total > 0) {
    const std::u16string span = wide::format("%d rows to %d", 0, clampedInt(total));
    ui.statusText(span);
    line(span);
  }
  line(wide::format("Total Number of record inserted =  %d .", clampedInt(total)));
}

void DatabaseExport::exportTable(const ObjectEntry& object, bool systemTable) {
  CKelvraTarnwellProjApp& app = job_.app;
  UiPort& ui = job_.ui;
  Catalog& catalog = *job_.catalog;
  catalog.buildTableDefinition(object);
  TableDefinition table = catalog.current;
  if (table.object.objectId == -1) return;
  line(u"Processing table " + object.name);
  ui.statusText(u"Processing table " + object.name);

  if (app.LegacyLayout) {
    // The 7.0/2000 catalog marks key columns only through the key's index.
    for (const IndexInfo& index : catalog.keysAndIndexes) {
      if (index.tableObjectId != object.objectId || !index.isPrimaryKey) continue;
      for (const IndexKeyColumn& key : index.columns)
        for (ColumnDefinition& column : table.columns)
          if (column.columnId == key.columnId) column.isPrimaryKey = 1;
    }
  }

  const std::u16string tableName = systemTable ? u"ST_" + object.name : object.name;
  std::vector<std::u16string> names;
  const std::u16string create = BuildCreateTableText(tableName, table.columns, SqlFlavour::Database, app, &names);
  const bool identity = app.identityColumnSeen;
  const WrittenColumnNames written = writtenNamesOf(table.columns, names);
  namesByTable_[object.objectId] = written;
  if (app.LegacyLayout) legacyKeys_.push_back({object.objectId, tableName, table.columns, written});
  line(u"creating table " + tableName + u" ...");
  CreateTableInDatabase(create);

  if (!app.LegacyLayout && !app.exportOptions.skipKeysAndIndexes)
    for (const std::u16string& statement :
         tableConstraintStatements(catalog, object.objectId, tableName, table.columns, written, app.stopRequested))
      server_->ExecuteInDatabase(statement);

  // OpenInsertRecordset: its own connection; identity values are kept.
  DbError error;
  std::unique_ptr<Connection> connection = server_->connect(ConnectionUse::TableCreation, error);
  std::unique_ptr<Recordset> rows;
  if (connection) {
    if (identity) connection->execute(u"SET IDENTITY_INSERT " + bracketed(tableName) + u" ON");
    rows = connection->createRecordset();
    rows->open(tableName);
  }
  if (app.exportOptions.dataMode != kSchemaOnly) {
    const FieldList fields = BuildFieldList(table.columns, names);
    line(u"Inserting record for  " + tableName + u" .");
    // Without a connection every row fails as it does on a recordset that
    // could not be opened.
    class NoRows : public Recordset {
     public:
      DbError open(const std::u16string&) override { return DbError::of(DbErrorCode::Other, u"no connection"); }
      DbError addNew(const std::vector<std::u16string>&, const std::vector<DbValue>&) override {
        return DbError::of(DbErrorCode::Other, u"no connection");
      }
      void cancelUpdate() override {}
      void close() override {}
    } none;
    insertRows(table, fields, rows ? *rows : static_cast<Recordset&>(none));
  }
  if (rows) rows->close();
  if (connection) connection->close();
  ui.progressRange(0, job_.selection.objectCount());
  ui.progressPosition(++progress_);
}

bool DatabaseExport::CreateModuleInDatabase(const std::u16string& text, const std::u16string& typeCode) {
  const std::u16string kind = kindOf(typeCode);
  line(u"Creating  " + kind + u" having value = \" " + text + u"\". ");
  DbError error;
  std::unique_ptr<Connection> connection = server_->connect(ConnectionUse::KeysAndModules, error);
  if (!connection) {
    line(u"Can not open Connection.Continuing for next item ..");
    return false;
  }
  error = connection->execute(text);
  connection->close();
  if (error.failed()) {
    line(kind + u" Failed.");
    return false;
  }
  line(kind + u" created.");
  return true;
}

void DatabaseExport::createModules() {
  CKelvraTarnwellProjApp& app = job_.app;
  std::vector<Module> retries;
  for (const Module& module : modules_) {
    if (app.stopRequested.load() != 0) break;
    if (!CreateModuleInDatabase(module.text, module.typeCode) && isRetried(module.typeCode))
      retries.push_back({module.text, module.typeCode, false});
  }
  // A module that uses one created later in the list fails once and is
  // created on a later pass; the passes end when one makes no progress.
  std::size_t previousFailures = retries.size();
  while (!retries.empty() && app.stopRequested.load() == 0) {
    std::size_t failures = 0;
    for (Module& module : retries) {
      if (module.done) continue;
      if (CreateModuleInDatabase(module.text, module.typeCode))
        module.done = true;
      else
        ++failures;
    }
    if (failures == previousFailures) break;
    previousFailures = failures;
  }
}

void DatabaseExport::finish() {
  CKelvraTarnwellProjApp& app = job_.app;
  UiPort& ui = job_.ui;
  app.stopRequested = 0;
  const std::u16string done = u"Creating Database has completed table.... ";
  line(done);
  ui.statusText(done);
  ui.progressPosition(job_.selection.objectCount());
  ui.showProgress(false);
  app.processRunning = 0;
  const std::u16string stars(80, u'*');
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  app.logFile.write(u"WORKDONE!!!");
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  ui.infoBox(kSavingCompleted);
}

bool DatabaseExport::run() {
  CKelvraTarnwellProjApp& app = job_.app;
  UiPort& ui = job_.ui;
  const ExportOptions& options = app.exportOptions;
  ServerLogin login{options.serverName, options.databaseName, options.userName, options.password, options.provider};
  app.processRunning = 1;
  if (login.server.empty() || login.database.empty() || login.provider.empty()) {
    line(kDatabaseFieldsMissing);
    ui.infoBox(kDatabaseFieldsMissing);
    app.processRunning = 0;
    return false;
  }
  if (options.authMode == kWindowsAuthentication) {
    login.user.clear();
    login.password.clear();
  }
  if (job_.file == nullptr || job_.catalog == nullptr || app.dataFilePath.empty()) {
    app.processRunning = 0;
    return false;
  }
  app.stopRequested = 0;
  values_.allVariableAsMax = options.allVariableAsMax;
  values_.ansiCodePage = app.ansiCodePage;
  values_.today = job_.today.empty() ? todayText() : job_.today;
  server_ = std::make_unique<TargetServer>(job_.access, job_.drivers, login, ui);

  app.logFile.write(u"Creating Database " + login.database + u"  \r\n");
  if (!server_->CreateTargetDatabase([this](const std::u16string& text) { line(text); }, options.useExistingDatabase)) {
    app.logFile.write(u"Database Creation Failed. \r\n");
    finish();
    return false;
  }

  ui.showProgress(true);
  ui.progressRange(0, job_.selection.objectCount());
  ui.progressPosition(0);

  for (const std::u16string& statement : BuildUserTypeStatements(*job_.catalog, app.stopRequested))
    server_->ExecuteInDatabase(statement);

  std::size_t checked = 0;
  for (TreeGroup group : kExportGroupOrder) checked += job_.selection.checkedObjects(group).size();

  for (TreeGroup group : kExportGroupOrder) {
    if (app.stopRequested.load() != 0) break;
    const bool tables = group == TreeGroup::UserTables || group == TreeGroup::SystemTables;
    for (const ObjectEntry& object : job_.selection.checkedObjects(group)) {
      if (app.stopRequested.load() != 0) break;
      if (tables) {
        exportTable(object, group == TreeGroup::SystemTables);
        continue;
      }
      if (isExportedModuleType(object.typeCode))
        modules_.push_back({job_.catalog->moduleTextOf(object.objectId), object.typeCode, false});
      ui.progressPosition(++progress_);
    }
  }

  if (checked == 0) {
    ui.infoBox(kNothingSelected);
    app.processRunning = 0;
    return true;
  }
  const std::u16string modulesLine = u"Creating Store Procedures ,functions,views and triggers ";
  line(modulesLine);
  ui.statusText(modulesLine);
  if (app.LegacyLayout)
    for (const LegacyKey& key : legacyKeys_) {
      const std::u16string text =
          legacyPrimaryKeyStatement(*job_.catalog, key.objectId, key.tableName, key.columns, key.names);
      if (!text.empty()) server_->executeOnce(ConnectionUse::KeysAndModules, text);
    }
  for (const ForeignKeyInfo& key : job_.catalog->foreignKeys) {
    if (app.stopRequested.load() != 0) break;
    const std::u16string text = foreignKeyStatement(
        key, job_.catalog->legacyLayout, [this](std::int32_t id) -> const WrittenColumnNames& { return namesOf(id); });
    server_->executeOnce(ConnectionUse::KeysAndModules, text);
  }
  createModules();
  finish();
  return true;
}
