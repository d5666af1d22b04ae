// fuzz_seeds OUTDIR: writes the starting inputs of the fuzzers into
// OUTDIR/<target>/, made by the synthetic writer from format facts (never by
// the readers under test): small databases in each catalog layout, their
// snapshots, large-value trees over text pages, and values of every type.
// scripts/fuzz.sh runs it before the fuzzers; the output is the same bytes
// on every run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/TypeClass.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "fuzz/SeedDatabases.h"
#include "snapshot/SnapshotFile.h"
#include "testing/BackupWriter.h"
#include "testing/BinaryXmlBuilder.h"
#include "testing/CdRecordBuilder.h"
#include "testing/CompressedBackupWriter.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/FileBuilder.h"
#include "testing/LobBuilder.h"
#include "testing/RecordBuilder.h"
#include "testing/ValueEncoder.h"
#include "testing/XpressHuffmanEncoder.h"

namespace fs = std::filesystem;
using namespace synth;

namespace {

using Bytes = std::vector<std::uint8_t>;

bool failed = false;

void write(const fs::path& file, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    failed = true;
  }
}

Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

void databases(const fs::path& out) {
  for (std::uint16_t version : {852, 611, 539}) {
    const Bytes file = fuzzseeds::smallDatabaseFile(version);
    const std::string name = "small_" + std::to_string(version) + ".mdf";
    write(out / "file_rows" / name, file);
    write(out / "catalog_pages" / name, file);
  }
}

// Snapshots of the small database the snapshot fuzzer loads them against,
// saved after a sweep of it, with the open settings a run can save.
void snapshots(const fs::path& out) {
  struct Settings {
    const char* name;
    std::uint8_t autoDetect, deleted, deep;
  };
  for (const Settings s : {Settings{"default.snap", 1, 0, 0}, Settings{"chosen_charset_deleted.snap", 0, 1, 1}}) {
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    app.autoDetectCharset = s.autoDetect;
    app.chosenCollationId = 65572;
    app.showDeletedRecords = s.deleted;
    app.deepScanDeletedRecords = s.deep;
    auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(fuzzseeds::smallDatabaseFile(852)),
                                 u"/seed/small.mdf", ui, app, 0);
    const fs::path target = out / "snapshot" / s.name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!file->opened || !saveSnapshot(target.u16string(), u"C:\\data\\small.mdf", 0, app, *file)) {
      std::fprintf(stderr, "cannot save the snapshot %s\n", target.string().c_str());
      failed = true;
    }
  }
}

// The input of the large-value fuzzer: page 0 holds the mode byte, the
// root's length and the root; the text pages follow at their positions.
Bytes lobInput(std::uint8_t mode, const Bytes& root, const std::vector<PageBuilder>& pages) {
  FileBuilder f;
  f.setMinimumPageCount(1);
  for (const PageBuilder& p : pages) f.addPage(p);
  Bytes bytes = f.bytes();
  bytes[0] = mode;
  bytes[1] = static_cast<std::uint8_t>(root.size());
  std::copy(root.begin(), root.end(), bytes.begin() + 2);
  return bytes;
}

Bytes repeated(const std::string& text, std::size_t length) {
  Bytes b;
  while (b.size() < length) b.insert(b.end(), text.begin(), text.end());
  b.resize(length);
  return b;
}

