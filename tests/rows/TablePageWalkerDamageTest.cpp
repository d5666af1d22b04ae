// Each place a table's rows skip something leaves its own entry in the damage
// report: writer-made databases, one kind of damage each, walked as every
// export walks them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "engine/DamageReport.h"
#include "rows/BinaryXmlDecoder.h"

namespace {

using namespace rowstest;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;
using synth::xtype::kXml;

// All offsets below count from the start of a page, so page p begins at byte p * kPage of the file
// image.
constexpr std::size_t kPage = 8192;
// A page number far past the end of any file these small tables produce; the cases use it for
// links that must lead out of the file.
constexpr std::int32_t kFarPage = 9999999;

// put16, put32 and get16 read and write little-endian values at byte offset `at` inside one page.
// Callers keep `at` plus the value's width below kPage so the bytes stay on that page.
void put16(std::vector<std::uint8_t>& b, std::uint32_t page, std::size_t at, std::uint16_t v) {
  b[page * kPage + at] = static_cast<std::uint8_t>(v);
  b[page * kPage + at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t page, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[page * kPage + at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::vector<std::uint8_t>& b, std::uint32_t page, std::size_t at) {
  return static_cast<std::uint16_t>(b[page * kPage + at] | (b[page * kPage + at + 1] << 8));
}

// Each shape is one kind of table a damage case starts from. The Legacy shapes differ from
// Clustered only in the database version, and LegacyWithStaleCopies also in the staleCopies flag.
enum class Shape { Clustered, Heap, HeapWithForwardedRow, LargeValues, XmlValue, Legacy, LegacyWithStaleCopies };

// Builds one table, Items, with an int Id and a Name. Each Name holds one letter repeated; the
// letter cycles through the alphabet by row number. 120 rows of 250 UTF-16 units (about 500 bytes
// each) fill several pages, which the three-page assertion in the first test relies on.
synth::DatabaseDescription databaseOf(Shape shape) {
  synth::DatabaseDescription d;
  synth::TableDescription t;
  t.name = u"Items";
  t.columns = {column(u"Id", kInt, 0, false), column(u"Name", kNVarChar, 300)};
  // LargeValues turns Name into a max-length nvarchar. Its values of 12000 units are 24000 bytes,
  // more than a whole 8192-byte page.
  if (shape == Shape::LargeValues) t.columns[1] = column(u"Name", kNVarChar, synth::kMaxLength);
  if (shape == Shape::XmlValue) t.columns[1] = column(u"Name", kXml);
  const bool heap = shape == Shape::Heap || shape == Shape::HeapWithForwardedRow;
  // Only the two heap shapes go without the PK_Items index on Id.
  if (!heap) t.indexes = {{u"PK_Items", {u"Id"}, true, true, true, false}};
  // The large and xml shapes get three rows, which the tests below expect back as rowsDelivered.
  const int rows = shape == Shape::LargeValues || shape == Shape::XmlValue ? 3 : 120;
  for (int i = 1; i <= rows; ++i) {
    std::u16string name(shape == Shape::LargeValues ? 12000 : 250, static_cast<char16_t>(u'a' + i % 26));
    synth::SqlValue value = v(name);
    // A binary xml value that stops inside its first element.
    if (shape == Shape::XmlValue) value = synth::SqlValue::raw({0xDF, 0xFF, 0x01, 0xB0, 0x04, 0xF0, 0xFF, 0xFF});
    const std::string id = std::to_string(i);
    t.rows.push_back({v(std::u16string(id.begin(), id.end())), value});
  }
  // Only row 3 is listed for forwarding.
  if (shape == Shape::HeapWithForwardedRow) t.forwardedRows = {3};
  if (shape == Shape::Legacy || shape == Shape::LegacyWithStaleCopies) d.version = 539;
  // staleCopies is set on every shape, false except for LegacyWithStaleCopies, so no other shape
  // gets stale pages.
  t.staleCopies = shape == Shape::LegacyWithStaleCopies;
  d.tables = {t};
  return d;
}

// One damage scenario. `damage` edits the file image in place, using the page numbers the builder
// reports for the table. `kind` is the entry kind that must appear in the report afterwards.
struct DamageCase {
  const char* what;
  Shape shape;
  std::function<void(std::vector<std::uint8_t>&, const synth::BuiltTable&)> damage;
  DamageKind kind;
  // The page the entry must name; -1: any.
  std::function<std::int64_t(const synth::BuiltTable&)> page;
};

std::int64_t anyPage(const synth::BuiltTable&) { return -1; }

// Built once on first call. Where an entry is expected depends on the case. A zeroed chain page is
// named itself, while a link out of the file names the page holding the link. A loop names the
// page it leads back to, and an IAM link out of the file names the far page itself.
const std::vector<DamageCase>& cases() {
  static const std::vector<DamageCase> all = {
      {"a zeroed page in the middle of the chain", Shape::Clustered,
       [](auto& b, const auto& t) { std::fill_n(b.begin() + t.dataPages[1] * kPage, kPage, 0); }, DamageKind::ChainCut,
       [](const auto& t) { return std::int64_t(t.dataPages[1]); }},
      {"a chain link back to its first page", Shape::Clustered,
       [](auto& b, const auto& t) { put32(b, t.dataPages[1], 16, t.dataPages[0]); }, DamageKind::LoopCut,
       [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"a chain link out of the file", Shape::Clustered,
       [](auto& b, const auto& t) { put32(b, t.dataPages[0], 16, kFarPage); }, DamageKind::ChainCut,
       [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"a slot offset inside the page header", Shape::Clustered,
       [](auto& b, const auto& t) { put16(b, t.dataPages[0], kPage - 2, 40); }, DamageKind::SlotOutsidePage,
       [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"a record with more variable columns than columns", Shape::Clustered,
       [](auto& b, const auto& t) {
         // Slot 0's record offset sits in the last two bytes of the page.
         const std::uint32_t p = t.dataPages[0];
         const std::size_t rec = get16(b, p, kPage - 2);
         const std::size_t count = rec + get16(b, p, rec + 2);  // the column count after the fixed data
         // Two columns need a one-byte null bitmap. The word after it is overwritten with 50, far
         // more variable columns than the table's two.
         put16(b, p, count + 2 + 1, 50);                        // behind a one-byte null bitmap
       },
       DamageKind::RecordMalformed, [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"a forwarded row whose page is zeroed", Shape::HeapWithForwardedRow,
       [](auto& b, const auto& t) { std::fill_n(b.begin() + t.dataPages.back() * kPage, kPage, 0); },
       DamageKind::ForwardingTargetUnreadable, anyPage},
      {"large values whose text pages are zeroed", Shape::LargeValues,
       [](auto& b, const auto&) {
         // Walks the whole image page by page and zeroes every page whose byte 1 is 3, the pages
         // this case treats as text pages. No large value can then be read in full.
         for (std::size_t p = 0; p * kPage < b.size(); ++p)
           if (b[p * kPage + 1] == 3) std::fill_n(b.begin() + p * kPage, kPage, 0);
       },
       DamageKind::LargeValueIncomplete, [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"an xml value cut inside its first element", Shape::XmlValue, [](auto&, const auto&) {},
       DamageKind::XmlValueIncomplete, anyPage},
      {"a data page of another unit among the heap's pages", Shape::Heap,
       [](auto& b, const auto& t) { put32(b, t.dataPages[1], 24, t.objectId + 7); }, DamageKind::OtherUnitSkipped,
       [](const auto& t) { return std::int64_t(t.dataPages[1]); }},
      {"an IAM chain linked out of the file", Shape::Heap,
       [](auto& b, const auto& t) { put32(b, t.iamPage, 16, kFarPage); }, DamageKind::PageUnreadable,
       [](const auto&) { return std::int64_t(kFarPage); }},
      {"a header with a negative free count", Shape::Heap,
       [](auto& b, const auto& t) { put16(b, t.dataPages[0], 28, 0x8000); }, DamageKind::HeaderOutOfRange,
       [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"a page marked as checksummed whose checksum is wrong", Shape::Clustered,
       [](auto& b, const auto& t) { put16(b, t.dataPages[0], 4, get16(b, t.dataPages[0], 4) | 0x200); },
       DamageKind::ChecksumMismatch, [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"torn-page bits that disagree", Shape::Legacy,
       [](auto& b, const auto& t) { b[t.dataPages[0] * kPage + 3 * 512 + 511] ^= 0x3; }, DamageKind::ChecksumMismatch,
       [](const auto& t) { return std::int64_t(t.dataPages[0]); }},
      {"an old copy of a moved page", Shape::LegacyWithStaleCopies, [](auto&, const auto&) {},
       DamageKind::StaleCopySkipped, [](const auto& t) { return std::int64_t(t.stalePages.at(0)); }},
  };
  return all;
}

// Each case builds a fresh database, damages it, opens it and walks every row with a callback that
// discards them. The report must then hold at least one entry of the expected kind on the expected
// page (any page when page() returns -1). Every such entry must name the table's object id and
// carry detail text.
TEST(TablePageWalkerDamage, EachSkipLeavesItsKindOfEntry) {
  for (const DamageCase& c : cases()) {
    SCOPED_TRACE(c.what);
    synth::DatabaseBuilder builder(databaseOf(c.shape));
    std::vector<std::uint8_t> bytes = builder.build().bytes();
    const synth::BuiltTable& table = builder.tables().at(0);
    // The large and xml shapes have three rows, so one data page is enough. The others need three,
    // because cases index dataPages[1].
    ASSERT_GE(table.dataPages.size(), c.shape == Shape::LargeValues || c.shape == Shape::XmlValue ? 1u : 3u);
    c.damage(bytes, table);

    OpenedDatabase db;
    db.open(std::move(bytes));
    // findObject gives objectId -1 when Items is not found. The assertion stops that case before
    // any walk.
    ObjectEntry object = db.catalog->findObject(u"Items", u"U ");
    ASSERT_NE(object.objectId, -1);
    db.catalog->buildTableDefinition(object);
    DamageReport report;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &report);
    // Rows are discarded. Only the report and rowsDelivered are checked.
    walk.run([](const PageRef&, std::vector<MaterializedRow>&) {});

    const std::int64_t page = c.page(table);
    bool found = false;
    for (const DamageEntry& e : report.entries()) {
      // Entries of other kinds, or on other pages, are passed over. A damage that also leaves
      // extra entries still passes.
      if (e.kind != c.kind || (page >= 0 && e.page != page)) continue;
      found = true;
      EXPECT_EQ(e.objectId, object.objectId) << "the entry names the table";
      EXPECT_FALSE(e.detail.empty());
    }
    // On failure the whole report is printed as TSV, to show which kinds and pages did appear.
    EXPECT_TRUE(found) << "no " << damageKindName(c.kind) << " entry for page " << page << "; report:\n"
                       << report.toTsv();
    // The table's other pages still give their rows.
    EXPECT_GT(walk.rowsDelivered, 0);
  }
}

// An undamaged database must give an empty report and every row. XmlValue and
// LegacyWithStaleCopies are left out: the first stores a cut xml value by construction, and the
// second holds stale copies that are reported as skipped.
TEST(TablePageWalkerDamage, AnUndamagedDatabaseReportsNothing) {
  for (Shape shape : {Shape::Clustered, Shape::Heap, Shape::HeapWithForwardedRow, Shape::LargeValues, Shape::Legacy}) {
    OpenedDatabase db;
    db.open(build(databaseOf(shape)));
    db.catalog->buildTableDefinition(db.catalog->findObject(u"Items", u"U "));
    DamageReport report;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &report);
    walk.run([](const PageRef&, std::vector<MaterializedRow>&) {});
    EXPECT_TRUE(report.empty()) << static_cast<int>(shape) << "\n" << report.toTsv();
    // Three rows for LargeValues, 120 for every other shape in the list.
    EXPECT_EQ(walk.rowsDelivered, shape == Shape::LargeValues ? 3 : 120);
  }
}

TEST(TablePageWalkerDamage, AnIncompleteLargeValueIsShownAsFarAsItWasRead) {
  synth::DatabaseBuilder builder(databaseOf(Shape::LargeValues));
  std::vector<std::uint8_t> bytes = builder.build().bytes();
  // Zero only the last text page: the first pieces of some value survive.
  std::size_t last = 0;
  // `last` ends as the highest page whose byte 1 is 3. It stays 0 when there is none, which the
  // assertion rejects.
  for (std::size_t p = 0; p * kPage < bytes.size(); ++p)
    if (bytes[p * kPage + 1] == 3) last = p;
  ASSERT_NE(last, 0u);
  std::fill_n(bytes.begin() + last * kPage, kPage, 0);
  OpenedDatabase db;
  db.open(std::move(bytes));
  db.catalog->buildTableDefinition(db.catalog->findObject(u"Items", u"U "));
  DamageReport report;
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &report);
  std::size_t shortened = 0;
  // Counts rows whose Name text is non-empty yet shorter than the full 12000 units, that is,
  // values cut short but kept.
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    for (const MaterializedRow& r : rows)
      if (!r.columns[1].valueText.empty() && r.columns[1].valueText.size() < 12000) ++shortened;
  });
  // The lost text page shortens values but drops no row.
  EXPECT_EQ(walk.rowsDelivered, 3);
  EXPECT_GE(shortened, 1u) << "the value keeps the pieces that were read";
  EXPECT_GE(report.count(DamageKind::LargeValueIncomplete), 1u);
}

}  // namespace
