// Large values written into the INSERT statements: long ones assembled in
// batch variables piece by piece, replayed to the same bytes and texts.

#include <gtest/gtest.h>

#include <algorithm>

#include "TsqlLiteralEvaluator.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/BatchVariables.h"
#include "export/scripts/InsertBatchWriter.h"
#include "rows/CellSupport.h"

namespace {

MaterializedColumn cell(int typeIndex, const std::u16string& value, const char16_t* typeText = u"",
                        bool isNull = false) {
  ColumnDefinition d;
  d.typeIndex = typeIndex;
  d.typeText = typeText;
  d.physicalOrdinal = 1;
  return cells::of(d, value, isNull);
}

std::u16string hexText(std::size_t bytes) {
  static const char16_t* digits = u"0123456789ABCDEF";
  std::u16string out = u"0x";
  out.reserve(2 + 2 * bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<std::uint8_t>(i * 131 + 7);
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// Text of n code units with what a piece must keep whole: apostrophes,
// lines that begin with sqlcmd commands, "$(", and (wide) a surrogate pair
// straddling the first piece boundary; narrow text outside ASCII when asked.
std::u16string text(std::size_t n, bool wide, bool nonAscii) {
  const std::u16string piece = std::u16string(u"it's \r\nGO\r\n  exit\r\n:r x $(v) ") + (nonAscii ? u"\u00E9" : u"a");
  std::u16string out;
  out.reserve(n + piece.size());
  while (out.size() < n) out += piece;
  out.resize(n);
  if (wide && n > kTextUnitsPerPiece) {
    out[kTextUnitsPerPiece - 1] = 0xD83D;
    out[kTextUnitsPerPiece] = 0xDE00;
  }
  return out;
}

MaterializedRow rowOf(int id, MaterializedColumn value) {
  MaterializedRow r;
  r.columns = {cell(tc::kInt, wide::number(id)), std::move(value)};
  return r;
}

InsertBatchTable blobsTable() {
  InsertBatchTable t;
  t.tableName = u"Blobs";
  t.fileName = u"Blobs";
  t.columnNames = {u"Id", u"Value"};
  return t;
}

LiteralContext inlineContext() {
  LiteralContext context;
  context.inlineLargeValues = true;
  context.today = u"2024-03-05";
  return context;
}

tsqleval::Type typeOf(const std::u16string& name, std::int64_t length) {
  tsqleval::Type t;
  t.name = name;
  t.length = length;
  return t;
}

struct Case {
  int type;
  const char16_t* typeText;
  tsqleval::Type column;
  std::u16string value;
  bool isNull;
  std::u16string expected;  // as the evaluator shows the stored value
};

std::vector<Case> cases() {
  std::vector<Case> all;
  const tsqleval::Type varbinary = typeOf(u"varbinary", -1);
  for (std::size_t n : {1u, 8000u, 100000u, 5000000u}) {
    all.push_back({tc::kVarBinary, u"varbinary(max)", varbinary, hexText(n), false, hexText(n)});
    all.push_back({tc::kGeometry, u"geometry", typeOf(u"geometry", 0), hexText(n), false, hexText(n)});
    const std::u16string wideText = text(std::max<std::size_t>(1, n / 2), true, false);
    all.push_back({tc::kNVarChar, u"nvarchar(max)", typeOf(u"nvarchar", -1), wideText, false, wideText});
    const std::u16string ascii = text(n, false, false);
    all.push_back({tc::kVarChar, u"varchar(max)", typeOf(u"varchar", -1), ascii, false, ascii});
  }
  // Narrow text outside ASCII goes N'...' and through an nvarchar(max)
  // variable, so the column's collation converts it as with a short value.
  const std::u16string accented = text(100000, false, true);
  all.push_back({tc::kVarChar, u"varchar(max)", typeOf(u"varchar", -1), accented, false, accented});
  all.push_back({tc::kImage, u"image", typeOf(u"image", 0), hexText(100000), false, hexText(100000)});
  all.push_back({tc::kNText, u"ntext", typeOf(u"ntext", 0), text(50000, true, false), false, text(50000, true, false)});
  const std::u16string xml = u"<a>" + text(40000, true, false) + u"</a>";
  all.push_back({tc::kXml, u"xml", typeOf(u"xml", 0), xml, false, xml});
  for (const auto& [type, typeText, column] : {std::tuple{tc::kVarBinary, u"varbinary(max)", varbinary},
                                               std::tuple{tc::kGeography, u"geography", typeOf(u"geography", 0)},
                                               std::tuple{tc::kNVarChar, u"nvarchar(max)", typeOf(u"nvarchar", -1)}}) {
    all.push_back({type, typeText, column, u"", true, {}});   // NULL
    all.push_back({type, typeText, column, u"", false, {}});  // empty
    const bool binary = type != tc::kNVarChar;
    if (binary) all.back().expected = u"0x";
  }
  return all;
}

// Every value of the table, in rows interleaving short and long values,
// replays through the script text to the same bytes or text; no value is
// left to a side file, and the pieces keep their lines short, their
// characters whole and sqlcmd out of the literals.
TEST(BatchVariables, LargeValuesReplayToTheirBytes) {
  const std::vector<Case> all = cases();
  std::vector<MaterializedRow> rows;
  std::size_t longValues = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    rows.push_back(rowOf(static_cast<int>(i), cell(c.type, c.value, c.typeText, c.isNull)));
    const bool binary = c.value.rfind(u"0x", 0) == 0;
    if (!c.isNull && c.value.size() - (binary ? 2 : 0) > (binary ? kHexDigitsPerPiece : kTextUnitsPerPiece))
      ++longValues;
  }
  std::atomic<std::uint8_t> stop{0};
  std::int64_t counter = 0;
  const InsertBatchWriter writer(blobsTable(), u"", u"", counter, inlineContext(), stop);
  std::size_t written = 0;
  const std::u16string script = writer.insertText(rows, written);
  EXPECT_EQ(written, all.size());

  EXPECT_EQ(script.find(u"OPENROWSET"), std::u16string::npos);
  for (const std::string& problem : tsqleval::scriptProblems(script)) ADD_FAILURE() << problem;
  std::size_t declared = 0;
  for (std::size_t at = script.find(u"\r\nDECLARE @v"); at != std::u16string::npos;
       at = script.find(u"\r\nDECLARE @v", at + 1))
    ++declared;
  EXPECT_EQ(declared, longValues);
  std::size_t longestLine = 0;
  for (std::size_t start = 0; start < script.size();) {
    const std::size_t end = std::min(script.find(u'\n', start), script.size());
    longestLine = std::max(longestLine, end - start);
    start = end + 1;
  }
  EXPECT_LE(longestLine, 2 * kTextUnitsPerPiece + 100);
  // No piece ends inside a surrogate pair.
  for (std::size_t at = script.find(u'\''); at != std::u16string::npos; at = script.find(u'\'', at + 1))
    ASSERT_FALSE(at > 0 && script[at - 1] >= 0xD800 && script[at - 1] <= 0xDBFF) << "split pair at " << at;

  tsqleval::Parser parser(script, {});
  const auto replayed = parser.rows();
  EXPECT_EQ(parser.parseError, "");
  ASSERT_EQ(replayed.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    const std::string what = wide::toUtf8(c.typeText) + " of " + std::to_string(c.value.size()) + " units";
    ASSERT_EQ(replayed[i].size(), 2u) << what;
    ASSERT_TRUE(replayed[i][0].value && replayed[i][1].value) << what << ": " << replayed[i][1].error;
    EXPECT_EQ(replayed[i][0].value->text, wide::number(static_cast<std::int64_t>(i))) << what;
    // CLR values come back cast to their type already.
    const tsqleval::Value& given = *replayed[i][1].value;
    const tsqleval::Outcome stored =
        given.kind == tsqleval::Value::Kind::Typed ? tsqleval::Outcome{given, {}} : tsqleval::convert(given, c.column);
    ASSERT_TRUE(stored.value) << what << ": " << stored.error;
    if (c.isNull) {
      EXPECT_EQ(stored.value->kind, tsqleval::Value::Kind::Null) << what;
      continue;
    }
    ASSERT_NE(stored.value->kind, tsqleval::Value::Kind::Null) << what;
    // Compared as a whole, reported by size: a mismatch must not print
    // megabytes.
    EXPECT_TRUE(stored.value->text == c.expected)
        << what << ": got " << stored.value->text.size() << " units, " << c.expected.size() << " expected";
  }
}

// A row with long values is a statement and batch of its own: the short
// rows around it stay in statements of their own, each variable is named
// once in its batch, and the batch ends before the next statement. Without
// the option the same rows keep today's single statement.
TEST(BatchVariables, LongValuesEndTheirOwnBatch) {
  const std::u16string big = hexText(20000);
  MaterializedRow twoLong;
  twoLong.columns = {cell(tc::kInt, u"2"), cell(tc::kVarBinary, big, u"varbinary(max)"),
                     cell(tc::kNVarChar, text(kTextUnitsPerPiece + 1, true, false), u"nvarchar(max)")};
  MaterializedRow shortOne;
  shortOne.columns = {cell(tc::kInt, u"1"), cell(tc::kVarBinary, u"0x01", u"varbinary(max)"),
                      cell(tc::kNVarChar, u"a", u"nvarchar(max)")};
  MaterializedRow shortThree = shortOne;
  shortThree.columns[0] = cell(tc::kInt, u"3");
  InsertBatchTable table = blobsTable();
  table.columnNames.push_back(u"Text");
  std::atomic<std::uint8_t> stop{0};
  std::int64_t counter = 0;
  std::size_t written = 0;

  const InsertBatchWriter inlined(table, u"", u"", counter, inlineContext(), stop);
  const std::u16string script = inlined.insertText({shortOne, twoLong, shortThree}, written);
  const std::u16string head = u"\r\n insert into [Blobs] values( ";
  const std::size_t declare = script.find(u"\r\nDECLARE @v1 varbinary(max) = 0x");
  const std::size_t second = script.find(u"\r\nDECLARE @v2 nvarchar(max) = ");
  const std::u16string longRow = head + u"2,@v1,@v2)\r\nGO\r\n";
  const std::size_t insert = script.find(longRow);
  ASSERT_NE(declare, std::u16string::npos);
  ASSERT_NE(second, std::u16string::npos);
  ASSERT_NE(insert, std::u16string::npos);
  EXPECT_EQ(script.substr(0, declare), head + u"1,0x01,N'a')\r\n");
  EXPECT_LT(declare, second);
  EXPECT_LT(second, insert);
  EXPECT_NE(script.find(u"\r\nSET @v1 = @v1 + 0x", declare), std::u16string::npos);
  EXPECT_EQ(script.substr(insert + longRow.size()), head + u"3,0x01,N'a')\r\n");

  LiteralContext plain = inlineContext();
  plain.inlineLargeValues = false;
  const InsertBatchWriter today(table, u"", u"", counter, plain, stop);
  const std::u16string todayText = today.insertText({shortOne, twoLong}, written);
  EXPECT_EQ(todayText.find(u"DECLARE"), std::u16string::npos);
  const std::u16string firstRow = head + u"1,0x01,N'a'),\r\n(2,0x";
  EXPECT_EQ(todayText.substr(0, firstRow.size()), firstRow);
}

// The reader forgets variables at GO, as the server does: a script that
// used a variable in a later batch would fail on replay.
TEST(BatchVariables, ReaderRejectsAVariableAfterGo) {
  const std::u16string sameBatch =
      u"\r\nDECLARE @v1 varbinary(max) = 0x01;\r\nSET @v1 = @v1 + 0x02;"
      u"\r\n insert into t values( @v1)\r\n";
  tsqleval::Parser good(sameBatch, {});
  const auto rows = good.rows();
  EXPECT_EQ(good.parseError, "");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0][0].value);
  EXPECT_EQ(tsqleval::hexOf(rows[0][0].value->bytes), u"0x0102");

  const std::u16string laterBatch = u"\r\nDECLARE @v1 varbinary(max) = 0x01;\r\nGO\r\n insert into t values( @v1)\r\n";
  tsqleval::Parser bad(laterBatch, {});
  const auto badRows = bad.rows();
  ASSERT_EQ(badRows.size(), 1u);
  EXPECT_FALSE(badRows[0][0].value);
  EXPECT_NE(bad.parseError, "");
}

}  // namespace
