// export-scripts --inline-large-values end to end: large values go into the
// INSERT statements instead of side files, and replay to what they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"
#include "common/WideText.h"
#include "export/scripts/TsqlLiteralEvaluator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;
using clitest::CliResult;
using clitest::run;

ColumnDescription col(std::u16string name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}

std::u16string hexText(std::size_t bytes) {
  static const char16_t* digits = u"0123456789ABCDEF";
  std::u16string out = u"0x";
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<std::uint8_t>(i * 29 + 11);
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// Text with apostrophes and lines sqlcmd would take for its own; wide text
// also holds characters outside the code page and surrogate pairs.
std::u16string text(std::size_t n, bool wide) {
  const std::u16string piece = wide ? u"O'Brien \u00FC\u4E2D\U0001F600\r\nGO\r\n" : u"O'Brien $(x)\r\nquit\r\n";
  std::u16string out;
  while (out.size() < n) out += piece;
  out.resize(n);
  // Never end on half a pair.
  if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.back() = u'z';
  return out;
}

// The values of one row: (max) columns and text, ntext, image columns.
struct Row {
  std::u16string bin, wide, narrow;           // varbinary(max), nvarchar(max), varchar(max)
  std::u16string bigBin, bigWide, bigNarrow;  // image, ntext, text
  bool isNull = false;
};

// One row per size (1 byte, 8,000 bytes, 100 KB, 5 MB), then NULL and empty.
// The synthetic writer lists every piece of a (max) value in its in-row
// root, which a row can hold only up to some hundreds of kilobytes: the
// 5 MB values go into the text, ntext and image columns (whose root is a
// record of its own), the (max) columns of that row hold 100 KB.
std::vector<Row> blobRows() {
  auto valuesOf = [](std::size_t n) {
    return std::tuple{hexText(n), text(std::max<std::size_t>(1, n / 2), true), text(n, false)};
  };
  std::vector<Row> rows;
  for (std::size_t n : {1u, 8000u, 100000u, 5000000u}) {
    const auto [bin, wide, narrow] = valuesOf(std::min<std::size_t>(n, 100000));
    const auto [bigBin, bigWide, bigNarrow] = valuesOf(n);
    rows.push_back({bin, wide, narrow, bigBin, bigWide, bigNarrow});
  }
  rows.push_back({u"", u"", u"", u"", u"", u"", true});
  rows.push_back({u"0x", u"", u"", u"0x", u"", u""});
  return rows;
}

fs::path writeBlobs(const fs::path& dir) {
  TableDescription t;
  t.name = u"Blobs";
  t.columns = {col(u"Id", xtype::kInt, 0, false),
               col(u"Bin", xtype::kVarBinary, kMaxLength),
               col(u"Wide", xtype::kNVarChar, kMaxLength),
               col(u"Narrow", xtype::kVarChar, kMaxLength),
               col(u"Img", xtype::kImage),
               col(u"NTxt", xtype::kNText),
               col(u"Txt", xtype::kText)};
  t.indexes = {{u"PK_Blobs", {u"Id"}, true, true, true, false}};
  const std::vector<Row> rows = blobRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    auto value = [&](const std::u16string& v) { return r.isNull ? SqlValue::null() : SqlValue::of(v); };
    t.rows.push_back({SqlValue::of(wide::number(static_cast<std::int64_t>(i + 1))), value(r.bin), value(r.wide),
                      value(r.narrow), value(r.bigBin), value(r.bigWide), value(r.bigNarrow)});
  }
  DatabaseDescription d;
  d.tables = {t};
  DatabaseBuilder builder(d);
  const fs::path file = dir / "blobs.mdf";
  EXPECT_TRUE(builder.build().writeTo(file));
  return file;
}

