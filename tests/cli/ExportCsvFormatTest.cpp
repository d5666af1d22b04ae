// export-csv for today's tools: each encoding and null option, the files
// read back with a strict RFC 4180 reader (every field quoted or plain,
// quotes only doubled inside quoted fields, CR LF after every record).

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "CliTestSupport.h"
#include "common/WideText.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using synth::SqlValue;
namespace xt = synth::xtype;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records of an RFC 4180 text; nothing when the text breaks the grammar.
std::optional<std::vector<std::vector<std::string>>> readCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;  // unterminated quote
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += text[i];
        }
      }
    } else {
      for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;  // bare quote or line feed
        field += text[i];
      }
    }
    record.push_back(field);
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (text.compare(i, 2, "\r\n") != 0) return std::nullopt;  // every record ends in CR LF
    i += 2;
    records.push_back(record);
    record.clear();
  }
  return records;
}

fs::path writeNotes(const fs::path& dir) {
  synth::TableDescription t;
  t.name = u"Notes";
  synth::ColumnDescription id;
  id.name = u"Id";
  synth::ColumnDescription text;
  text.name = u"Text, quoted";
  text.type = xt::kNVarChar;
  text.maxLength = 40;
  synth::ColumnDescription bytes;
  bytes.name = u"Bytes";
  bytes.type = xt::kVarBinary;
  bytes.maxLength = 10;
  t.columns = {id, text, bytes};
  t.rows = {{SqlValue::of(u"1"), SqlValue::of(u"\u00dcber \u65e5\u672c"), SqlValue::of(u"0x00FF")},
            {SqlValue::of(u"2"), SqlValue::of(u"say \"hi\", then\r\nleave"), SqlValue::null()},
            {SqlValue::of(u"3"), SqlValue::null(), SqlValue::of(u"0xCAFE")},
            {SqlValue::of(u"4"), SqlValue::of(u"NULL"), SqlValue::of(u"")}};
  synth::DatabaseDescription d;
  d.tables = {t};
  const fs::path file = dir / "notes.mdf";
  EXPECT_TRUE(synth::DatabaseBuilder(d).build().writeTo(file));
  return file;
}

struct FormatCase {
  std::string name;
  std::vector<std::string> options;
  std::string bom;     // the bytes the file must start with
  bool utf16;          // the rest is UTF-16LE
  std::string nullAs;  // the field of a NULL
};

class ExportCsvFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExportCsvFormat, ReadsBackWithEveryValue) {
  const FormatCase& c = GetParam();
  const fs::path dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-export-csv-format", c.name);
  const fs::path file = writeNotes(dir);
  std::vector<std::string> args = {"export-csv", file.string(), (dir / "out").string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto r = clitest::run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bytes = readBytes(dir / "out" / "Notes.csv");
  ASSERT_EQ(bytes.substr(0, c.bom.size()), c.bom);
  bytes = bytes.substr(c.bom.size());
  if (c.utf16) {
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
      text +=
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    bytes = wide::toUtf8(text);
  } else {
    // No byte-order mark beyond the one asked for.
    ASSERT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  }
  const auto records = readCsv(bytes);
  ASSERT_TRUE(records) << bytes;
  const std::vector<std::vector<std::string>> expected = {
      {"Id", "Text, quoted", "Bytes"},
      {"1",
       "\xC3\x9C"
       "ber \xE6\x97\xA5\xE6\x9C\xAC",
       "0x00FF"},
      {"2", "say \"hi\", then\r\nleave", c.nullAs},
      {"3", c.nullAs, "0xCAFE"},
      // The four letters of a text are not a NULL.
      {"4", "NULL", "0x"},
  };
  EXPECT_EQ(*records, expected);
}

INSTANTIATE_TEST_SUITE_P(
    EncodingsAndNulls, ExportCsvFormat,
    ::testing::Values(FormatCase{"Default", {}, "", false, ""},
                      FormatCase{"Utf8", {"--encoding", "utf8"}, "", false, ""},
                      FormatCase{"Utf8Bom", {"--encoding", "utf8-bom"}, "\xEF\xBB\xBF", false, ""},
                      FormatCase{"Utf16le", {"--encoding", "utf16le"}, "", true, ""},
                      FormatCase{"NullWord", {"--null", "\\N"}, "", false, "\\N"},
                      FormatCase{"Utf16leNullText", {"--encoding", "utf16le", "--null", "(null)"}, "", true, "(null)"}),
    [](const auto& info) { return info.param.name; });

TEST(ExportCsvFormat, AnUnknownEncodingIsRefused) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-csv-bad-encoding");
  const auto r = clitest::run({"export-csv", (dir / "x.mdf").string(), (dir / "out").string(), "--encoding", "latin1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vantrelsql-cli: export-csv: --encoding takes utf8, utf8-bom or utf16le, not latin1\n");
}

}  // namespace
