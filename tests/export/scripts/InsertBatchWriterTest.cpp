// INSERT batches of one page, the statement forms and the part files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TsqlLiteralEvaluator.h"
#include "common/PathText.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/InsertBatchWriter.h"
#include "export/scripts/ScriptTextFile.h"
#include "rows/CellSupport.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

MaterializedColumn cell(int typeIndex, const char16_t* value, std::int32_t ordinal = 1) {
  ColumnDefinition d;
  d.typeIndex = typeIndex;
  d.typeText = u"nvarchar(100)";
  d.physicalOrdinal = ordinal;
  return cells::of(d, value);
}

std::vector<MaterializedRow> rows(int count) {
  std::vector<MaterializedRow> out;
  for (int i = 1; i <= count; ++i) {
    MaterializedRow r;
    r.columns = {cell(tc::kInt, wide::number(i).c_str()), cell(tc::kInt, u"", -99),
                 cell(tc::kNVarChar, (u"n" + wide::number(i)).c_str())};
    out.push_back(r);
  }
  return out;
}

InsertBatchTable table(bool identity, bool perRow) {
  InsertBatchTable t;
  t.tableName = u"Or]ders";
  t.fileName = u"Orders";
  t.columnNames = {u"Id", u"Total", u"Name"};
  t.identity = identity;
  t.oneInsertPerRow = perRow;
  return t;
}

std::u16string utf16File(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

struct WriterFixture : ::testing::Test {
  fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "insert-batch");
  std::atomic<std::uint8_t> stop{0};
  std::int64_t counter = 0;
};

TEST_F(WriterFixture, StatementForms) {
  std::size_t written = 0;
  InsertBatchWriter multi(table(false, false), u"", u"", counter, {}, stop);
  EXPECT_EQ(multi.insertText(rows(3), written),
            u"\r\n insert into [Or]]ders] values( 1,N'n1'),\r\n(2,N'n2'),\r\n(3,N'n3')\r\n");
  EXPECT_EQ(written, 3u);
  InsertBatchWriter perRow(table(false, true), u"", u"", counter, {}, stop);
  EXPECT_EQ(perRow.insertText(rows(2), written),
            u"\r\n insert into [Or]]ders] values( 1,N'n1')\r\n\r\n insert into [Or]]ders] values( 2,N'n2')\r\n");
  // With an identity column every row names its columns; the computed
  // column is left out of the list like its value.
  InsertBatchWriter identity(table(true, false), u"", u"", counter, {}, stop);
  EXPECT_EQ(identity.insertText(rows(2), written),
            u"\r\n insert into [Or]]ders] ([Id],[Name]) values( 1,N'n1')\r\n"
            u"\r\n insert into [Or]]ders] ([Id],[Name]) values( 2,N'n2')\r\n");
  EXPECT_EQ(identity.insertText({}, written), u"");
}

TEST_F(WriterFixture, StopLeavesAClosedStatement) {
  InsertBatchWriter multi(table(false, false), u"", u"", counter, {}, stop);
  stop = 1;
  std::size_t written = 0;
  EXPECT_EQ(multi.insertText(rows(3), written), u"");
  EXPECT_EQ(written, 0u);
}

TEST_F(WriterFixture, NewPartFileAfterTheSizeLimit) {
  const std::u16string folder = pathText(dir);
  const std::u16string first = joinPathText(folder, u"Orders.sql");
  const std::u16string master = joinPathText(folder, u"maintablescript.sql");
  scriptfile::create(first, u"head");
  scriptfile::create(master, u"\r\n:r \"Tables\\Orders\\Orders.sql\"");
  counter = 6;  // the run-wide counter goes on from earlier tables
  InsertBatchWriter writer(table(false, false), first, master, counter, {}, stop, 20);
  writer.appendInsertBatch(rows(1));  // 10 bytes: still the first file
  EXPECT_EQ(writer.currentDataFile(), first);
  const std::int64_t size = scriptfile::sizeOf(first);
  ASSERT_GT(size, 20);
  writer.appendInsertBatch(rows(1));
  const std::u16string partName = u"Orders" + wide::number(size) + u"7.sql";
  EXPECT_EQ(writer.currentDataFile(), joinPathText(folder, partName));
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(utf16File(pathOf(writer.currentDataFile())),
            u"\xFEFF"
            u"PRINT  ' Inserting in  Table :Or]ders' \r\nUse $(DBNAME)\r\n Go \r\n"
            u"\r\n insert into [Or]]ders] values( 1,N'n1')\r\n");
  EXPECT_EQ(utf16File(pathOf(master)),
            u"\xFEFF\r\n:r \"Tables\\Orders\\Orders.sql\"\r\n:r \"Tables\\Orders\\" + partName + u"\"");
}

