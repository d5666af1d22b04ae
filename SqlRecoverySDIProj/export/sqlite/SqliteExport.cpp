#include "export/sqlite/SqliteExport.h"

#include <sqlite3.h>

#include <map>
#include <random>
#include <set>
#include <system_error>

#include "catalog/Catalog.h"
#include "catalog/ColumnTypeName.h"
#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "export/sqlite/SqliteColumnValue.h"
#include "export/sqlite/SqliteDatabase.h"
#include "export/sqlite/SqliteTableNames.h"
#include "rows/PageRowsPipeline.h"
#include "rows/TablePageWalk.h"

namespace {

namespace fs = std::filesystem;

// The catalog marks a computed column that is not stored with this ordinal.
// With deleted rows shown, the last column of every table tells where each
// row came from (live, deleted, deep-scan).
constexpr char kOriginColumn[] = "_vantrelsql_origin";

std::string u8(const std::u16string& text) { return wide::toUtf8(text); }

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

bool isComputed(const ColumnDefinition& c) { return c.physicalOrdinal == kComputedOrdinal || c.isComputed != 0; }

const char* actionText(std::uint8_t action) {
  switch (action) {
    case 1:
      return "CASCADE";
    case 2:
      return "SET NULL";
    case 3:
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

const char* moduleKindOf(const std::u16string& typeCode) {
  if (typeCode == objtype::kView) return "view";
  if (typeCode == objtype::kProcedure) return "procedure";
  if (typeCode == objtype::kScalarFunction || typeCode == objtype::kInlineFunction ||
      typeCode == objtype::kTableFunction)
    return "function";
  if (typeCode == objtype::kTrigger) return "trigger";
  if (typeCode == objtype::kDefault) return "default";
  if (typeCode == objtype::kCheck) return "check";
  if (typeCode == objtype::kRule) return "rule";
  return nullptr;
}

// A file name beside the target that no other run picks.
fs::path partialPathFor(const fs::path& target) {
  std::random_device random;
  const std::string tag = std::to_string(random()) + std::to_string(random());
  return target.parent_path() / ("." + target.filename().string() + ".partial-" + tag);
}

// One table as it stands in SQLite.
struct TableShape {
  std::string name;                      // SQLite name, UTF-8
  std::vector<std::size_t> stored;       // positions of the columns that hold data
  std::vector<std::string> columnNames;  // per column of the definition; empty for computed ones
  std::vector<SqliteStorage> storage;    // per column of the definition
  std::map<std::int32_t, std::string> byColumnId;
  bool withOrigin = false;  // the origin column follows the stored ones
};

class SqliteWriter {
 public:
  SqliteWriter(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
               const SqliteExportOptions& options, DamageSink* damage,
               const std::function<void(const SqliteExportProgress&)>& progress)
      : file_(file), catalog_(catalog), app_(app), options_(options), damage_(damage), progress_(progress) {}

  bool run(const std::vector<ObjectEntry>& tables, const fs::path& path, SqliteExportResult& result);
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  bool exec(const std::string& sql) { return db_.exec(sql) || fail(db_.error()); }

  TableShape shapeOf(const TableDefinition& def, const std::u16string& sqliteName) const;
  std::string columnsText(const TableDefinition& def, const TableShape& shape) const;
  // PRIMARY KEY, UNIQUE and FOREIGN KEY clauses; keys that cannot be
  // declared go to notes.
  std::string keyClauses(const TableDefinition& def, const TableShape& shape, bool uniqueKeys,
                         std::vector<std::string>& notes) const;
  std::string keyColumns(const IndexInfo& index, const TableShape& shape) const;
  bool writeTable(const ObjectEntry& object, SqliteTableResult& table);
  bool writeRows(const TableDefinition& def, TableShape& shape, SqliteTableResult& table);
  // Rebuilds the table without its primary key and unique constraints,
  // which the recovered rows break; they become plain indexes.
  bool relaxKeys(const TableDefinition& def, const TableShape& shape, SqliteTableResult& table);
  void writeIndexes(const TableDefinition& def, const TableShape& shape, SqliteTableResult& table);
  bool writeMetadata(const std::vector<SqliteTableResult>& tables);

  const DatabaseFile& file_;
  Catalog& catalog_;
  const CKelvraTarnwellProjApp& app_;
  const SqliteExportOptions& options_;
  DamageSink* damage_;
  const std::function<void(const SqliteExportProgress&)>& progress_;
  SqliteDatabase db_;
  std::string error_;
  std::map<std::int32_t, std::u16string> names_;
  // Columns of each written table for _vantrelsql_columns.
  std::vector<std::pair<std::string, std::vector<std::pair<ColumnDefinition, std::string>>>> columns_;
  SqliteExportProgress done_;
};

TableShape SqliteWriter::shapeOf(const TableDefinition& def, const std::u16string& sqliteName) const {
  TableShape shape;
  shape.name = u8(sqliteName);
  std::set<std::u16string> taken;
  shape.withOrigin = app_.showDeletedRecords != 0;
  if (shape.withOrigin) taken.insert(sqliteFoldedName(wide::fromUtf8(kOriginColumn)));
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDefinition& c = def.columns[i];
    shape.storage.push_back(sqliteStorageOf(c));
    if (isComputed(c)) {
      shape.columnNames.emplace_back();
      continue;
    }
    // SQLite compares column names without case; a case-sensitive source
    // may hold two that differ only in case.
    std::u16string name = c.name;
    for (int n = 2; taken.count(sqliteFoldedName(name)) != 0; ++n) name = c.name + u"~" + wide::number(n);
    taken.insert(sqliteFoldedName(name));
    shape.columnNames.push_back(u8(name));
    shape.stored.push_back(i);
    shape.byColumnId[c.columnId] = u8(name);
  }
  return shape;
}

std::string SqliteWriter::columnsText(const TableDefinition& def, const TableShape& shape) const {
  std::string text;
  for (std::size_t i : shape.stored) {
    if (!text.empty()) text += ", ";
    text += sqliteQuoted(shape.columnNames[i]) + " " + sqliteDeclaredType(def.columns[i]);
  }
  if (shape.withOrigin) text += ", " + sqliteQuoted(kOriginColumn) + " TEXT";
  return text;
}

std::string SqliteWriter::keyColumns(const IndexInfo& index, const TableShape& shape) const {
  std::string text;
  for (const IndexKeyColumn& k : index.columns) {
    if (k.included) continue;  // SQLite indexes have no included columns
    auto it = shape.byColumnId.find(k.columnId);
    if (it == shape.byColumnId.end()) return {};
    text += (text.empty() ? "" : ", ") + sqliteQuoted(it->second) + (k.descending ? " DESC" : "");
  }
  return text;
}

std::string SqliteWriter::keyClauses(const TableDefinition& def, const TableShape& shape, bool uniqueKeys,
                                     std::vector<std::string>& notes) const {
  std::string text;
  const std::int32_t id = def.object.objectId;
  if (uniqueKeys) {
    for (const IndexInfo& index : catalog_.keysAndIndexes) {
      if (index.tableObjectId != id || !(index.isPrimaryKey || index.isUniqueConstraint)) continue;
      const std::string columns = keyColumns(index, shape);
      if (columns.empty()) {
        notes.push_back("key " + u8(index.name) + " not declared: a column of it holds no data");
        continue;
      }
      text += std::string(", CONSTRAINT ") + sqliteQuoted(u8(index.name)) +
              (index.isPrimaryKey ? " PRIMARY KEY (" : " UNIQUE (") + columns + ")";
    }
  }
  for (const ForeignKeyInfo& fk : catalog_.foreignKeys) {
    if (fk.referencingObjectId != id || fk.columns.empty()) continue;
    std::string from, to;
    bool known = true;
    for (const ForeignKeyColumnPair& p : fk.columns) {
      auto it = shape.byColumnId.find(p.referencingColumnId);
      if (it == shape.byColumnId.end())
        known = false;
      else
        from += (from.empty() ? "" : ", ") + sqliteQuoted(it->second);
      to += (to.empty() ? "" : ", ") + sqliteQuoted(u8(p.referencedColumn));
    }
    if (!known) {
      notes.push_back("foreign key " + u8(fk.name) + " not declared: a column of it holds no data");
      continue;
    }
    auto target = names_.find(fk.referencedObjectId);
    const std::string referenced = u8(target != names_.end() ? target->second : fk.referencedTable);
    text += ", CONSTRAINT " + sqliteQuoted(u8(fk.name)) + " FOREIGN KEY (" + from + ") REFERENCES " +
            sqliteQuoted(referenced) + " (" + to + ") ON DELETE " + actionText(fk.deleteAction) + " ON UPDATE " +
            actionText(fk.updateAction);
  }
  return text;
}

bool SqliteWriter::relaxKeys(const TableDefinition& def, const TableShape& shape, SqliteTableResult& table) {
  const std::string name = sqliteQuoted(shape.name);
  const std::string relaxed = sqliteQuoted(shape.name + "~relaxed");
  std::vector<std::string> notes;
  if (!exec("COMMIT") ||
      !exec("CREATE TABLE " + relaxed + " (" + columnsText(def, shape) + keyClauses(def, shape, false, notes) + ")") ||
      !exec("INSERT INTO " + relaxed + " SELECT * FROM " + name + " ORDER BY rowid") || !exec("DROP TABLE " + name) ||
      !exec("ALTER TABLE " + relaxed + " RENAME TO " + name))
    return false;
  for (const IndexInfo& index : catalog_.keysAndIndexes) {
    if (index.tableObjectId != def.object.objectId || !(index.isPrimaryKey || index.isUniqueConstraint)) continue;
    const std::string columns = keyColumns(index, shape);
    if (columns.empty()) continue;
    if (!exec("CREATE INDEX " + sqliteQuoted(shape.name + "." + u8(index.name)) + " ON " + name + " (" + columns + ")"))
      return false;
    table.notes.push_back((index.isPrimaryKey ? "primary key " : "unique constraint ") + u8(index.name) +
                          " kept as a plain index: recovered rows repeat its key");
  }
  return exec("BEGIN");
}

bool SqliteWriter::writeRows(const TableDefinition& def, TableShape& shape, SqliteTableResult& table) {
  std::string marks;
  const std::size_t params = shape.stored.size() + (shape.withOrigin ? 1 : 0);
  for (std::size_t n = 0; n < params; ++n) marks += n ? ",?" : "?";
  const std::string insertText = "INSERT INTO " + sqliteQuoted(shape.name) + " VALUES (" + marks + ")";
  SqliteStatement insert = db_.prepare(insertText);
  if (!insert.valid()) return fail(db_.error());
  if (!exec("BEGIN")) return false;
  bool ok = true;
  bool relaxed = false;
  TablePageWalk walk(file_, catalog_, def, app_, nullptr, RowPurpose::TableRows, damage_);
  // Rows are read and decoded on a second thread while this one inserts.
  PageRowsPipeline(walk, app_.stopRequested).run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    putLiveRowsFirst(rows);
    for (const MaterializedRow& row : rows) {
      if (!ok) return;
      auto bindRow = [&] {
        int param = 1;
        for (std::size_t i : shape.stored) {
          if (i >= row.columns.size()) {
            insert.bindNull(param++);
            continue;
          }
          const SqliteValue v = sqliteValueOf(row.columns[i], shape.storage[i]);
          switch (v.kind) {
            case SqliteValue::Kind::Null:
              insert.bindNull(param);
              break;
            case SqliteValue::Kind::Integer:
              insert.bindInteger(param, v.integer);
              break;
            case SqliteValue::Kind::Real:
              insert.bindReal(param, v.real);
              break;
            case SqliteValue::Kind::Text:
              insert.bindText(param, v.text);
              break;
            case SqliteValue::Kind::Blob:
              insert.bindBlob(param, v.blob);
              break;
          }
          ++param;
        }
        if (shape.withOrigin) insert.bindText(param, recordOriginName(row.origin));
        return insert.execute();
      };
      int rc = bindRow();
      const bool keyBroken = rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE;
      if (keyBroken && !relaxed) {
        // Recovered rows may repeat a key (deleted rows shown, damaged
        // pages read twice): every row is kept, the key is not.
        relaxed = true;
        insert = SqliteStatement();
        if (!relaxKeys(def, shape, table)) {
          ok = false;
          return;
        }
        insert = db_.prepare(insertText);
        if (!insert.valid()) {
          ok = fail(db_.error());
          return;
        }
        rc = bindRow();
      }
      if (rc != SQLITE_DONE) {
        db_.takeError("row " + std::to_string(table.rowsWritten + 1) + " of " + shape.name);
        ok = fail(db_.error());
        return;
      }
      ++table.rowsWritten;
      ++done_.rows;
    }
    if (progress_) progress_(done_);
  });
  insert = SqliteStatement();
  if (!ok) return false;
  return exec("COMMIT");
}

