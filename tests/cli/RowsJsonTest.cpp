// rows --format json and jsonl: each value as the JSON type a reader can use
// without losing a digit, and strings escaped so that a strict reader takes
// every line.

#include <gtest/gtest.h>

#include "AllTypesTable.h"
#include "CliTestSupport.h"
#include "JsonReader.h"
#include "cli/JsonRowValue.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "rows/CellSupport.h"
#include "testing/TestFiles.h"

namespace {

using namespace alltypes;
using clitest::CliResult;
using clitest::run;
using jsonread::Value;

jsonread::Value parsed(const std::string& text, std::string* error = nullptr) {
  jsonread::Reader reader(text);
  Value v = reader.document();
  if (error != nullptr) *error = reader.error();
  return v;
}

struct ValueCase {
  int typeClass;
  std::u16string text;
  bool isNull;
  std::string json;
};

TEST(RowsJson, EachValueTakesTheJsonTypeThatKeepsIt) {
  const std::vector<ValueCase> cases = {
      {tc::kTinyInt, u"255", false, "255"},
      {tc::kSmallInt, u"-32768", false, "-32768"},
      {tc::kInt, u"-2147483648", false, "-2147483648"},
      {tc::kInt, u"0", false, "0"},
      // A text that is no JSON integer (a damaged value) stays a string.
      {tc::kInt, u"007", false, "\"007\""},
      {tc::kInt, u"", false, "\"\""},
      // Beyond 2^53 a double loses digits: bigint stays a string.
      {tc::kBigInt, u"9223372036854775807", false, "\"9223372036854775807\""},
      {tc::kBigInt, u"1", false, "\"1\""},
      {tc::kBit, u"True", false, "true"},
      {tc::kBit, u"False", false, "false"},
      {tc::kBit, u"<BINARY DATA>", false, "\"<BINARY DATA>\""},
      {tc::kFloat, u"-1.5E-07", false, "-1.5E-07"},
      {tc::kFloat, u"3.14159", false, "3.14159"},
      {tc::kReal, u"-3.4E+38", false, "-3.4E+38"},
      {tc::kFloat, u"1.", false, "\"1.\""},
      {tc::kDecimal, u"1234567890123456789012345678.0123456789", false, "\"1234567890123456789012345678.0123456789\""},
      {tc::kNumeric, u"-1", false, "\"-1\""},
      {tc::kMoney, u"-922337203685477.5808", false, "\"-922337203685477.5808\""},
      {tc::kSmallMoney, u"0.0000", false, "\"0.0000\""},
      {tc::kDateTime2, u"2024-03-01 10:15:30.1234567", false, "\"2024-03-01 10:15:30.1234567\""},
      {tc::kDateTimeOffset, u"2024-03-01 10:15:30.1234567 +05:30", false, "\"2024-03-01 10:15:30.1234567 +05:30\""},
      {tc::kUniqueIdentifier, u"6F9619FF-8B86-D011-B42D-00C04FC964FF", false,
       "\"6F9619FF-8B86-D011-B42D-00C04FC964FF\""},
      {tc::kInt, u"NULL", true, "null"},
      {tc::kNVarChar, u"NULL", true, "null"},
      // The letters NULL of a text are a text.
      {tc::kNVarChar, u"NULL", false, "\"NULL\""},
      // Quote, backslash and every control character escaped; DEL, U+2028
      // and characters beyond the BMP as UTF-8.
      {tc::kNVarChar, u"q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", false, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {tc::kNVarChar, u"\U0001F600 \u2028 \u00e9", false, "\"\xF0\x9F\x98\x80 \xE2\x80\xA8 \xC3\xA9\""},
      // A lone surrogate (damaged text) becomes U+FFFD: the output stays
      // valid UTF-8.
      {tc::kNVarChar, std::u16string(1, u'\xD800') + u"x", false, "\"\xEF\xBF\xBDx\""},
  };
  for (const ValueCase& c : cases) {
    ColumnDefinition d;
    d.typeIndex = c.typeClass;
    const MaterializedColumn value = cells::of(d, c.text, c.isNull);
    const std::string json = jsonValue(value);
    EXPECT_EQ(json, c.json) << "type class " << c.typeClass << " text " << wide::toUtf8(c.text);
    std::string error;
    parsed(json, &error);
    EXPECT_EQ(error, "") << json;
  }
}

// The field of the row output without its escapes; nothing for NULL.
std::optional<std::string> unescaped(const std::string& field) {
  if (field == "\\N") return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out.push_back(field[i]);
      continue;
    }
    const char e = field[++i];
    out.push_back(e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e);
  }
  return out;
}

