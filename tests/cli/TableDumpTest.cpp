// The dump's file stems and field escapes, and a dump of a synthetic
// database end to end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "catalog/CatalogBuilder.h"
#include "cli/TableDump.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "testing/DamageGenerator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

TEST(TableDumpTest, StemsEscapeEveryByteOutsideTheSafeSet) {
  EXPECT_EQ(tabledump::stemOf(u"Order Details"), "Order%20Details");
  EXPECT_EQ(tabledump::stemOf(u"a_b-c.d9"), "a_b-c.d9");
  EXPECT_EQ(tabledump::stemOf(u"50%/x"), "50%25%2Fx");
  EXPECT_EQ(tabledump::stemOf(u"Üye"), "%C3%9Cye");
}

TEST(TableDumpTest, FieldsEscapeControlCharactersAndMarkNulls) {
  MaterializedColumn c;
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"plain", "plain"},
      {u"a\\b", "a\\\\b"},
      {u"t\tr\rn\n", "t\\tr\\rn\\n"},
      {u"NULL", "NULL"},
      {u"", ""},
      // UTF-8 of every length, and a lone surrogate (damaged text) as U+FFFD.
      {u"\u00dc\u738b\U0001F600", "\xC3\x9C\xE7\x8E\x8B\xF0\x9F\x98\x80"},
      {std::u16string(1, u'\xD800') + u"x\tz", "\xEF\xBF\xBDx\\tz"},
      {std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"}};
  for (const auto& [text, field] : cases) {
    c.valueText = text;
    EXPECT_EQ(tabledump::fieldOf(c), field);
  }
  c.isNull = true;
  c.valueText = u"NULL";
  EXPECT_EQ(tabledump::fieldOf(c), "\\N");
}

// Plain text is copied four units at a time: a character to escape or
// encode is found wherever it falls in or after such a group.
TEST(TableDumpTest, FieldsEscapeACharacterAtAnyPlace) {
  const std::vector<std::pair<std::u16string, std::string>> specials = {
      {u"\\", "\\\\"},         {u"\t", "\\t"},
      {u"\n", "\\n"},          {u"\r", "\\r"},
      {u"\x01", "\x01"},       {u"\x1F", "\x1F"},
      {u"\x7F", "\x7F"},       {u"\u0080", "\xC2\x80"},
      {u"\u00e9", "\xC3\xA9"}, {u"\U0001F600", "\xF0\x9F\x98\x80"}};
  const std::u16string plain = u"abcdefghijk";
  for (const auto& [special, escaped] : specials) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::u16string text = plain.substr(0, at) + special + plain.substr(at);
      const std::string expected = wide::toUtf8(plain.substr(0, at)) + escaped + wide::toUtf8(plain.substr(at));
      EXPECT_EQ(tabledump::fieldOf(std::u16string_view(text)), expected) << "at " << at;
    }
  }
}

TEST(TableDumpTest, DumpWritesSchemaRowsAndTableList) {
  synth::DatabaseDescription d;
  synth::TableDescription t;
  t.name = u"Order Details";
  synth::ColumnDescription id;
  id.name = u"Id";
  id.nullable = false;
  synth::ColumnDescription note;
  note.name = u"Note";
  note.type = synth::xtype::kVarChar;
  note.maxLength = 20;
  t.columns = {id, note};
  t.indexes = {{u"PK_OD", {u"Id"}, true, true, true, false}};
  t.rows = {{synth::SqlValue::of(u"1"), synth::SqlValue::of(u"tab\there")},
            {synth::SqlValue::of(u"2"), synth::SqlValue::null()}};
  d.tables = {t};
  synth::DatabaseBuilder builder(d);
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(builder.build().bytes()), u"/mem/d.mdf", ui, app, 0);
  ASSERT_TRUE(file->opened);
  auto catalog = buildCatalog(*file, app, ui);
  const auto folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "table-dump");
  std::ostringstream err;
  ASSERT_TRUE(tabledump::dumpDatabase(*file, *catalog, app, folder, err)) << err.str();
  auto read = [&](const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read("Order%20Details.rows.tsv"), "1\ttab\\there\n2\t\\N\n");
  EXPECT_EQ(read("Order%20Details.schema.tsv"), "Id\tint(4)\t0\tPK\nNote\tvarchar(20)\t1\t\n");
  const std::string list = read("tables.tsv");
  EXPECT_EQ(list.substr(0, list.find('\n')), "object_id\tname\tfile\trows\tpages");
  EXPECT_NE(list.find("\tOrder Details\tOrder%20Details\t2\t1\n"), std::string::npos) << list;
}

// Every file of a folder, by name. Where the dump came from (recovery.json,
// the "# " lines of damage.tsv) names the run's times, which two runs need
// not share: those are kept without their values.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string name = entry.path().filename().string();
    if (name == "recovery.json") text = "present";
    if (name == "damage.tsv")
      while (text.starts_with("# ")) text.erase(0, text.find('\n') + 1);
    files[name] = text;
  }
  return files;
}

// Pages decoded and formatted on two workers give the files of the walk on
// one thread, byte for byte: the rows of each table, the list in catalog
// order with its row and page counts, and damage.tsv with the damage of
// each table in table order (here slot arrays scrambled in pages of several
// tables, so more than one table reports).
TEST(TableDumpTest, WorkersWriteWhatOneThreadWrites) {
  const std::vector<std::uint8_t> demo = synth::DatabaseBuilder(synth::demoDatabase()).build().bytes();
  const synth::DamagedCopy copy = synth::makeDamagedCopy(demo, synth::FileDamage::ScrambleSlots, 24);
  ASSERT_FALSE(copy.pages.empty());
  std::map<std::string, std::string> byWorkers[3];
  std::set<std::int32_t> damagedObjects;
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    CKelvraTarnwellProjApp app;
    // Deleted rows too: tables.tsv then counts them per table.
    app.showDeletedRecords = 1;
    RecordingUiPort ui;
    DamageReport damage;
    auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(copy.bytes), u"/mem/d.mdf", ui, app, 0);
    ASSERT_TRUE(file->opened);
    auto catalog = buildCatalog(*file, app, ui);
    const auto folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "table-dump-workers-" + std::to_string(workers));
    std::ostringstream err;
    int lastDone = -1;
    ASSERT_TRUE(tabledump::dumpDatabase(
        *file, *catalog, app, folder, err, &damage, true,
        [&](int done, int total, std::int64_t) {
          EXPECT_GE(done, lastDone);
          EXPECT_LE(done, total);
          lastDone = done;
        },
        false, workers))
        << err.str();
    EXPECT_EQ(lastDone, 4);
    byWorkers[workers] = filesIn(folder);
    for (const DamageEntry& e : damage.entries()) damagedObjects.insert(e.objectId);
  }
  EXPECT_GE(damagedObjects.size(), 3u);
  // tables.tsv, damage.tsv, recovery.json and two files per table.
  EXPECT_EQ(byWorkers[1].size(), 3u + 2u * 4u);
  EXPECT_EQ(byWorkers[2], byWorkers[1]);
}

}  // namespace