void SqliteWriter::writeIndexes(const TableDefinition& def, const TableShape& shape, SqliteTableResult& table) {
  for (const IndexInfo& index : catalog_.keysAndIndexes) {
    if (index.tableObjectId != def.object.objectId || index.isPrimaryKey || index.isUniqueConstraint) continue;
    if (index.name.empty() || index.columns.empty()) continue;
    const std::string columns = keyColumns(index, shape);
    if (columns.empty()) {
      table.notes.push_back("index " + u8(index.name) + " not declared: a column of it holds no data");
      continue;
    }
    const std::string tail = "INDEX " + sqliteQuoted(shape.name + "." + u8(index.name)) + " ON " +
                             sqliteQuoted(shape.name) + " (" + columns + ")";
    if (index.isUnique && db_.exec("CREATE UNIQUE " + tail)) continue;
    if (!db_.exec("CREATE " + tail)) {
      table.notes.push_back("index " + u8(index.name) + " not declared: " + db_.error());
      continue;
    }
    if (index.isUnique)
      table.notes.push_back("unique index " + u8(index.name) + " kept as a plain index: recovered rows repeat its key");
  }
}

bool SqliteWriter::writeTable(const ObjectEntry& object, SqliteTableResult& table) {
  catalog_.buildTableDefinition(object);
  const TableDefinition def = catalog_.current;
  table.objectId = object.objectId;
  table.tableName = object.name;
  table.sqliteName = names_[object.objectId];
  TableShape shape = shapeOf(def, table.sqliteName);
  columns_.push_back({shape.name, {}});
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    columns_.back().second.push_back({def.columns[i], shape.columnNames[i]});
  if (def.object.objectId == -1 || shape.stored.empty()) {
    table.notes.push_back("no stored columns: the table was not created");
    return true;
  }
  if (!exec("CREATE TABLE " + sqliteQuoted(shape.name) + " (" + columnsText(def, shape) +
            keyClauses(def, shape, true, table.notes) + ")"))
    return false;
  if (!options_.schemaOnly && !writeRows(def, shape, table)) return false;
  writeIndexes(def, shape, table);
  return true;
}