// What a value of the round-trip table must be in JSON: its type, and its
// text (digits of a number, characters of a string).
void expectValue(const Value& got, const ColumnCase& c, std::size_t row, const std::string& where) {
  const std::optional<std::string> text = row < c.values.size() ? unescaped(c.values[row].expected) : std::nullopt;
  if (!text) {
    EXPECT_EQ(got.kind, Value::Kind::Null) << where;
    return;
  }
  switch (c.column.type) {
    case xt::kTinyInt:
    case xt::kSmallInt:
    case xt::kInt:
    case xt::kFloat:
    case xt::kReal:
      EXPECT_EQ(got.kind, Value::Kind::Number) << where;
      EXPECT_EQ(got.text, *text) << where;
      break;
    case xt::kBit:
      EXPECT_EQ(got.kind, Value::Kind::Bool) << where;
      EXPECT_EQ(got.boolean, *text == "True") << where;
      break;
    default:
      EXPECT_EQ(got.kind, Value::Kind::String) << where;
      EXPECT_EQ(got.text, *text) << where;
  }
}

TEST(RowsJson, EveryTypeOfTheRoundTripTableReadsBackFromJsonLines) {
  const std::vector<ColumnCase> all = cases();
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-rows-jsonl");
  const fs::path file = writeDatabase(dir, all, false, kSql2016);
  std::size_t rowCount = 0;
  for (const ColumnCase& c : all) rowCount = std::max(rowCount, c.values.size());

  const CliResult lines = run({"rows", file.string(), "AllTypes", "--format", "jsonl"});
  ASSERT_EQ(lines.status, 0) << lines.err;
  std::vector<std::string> objects = split(lines.out, '\n');
  ASSERT_EQ(objects.back(), "") << "every object ends its line";
  objects.pop_back();
  ASSERT_EQ(objects.size(), rowCount) << "one line per row, no header";
  std::vector<Value> rows;
  for (std::size_t r = 0; r < objects.size(); ++r) {
    std::string error;
    rows.push_back(parsed(objects[r], &error));
    ASSERT_EQ(error, "") << "line " << r;
    const Value& row = rows.back();
    ASSERT_EQ(row.kind, Value::Kind::Object);
    ASSERT_EQ(row.members.size(), all.size());
    for (std::size_t c = 0; c < all.size(); ++c) {
      const std::string name = wide::toUtf8(all[c].column.name);
      EXPECT_EQ(row.members[c].first, name) << "columns in table order";
      expectValue(row.members[c].second, all[c], r, name + " row " + std::to_string(r));
    }
  }

  // The array form holds the same objects; --limit and --with-origin apply.
  const CliResult array = run({"rows", file.string(), "AllTypes", "--format", "json"});
  ASSERT_EQ(array.status, 0) << array.err;
  std::string error;
  const Value whole = parsed(array.out, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(whole.kind, Value::Kind::Array);
  ASSERT_EQ(whole.items.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < all.size(); ++c)
      EXPECT_EQ(whole.items[r].members[c].second.text, rows[r].members[c].second.text);

  const CliResult origin =
      run({"rows", file.string(), "AllTypes", "--format", "jsonl", "--limit", "1", "--with-origin"});
  ASSERT_EQ(origin.status, 0) << origin.err;
  ASSERT_EQ(std::count(origin.out.begin(), origin.out.end(), '\n'), 1);
  const Value first = parsed(origin.out.substr(0, origin.out.size() - 1), &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(first["_origin"].text, "live");
  EXPECT_EQ(first["_page"].kind, Value::Kind::String);
  EXPECT_EQ(first["_slot"].kind, Value::Kind::Number);
  EXPECT_EQ(first.members.size(), all.size() + 3);

  EXPECT_EQ(run({"rows", file.string(), "AllTypes", "--format", "xml"}).status, 2);
}

}  // namespace
