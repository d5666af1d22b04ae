// export-sqlite: the round-trip table read back through the SQLite library
// equals what rows prints, value by value and with the storage class each
// type should have; keys, indexes, foreign keys and module texts are
// declared; rows that break a key are kept; a refused, failed or stopped
// export leaves no file under the target's name.

#include <gtest/gtest.h>

#include "AllTypesTable.h"
#include "CliTestSupport.h"
#include "SqliteReadBack.h"
#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "export/sqlite/SqliteExport.h"
#include "testing/TestFiles.h"

namespace {

using namespace alltypes;
using clitest::CliResult;
using clitest::run;

// The storage class SQLite must report for a value of the type.
std::string expectedClass(std::uint8_t type) {
  switch (type) {
    case xt::kTinyInt:
    case xt::kSmallInt:
    case xt::kInt:
    case xt::kBigInt:
    case xt::kBit:
      return "integer";
    case xt::kFloat:
    case xt::kReal:
      return "real";
    case xt::kBinary:
    case xt::kVarBinary:
    case xt::kImage:
    case xt::kTimestamp:
      return "blob";
    default:
      return "text";
  }
}

class ExportSqliteRoundTrip : public ::testing::TestWithParam<std::tuple<std::uint16_t, bool>> {};

TEST_P(ExportSqliteRoundTrip, EveryValueEqualsTheRowOutput) {
  const auto [version, clustered] = GetParam();
  std::vector<ColumnCase> all = cases();
  if (version == kSql2000) std::erase_if(all, [](const ColumnCase& c) { return c.since2008; });
  const fs::path dir =
      testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-export-sqlite", nameOf(version, clustered));
  const fs::path file = writeDatabase(dir, all, clustered, version);
  const std::size_t offset = clustered ? 1 : 0;

  const CliResult rows = run({"rows", file.string(), "AllTypes"});
  ASSERT_EQ(rows.status, 0) << rows.err;
  std::vector<std::string> lines = split(rows.out, '\n');
  lines.pop_back();
  const fs::path out = dir / "alltypes.sqlite";
  const CliResult exported = run({"export-sqlite", file.string(), out.string()});
  ASSERT_EQ(exported.status, 0) << exported.err;

  sqliteback::Reader db(out);
  ASSERT_TRUE(db.ok());
  const auto table = db.table("AllTypes");
  EXPECT_EQ(table.columns, split(lines[0], '\t'));
  ASSERT_EQ(table.fields.size() + 1, lines.size());
  for (std::size_t r = 0; r < table.fields.size(); ++r) {
    const std::vector<std::string> expected = split(lines[r + 1], '\t');
    ASSERT_EQ(table.fields[r].size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
      const std::string& name = table.columns[c];
      if (expected[c].size() > 200 && table.fields[r][c] != expected[c]) {
        ADD_FAILURE() << name << " row " << r << ": " << table.fields[r][c].size() << " bytes, " << expected[c].size()
                      << " expected";
        continue;
      }
      EXPECT_EQ(table.fields[r][c], expected[c]) << name << " row " << r;
      if (c >= offset && expected[c] != "\\N") {
        EXPECT_EQ(table.classes[r][c], expectedClass(all[c - offset].column.type)) << name << " row " << r;
      }
    }
  }
  // The metadata names each column's SQL Server type as a person writes it.
  const auto types = db.sqlTypes("AllTypes");
  EXPECT_EQ(types.at("c_decimal38"), "decimal(38,10)");
  EXPECT_EQ(types.at("c_varbinary"), "varbinary(20)");
  EXPECT_EQ(types.at("c_nchar"), "nchar(5)");
  if (version != kSql2000) {
    EXPECT_EQ(types.at("c_nvarcharmax"), "nvarchar(max)");
    EXPECT_EQ(types.at("c_dto0"), "datetimeoffset(0)");
  }
  const auto counts =
      db.query("SELECT stored_rows, rows_written FROM _vantrelsql_tables WHERE table_name = 'AllTypes'");
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0][1], std::to_string(table.fields.size()));
}

INSTANTIATE_TEST_SUITE_P(VersionsHeapAndClustered, ExportSqliteRoundTrip,
                         ::testing::Combine(::testing::Values(kSql2016, kSql2000), ::testing::Bool()),
                         [](const auto& info) { return nameOf(std::get<0>(info.param), std::get<1>(info.param)); });