// Replays INSERT text the way the server runs a batch: each statement is
// all or nothing, and a statement whose rows repeat a key already in the
// table (or repeat one among themselves) fails as a whole. Gives the keys
// (first values) in the table afterwards.
std::vector<std::u16string> replayKeys(const std::u16string& text) {
  std::vector<std::u16string> table;
  const std::u16string marker = u"insert into";
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find(marker); at != std::u16string::npos; at = text.find(marker, at + 1))
    starts.push_back(at);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::u16string statement = text.substr(starts[i], end - starts[i]);
    tsqleval::Parser parser(statement, {});
    std::vector<std::u16string> keys;
    for (const auto& row : parser.rows()) {
      EXPECT_TRUE(!row.empty() && row[0].value) << "unreadable row";
      if (!row.empty() && row[0].value) keys.push_back(row[0].value->text);
    }
    EXPECT_EQ(parser.parseError, "");
    bool conflict = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      conflict = conflict || std::find(table.begin(), table.end(), keys[k]) != table.end() ||
                 std::count(keys.begin(), keys.begin() + std::ptrdiff_t(k), keys[k]) != 0;
    }
    if (!conflict) table.insert(table.end(), keys.begin(), keys.end());
  }
  std::sort(table.begin(), table.end());
  return table;
}

MaterializedRow originRow(int key, RecordOrigin origin, int slot) {
  MaterializedRow r = rows(key).back();
  r.origin = origin;
  r.isGhost = origin == RecordOrigin::Deleted;
  r.page = PageRef{1, 120, 0, 0};
  r.slot = slot;
  return r;
}

TEST_F(WriterFixture, DeletedRowsEachInTheirOwnStatementAfterTheLiveRows) {
  // Key 2 was deleted and inserted again: its ghost stands between live rows
  // in slot order. A deep-scan row with a fresh key follows.
  const std::vector<MaterializedRow> page = {
      originRow(1, RecordOrigin::Live, 0), originRow(2, RecordOrigin::Deleted, 1), originRow(2, RecordOrigin::Live, 2),
      originRow(3, RecordOrigin::Live, 3), originRow(4, RecordOrigin::DeepScan, 4)};
  for (bool perRow : {false, true}) {
    InsertBatchWriter writer(table(false, perRow), u"", u"", counter, {}, stop);
    std::size_t written = 0;
    const std::u16string text = writer.insertText(page, written);
    EXPECT_EQ(written, 5u);
    const std::u16string live = perRow
                                    ? u"\r\n insert into [Or]]ders] values( 1,N'n1')\r\n"
                                      u"\r\n insert into [Or]]ders] values( 2,N'n2')\r\n"
                                      u"\r\n insert into [Or]]ders] values( 3,N'n3')\r\n"
                                    : u"\r\n insert into [Or]]ders] values( 1,N'n1'),\r\n(2,N'n2'),\r\n(3,N'n3')\r\n";
    EXPECT_EQ(text, live +
                        u"\r\n-- deleted row, page 1:120, slot 1"
                        u"\r\n insert into [Or]]ders] values( 2,N'n2')\r\n"
                        u"\r\n-- deep-scan row, page 1:120, slot 4"
                        u"\r\n insert into [Or]]ders] values( 4,N'n4')\r\n")
        << "per row " << perRow;
    // The conflicting deleted row costs itself only; the live rows and the
    // deep-scan row are all in.
    EXPECT_EQ(replayKeys(text), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"})) << "per row " << perRow;
  }
  // What the replay model tells apart: the same rows in one statement lose
  // every live row of the page.
  InsertBatchWriter writer(table(false, false), u"", u"", counter, {}, stop);
  std::vector<MaterializedRow> mixed = page;
  for (auto& r : mixed) r.origin = RecordOrigin::Live;
  std::size_t written = 0;
  EXPECT_TRUE(replayKeys(writer.insertText(mixed, written)).empty());
}

TEST_F(WriterFixture, PageOfDeletedRowsOnly) {
  InsertBatchWriter identity(table(true, false), u"", u"", counter, {}, stop);
  std::size_t written = 0;
  EXPECT_EQ(identity.insertText({originRow(7, RecordOrigin::Deleted, 3)}, written),
            u"\r\n-- deleted row, page 1:120, slot 3"
            u"\r\n insert into [Or]]ders] ([Id],[Name]) values( 7,N'n7')\r\n");
  EXPECT_EQ(written, 1u);
  stop = 1;
  EXPECT_EQ(identity.insertText({originRow(7, RecordOrigin::Deleted, 3)}, written), u"");
  EXPECT_EQ(written, 0u);
}

}  // namespace
