// The SQLite export with deleted rows shown: every table gets the origin
// column, live rows go in before the deleted ones, and a deleted row that
// repeats a live row's key costs no live row.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "export/sqlite/SqliteExport.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

synth::SqlValue v(std::u16string text) { return synth::SqlValue::of(std::move(text)); }

synth::DatabaseDescription customers() {
  synth::TableDescription t;
  t.name = u"Customers";
  synth::ColumnDescription id;
  id.name = u"Id";
  id.type = synth::xtype::kInt;
  id.nullable = false;
  synth::ColumnDescription name;
  name.name = u"Name";
  name.type = synth::xtype::kNVarChar;
  name.maxLength = 40;
  t.columns = {id, name};
  t.indexes = {{u"PK_Customers", {u"Id"}, true, true, true, false}};
  // Customer 2 was deleted and inserted again: its ghost stands before the
  // live row in key order.
  t.rows = {{v(u"1"), v(u"Anna")}, {v(u"2"), v(u"old Bo")}, {v(u"2"), v(u"Bo")}, {v(u"3"), v(u"Cleo")}};
  t.ghostRows = {1};
  synth::DatabaseDescription d;
  d.tables = {t};
  return d;
}

// Rows of a query as "a|b|..." texts.
std::vector<std::string> query(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string line;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        line += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      out.push_back(line);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TEST(SqliteExportOriginTest, OriginColumnOnlyWithDeletedRowsAndLiveRowsFirst) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "sqlite-origin");
  synth::DatabaseBuilder builder(customers());
  const std::vector<std::uint8_t> bytes = builder.build().bytes();
  for (bool shown : {false, true}) {
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    app.showDeletedRecords = shown ? 1 : 0;
    auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(bytes), u"/mem/origin.mdf", ui, app, 0);
    ASSERT_TRUE(file && file->opened);
    auto catalog = buildCatalog(*file, app, ui);
    const fs::path target = dir / (shown ? "shown.sqlite" : "live.sqlite");
    const SqliteExportResult result =
        exportSqlite(*file, *catalog, app, {catalog->findObject(u"Customers", u"U ")}, target, SqliteExportOptions{});
    ASSERT_TRUE(result.ok) << result.error;
    const auto columns = query(target, "SELECT name FROM pragma_table_info('Customers') ORDER BY cid");
    if (!shown) {
      EXPECT_EQ(columns, (std::vector<std::string>{"Id", "Name"}));
      EXPECT_EQ(query(target, "SELECT Id, Name FROM Customers ORDER BY rowid"),
                (std::vector<std::string>{"1|Anna", "2|Bo", "3|Cleo"}));
      continue;
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"Id", "Name", "_vantrelsql_origin"}));
    // Every live row is in, before the deleted one that repeats its key.
    EXPECT_EQ(query(target, "SELECT Id, Name, _vantrelsql_origin FROM Customers ORDER BY rowid"),
              (std::vector<std::string>{"1|Anna|live", "2|Bo|live", "3|Cleo|live", "2|old Bo|deleted"}));
  }
}

}  // namespace