// A UTF-16LE script file read in one go (the scripts here run to tens of
// megabytes).
std::u16string utf16File(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
  std::u16string text(size / 2, u'\0');
  in.seekg(0);
  // The host is little-endian, as UTF-16LE is.
  in.read(reinterpret_cast<char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
  return text;
}

// The row scripts of a table folder (the table script and its parts), in
// name order.
std::vector<fs::path> tableScripts(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("maintablescript", 0) != 0 && entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool hasBlobFolder(const fs::path& databaseFolder) {
  for (const auto& entry : fs::directory_iterator(databaseFolder))
    if (entry.path().filename().string().rfind("Blob_", 0) == 0) return true;
  return false;
}

std::vector<std::vector<tsqleval::Outcome>> replay(const fs::path& file, const fs::path& databaseFolder,
                                                   bool sideFilesAllowed) {
  const std::u16string script = utf16File(file);
  if (!sideFilesAllowed) {
    EXPECT_EQ(script.find(u"OPENROWSET"), std::u16string::npos) << file;
  }
  for (const std::string& problem : tsqleval::scriptProblems(script)) ADD_FAILURE() << file << ": " << problem;
  tsqleval::Parser parser(script, databaseFolder);
  auto rows = parser.rows();
  EXPECT_EQ(parser.parseError, "") << file;
  return rows;
}

bool sameValue(const tsqleval::Outcome& a, const tsqleval::Outcome& b) {
  if (!a.value || !b.value) return false;
  const bool aNull = a.value->kind == tsqleval::Value::Kind::Null;
  const bool bNull = b.value->kind == tsqleval::Value::Kind::Null;
  return aNull == bNull && a.value->text == b.value->text && a.value->bytes == b.value->bytes;
}

TEST(InlineLargeValues, BlobsReplayFromTheStatementsAlone) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-inline-large-values");
  const fs::path file = writeBlobs(dir);

  // Without the option the large values go to side files: the rows below
  // are large enough to need them.
  const CliResult sideFiles = run({"export-scripts", file.string(), (dir / "side").string()});
  ASSERT_EQ(sideFiles.status, 0) << sideFiles.err;
  EXPECT_TRUE(hasBlobFolder(dir / "side" / "blobs"));
  EXPECT_NE(utf16File(dir / "side" / "blobs" / "Tables" / "Blobs" / "Blobs.sql").find(u"OPENROWSET"),
            std::u16string::npos);

  const CliResult r =
      run({"export-scripts", file.string(), (dir / "inline").string(), "--inline-large-values", "--all-max"});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path folder = dir / "inline" / "blobs";
  EXPECT_FALSE(hasBlobFolder(folder));
  const std::vector<fs::path> scripts = tableScripts(folder / "Tables" / "Blobs");
  ASSERT_FALSE(scripts.empty());
  std::vector<std::vector<tsqleval::Outcome>> rows;
  for (const fs::path& script : scripts)
    for (auto& row : replay(script, folder, false)) rows.push_back(std::move(row));

  const std::vector<Row> expected = blobRows();
  ASSERT_EQ(rows.size(), expected.size());
  const tsqleval::Type varbinary{u"varbinary", -1};
  const tsqleval::Type nvarchar{u"nvarchar", -1};
  const tsqleval::Type varchar{u"varchar", -1};
  const tsqleval::Type image{u"image", 0};
  const tsqleval::Type ntext{u"ntext", 0};
  const tsqleval::Type textType{u"text", 0};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& want = expected[i];
    ASSERT_EQ(rows[i].size(), 7u) << "row " << i;
    const std::pair<tsqleval::Type, std::u16string> columns[] = {{varbinary, want.bin},  {nvarchar, want.wide},
                                                                 {varchar, want.narrow}, {image, want.bigBin},
                                                                 {ntext, want.bigWide},  {textType, want.bigNarrow}};
    for (std::size_t c = 0; c < 6; ++c) {
      const tsqleval::Outcome& given = rows[i][c + 1];
      ASSERT_TRUE(given.value) << "row " << i << " column " << c + 1 << ": " << given.error;
      const tsqleval::Outcome stored = tsqleval::convert(*given.value, columns[c].first);
      ASSERT_TRUE(stored.value) << "row " << i << " column " << c + 1 << ": " << stored.error;
      if (want.isNull) {
        EXPECT_EQ(stored.value->kind, tsqleval::Value::Kind::Null) << "row " << i << " column " << c + 1;
        continue;
      }
      // Compared whole, reported by size: a mismatch must not print
      // megabytes.
      EXPECT_TRUE(stored.value->text == columns[c].second)
          << "row " << i << " column " << c + 1 << ": " << stored.value->text.size() << " units, "
          << columns[c].second.size() << " expected";
    }
  }
}

// The bundled demo database: with the option no value is left to a side
// file, and every table's rows replay to the values the side-file export
// replays to.
TEST(InlineLargeValues, DemoReplaysAsWithSideFiles) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-inline-large-values-demo");
  DatabaseBuilder builder(demoDatabase());
  const fs::path file = dir / "demo.mdf";
  ASSERT_TRUE(builder.build().writeTo(file.string()));

  const CliResult side = run({"export-scripts", file.string(), (dir / "side").string()});
  ASSERT_EQ(side.status, 0) << side.err;
  const CliResult inlined = run({"export-scripts", file.string(), (dir / "inline").string(), "--inline-large-values"});
  ASSERT_EQ(inlined.status, 0) << inlined.err;
  const fs::path sideFolder = dir / "side" / "demo";
  const fs::path inlineFolder = dir / "inline" / "demo";
  EXPECT_TRUE(hasBlobFolder(sideFolder)) << "the demo has values that go to side files";
  EXPECT_FALSE(hasBlobFolder(inlineFolder));

  std::size_t tables = 0;
  std::size_t values = 0;
  for (const auto& table : fs::directory_iterator(sideFolder / "Tables")) {
    const fs::path name = table.path().filename();
    ++tables;
    std::vector<std::vector<tsqleval::Outcome>> before, after;
    for (const fs::path& script : tableScripts(table.path()))
      for (auto& row : replay(script, sideFolder, true)) before.push_back(std::move(row));
    for (const fs::path& script : tableScripts(inlineFolder / "Tables" / name))
      for (auto& row : replay(script, inlineFolder, false)) after.push_back(std::move(row));
    ASSERT_EQ(after.size(), before.size()) << name;
    for (std::size_t r = 0; r < before.size(); ++r) {
      ASSERT_EQ(after[r].size(), before[r].size()) << name << " row " << r;
      for (std::size_t c = 0; c < before[r].size(); ++c, ++values)
        EXPECT_TRUE(sameValue(after[r][c], before[r][c])) << name << " row " << r << " column " << c;
    }
  }
  EXPECT_GT(tables, 0u);
  EXPECT_GT(values, 0u);
}

}  // namespace