// Two tables with every kind of key, a computed column, constraints and a
// view and a procedure.
fs::path writeKeyedDatabase(const fs::path& dir, bool duplicateKey) {
  synth::TableDescription owners;
  owners.name = u"Owners";
  owners.columns = {col(u"id", xt::kInt), col(u"code", xt::kVarChar, 10)};
  owners.columns[0].nullable = false;
  owners.indexes = {{u"PK_Owners", {u"id"}, true, true, true, false},
                    {u"UQ_Owners_code", {u"code"}, false, true, false, true}};
  owners.rows = {{SqlValue::of(u"1"), SqlValue::of(u"A")}, {SqlValue::of(u"2"), SqlValue::of(u"B")}};
  if (duplicateKey) {
    // A deleted row left with the key of a live one.
    owners.rows.insert(owners.rows.begin(), {SqlValue::of(u"1"), SqlValue::of(u"old")});
    owners.ghostRows = {0};
  }
  synth::TableDescription items;
  items.name = u"Items";
  ColumnDescription total = col(u"total", xt::kInt);
  total.computedText = u"([qty]*(2))";
  ColumnDescription qty = col(u"qty", xt::kInt);
  qty.checkText = u"([qty]>(0))";
  items.columns = {col(u"id", xt::kInt), col(u"owner_id", xt::kInt), col(u"sku", xt::kVarChar, 20), qty, total};
  items.columns[0].nullable = false;
  items.indexes = {{u"PK_Items", {u"id"}, true, true, true, false},
                   {u"IX_Items_sku", {u"sku"}, false, true, false, false}};
  items.foreignKeys = {{u"FK_Items_Owners", {u"owner_id"}, u"Owners", {u"id"}}};
  items.rows = {{SqlValue::of(u"10"), SqlValue::of(u"1"), SqlValue::of(u"x-1"), SqlValue::of(u"3"), SqlValue::null()},
                // A recovered row whose owner is gone: kept.
                {SqlValue::of(u"11"), SqlValue::of(u"9"), SqlValue::of(u"x-2"), SqlValue::of(u"4"), SqlValue::null()}};
  synth::DatabaseDescription d;
  d.version = kSql2016;
  d.tables = {owners, items};
  d.modules = {
      {u"ItemView", synth::ModuleKind::kView, u"CREATE VIEW ItemView AS SELECT id, sku FROM Items", {}},
      {u"CountItems", synth::ModuleKind::kProcedure, u"CREATE PROCEDURE CountItems AS SELECT COUNT(*) FROM Items", {}}};
  const fs::path file = dir / "keyed.mdf";
  EXPECT_TRUE(synth::DatabaseBuilder(d).build().writeTo(file));
  return file;
}

