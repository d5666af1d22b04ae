// Row materialisation of single records built byte by byte: null bits in
// both variants, bit columns, sparse columns, compressed rows and pages,
// text pointers and the binary prefix.

#include <gtest/gtest.h>

#include "RowsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "engine/PrimaryRecordPage.h"
#include "rows/RowMaterializer.h"
#include "testing/CompressedPageBuilder.h"
#include "testing/RecordBuilder.h"

namespace {

using rowstest::hex;

ColumnDefinition col(std::int32_t id, int typeClass, std::int16_t maxLength, std::int32_t nullBit,
                     std::int16_t leafOffset, std::uint8_t bitPosition = 0) {
  ColumnDefinition c;
  c.columnId = id;
  c.name = u"c" + std::u16string(1, char16_t(u'0' + id));
  c.typeIndex = typeClass;
  c.maxLength = maxLength;
  c.nullBit = nullBit;
  c.physicalOrdinal = nullBit;
  c.leafOffset = leafOffset;
  c.bitPosition = bitPosition;
  c.hasLayoutInfo = 1;
  c.collationId = 872468488;
  return c;
}

// Without layout information, as a catalog that lost its row layouts.
std::vector<ColumnDefinition> stripped(std::vector<ColumnDefinition> columns) {
  for (auto& c : columns) c.leafOffset = 0, c.nullBit = 0, c.physicalOrdinal = 0;
  return columns;
}

struct Fixture {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file = enginetest::openBytes(enginetest::minimalFile(16).bytes(), ui, app);
  RowMaterializer materializer{*file, app};

  // The rows of one data page holding the records.
  std::vector<MaterializedRow> rowsOfPage(std::vector<std::uint8_t> page,
                                          const std::vector<ColumnDefinition>& columns) {
    PrimaryRecordPage p(std::move(page));
    const std::vector<CdColumn> cd = RowMaterializer::cdColumnsOf(columns);
    RecordReadOptions o = RecordReadOptions::fromApp(app);
    o.columns = &cd;
    p.load(o);
    return materializer.materializePage(p, shareColumns(columns), RowMaterializer::variantFor(columns),
                                        RowPurpose::TableRows);
  }
  std::vector<MaterializedRow> rowsOf(const std::vector<std::vector<std::uint8_t>>& records,
                                      const std::vector<ColumnDefinition>& columns) {
    synth::PageBuilder page(synth::pagetype::kData, 12);
    for (const auto& r : records) page.addRecord(r);
    return rowsOfPage(page.buildVector(), columns);
  }
};

std::vector<std::u16string> texts(const MaterializedRow& row) {
  std::vector<std::u16string> out;
  for (const auto& c : row.columns) out.push_back(c.isNull ? u"\\N" : c.valueText);
  return out;
}

TEST(RowMaterializerTest, NullColumnsKeepTheirPlaceInBothVariants) {
  // int a at 4, bits b and c sharing byte 8, smallint d at 9; a and b NULL.
  const std::vector<ColumnDefinition> columns = {col(1, tc::kInt, 4, 1, 4), col(2, tc::kBit, 1, 2, 8, 0),
                                                 col(3, tc::kBit, 1, 3, 8, 1), col(4, tc::kSmallInt, 2, 4, 9)};
  synth::RecordBuilder r;
  r.fixedU32(7).fixedU8(0x03).fixedU16(300).columnCount(4).nullColumn(0).nullColumn(1);
  Fixture f;
  const std::vector<std::u16string> expected = {u"\\N", u"\\N", u"True", u"300"};
  for (const auto& variantColumns : {columns, stripped(columns)}) {
    const auto rows = f.rowsOf({r.build()}, variantColumns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(texts(rows[0]), expected);
  }
}

// Cells refer to the column list the rows share, which lives as long as a
// row does; a computed column's cell holds no text even though its
// definition carries the expression.
TEST(RowMaterializerTest, CellsReferToTheSharedColumnList) {
  std::vector<ColumnDefinition> columns = {col(1, tc::kInt, 4, 1, 4), col(2, tc::kInt, 4, 2, 8),
                                           col(3, tc::kInt, 4, 0, 0)};
  columns[2].physicalOrdinal = kComputedOrdinal;
  columns[2].valueText = u"([c1]+[c2])";
  synth::RecordBuilder r1, r2;
  r1.fixedU32(1).fixedU32(2).columnCount(2);
  r2.fixedU32(3).fixedU32(4).columnCount(2);
  Fixture f;
  std::vector<MaterializedRow> kept;
  {
    const auto rows = f.rowsOf({r1.build(), r2.build()}, columns);
    ASSERT_EQ(rows.size(), 2u);
    kept = rows;
  }
  ASSERT_TRUE(kept[0].definitions);
  EXPECT_EQ(kept[0].definitions, kept[1].definitions);
  for (const MaterializedRow& row : kept) {
    ASSERT_EQ(row.columns.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(row.columns[i].definition, &(*row.definitions)[i]);
      EXPECT_EQ(row.columns[i].column().name, columns[i].name);
    }
    EXPECT_EQ(row.columns[2].valueText, u"");
    EXPECT_FALSE(row.columns[2].isNull);
  }
  EXPECT_EQ(texts(kept[1]), (std::vector<std::u16string>{u"3", u"4", u""}));
}

TEST(RowMaterializerTest, NineBitColumnsTakeTwoBytes) {
  std::vector<ColumnDefinition> columns;
  for (int i = 0; i < 9; ++i)
    columns.push_back(col(i + 1, tc::kBit, 1, i + 1, std::int16_t(4 + i / 8), std::uint8_t(i % 8)));
  columns.push_back(col(10, tc::kTinyInt, 1, 10, 6));
  synth::RecordBuilder r;
  r.fixedU8(0x81).fixedU8(0x01).fixedU8(42).columnCount(10);
  Fixture f;
  const std::vector<std::u16string> expected = {u"True",  u"False", u"False", u"False", u"False",
                                                u"False", u"False", u"True",  u"True",  u"42"};
  for (const auto& variantColumns : {columns, stripped(columns)}) {
    const auto rows = f.rowsOf({r.build()}, variantColumns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(texts(rows[0]), expected);
  }
}

TEST(RowMaterializerTest, SparseColumnsComeFromTheSparseVector) {
  // Sparse vector: kind 5, two entries (column ids 3 and 5), end offsets from
  // the vector start, then an int and an nvarchar.
  const std::vector<std::uint8_t> vector = hex("05 00 02 00 03 00 05 00 10 00 14 00 2A 00 00 00 68 00 69 00");
  synth::RecordBuilder r;
  r.fixedU32(1).columnCount(2).variable(vector, true);
  std::vector<ColumnDefinition> columns = {col(1, tc::kInt, 4, 1, 4), col(3, tc::kInt, 4, 0, 0),
                                           col(5, tc::kNVarChar, 20, 0, 0), col(7, tc::kInt, 4, 0, 0)};
  for (std::size_t i = 1; i < columns.size(); ++i) columns[i].isSparse = 1;
  Fixture f;
  const auto rows = f.rowsOf({r.build()}, columns);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::u16string>{u"1", u"42", u"hi", u"\\N"}));
}

TEST(RowMaterializerTest, RowCompressedRecords) {
  // c1 int 1, c2 int -1, c3 varchar 'abc' (then a long 'abcdefghijk'), c4
  // int NULL, c5 bit 1.
  const std::vector<ColumnDefinition> columns = {col(1, tc::kInt, 4, 1, 4), col(2, tc::kInt, 4, 2, 8),
                                                 col(3, tc::kVarChar, 20, 3, -1), col(4, tc::kInt, 4, 4, 12),
                                                 col(5, tc::kBit, 1, 5, 16)};
  Fixture f;
  const auto rows = f.rowsOf({hex("01 05 22 04 1B 81 7F 61 62 63"),
                              hex("21 05 22 0A 1B 81 7F 01 01 00 0B 00 61 62 63 64 65 66 67 68 69 6A 6B")},
                             columns);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::u16string>{u"1", u"-1", u"abc", u"\\N", u"True"}));
  EXPECT_EQ(texts(rows[1]), (std::vector<std::u16string>{u"1", u"-1", u"abcdefghijk", u"\\N", u"True"}));
}

