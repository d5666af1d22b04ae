// The object tree of a run: fixed groups, placement by type code, display
// order, bold tables, progress and output lines.

#include <gtest/gtest.h>

#include "BrowseTestSupport.h"
#include "browse/DatabaseObjectTree.h"

namespace {

using browsetest::Browse;

ObjectEntry object(std::int32_t id, const std::u16string& code, const std::u16string& name) {
  ObjectEntry o;
  o.objectId = id;
  o.typeCode = code;
  o.name = name;
  return o;
}

struct HandCatalog {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui{&app};
  Catalog catalog;
  DatabaseObjectTree tree;
  std::vector<std::u16string> labels(TreeNode n) const {
    std::vector<std::u16string> out;
    for (TreeNode c : tree.model.children(n)) out.push_back(tree.model.label(c));
    return out;
  }
};

TEST(DatabaseObjectTreeTest, GroupsAndObjectsShowInTheirDisplayOrder) {
  HandCatalog h;
  h.catalog.objects = {
      object(10, u"V ", u"a"),  object(11, u"V ", u"b"),  object(12, u"V ", u"c"),  object(20, u"P ", u"a"),
      object(21, u"P ", u"c"),  object(22, u"P ", u"b"),  object(30, u"TF", u"tf"), object(31, u"FN", u"fn"),
      object(32, u"IF", u"if"), object(40, u"TR", u"t1"), object(41, u"TR", u"t2"), object(50, u"D ", u"d1"),
      object(51, u"D ", u"d2"), object(60, u"PK", u"pk"), object(61, u"V ", u""),   object(70, u"v ", u"lower")};
  h.tree.addTreeRoots(u"C:\\data\\x.mdf");
  ASSERT_TRUE(h.tree.buildObjectTree(h.catalog, h.app, h.ui));
  const TreeGroups& g = h.tree.groups;
  EXPECT_EQ(h.tree.model.label(g.root), u"C:\\data\\x.mdf");
  EXPECT_EQ(h.labels(g.root), (std::vector<std::u16string>{u"Views", u"Programmability", u"Tables"}));
  EXPECT_EQ(h.labels(g.programmability),
            (std::vector<std::u16string>{u"Triggers", u"Default", u"Store Procedure", u"Function"}));
  EXPECT_EQ(h.labels(g.tables), (std::vector<std::u16string>{u"System Tables", u"User Tables"}));
  // Views, triggers and defaults in reverse catalog order; procedures and
  // functions sorted.
  EXPECT_EQ(h.labels(g.views), (std::vector<std::u16string>{u"c", u"b", u"a"}));
  EXPECT_EQ(h.labels(g.storeProcedure), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(h.labels(g.function), (std::vector<std::u16string>{u"fn", u"if", u"tf"}));
  EXPECT_EQ(h.labels(g.triggers), (std::vector<std::u16string>{u"t2", u"t1"}));
  EXPECT_EQ(h.labels(g.defaults), (std::vector<std::u16string>{u"d2", u"d1"}));
  EXPECT_EQ(h.tree.model.itemData(h.tree.model.firstChild(g.views)), 1);
  // Named objects are listed in catalog order, with or without a node.
  ASSERT_EQ(h.tree.objectsInTreeOrder.size(), 15u);
  EXPECT_EQ(h.tree.objectsInTreeOrder.back().name, u"lower");
  EXPECT_EQ(h.tree.objectsInTreeOrder[13].typeCode, u"PK");

  EXPECT_EQ(h.ui.outputRows(), (std::vector<std::u16string>{u"Creating Tree.........", u"Process done........."}));
  auto ranges = h.ui.eventsOf("range");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].b, 16);
  EXPECT_EQ(h.ui.eventsOf("position").back().a, 16);
}

TEST(DatabaseObjectTreeTest, OnlyKeysStillCountAsABuild) {
  HandCatalog h;
  h.catalog.objects = {object(60, u"PK", u"PK_x"), object(61, u"UQ", u"")};
  h.tree.addTreeRoots(u"p");
  EXPECT_TRUE(h.tree.buildObjectTree(h.catalog, h.app, h.ui));
  EXPECT_EQ(h.tree.model.size(), 10u);  // the fixed nodes only
}

TEST(DatabaseObjectTreeTest, NoNamedObjectOrNoObjectAtAllFails) {
  HandCatalog unnamed;
  unnamed.catalog.objects = {object(1, u"U ", u""), object(2, u"V ", u"")};
  unnamed.tree.addTreeRoots(u"p");
  EXPECT_FALSE(unnamed.tree.buildObjectTree(unnamed.catalog, unnamed.app, unnamed.ui));
  EXPECT_EQ(unnamed.ui.outputRows().size(), 2u);  // the build ran

  HandCatalog empty;
  empty.tree.addTreeRoots(u"p");
  EXPECT_FALSE(empty.tree.buildObjectTree(empty.catalog, empty.app, empty.ui));
  EXPECT_TRUE(empty.ui.events().empty());  // returns at once: no progress, no line
}

TEST(DatabaseObjectTreeTest, TablesHoldingRowsAreBoldAndGetAColumnsNode) {
  synth::DatabaseDescription d;
  // The only data page of "Empty" is zeroed, so the sweep finds none.
  d.tables = {browsetest::numberedTable(u"Full", 3), browsetest::numberedTable(u"Empty", 3)};
  d.damage = {{u"Empty", 0, synth::PageDamage::kZeroed}};
  Browse b;
  ASSERT_TRUE(b.open(d));
  TreeNode full = b.userTable(u"Full");
  TreeNode empty = b.userTable(u"Empty");
  ASSERT_NE(full, kNoNode);
  ASSERT_NE(empty, kNoNode);
  EXPECT_TRUE(b.tree.bold(full));
  EXPECT_FALSE(b.tree.bold(empty));
  EXPECT_EQ(b.labels(full), (std::vector<std::u16string>{u"Columns"}));
  EXPECT_EQ(b.tree.itemData(b.tree.firstChild(full)), 0);
  // User tables are sorted after the build.
  EXPECT_EQ(b.labels(b.browser.tree.groups.userTables), (std::vector<std::u16string>{u"Empty", u"Full"}));
  EXPECT_FALSE(b.labels(b.browser.tree.groups.systemTables).empty());
}

}  // namespace