void lobTrees(const fs::path& out) {
  constexpr std::uint8_t kTextPointer = 0, kComplexRoot = 1;
  constexpr std::uint8_t kNarrow = 0 << 1, kWide = 1 << 1, kHex = 2 << 1, kVariant = 3 << 1, kXml = 4 << 1;
  auto record = [](PageBuilder& page, const Bytes& structure) {
    return page.addRecord(LobBuilder::record(structure)).value_or(0);
  };
  auto link = [](std::uint64_t end, std::uint32_t page, std::uint16_t slot) {
    LobLink l;
    l.cumulativeSize = end;
    l.page = {page, 1};
    l.slot = slot;
    return l;
  };
  {  // A small root holding the whole value.
    PageBuilder p(pagetype::kTextMix, 1);
    const std::uint16_t slot = record(p, LobBuilder::smallRoot(1 << 16, ascii("a short text value")));
    write(out / "lob_tree" / "small_root", lobInput(kTextPointer | kNarrow, textPointer({1, 1}, slot), {p}));
  }
  {  // A large root over data pieces on two pages (wide text).
    PageBuilder root(pagetype::kTextMix, 1), a(pagetype::kTextMix, 2), b(pagetype::kTextTree, 3);
    const Bytes piece = repeated(std::string("w\0i\0d\0e\0 \0", 10), 6000);
    const std::uint16_t sa = record(a, LobBuilder::data(2 << 16, piece));
    const std::uint16_t sb = record(b, LobBuilder::data(2 << 16, piece));
    const LobLink links[] = {link(6000, 2, sa), link(12000, 3, sb)};
    const std::uint16_t slot = record(root, LobBuilder::largeRootYukon(2 << 16, links));
    write(out / "lob_tree" / "large_root_wide",
          lobInput(kTextPointer | kWide, textPointer({1, 1}, slot), {root, a, b}));
  }
  {  // An in-row root of a (max) value linking its pieces directly.
    PageBuilder a(pagetype::kTextMix, 1), b(pagetype::kTextMix, 2);
    const Bytes piece = repeated("\x89PNG", 5000);
    const std::uint16_t sa = record(a, LobBuilder::data(3 << 16, piece));
    const std::uint16_t sb = record(b, LobBuilder::data(3 << 16, piece));
    const RootLink links[] = {{5000, {1, 1}, sa}, {10000, {2, 1}, sb}};
    write(out / "lob_tree" / "complex_root_hex",
          lobInput(kComplexRoot | kHex, inRowRoot(kRootBlobInline, links), {a, b}));
  }
  {  // Two levels: a large root over an internal node over data pieces (xml).
    BinaryXmlBuilder xml;
    const std::uint32_t q = xml.qname(u"item");
    xml.element(q);
    for (int i = 0; i < 40; ++i) xml.nvarchar(u"text of an xml value stored in pieces ");
    xml.endElement();
    const Bytes& doc = xml.bytes();
    const std::size_t half = doc.size() / 2;
    PageBuilder top(pagetype::kTextMix, 1), data(pagetype::kTextMix, 2);
    const std::uint16_t d0 =
        record(data, LobBuilder::data(4 << 16, Bytes(doc.begin(), doc.begin() + static_cast<long>(half))));
    const std::uint16_t d1 =
        record(data, LobBuilder::data(4 << 16, Bytes(doc.begin() + static_cast<long>(half), doc.end())));
    const LobLink leaves[] = {link(half, 2, d0), link(doc.size(), 2, d1)};
    const std::uint16_t node = record(top, LobBuilder::internal(4 << 16, leaves));
    const LobLink upper[] = {link(doc.size(), 1, node)};
    const std::uint16_t slot = record(top, LobBuilder::largeRootYukon(4 << 16, upper, 1));
    write(out / "lob_tree" / "internal_node_xml",
          lobInput(kTextPointer | kXml, textPointer({1, 1}, slot), {top, data}));
  }
  {  // A small root holding a sql_variant (an int).
    PageBuilder p(pagetype::kTextMix, 1);
    ColumnDescription c;
    c.type = xtype::kSqlVariant;
    const Bytes variant = ValueEncoder::encode(c, SqlValue::variant(xtype::kInt, u"42")).value_or(Bytes{});
    const std::uint16_t slot = record(p, LobBuilder::smallRoot(5 << 16, variant));
    write(out / "lob_tree" / "small_root_variant", lobInput(kTextPointer | kVariant, textPointer({1, 1}, slot), {p}));
  }
}

