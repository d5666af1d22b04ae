#include "export/scripts/ScriptExport.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/Provenance.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "export/scripts/AnsiText.h"
#include "export/scripts/BatchFile.h"
#include "export/scripts/CreateTableText.h"
#include "export/scripts/ExportSelection.h"
#include "export/scripts/ExportedObjects.h"
#include "export/scripts/ScriptTextFile.h"
#include "export/scripts/ShellReplayScript.h"
#include "export/scripts/SqlNames.h"
#include "export/scripts/TableRowsExport.h"

const std::u16string kScriptsCompletedBoxText = u"Writing script has completed for selected database.";

namespace {

const std::u16string kDatabaseReference = u"$(DBNAME)";
constexpr int kSchemaOnly = 2;

void removeAll(std::u16string& text, const std::u16string& piece) {
  for (std::size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at))
    text.erase(at, piece.size());
}

std::u16string lowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

}  // namespace

std::u16string CleanDatabaseName(const std::u16string& sourcePath) {
  const std::size_t cut = sourcePath.find_last_of(u"\\/");
  std::u16string name = cut == std::u16string::npos ? sourcePath : sourcePath.substr(cut + 1);
  removeAll(name, u".mdf");
  removeAll(name, u".MDF");
  removeAll(name, u"-");
  removeAll(name, u" ");
  return name;
}

std::u16string databaseCollationName(const CKelvraTarnwellProjApp& app) {
  if (!app.collationKnown) return {};
  auto it = app.collationMap.find(app.collationId);
  if (it == app.collationMap.end() || it->second.name.empty()) return {};
  // The name goes into the script unquoted.
  for (char16_t c : it->second.name)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return {};
  return it->second.name;
}

std::u16string creatingDatabaseScript(const std::u16string& collation) {
  const std::u16string& X = kDatabaseReference;
  // The source's collation: char, varchar and text values are converted by
  // it on the way in, and comparisons and sorting work as they did.
  const std::u16string collate = collation.empty() ? u"" : u" COLLATE " + collation;
  return u"PRINT  ' Creating DataBase:" + X + u"' \r\n" +
         u"use [master] \r\n Go \r\n  IF  EXISTS (SELECT name FROM sys.databases WHERE name = N'" + X +
         u"')\r\n DROP DATABASE [" + X + u"] \r\n Go \r\n  USE [master] \r\n Go \r\n  " + u"CREATE DATABASE [" + X +
         u"]" + collate + u"\r\n GO \r\n ALTER DATABASE [" + X + u"] MODIFY FILE \r\n ( NAME = N'" + X +
         u"', SIZE = 3048KB , MAXSIZE = UNLIMITED, FILEGROWTH = 1024KB )\r\n GO \r\n ALTER DATABASE [" + X +
         u"] MODIFY FILE \r\n( NAME = N'" + X + u"_log', SIZE = 1024KB , MAXSIZE = 2048GB , FILEGROWTH = 10%) \r\n GO";
}

ScriptExport::ScriptExport(ScriptExportJob job) : job_(std::move(job)) {}
ScriptExport::~ScriptExport() = default;

void ScriptExport::addCreationScript(const std::u16string& relativePath) {
  batch_->addCreationScript(relativePath);
  shell_->addCreationScript(relativePath);
}

void ScriptExport::addDatabaseScript(const std::u16string& relativePath) {
  batch_->addDatabaseScript(relativePath);
  shell_->addDatabaseScript(relativePath);
}

void ScriptExport::line(const std::u16string& text) { job_.app.appendOutputLine(job_.ui, text); }

void ScriptExport::end() {
  job_.app.processRunning = 0;
  script_.running = false;
}

std::u16string ScriptExport::tableFileName(const std::u16string& statementName) {
  std::u16string name = statementName;
  // The name also goes into the batch file, which holds only what the ANSI
  // code page can say.
  if (hasUnitAbove255(name) || !fitsCodePage(name, job_.app.ansiCodePage))
    name = u"Unicodetable_" + wide::number(++unicodeCounter_);
  name = safeFileName(name);
  // Two tables must not share a folder, also on a file system that ignores
  // case.
  const std::u16string base = name;
  for (int n = 2; std::find(usedFileNames_.begin(), usedFileNames_.end(), lowerAscii(name)) != usedFileNames_.end();
       ++n)
    name = base + u"_" + wide::number(n);
  usedFileNames_.push_back(lowerAscii(name));
  return name;
}

void ScriptExport::writeUserTypes() {
  const std::vector<std::u16string> statements = BuildUserTypeStatements(*job_.catalog, job_.app.stopRequested);
  if (statements.empty()) return;
  std::u16string text = u"use " + kDatabaseReference + u"\r\nGO\r\n";
  for (const std::u16string& s : statements) text += s + u"\r\nGO\r\n";
  scriptfile::create(output_, joinPathText(databaseFolder_, u"userdefinedatatype.sql"), text);
  addCreationScript(u"userdefinedatatype.sql");
}

