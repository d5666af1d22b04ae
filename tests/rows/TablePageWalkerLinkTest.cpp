// A next-page link is only as good as the page it leads to: a damaged link
// into another table's page, or to an old copy of the table's own page that
// its allocation no longer holds, must not hand that page's records out as
// the table's rows. The chain is cut there, reported, and the table's other
// pages still come through its IAM.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "engine/DamageReport.h"

namespace {

using namespace rowstest;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;

constexpr std::size_t kPage = 8192;

void putNext(std::vector<std::uint8_t>& b, std::uint32_t page, std::uint32_t next) {
  for (int i = 0; i < 4; ++i) b[page * kPage + 16 + i] = static_cast<std::uint8_t>(next >> (8 * i));
}

synth::TableDescription clusteredTable(const std::u16string& name, char16_t letter, bool staleCopies) {
  synth::TableDescription t;
  t.name = name;
  t.columns = {column(u"Id", kInt, 0, false), column(u"Name", kNVarChar, 300)};
  t.indexes = {{u"PK_" + name, {u"Id"}, true, true, true, false}};
  for (int i = 1; i <= 120; ++i) {
    const std::string id = std::to_string(i);
    t.rows.push_back({v(std::u16string(id.begin(), id.end())), v(std::u16string(250, letter))});
  }
  t.staleCopies = staleCopies;
  return t;
}

struct Walked {
  std::multiset<std::vector<std::u16string>> rows;
  std::set<std::int32_t> pages;
  DamageReport report;
};

Walked walkItems(std::vector<std::uint8_t> bytes, int recoveryMode) {
  Walked out;
  OpenedDatabase db;
  db.app.recoveryMode = recoveryMode;
  db.open(std::move(bytes));
  ObjectEntry object = db.catalog->findObject(u"Items", u"U ");
  EXPECT_NE(object.objectId, -1);
  db.catalog->buildTableDefinition(object);
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &out.report);
  walk.run([&](const PageRef& page, std::vector<MaterializedRow>& rows) {
    if (!rows.empty()) out.pages.insert(page.pageNumber);
    for (const MaterializedRow& r : rows) out.rows.insert(texts(r));
  });
  return out;
}

struct LinkCase {
  const char* what;
  bool staleCopies;
  // Rewrites a link; returns the page the link now leads to.
  std::function<std::uint32_t(std::vector<std::uint8_t>&, const synth::BuiltTable& items,
                              const synth::BuiltTable& other)>
      damage;
};

TEST(TablePageWalkerLink, ALinkToAPageOfAnotherUnitCutsTheChainAndTheIamGoesOn) {
  const std::vector<LinkCase> cases = {
      {"a link into another table's first page", false,
       [](auto& b, const auto& items, const auto& other) {
         putNext(b, items.dataPages.at(1), other.dataPages.at(0));
         return other.dataPages.at(0);
       }},
      {"links of every page looped into another table's pages", false,
       [](auto& b, const auto& items, const auto& other) {
         for (std::size_t k = 0; k + 1 < items.dataPages.size(); ++k)
           putNext(b, items.dataPages[k], other.dataPages.at(k % other.dataPages.size()));
         return other.dataPages.at(0);
       }},
      {"a link to an old copy of the table's own page", true,
       [](auto& b, const auto& items, const auto&) {
         putNext(b, items.dataPages.at(0), items.stalePages.at(1));
         return items.stalePages.at(1);
       }},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    synth::DatabaseDescription d;
    d.tables = {clusteredTable(u"Items", u'a', c.staleCopies), clusteredTable(u"Other", u'z', false)};
    synth::DatabaseBuilder builder(d);
    std::vector<std::uint8_t> bytes = builder.build().bytes();
    const synth::BuiltTable& items = builder.tables().at(0);
    const synth::BuiltTable& other = builder.tables().at(1);
    ASSERT_GE(items.dataPages.size(), 4u);
    const Walked sound = walkItems(bytes, kStandardRecovery);
    ASSERT_EQ(sound.rows.size(), 120u);
    ASSERT_TRUE(sound.report.empty()) << sound.report.toTsv();

    const std::uint32_t foreign = c.damage(bytes, items, other);
    const Walked damaged = walkItems(bytes, kStandardRecovery);
    EXPECT_EQ(damaged.rows, sound.rows) << "exactly the table's own rows, each once";
    EXPECT_EQ(damaged.pages.count(static_cast<std::int32_t>(foreign)), 0u);
    const std::set<std::int32_t> own(items.dataPages.begin(), items.dataPages.end());
    EXPECT_EQ(damaged.pages, own);
    bool named = false;
    for (const DamageEntry& e : damaged.report.entries())
      named = named || (e.kind == DamageKind::OtherUnitSkipped && e.page == static_cast<std::int32_t>(foreign));
    EXPECT_TRUE(named) << damaged.report.toTsv();

    // Advanced mode reads the pages the sweep filed for the table and
    // follows no link.
    if (!c.staleCopies) {
      EXPECT_EQ(walkItems(bytes, kAdvancedRecovery).rows, sound.rows);
    }
  }
}

}  // namespace