bool SqliteWriter::writeMetadata(const std::vector<SqliteTableResult>& tables) {
  if (!exec("BEGIN") ||
      !exec("CREATE TABLE _vantrelsql_source (name TEXT PRIMARY KEY, value TEXT);"
            "CREATE TABLE _vantrelsql_tables (sqlite_name TEXT PRIMARY KEY, schema_name TEXT, table_name TEXT, "
            "object_id INTEGER, stored_rows INTEGER, rows_written INTEGER, notes TEXT);"
            "CREATE TABLE _vantrelsql_columns (sqlite_name TEXT, ordinal INTEGER, column_name TEXT, sql_type TEXT, "
            "max_length INTEGER, precision INTEGER, scale INTEGER, nullable INTEGER, is_identity INTEGER, "
            "computed_definition TEXT, sqlite_column TEXT, PRIMARY KEY (sqlite_name, ordinal));"
            "CREATE TABLE _vantrelsql_modules (name TEXT, schema_name TEXT, type TEXT, definition TEXT);"))
    return false;
  auto text = [](SqliteStatement& s, int i, const std::string& v) {
    if (v.empty())
      s.bindNull(i);
    else
      s.bindText(i, v);
  };
  SqliteStatement source = db_.prepare("INSERT INTO _vantrelsql_source VALUES (?, ?)");
  SqliteStatement tableRow = db_.prepare("INSERT INTO _vantrelsql_tables VALUES (?, ?, ?, ?, ?, ?, ?)");
  SqliteStatement columnRow = db_.prepare("INSERT INTO _vantrelsql_columns VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  SqliteStatement moduleRow = db_.prepare("INSERT INTO _vantrelsql_modules VALUES (?, ?, ?, ?)");
  if (!source.valid() || !tableRow.valid() || !columnRow.valid() || !moduleRow.valid()) return fail(db_.error());

  const std::u16string path = app_.snapshotMode != 0 ? app_.snapshotDataPath : app_.dataFilePath;
  const std::vector<std::pair<std::string, std::string>> facts = {
      {"program", options_.program},
      {"source_path", u8(path)},
      {"source_file", fs::path(u8(path)).filename().string()},
      {"database_name", u8(file_.databaseName)},
      {"version", trimmed(u8(app_.versionText))},
      {"collation", app_.collationKnown ? u8(app_.collationName) : std::string()},
      {"recovery_mode", app_.advancedRecovery() ? "advanced" : "standard"},
      {"show_deleted", app_.showDeletedRecords ? "1" : "0"},
      {"deep_scan", app_.deepScanDeletedRecords ? "1" : "0"},
      {"options", options_.optionsText},
  };
  bool ok = true;
  auto done = [&](SqliteStatement& s) {
    if (s.execute() != SQLITE_DONE) {
      db_.takeError("metadata");
      ok = false;
    }
  };
  for (const auto& [name, value] : facts) {
    source.bindText(1, name);
    text(source, 2, value);
    done(source);
  }
  for (const SqliteTableResult& t : tables) {
    const ObjectEntry* object = catalog_.objectById(t.objectId);
    tableRow.bindText(1, u8(t.sqliteName));
    text(tableRow, 2, object != nullptr ? u8(schemaNameOf(object->schemaId)) : std::string());
    tableRow.bindText(3, u8(t.tableName));
    tableRow.bindInteger(4, t.objectId);
    tableRow.bindInteger(5, catalog_.storedRowCount(t.objectId));
    tableRow.bindInteger(6, t.rowsWritten);
    std::string notes;
    for (const std::string& n : t.notes) notes += (notes.empty() ? "" : "; ") + n;
    text(tableRow, 7, notes);
    done(tableRow);
  }
  for (const auto& [sqliteName, columns] : columns_) {
    int ordinal = 0;
    for (const auto& [c, sqliteColumn] : columns) {
      columnRow.bindText(1, sqliteName);
      columnRow.bindInteger(2, ++ordinal);
      columnRow.bindText(3, u8(c.name));
      columnRow.bindText(4, u8(columnTypeName(c)));
      columnRow.bindInteger(5, c.maxLength);
      columnRow.bindInteger(6, c.precision);
      columnRow.bindInteger(7, c.scale);
      columnRow.bindInteger(8, c.isNullable ? 1 : 0);
      columnRow.bindInteger(9, c.isIdentity || !c.identityText.empty() ? 1 : 0);
      text(columnRow, 10, isComputed(c) ? u8(c.valueText) : std::string());
      text(columnRow, 11, sqliteColumn);
      done(columnRow);
    }
  }
  for (const ObjectEntry& o : catalog_.objects) {
    const char* kind = moduleKindOf(o.typeCode);
    if (kind == nullptr) continue;
    moduleRow.bindText(1, u8(o.name));
    moduleRow.bindText(2, u8(schemaNameOf(o.schemaId)));
    moduleRow.bindText(3, kind);
    text(moduleRow, 4, u8(catalog_.moduleTextOf(o.objectId)));
    done(moduleRow);
  }
  if (!ok) return fail(db_.error());
  return exec("COMMIT");
}

bool SqliteWriter::run(const std::vector<ObjectEntry>& tables, const fs::path& path, SqliteExportResult& result) {
  std::vector<ObjectEntry> userTables;
  for (const ObjectEntry& o : catalog_.objects)
    if (o.typeCode == objtype::kUserTable) userTables.push_back(o);
  for (const ObjectEntry& o : tables)
    if (o.typeCode != objtype::kUserTable) userTables.push_back(o);
  names_ = sqliteTableNames(userTables);
  if (!db_.open(path)) return fail(db_.error());
  // A new file no one reads while it is written: no journal, no syncs.
  // Foreign keys stay unenforced so rows that break one are kept.
  if (!exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA foreign_keys=OFF;")) return false;
  done_.tablesTotal = static_cast<int>(tables.size());
  if (progress_) progress_(done_);
  for (const ObjectEntry& object : tables) {
    if (app_.stopRequested.load() != 0) break;
    SqliteTableResult table;
    if (!writeTable(object, table)) return false;
    result.tables.push_back(std::move(table));
    ++done_.tablesDone;
    if (progress_) progress_(done_);
  }
  // A stop anywhere (the page walks end early on it too) leaves the
  // export incomplete.
  if (app_.stopRequested.load() != 0) {
    result.stopped = true;
    return fail("stopped before every table was written");
  }
  if (!writeMetadata(result.tables)) return false;
  db_.close();
  return true;
}

}  // namespace

SqliteExportResult exportSqlite(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
                                const std::vector<ObjectEntry>& tables, const fs::path& target,
                                const SqliteExportOptions& options, DamageSink* damage,
                                const std::function<void(const SqliteExportProgress&)>& progress) {
  SqliteExportResult result;
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    result.error = "is a folder";
    return result;
  }
  if (fs::exists(target, ec) && !options.force) {
    result.error = "already exists (--force replaces it)";
    return result;
  }
  const fs::path partial = partialPathFor(target);
  {
    SqliteWriter writer(file, catalog, app, options, damage, progress);
    result.ok = writer.run(tables, partial, result);
    if (!result.ok) result.error = writer.error();
  }  // the connection is closed here
  if (result.ok) {
    fs::rename(partial, target, ec);
    if (ec) {
      result.ok = false;
      result.error = "cannot be put in place: " + ec.message();
    }
  }
  if (!result.ok) fs::remove(partial, ec);
  return result;
}