bool ScriptExport::exportTable(const ObjectEntry& object, bool systemTable) {
  CKelvraTarnwellProjApp& app = job_.app;
  Catalog& catalog = *job_.catalog;
  std::u16string statementName = object.name;
  if (systemTable) {
    job_.ui.progressPosition(tablesDone_);
    statementName = u"ST_" + object.name;
  }
  catalog.buildTableDefinition(object);
  TableDefinition table = catalog.current;
  if (table.object.objectId == -1 || table.columns.empty()) return true;

  std::vector<std::u16string> names;
  const std::u16string create =
      BuildCreateTableText(statementName, table.columns, SqlFlavour::Script, app, &names) + u"\r\n GO\r\n";
  const bool identity = app.identityColumnSeen;
  const WrittenColumnNames written = writtenNamesOf(table.columns, names);
  namesByTable_[object.objectId] = written;
  if (app.LegacyLayout) legacyKeys_.push_back({object.objectId, statementName, table.columns, written});

  const std::u16string t = tableFileName(statementName);
  script_.sideFileCounter = 0;
  script_.sideFileFolder = joinPathText(databaseFolder_, u"Blob_" + t);
  const std::u16string tablePath =
      WriteTableScriptFile(tablesFolder_, t, statementName, kDatabaseReference, create, &output_);

  const std::u16string master = joinPathText(joinPathText(tablesFolder_, t), u"maintablescript.sql");
  const std::u16string announce = u"Writing script for table " + t + u" in file  " + t + u".sql";
  line(announce);
  job_.ui.statusText(announce);
  scriptfile::create(output_, master, u"\r\n:r \"Tables\\" + t + u"\\" + t + u".sql\"");
  addCreationScript(u"Tables\\" + t + u"\\maintablescript.sql");

  if (!app.LegacyLayout && !app.exportOptions.skipKeysAndIndexes) {
    std::u16string text;
    for (const std::u16string& s :
         tableConstraintStatements(catalog, object.objectId, statementName, table.columns, written, app.stopRequested))
      text += s + u"\r\nGO\r\n";
    if (!text.empty()) scriptfile::append(output_, tablePath, text);
  }

  // The closing lines go to the file that holds the last rows: part files
  // are included after the table script, so IDENTITY_INSERT must stay on
  // until their rows are in.
  std::u16string lastDataFile = tablePath;
  if (app.exportOptions.dataMode != kSchemaOnly) {
    InsertBatchTable insertTable;
    insertTable.tableName = statementName;
    insertTable.fileName = t;
    insertTable.columnNames = names;
    insertTable.identity = identity;
    insertTable.oneInsertPerRow = app.exportOptions.oneInsertPerRow;
    insertTable.databaseReference = kDatabaseReference;
    InsertBatchWriter writer(insertTable, tablePath, master, job_.partCounter, literals_, app.stopRequested,
                             job_.partLimit, &output_);
    TableRowsExport rows(*job_.file, catalog, table, app, job_.ui, &script_, job_.advancedMode, job_.damage);
    rows.run(writer);
    lastDataFile = writer.currentDataFile();
  }
  std::u16string tail;
  if (identity) tail += u"\r\n GO\r\nSET IDENTITY_INSERT " + bracketed(statementName) + u" OFF";
  tail += u"\r\nGO";
  scriptfile::append(output_, lastDataFile, tail);
  // A table cut by a stop or a failed write leaves none of its files.
  if (app.stopRequested.load() != 0 || output_.failed()) {
    output_.discardAll();
    return false;
  }
  if (!output_.commitAll()) return false;
  outcome_.completed.push_back(statementName);
  ++tablesDone_;
  return true;
}

const WrittenColumnNames& ScriptExport::namesOf(std::int32_t objectId) {
  return writtenNamesOfTable(*job_.catalog, namesByTable_, objectId);
}

void ScriptExport::WriteLegacyPrimaryKeyFiles() {
  std::size_t k = 0;
  for (const ExportedTable& table : legacyKeys_) {
    const std::u16string text =
        legacyPrimaryKeyStatement(*job_.catalog, table.objectId, table.statementName, table.columns, table.names);
    // A table without key columns has no key to add.
    if (text.empty()) continue;
    const std::u16string folder = joinPathText(databaseFolder_, u"altertablecommandPrimarykeys");
    output_.ensureFolder(pathOf(folder));
    const std::u16string name = wide::number(static_cast<std::int64_t>(k)) + u".sql";
    scriptfile::create(output_, joinPathText(folder, name), text);
    addDatabaseScript(u"altertablecommandPrimarykeys\\" + name);
    ++k;
  }
}