TEST(ExportSqlite, DeclaresKeysIndexesForeignKeysAndKeepsModuleTexts) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-sqlite-keys");
  const fs::path file = writeKeyedDatabase(dir, false);
  const fs::path out = dir / "keyed.sqlite";
  const CliResult r = run({"export-sqlite", file.string(), out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  sqliteback::Reader db(out);
  ASSERT_TRUE(db.ok());
  using Rows = std::vector<std::vector<std::string>>;
  // Primary keys and the unique constraint as SQLite declares them.
  EXPECT_EQ(db.query("SELECT name, pk FROM pragma_table_info('Owners') ORDER BY cid"),
            (Rows{{"id", "1"}, {"code", "0"}}));
  EXPECT_EQ(db.query("SELECT origin, \"unique\" FROM pragma_index_list('Owners') ORDER BY origin"),
            (Rows{{"pk", "1"}, {"u", "1"}}));
  EXPECT_EQ(db.query("SELECT name, \"unique\" FROM pragma_index_list('Items') WHERE origin = 'c'"),
            (Rows{{"Items.IX_Items_sku", "1"}}));
  EXPECT_EQ(db.query("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('Items')"),
            (Rows{{"Owners", "owner_id", "id"}}));
  // The computed column holds no data; the metadata describes it.
  EXPECT_EQ(db.query("SELECT name FROM pragma_table_info('Items') ORDER BY cid"),
            (Rows{{"id"}, {"owner_id"}, {"sku"}, {"qty"}}));
  EXPECT_EQ(db.query("SELECT computed_definition FROM _vantrelsql_columns WHERE sqlite_name = 'Items' AND ordinal = 5"),
            (Rows{{"([qty]*(2))"}}));
  // The row whose owner is missing is kept, and reported by SQLite's check.
  EXPECT_EQ(db.query("SELECT id FROM Items ORDER BY rowid"), (Rows{{"10"}, {"11"}}));
  EXPECT_EQ(db.query("SELECT \"table\", rowid FROM pragma_foreign_key_check"), (Rows{{"Items", "2"}}));
  // Module texts, unexecuted.
  EXPECT_EQ(db.query("SELECT name, type, definition FROM _vantrelsql_modules WHERE type IN ('view', 'procedure') "
                     "ORDER BY name"),
            (Rows{{"CountItems", "procedure", "CREATE PROCEDURE CountItems AS SELECT COUNT(*) FROM Items"},
                  {"ItemView", "view", "CREATE VIEW ItemView AS SELECT id, sku FROM Items"}}));
  EXPECT_EQ(db.query("SELECT definition FROM _vantrelsql_modules WHERE type = 'check'"), (Rows{{"([qty]>(0))"}}));
  EXPECT_EQ(db.query("SELECT value FROM _vantrelsql_source WHERE name = 'database_name'"), (Rows{{"demo"}}));
}

TEST(ExportSqlite, RowsThatBreakAKeyAreKeptAndTheKeyBecomesAPlainIndex) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-sqlite-duplicate-key");
  const fs::path file = writeKeyedDatabase(dir, true);
  const fs::path out = dir / "keyed.sqlite";
  const CliResult r = run({"--show-deleted", "export-sqlite", file.string(), out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  sqliteback::Reader db(out);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(db.query("SELECT id, code FROM Owners ORDER BY code"), (Rows{{"1", "A"}, {"2", "B"}, {"1", "old"}}));
  EXPECT_EQ(db.query("SELECT name, \"unique\" FROM pragma_index_list('Owners') ORDER BY name"),
            (Rows{{"Owners.PK_Owners", "0"}, {"Owners.UQ_Owners_code", "0"}}));
  const auto notes = db.query("SELECT notes FROM _vantrelsql_tables WHERE sqlite_name = 'Owners'");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0][0].find("PK_Owners kept as a plain index"), std::string::npos) << notes[0][0];
}

TEST(ExportSqlite, AnExistingFileIsKeptWithoutForceAndReplacedWithIt) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-sqlite-force");
  const fs::path file = writeKeyedDatabase(dir, false);
  const fs::path out = dir / "keyed.sqlite";
  { std::ofstream(out) << "mine"; }
  const CliResult refused = run({"export-sqlite", file.string(), out.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vantrelsql-cli: " + out.string() + ": already exists (--force replaces it)\n");
  EXPECT_EQ(readFile(out), "mine");
  const CliResult forced = run({"export-sqlite", file.string(), out.string(), "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(sqliteback::Reader(out).query("SELECT COUNT(*) FROM Items"),
            (std::vector<std::vector<std::string>>{{"2"}}));
  // Nothing else is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(ExportSqlite, AStoppedOrFailedExportLeavesNoFile) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-sqlite-stop");
  const fs::path file = writeKeyedDatabase(dir, false);
  CKelvraTarnwellProjApp app;
  std::ostringstream out, err;
  CliSession session(app, out, err);
  ASSERT_TRUE(session.open(wide::fromUtf8(file.string())));
  std::vector<ObjectEntry> tables;
  for (const ObjectEntry& o : session.catalog->objects)
    if (o.typeCode == u"U ") tables.push_back(o);
  ASSERT_EQ(tables.size(), 2u);

  const fs::path target = dir / "stopped.sqlite";
  const SqliteExportResult stopped = exportSqlite(*session.file, *session.catalog, app, tables, target, {}, nullptr,
                                                  [&](const SqliteExportProgress& p) {
                                                    if (p.tablesDone == 1) app.stopRequested = 1;
                                                  });
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.stopped);
  app.stopRequested = 0;
  // A target in a folder that does not exist: the export fails.
  const SqliteExportResult failed =
      exportSqlite(*session.file, *session.catalog, app, tables, dir / "missing" / "x.sqlite", {});
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(fs::exists(target));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"keyed.mdf"});
}

}  // namespace
