// Values written by the synthetic writer, stored as SQL Server stores them,
// read back through the command line's row output: every column type the
// value decoders know, short and off-row large values, edge values and
// NULLs. Each column lists its values and the text the row output must show
// for each; row k holds the k-th value of every column (NULL where a column
// has fewer), so every column is also read beside NULLs of the others.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AllTypesTable.h"
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "common/WideText.h"
#include "export/scripts/TsqlLiteralEvaluator.h"
#include "testing/BinaryXmlBuilder.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

using namespace alltypes;
using clitest::CliResult;
using clitest::run;

class RoundTripTest : public ::testing::TestWithParam<std::tuple<std::uint16_t, bool>> {};

TEST_P(RoundTripTest, EveryTypeReadsBackAsWritten) {
  const auto [version, clustered] = GetParam();
  std::vector<ColumnCase> all = cases();
  if (version == kSql2000) std::erase_if(all, [](const ColumnCase& c) { return c.since2008; });
  const fs::path dir =
      testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-round-trip", nameOf(version, clustered));
  const fs::path file = writeDatabase(dir, all, clustered, version);
  const std::size_t offset = clustered ? 1 : 0;

  const CliResult r = run({"rows", file.string(), "AllTypes"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "") << "output ends with a line break";
  lines.pop_back();
  std::size_t rowCount = 0;
  for (const ColumnCase& c : all) rowCount = std::max(rowCount, c.values.size());
  ASSERT_EQ(lines.size(), rowCount + 1);

  const std::vector<std::string> header = split(lines[0], '\t');
  ASSERT_EQ(header.size(), all.size() + offset);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(header[i + offset], wide::toUtf8(all[i].column.name));

  for (std::size_t row = 0; row < rowCount; ++row) {
    const std::vector<std::string> fields = split(lines[row + 1], '\t');
    ASSERT_EQ(fields.size(), all.size() + offset) << "row " << row;
    if (clustered) {
      EXPECT_EQ(fields[0], std::to_string(row + 1));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string& expected = row < all[i].values.size() ? all[i].values[row].expected : std::string("\\N");
      const std::string& got = fields[i + offset];
      // Long values are compared by size and ends first, so a mismatch does
      // not print tens of kilobytes.
      if (expected.size() > 200 && got != expected) {
        ADD_FAILURE() << wide::toUtf8(all[i].column.name) << " row " << row << ": " << got.size() << " bytes, "
                      << expected.size() << " expected; starts " << got.substr(0, 60);
        continue;
      }
      EXPECT_EQ(got, expected) << wide::toUtf8(all[i].column.name) << " row " << row;
    }
  }

  // The dump writes the same fields, without the header line.
  const fs::path out = dir / "dump";
  const CliResult dump = run({"dump", file.string(), out.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(readFile(out / "AllTypes.rows.tsv"), r.out.substr(lines[0].size() + 1));
}

std::u16string utf16File(const fs::path& path) {
  const std::string bytes = readFile(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

// Column names and types of the CREATE TABLE text.
std::vector<std::pair<std::u16string, tsqleval::Type>> createdColumns(const std::u16string& script) {
  std::vector<std::pair<std::u16string, tsqleval::Type>> columns;
  std::size_t i = script.find(u"Create TABLE  [");
  if (i == std::u16string::npos) return columns;
  i = script.find(u"](", i) + 2;
  while (i < script.size() && script[i] == u'[') {
    std::u16string name;
    for (++i; i < script.size(); ++i) {
      if (script[i] == u']' && i + 1 < script.size() && script[i + 1] == u']')
        name += script[i++];
      else if (script[i] == u']')
        break;
      else
        name += script[i];
    }
    ++i;
    std::u16string typeText;
    int depth = 0;
    for (; i < script.size() && !(depth == 0 && (script[i] == u',' || script[i] == u')')); ++i) {
      if (script[i] == u'(') ++depth;
      if (script[i] == u')') --depth;
      typeText += script[i];
    }
    tsqleval::Type type;
    {
      // The type ends at the first blank outside its brackets.
      std::u16string t = typeText.substr(1);
      std::size_t cut = 0;
      for (int inside = 0; cut < t.size() && (inside > 0 || t[cut] != u' '); ++cut)
        inside += t[cut] == u'(' ? 1 : t[cut] == u')' ? -1 : 0;
      t = tsqleval::lower(t.substr(0, cut));
      type.name = t.substr(0, t.find(u'('));
      const std::size_t open = t.find(u'(');
      if (open != std::u16string::npos) {
        const std::u16string args = t.substr(open + 1, t.find(u')') - open - 1);
        const std::size_t comma = args.find(u',');
        if (args == u"max") {
          type.length = -1;
        } else if (comma != std::u16string::npos) {
          type.precision = std::stoi(wide::toUtf8(args.substr(0, comma)));
          type.scale = std::stoi(wide::toUtf8(args.substr(comma + 1)));
          type.hasScale = true;
        } else if (type.name == u"time" || type.name == u"datetime2" || type.name == u"datetimeoffset") {
          type.scale = std::stoi(wide::toUtf8(args));
          type.hasScale = true;
        } else {
          type.length = std::stoll(wide::toUtf8(args));
        }
      }
    }
    columns.push_back({name, type});
    if (i < script.size() && script[i] == u',') ++i;
  }
  return columns;
}

std::string baseTypeName(std::uint8_t id) {
  switch (id) {
    case xt::kTinyInt:
      return "tinyint";
    case xt::kSmallInt:
      return "smallint";
    case xt::kInt:
      return "int";
    case xt::kBigInt:
      return "bigint";
    case xt::kBit:
      return "bit";
    case xt::kDecimal:
      return "decimal";
    case xt::kNumeric:
      return "numeric";
    case xt::kMoney:
      return "money";
    case xt::kSmallMoney:
      return "smallmoney";
    case xt::kFloat:
      return "float";
    case xt::kReal:
      return "real";
    case xt::kDate:
      return "date";
    case xt::kTime:
      return "time";
    case xt::kDateTime:
      return "datetime";
    case xt::kSmallDateTime:
      return "smalldatetime";
    case xt::kDateTime2:
      return "datetime2";
    case xt::kDateTimeOffset:
      return "datetimeoffset";
    case xt::kChar:
      return "char";
    case xt::kVarChar:
      return "varchar";
    case xt::kNChar:
      return "nchar";
    case xt::kNVarChar:
      return "nvarchar";
    case xt::kBinary:
      return "binary";
    case xt::kVarBinary:
      return "varbinary";
    case xt::kUniqueIdentifier:
      return "uniqueidentifier";
    default:
      return "?";
  }
}

// The script folder replays the table: every INSERT value, read back as
// sqlcmd and SQL Server read it (under any session language, on a server
// whose code page is not the source's) and stored into its declared column,
// equals what the row output shows; each sql_variant keeps its base type.
// timestamp columns cannot be given their stored value and are left out.
TEST_P(RoundTripTest, ScriptExportReplaysEveryValue) {
  const auto [version, clustered] = GetParam();
  std::vector<ColumnCase> all = cases();
  if (version == kSql2000) std::erase_if(all, [](const ColumnCase& c) { return c.since2008; });
  const fs::path dir =
      testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-round-trip-scripts", nameOf(version, clustered));
  const fs::path file = writeDatabase(dir, all, clustered, version);
  const std::size_t offset = clustered ? 1 : 0;

  const CliResult r = run({"rows", file.string(), "AllTypes"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  lines.pop_back();
  const CliResult exported = run({"export-scripts", file.string(), (dir / "scripts").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const fs::path folder = dir / "scripts" / "alltypes";
  const std::u16string script = utf16File(folder / "Tables" / "AllTypes" / "AllTypes.sql");
  ASSERT_FALSE(script.empty());

  for (const std::string& problem : tsqleval::scriptProblems(script)) ADD_FAILURE() << problem;

  const auto columns = createdColumns(script);
  ASSERT_EQ(columns.size(), all.size() + offset);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(columns[i + offset].first, all[i].column.name);

  tsqleval::Parser parser(script, folder);
  const auto rows = parser.rows();
  EXPECT_EQ(parser.parseError, "");
  ASSERT_EQ(rows.size() + 1, lines.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::vector<std::string> fields = split(lines[row + 1], '\t');
    ASSERT_EQ(rows[row].size(), columns.size()) << "row " << row;
    ASSERT_EQ(fields.size(), columns.size()) << "row " << row;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string name = wide::toUtf8(columns[c].first);
      if (columns[c].first == u"c_timestamp") continue;
      const tsqleval::Outcome& given = rows[row][c];
      ASSERT_TRUE(given.value) << name << " row " << row << ": " << given.error;
      const tsqleval::Outcome stored = tsqleval::convert(*given.value, columns[c].second);
      ASSERT_TRUE(stored.value) << name << " row " << row << ": " << stored.error;
      const std::string got =
          stored.value->kind == tsqleval::Value::Kind::Null ? std::string("\\N") : escaped(stored.value->text);
      if (fields[c].size() > 200 && got != fields[c]) {
        ADD_FAILURE() << name << " row " << row << ": " << got.size() << " bytes, " << fields[c].size()
                      << " expected; starts " << got.substr(0, 80);
        continue;
      }
      EXPECT_EQ(got, fields[c]) << name << " row " << row;
      // A sql_variant holds the base type the source held.
      if (c >= offset && row < all[c - offset].values.size()) {
        const SqlValue& in = all[c - offset].values[row].in;
        if (all[c - offset].column.type == xt::kSqlVariant && !in.bytes.empty() && in.kind == SqlValue::Kind::kText) {
          EXPECT_EQ(wide::toUtf8(stored.value->type.name), baseTypeName(in.bytes[0])) << name << " row " << row;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(VersionsHeapAndClustered, RoundTripTest,
                         ::testing::Combine(::testing::Values(kSql2016, kSql2000), ::testing::Bool()),
                         [](const auto& info) { return nameOf(std::get<0>(info.param), std::get<1>(info.param)); });

}  // namespace

namespace {

// The demo database's Orders table lies behind a damaged page: its script
// must still hold every row the dump recovers (336), not only those before
// the damage, and the damage report must name that page.
fs::path writeDemo(const fs::path& dir, std::uint32_t* damagedPage = nullptr) {
  synth::DatabaseBuilder builder(synth::demoDatabase());
  const fs::path file = dir / "demo.mdf";
  EXPECT_TRUE(builder.build().writeTo(file.string()));
  for (const synth::BuiltTable& t : builder.tables())
    if (t.name == u"Orders" && damagedPage != nullptr) *damagedPage = t.dataPages.at(2);
  return file;
}

TEST(ScriptExportOfTheDemo, OrdersScriptHoldsEveryRowTheDumpGives) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-demo-orders-script");
  const fs::path file = writeDemo(dir);

  const CliResult dump = run({"dump", file.string(), (dir / "dump").string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::vector<std::string> dumped = split(readFile(dir / "dump" / "Orders.rows.tsv"), '\n');
  const std::size_t dumpedRows = dumped.size() - 1;  // the text ends with a line break
  EXPECT_EQ(dumpedRows, 336u);
  // The dump says what the damage cost.
  EXPECT_NE(readFile(dir / "dump" / "damage.tsv").find("chain-cut"), std::string::npos);

  const CliResult exported = run({"export-scripts", file.string(), (dir / "scripts").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("Damage skipped:"), std::string::npos) << exported.out;
  std::size_t scripted = 0;
  for (const auto& entry : fs::directory_iterator(dir / "scripts" / "demo" / "Tables" / "Orders")) {
    if (entry.path().filename() == "maintablescript.sql") continue;
    const std::u16string text = utf16File(entry.path());
    tsqleval::Parser parser(text, dir / "scripts" / "demo");
    scripted += parser.rows().size();
    EXPECT_EQ(parser.parseError, "") << entry.path();
  }
  EXPECT_EQ(scripted, dumpedRows);
}

TEST(DamageReportOfTheDemo, NamesTheDamagedPageItsTableAndTheRowsLost) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-demo-report");
  std::uint32_t damaged = 0;
  const fs::path file = writeDemo(dir, &damaged);
  ASSERT_NE(damaged, 0u);

  const CliResult text = run({"report", file.string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("chain-cut\t1:" + std::to_string(damaged) + "\t-\tOrders"), std::string::npos) << text.out;
  // Orders: 336 rows recovered of those the catalog stored, the rest lost.
  bool ordersLine = false;
  for (const std::string& line : split(text.out, '\n')) {
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() != 6 || f[0] != "Orders") continue;
    ordersLine = true;
    EXPECT_EQ(f[1], "336");
    EXPECT_GT(std::stoll(f[3]), 0) << line;
    EXPECT_EQ(std::stoll(f[2]) - std::stoll(f[1]), std::stoll(f[3]));
    EXPECT_EQ(f[5], "1") << "one page skipped";
  }
  EXPECT_TRUE(ordersLine) << text.out;

  const CliResult json = run({"report", file.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.front(), '{');
  EXPECT_NE(json.out.find("{\"kind\":\"chain-cut\",\"file\":1,\"page\":" + std::to_string(damaged)), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"table\":\"Orders\""), std::string::npos);
  EXPECT_NE(json.out.find("\"rowsRecovered\":336"), std::string::npos);
}

}  // namespace