void ScriptExport::WriteForeignKeyFiles() {
  const auto& keys = job_.catalog->foreignKeys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (job_.app.stopRequested.load() != 0) break;
    const std::u16string text =
        foreignKeyStatement(keys[k], job_.catalog->legacyLayout,
                            [this](std::int32_t id) -> const WrittenColumnNames& { return namesOf(id); });
    const std::u16string folder = joinPathText(databaseFolder_, u"altertablecommandforeignkeys");
    output_.ensureFolder(pathOf(folder));
    const std::u16string name = wide::number(static_cast<std::int64_t>(k)) + u".sql";
    scriptfile::create(output_, joinPathText(folder, name), text);
    addDatabaseScript(u"altertablecommandforeignkeys\\" + name);
  }
}

void ScriptExport::WriteModuleFiles() {
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    const Module& m = modules_[i];
    if (!m.text.empty() && m.text != u"((0))") line(u"Writing Query  : \" " + m.text + u" \"");
    std::u16string folder;
    std::u16string file;
    const std::u16string number = wide::number(static_cast<std::int64_t>(i));
    if (m.typeCode == objtype::kProcedure) {
      const std::u16string lower = lowerAscii(m.text);
      if (lower.find(u"create") != std::u16string::npos || lower.find(u"alter") != std::u16string::npos) {
        folder = u"Storeprocedure";
        file = u"Procedure" + number + u".sql";
      }
    } else if (m.typeCode == objtype::kTrigger) {
      folder = u"Triggers";
      file = u"Trigger" + number + u".sql";
    } else if (m.typeCode == objtype::kScalarFunction || m.typeCode == objtype::kInlineFunction ||
               m.typeCode == objtype::kTableFunction) {
      folder = u"Functions";
      file = u"Function" + number + u".sql";
    } else if (m.typeCode == objtype::kView) {
      folder = u"Views";
      file = u"View" + number + u".sql";
    }
    if (!folder.empty()) {
      const std::u16string folderPath = joinPathText(databaseFolder_, folder);
      output_.ensureFolder(pathOf(folderPath));
      scriptfile::create(output_, joinPathText(folderPath, file), u"GO\r\n" + m.text);
      addDatabaseScript(folder + u"\\" + file);
    }
    job_.ui.progressPosition(++progress_);
  }
}

std::u16string ScriptExport::abandon() {
  output_.discardAll();
  outcome_.error = output_.error();
  outcome_.stopped = !outcome_.error.has_value();
  std::u16string done;
  for (const std::u16string& name : outcome_.completed) done += (done.empty() ? u"" : u", ") + name;
  const std::u16string tables = wide::number(static_cast<std::int64_t>(outcome_.completed.size())) + u" of " +
                                wide::number(static_cast<std::int64_t>(outcome_.tablesTotal)) + u" tables completed" +
                                (done.empty() ? u"" : u": " + done);
  CKelvraTarnwellProjApp& app = job_.app;
  job_.ui.showProgress(false);
  if (outcome_.error) {
    const std::u16string reason = wide::fromUtf8(outcome_.error->path) + u": " + wide::fromUtf8(outcome_.error->reason);
    line(u"The scripts could not be written: " + reason + u"; " + tables + u". The folder holds no replay script.");
    app.logFile.write(u"\r\n" + reason + u"\r\n");
    job_.ui.errorBox(reason);
  } else {
    line(u"Writing script was stopped; " + tables + u". The folder holds no replay script.");
  }
  end();
  app.stopRequested = 0;
  return {};
}