// Value decoder inputs: type class, flags, precision, scale, stored length,
// then the value as the writer stores it.
void values(const fs::path& out) {
  struct Case {
    const char* name;
    std::uint8_t type;
    std::int16_t length;
    std::uint8_t precision, scale;
    const char16_t* text;
  };
  const Case cases[] = {
      {"bigint", xtype::kBigInt, 0, 0, 0, u"-9223372036854775807"},
      {"int", xtype::kInt, 0, 0, 0, u"123456"},
      {"smallint", xtype::kSmallInt, 0, 0, 0, u"-300"},
      {"tinyint", xtype::kTinyInt, 0, 0, 0, u"255"},
      {"bit", xtype::kBit, 0, 0, 0, u"1"},
      {"decimal", xtype::kDecimal, 0, 18, 4, u"-12345678.9012"},
      {"numeric", xtype::kNumeric, 0, 38, 10, u"1234567890123456789012345678.0123456789"},
      {"money", xtype::kMoney, 0, 0, 0, u"-922337203685477.5808"},
      {"smallmoney", xtype::kSmallMoney, 0, 0, 0, u"214748.3647"},
      {"float", xtype::kFloat, 0, 0, 0, u"-3.5e10"},
      {"real", xtype::kReal, 0, 0, 0, u"0.125"},
      {"datetime", xtype::kDateTime, 0, 0, 0, u"2024-03-01 10:15:00.123"},
      {"smalldatetime", xtype::kSmallDateTime, 0, 0, 0, u"2079-06-06 23:59:00"},
      {"date", xtype::kDate, 0, 0, 0, u"0001-01-01"},
      {"time", xtype::kTime, 0, 0, 7, u"13:45:10.1234567"},
      {"datetime2", xtype::kDateTime2, 0, 0, 3, u"9999-12-31 23:59:59.999"},
      {"datetimeoffset", xtype::kDateTimeOffset, 0, 0, 5, u"2024-03-01 10:15:00.12345 -08:00"},
      {"uniqueidentifier", xtype::kUniqueIdentifier, 0, 0, 0, u"6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"char", xtype::kChar, 10, 0, 0, u"abc"},
      {"varchar", xtype::kVarChar, 50, 0, 0, u"Grüße"},
      {"nchar", xtype::kNChar, 8, 0, 0, u"ab"},
      {"nvarchar", xtype::kNVarChar, 100, 0, 0, u"王小明 Иван"},
      {"binary", xtype::kBinary, 6, 0, 0, u"0xCAFE"},
      {"varbinary", xtype::kVarBinary, 20, 0, 0, u"0x00FF10"},
      {"timestamp", xtype::kTimestamp, 8, 0, 0, u"0x00000000000007D1"},
  };
  for (const Case& k : cases) {
    ColumnDescription c;
    c.type = k.type;
    c.maxLength = k.length;
    c.precision = k.precision;
    c.scale = k.scale;
    c.scaleSet = k.scale != 0;
    const auto value = ValueEncoder::encode(c, SqlValue::of(k.text));
    if (!value) {
      std::fprintf(stderr, "cannot encode the %s seed\n", k.name);
      failed = true;
      continue;
    }
    const std::int16_t length = ValueEncoder::catalogLength(c);
    Bytes input = {static_cast<std::uint8_t>(typeClassOfSystemType(k.type)),
                   0x08 /* collation 872468488 */,
                   ValueEncoder::precisionOf(c),
                   ValueEncoder::scaleOf(c),
                   static_cast<std::uint8_t>(length),
                   static_cast<std::uint8_t>(length >> 8)};
    input.insert(input.end(), value->begin(), value->end());
    write(out / "value_decoder" / k.name, input);
  }
  // A compressed decimal stays vardecimal; xml is binary XML.
  write(out / "value_decoder" / "vardecimal", [] {
    Bytes b = {static_cast<std::uint8_t>(tc::kDecimal), 0x01, 10, 2, 9, 0};
    const Bytes v = cdvalue::vardecimal(false, "1234567", 2);
    b.insert(b.end(), v.begin(), v.end());
    return b;
  }());
  write(out / "value_decoder" / "xml", [] {
    BinaryXmlBuilder xml;
    const std::uint32_t q = xml.qname(u"root");
    xml.element(q).nvarchar(u"value").endElement();
    Bytes b = {static_cast<std::uint8_t>(tc::kXml), 0, 0, 0, 0xFF, 0xFF};
    b.insert(b.end(), xml.bytes().begin(), xml.bytes().end());
    return b;
  }());

  struct Variant {
    const char* name;
    std::uint8_t base;
    const char16_t* text;
  };
  const Variant variants[] = {
      {"int", xtype::kInt, u"42"},
      {"bigint", xtype::kBigInt, u"-5"},
      {"nvarchar", xtype::kNVarChar, u"variant text"},
      {"varchar", xtype::kVarChar, u"abc"},
      {"decimal", xtype::kDecimal, u"3.14"},
      {"float", xtype::kFloat, u"2.5"},
      {"datetime", xtype::kDateTime, u"2024-03-01 10:15:00.123"},
      {"money", xtype::kMoney, u"19.99"},
      {"bit", xtype::kBit, u"1"},
      {"uniqueidentifier", xtype::kUniqueIdentifier, u"6F9619FF-8B86-D011-B42D-00C04FC964FF"},
  };
  ColumnDescription variantColumn;
  variantColumn.type = xtype::kSqlVariant;
  for (const Variant& v : variants) {
    const auto bytes = ValueEncoder::encode(variantColumn, SqlValue::variant(v.base, v.text));
    if (!bytes) {
      std::fprintf(stderr, "cannot encode the sql_variant %s seed\n", v.name);
      failed = true;
      continue;
    }
    write(out / "sql_variant" / v.name, *bytes);
    Bytes input = {static_cast<std::uint8_t>(tc::kSqlVariant), 0, 0, 0, 0x1F, 0x1F};
    input.insert(input.end(), bytes->begin(), bytes->end());
    write(out / "value_decoder" / (std::string("sql_variant_") + v.name), input);
  }
}

void vardecimals(const fs::path& out) {
  struct Case {
    const char* name;
    bool negative;
    const char* digits;
    int scale, precision;
  };
  const Case cases[] = {{"zero", false, "0", 2, 5},
                        {"integer", false, "12345", 0, 9},
                        {"negative_fraction", true, "99", 4, 10},
                        {"wide", false, "12345678901234567890123456789012345678", 6, 38}};
  for (const Case& k : cases) {
    Bytes b = {static_cast<std::uint8_t>(k.scale), static_cast<std::uint8_t>(k.precision - 1)};
    const Bytes v = cdvalue::vardecimal(k.negative, k.digits, k.scale);
    b.insert(b.end(), v.begin(), v.end());
    write(out / "vardecimal" / k.name, b);
  }
}

// SCSU as the writer compresses Latin text, and short streams through the
// dynamic windows, quoting, a window above the BMP and Unicode mode.
void scsuTexts(const fs::path& out) {
  write(out / "scsu" / "latin", cdvalue::unicode(u"Grüße aus Köln"));
  write(out / "scsu" / "german", Bytes{0xD6, 0x6C, 0x20, 0x66, 0x6C, 0x69, 0x65, 0xDF, 0x74});
  write(out / "scsu" / "russian", Bytes{0x12, 0x9C, 0xBE, 0xC1, 0xBA, 0xB2, 0xB0});
  write(out / "scsu" / "japanese", Bytes{0x08, 0x00, 0x1B, 0x4C, 0xEA, 0x16, 0xCA, 0xD3, 0x94, 0x0F, 0x53, 0xEF, 0x61,
                                         0x1B, 0xE5, 0x84, 0xC4, 0x0F, 0x53, 0xEF, 0x61, 0x1B, 0xE5, 0x84, 0xC4});
  write(out / "scsu" / "surrogates",
        Bytes{0x0B, 0x20, 0x00, 0x80, 0x81, 0x0E, 0xD8, 0x00, 0x0F, 0xE0, 0x41, 0xF0, 0xE0, 0x01});
}

void collationLines(const fs::path& out) {
  write(out / "collation_map" / "lines", ascii("Latin1_General_CI_AS\t53256\t1252\r\nChinese_PRC_BIN\t65572\t936\nSQL_"
                                               "Latin1_General_CP1_CI_AS\t872468488\t1252\n"
                                               "broken line\n\tno name\t1\nName\t-7\t+65001\nName\t 4294967297\t0\n"));
}

// LZ77+Huffman streams (three bytes of output size first) of text, a long
// run and bytes that do not compress; and compressed backups wrapping small
// tape-like streams with both filemark sizes.
void compressedStreams(const fs::path& out) {
  Bytes noise(3000);
  std::uint32_t x = 12345;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  const std::pair<const char*, Bytes> inputs[] = {
      {"text", repeated("Order Details 2155 Northwind ", 9000)},
      {"run", Bytes(70000, 0)},
      {"noise", noise},
  };
  for (const auto& [name, data] : inputs) {
    const std::size_t n = data.size();
    Bytes seed = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16)};
    const Bytes packed = XpressHuffmanEncoder::encode(data);
    seed.insert(seed.end(), packed.begin(), packed.end());
    write(out / "xpress" / name, seed);
  }
  for (std::uint32_t filemark : {512u, 4096u}) {
    Bytes stream = repeated("TAPE media header ", filemark == 512 ? 1024 : filemark);
    const Bytes mark = CompressedBackupWriter::softFilemark(filemark);
    const Bytes parts[] = {mark, repeated("page images ", 20000), mark, repeated("end of set ", 1024), mark};
    for (const Bytes& p : parts) stream.insert(stream.end(), p.begin(), p.end());
    write(out / "compressed_backup" / ("filemark_" + std::to_string(filemark)), CompressedBackupWriter::wrap(stream));
  }
}

// Plain backups of the demo database: one set, and two stripes with a
// second set appended.
void tapeBackups(const fs::path& out) {
  const Bytes demo = DatabaseBuilder(demoDatabase()).build().bytes();
  auto setOf = [&](int major) {
    BackupSetOptions set;
    set.majorVersion = major;
    set.files.push_back({1, u"demo", u"C:\\DATA\\demo.mdf", demo, false});
    set.files.push_back({2, u"demo_log", u"C:\\DATA\\demo_log.ldf", {}, true});
    return set;
  };
  BackupOptions one;
  one.sets.push_back(setOf(15));
  write(out / "backup_tape" / "full", BackupWriter(one).write()[0]);
  BackupOptions two;
  two.sets = {setOf(12), setOf(12)};
  two.stripes = 2;
  write(out / "backup_tape" / "stripe", BackupWriter(two).write()[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seeds OUTDIR\n", stderr);
    return 2;
  }
  const fs::path out = argv[1];
  databases(out);
  snapshots(out);
  lobTrees(out);
  values(out);
  vardecimals(out);
  scsuTexts(out);
  collationLines(out);
  compressedStreams(out);
  tapeBackups(out);
  return failed ? 1 : 0;
}
