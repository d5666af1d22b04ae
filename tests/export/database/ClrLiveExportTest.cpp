// hierarchyid, geometry and geography values reach the server as their
// bytes: each row's values (BuildRowValues) inserted through a real ODBC
// driver (SQLite's) and read back give the bytes the page held; NULL stays
// NULL and the empty hierarchyid (the root) stays an empty value.

#include <gtest/gtest.h>

#include "OdbcTestSupport.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/database/OdbcConnection.h"
#include "export/database/OdbcDataAccess.h"
#include "export/database/Recordset.h"
#include "export/database/RowValues.h"
#include "rows/CellSupport.h"
#include "testing/TestFiles.h"

namespace {

TEST(ClrLiveExport, ValuesReplayToTheirBytesThroughAnOdbcDriver) {
  const auto driver = odbctest::sqliteDriver();
  if (!driver) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
  const std::filesystem::path folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "clr-live-export");
  const std::u16string target = odbctest::sqliteConnectionString(*driver, folder / "target.db");

  std::u16string longShape = u"0xE6100000010403";
  for (int i = 0; i < 9000; ++i) longShape += (i % 2) ? u"A7" : u"3C";
  struct Case {
    int type;
    const char16_t* typeText;
    std::u16string value;  // the cell's text ("0x…"); NULL when isNull
    bool isNull;
  };
  const Case cases[] = {{tc::kHierarchyId, u"hierarchyid(892)", u"0x58", false},
                        {tc::kHierarchyId, u"hierarchyid(892)", u"", false},
                        {tc::kGeometry, u"geometry(-1)", u"NULL", true},
                        {tc::kGeography, u"geography(-1)", longShape, false},
                        {tc::kGeometry, u"geometry(-1)", longShape, false}};

  OdbcDataAccess odbc(5);
  auto connection = odbc.createConnection();
  ASSERT_FALSE(connection->open(target, u"", u"").failed());
  ASSERT_FALSE(connection->execute(u"CREATE TABLE [Shapes] ([Id] int, [V] blob)").failed());
  auto recordset = connection->createRecordset();
  ASSERT_FALSE(recordset->open(u"Shapes").failed());
  RowValueContext context;
  context.today = u"2024-03-05";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ColumnDefinition id;
    id.typeIndex = tc::kInt;
    id.typeText = u"int(4)";
    ColumnDefinition value;
    value.typeIndex = cases[i].type;
    value.typeText = cases[i].typeText;
    value.isNullable = 1;
    MaterializedRow row;
    row.columns = {cells::of(id, wide::number(static_cast<std::int64_t>(i)), false),
                   cells::of(value, cases[i].value, cases[i].isNull)};
    const FieldList fields{{u"Id", u"V"}, {0, 1}};
    const std::vector<DbValue> values = BuildRowValues(row, fields, context);
    ASSERT_FALSE(recordset->addNew(fields.names, values).failed()) << i;
  }
  recordset->close();
  connection->close();

  const auto stored = odbctest::column(target, u"select [V] from [Shapes] order by [Id]", true);
  ASSERT_EQ(stored.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].isNull) {
      EXPECT_FALSE(stored[i].has_value()) << i;
      continue;
    }
    ASSERT_TRUE(stored[i].has_value()) << i;
    std::u16string hex = u"0x";
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    for (char16_t byte : *stored[i]) {
      hex += kDigits[(byte >> 4) & 15];
      hex += kDigits[byte & 15];
    }
    EXPECT_EQ(hex, cases[i].value.empty() ? u"0x" : cases[i].value) << i;
  }
}

}  // namespace