std::u16string ScriptExport::run() {
  CKelvraTarnwellProjApp& app = job_.app;
  UiPort& ui = job_.ui;
  app.processRunning = 1;
  script_.running = true;
  script_.allVariableAsMax = app.exportOptions.allVariableAsMax;
  literals_.allVariableAsMax = app.exportOptions.allVariableAsMax;
  // Written inline, large values need no side files, and no value text is
  // read as a side-file name.
  script_.inlineLargeValues = app.exportOptions.inlineLargeValues;
  literals_.inlineLargeValues = app.exportOptions.inlineLargeValues;
  literals_.sideFiles = !app.exportOptions.inlineLargeValues;
  literals_.today = job_.today.empty() ? todayText() : job_.today;
  script_.output = &output_;
  if (job_.file == nullptr || job_.catalog == nullptr) {
    end();
    return {};
  }
  app.stopRequested = 0;
  if (job_.sourcePath.empty()) {
    end();
    return {};
  }
  ui.showProgress(true);
  ui.progressPosition(0);
  app.logFile.write(u"\r\n Creating Script for Database \r\n");
  const std::u16string cleaned = CleanDatabaseName(job_.sourcePath);

  std::u16string folder = app.exportOptions.scriptFolder;
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\')
    folder += folder.find(u'/') != std::u16string::npos ? u'/' : u'\\';
  databaseFolder_ = joinPathText(folder, safeFileName(cleaned));
  if (!scriptfile::folderExists(databaseFolder_)) {
    output_.ensureFolder(pathOf(databaseFolder_));
    line(u"Creating Directory \" " + databaseFolder_ + u" \"");
  }
  // The batch file and its twin are written last: a folder that holds them
  // is a finished export, so those of an earlier export go now.
  const std::u16string batchPath = joinPathText(databaseFolder_, u"mainsqlscript.bat");
  std::error_code removed;
  const std::filesystem::path shellPath = pathOf(joinPathText(databaseFolder_, ShellReplayScript::kFileName));
  // Something that is no file in the batch file's place cannot be
  // replaced: the export does not start.
  if (std::filesystem::exists(pathOf(batchPath), removed) &&
      !std::filesystem::is_regular_file(pathOf(batchPath), removed)) {
    line(u"Can not open  File \" " + batchPath + u" \"");
    end();
    return {};
  }
  std::filesystem::remove(pathOf(batchPath), removed);
  if (std::filesystem::is_regular_file(shellPath, removed)) std::filesystem::remove(shellPath, removed);

  std::u16string exportName = cleaned;
  if (hasUnitAbove255(cleaned) || !fitsCodePage(cleaned, app.ansiCodePage)) {
    exportName = u"UnicodeDatabase_1";
    unicodeCounter_ = 1;
  }
  exportName = safeFileName(exportName);
  const std::u16string databaseScript = joinPathText(databaseFolder_, exportName + u".sql");
  scriptfile::createBare(output_, databaseScript);
  tablesFolder_ = joinPathText(databaseFolder_, u"Tables");
  output_.ensureFolder(pathOf(tablesFolder_));
  if (output_.failed()) {
    line(u"Can not open  File \" " + batchPath + u" \"");
    return abandon();
  }
  batch_ = std::make_unique<BatchFile>(batchPath, app.ansiCodePage);
  shell_ = std::make_unique<ShellReplayScript>(databaseFolder_);

  scriptfile::create(output_, databaseScript, creatingDatabaseScript(databaseCollationName(app)));
  line(u"Creating File \" " + databaseScript + u" \"");
  batch_->writeHead();
  addCreationScript(exportName + u".sql");
  writeUserTypes();

  ui.progressRange(0, job_.selection.objectCount());
  outcome_.tablesTotal = job_.selection.checkedObjects(TreeGroup::UserTables).size() +
                         job_.selection.checkedObjects(TreeGroup::SystemTables).size();
  for (TreeGroup group : kExportGroupOrder) {
    if (app.stopRequested.load() != 0 || output_.failed()) return abandon();
    const bool tables = group == TreeGroup::UserTables || group == TreeGroup::SystemTables;
    for (const ObjectEntry& object : job_.selection.checkedObjects(group)) {
      if (app.stopRequested.load() != 0) return abandon();
      if (tables) {
        if (!exportTable(object, group == TreeGroup::SystemTables)) return abandon();
        continue;
      }
      if (!isExportedModuleType(object.typeCode)) continue;
      modules_.push_back({job_.catalog->moduleTextOf(object.objectId), object.typeCode});
      ui.progressPosition(++progress_);
    }
  }

  line(u"Writing script for Store Procedures ,functions,views and triggers ");
  if (app.LegacyLayout) WriteLegacyPrimaryKeyFiles();
  WriteForeignKeyFiles();
  WriteModuleFiles();
  if (app.stopRequested.load() != 0 || !output_.commitAll()) return abandon();

  // Where the scripts came from.
  Provenance provenance = app.provenance;
  provenance.finished = isoUtcNow();
  provenance.count("tables", static_cast<std::int64_t>(outcome_.completed.size()));
  if (const auto* report = dynamic_cast<const DamageReport*>(job_.damage))
    provenance.count("damageEntries", static_cast<std::int64_t>(report->entries().size()));
  output_.create(pathOf(joinPathText(databaseFolder_, u"recovery.json")), provenance.toJson() + "\n");
  // The shell twin, then the batch file: renamed in that order, the batch
  // file is the last file of the export.
  shell_->finish(&output_);
  batch_->finish(&output_);
  if (!output_.commitAll()) return abandon();
  ui.progressPosition(job_.selection.objectCount());
  app.stopRequested = 0;
  ui.showProgress(false);
  app.processRunning = 0;
  line(u"Writing script has completed and  path for saved scripts is in " + folder + u"\r\n");
  const std::u16string stars(80, u'*');
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  app.logFile.write(u"WORKDONE!!!");
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  script_.running = false;
  ui.infoBox(kScriptsCompletedBoxText);
  return databaseFolder_;
}