TEST(RowMaterializerTest, PageCompressedRecordsWithAnchorAndDictionary) {
  const std::vector<ColumnDefinition> columns = {col(1, tc::kInt, 4, 1, 4), col(2, tc::kVarChar, 10, 2, -1)};
  synth::CompressedPageBuilder page(12);
  page.anchor(hex("01 02 50 76 61 6C 31"));
  page.dictionaryEntry(hex("03 39"));
  for (const char* r : {"01 02 12 81", "01 02 32 82 03 32", "01 02 C2 83 00", "01 02 32 84 00 78", "01 02 20 00"})
    page.addRecord(hex(r));
  const synth::PageBytes bytes = page.build();
  Fixture f;
  const auto rows = f.rowsOfPage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), columns);
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::vector<std::u16string>> expected = {
      {u"1", u"val1"}, {u"2", u"val2"}, {u"3", u"val9"}, {u"4", u"x"}, {u"\\N", u""}};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(texts(rows[i]), expected[i]) << i;
}

TEST(RowMaterializerTest, BinaryValuesCarryOnePrefix) {
  const std::vector<ColumnDefinition> columns = {col(1, tc::kVarBinary, 10, 1, -1), col(2, tc::kVarBinary, 10, 2, -2),
                                                 col(3, tc::kVarBinary, 10, 3, -3)};
  synth::RecordBuilder r;
  r.columnCount(3).variable(hex("01 02")).emptyVariable().emptyVariable().nullColumn(2);
  Fixture f;
  const auto rows = f.rowsOf({r.build()}, columns);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::u16string>{u"0x0102", u"0x", u"\\N"}));
}

}  // namespace
