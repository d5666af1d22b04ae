// CSV of the records page and of whole tables.

#include <gtest/gtest.h>

#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "export/scripts/CsvExport.h"
#include "testing/DamageGenerator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

std::u16string utf16(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

TEST(CsvExport, QuotesExactlyTheFieldsThatWouldBreakARow) {
  struct Case {
    const char16_t* value;
    const char16_t* field;
  } cases[] = {{u"plain", u"plain"},
               {u"", u""},
               {u" spaced ", u" spaced "},
               {u"a,b", u"\"a,b\""},
               {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
               {u"two\r\nlines", u"\"two\r\nlines\""},
               {u"lf\nonly", u"\"lf\nonly\""},
               {u"NULL", u"NULL"}};
  for (const Case& c : cases) EXPECT_EQ(csvField(c.value), c.field);
  EXPECT_EQ(csvLine({u"1", u"a,b", u""}), u"1,\"a,b\",\r\n");
}

struct PageFixture : ::testing::Test {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::filesystem::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "csv-page");
  RecordsViewState view;
  std::u16string proposed;
  std::function<std::optional<std::u16string>(const std::u16string&)> choose = [this](const std::u16string& name) {
    proposed = name;
    return std::optional<std::u16string>(pathText(dir / "out.csv"));
  };
  void SetUp() override {
    view.columns = {{u"Id", 200}, {u"Name", 200}};
    view.rows = {{u"1", u"Anna"}, {u"2", u"Smith, John"}};
    view.pageLabel = u"1 - 2";
  }
  std::vector<std::u16string> boxes() const {
    std::vector<std::u16string> out;
    for (const auto& e : ui.eventsOf("info")) out.push_back(e.text);
    return out;
  }
};

TEST_F(PageFixture, WritesThePageWithoutByteOrderMark) {
  ASSERT_TRUE(saveRecordsPageCsv(app, ui, view, u"Customers", choose));
  EXPECT_EQ(proposed, u"Customers_1 - 2");
  EXPECT_EQ(utf16(dir / "out.csv"), u"Id,Name\r\n1,Anna\r\n2,\"Smith, John\"\r\n");
  EXPECT_EQ(boxes(), std::vector<std::u16string>{u"File saved successfully."});
}

TEST_F(PageFixture, TheThreeMessagesAndTheSilentStops) {
  app.processRunning = 1;
  EXPECT_FALSE(saveRecordsPageCsv(app, ui, view, u"T", choose));
  app.processRunning = 0;
  EXPECT_FALSE(saveRecordsPageCsv(app, ui, view, std::nullopt, choose));
  RecordsViewState empty;
  EXPECT_FALSE(saveRecordsPageCsv(app, ui, empty, u"T", choose));  // no columns: nothing at all
  EXPECT_FALSE(saveRecordsPageCsv(app, ui, view, u"T", [](const std::u16string&) { return std::nullopt; }));
  EXPECT_FALSE(saveRecordsPageCsv(app, ui, view, u"T", [&](const std::u16string&) {
    return std::optional<std::u16string>(pathText(dir / "missing" / "x.csv"));
  }));
  EXPECT_EQ(boxes(), (std::vector<std::u16string>{u"Please wait for the running process.",
                                                  u"Please select the table from tree which you want to save",
                                                  u"File cannot be created.\nNo such file or directory"}));
}

// A table's pages decoded and formatted on workers give the file, the row
// and deleted counts, the progress and the damage of the walk on one
// thread (a damaged demo copy with deleted rows shown, in each encoding).
TEST(CsvExport, WorkersWriteWhatOneThreadWrites) {
  const std::vector<std::uint8_t> demo = synth::DatabaseBuilder(synth::demoDatabase()).build().bytes();
  const synth::DamagedCopy copy = synth::makeDamagedCopy(demo, synth::FileDamage::FlipBytesInManyPages, 3);
  CKelvraTarnwellProjApp app;
  app.showDeletedRecords = 1;
  RecordingUiPort ui;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(copy.bytes), u"/mem/d.mdf", ui, app, 0);
  ASSERT_TRUE(file->opened);
  auto catalog = buildCatalog(*file, app, ui);
  const std::filesystem::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "csv-workers");
  std::int64_t deletedSeen = 0;
  for (const char16_t* name : {u"Customers", u"Orders", u"AuditLog", u"Products"}) {
    const ObjectEntry object = catalog->findObject(name, u"U ");
    ASSERT_NE(object.objectId, -1);
    catalog->buildTableDefinition(object);
    for (const CsvFormat::Encoding encoding : {CsvFormat::Encoding::Utf16le, CsvFormat::Encoding::Utf8Bom}) {
      CsvFormat format;
      format.encoding = encoding;
      struct Written {
        std::optional<std::int64_t> rows;
        std::int64_t deleted = -1;
        std::int64_t lastProgress = -1;
        std::vector<std::uint8_t> bytes;
        std::string damage;
        bool operator==(const Written&) const = default;
      };
      Written by[2];
      for (int workers : {0, 2}) {
        Written& w = by[workers == 0 ? 0 : 1];
        DamageReport damage;
        const std::filesystem::path path = dir / (std::to_string(workers) + ".csv");
        w.rows = writeTableCsv(*file, *catalog, app, catalog->current, pathText(path), &damage, true, &w.deleted,
                               format, workers, [&w](std::int64_t rows) { w.lastProgress = rows; });
        w.bytes = testfiles::readAll(path);
        w.damage = damage.toTsv();
      }
      SCOPED_TRACE(wide::toUtf8(name));
      ASSERT_TRUE(by[0].rows);
      EXPECT_EQ(by[0].lastProgress, *by[0].rows);
      EXPECT_TRUE(by[1] == by[0]);
      deletedSeen += by[0].deleted;
    }
  }
  EXPECT_GT(deletedSeen, 0);
}

}  // namespace
