// The export reads the object tree's check marks per group in display order.

#include <gtest/gtest.h>

#include "export/scripts/TreeSelection.h"

namespace {

ObjectEntry object(std::int32_t id, const char16_t* code, const char16_t* name) {
  ObjectEntry o;
  o.objectId = id;
  o.typeCode = code;
  o.name = name;
  return o;
}

TEST(TreeSelection, CheckedChildrenOfEachGroupInDisplayOrder) {
  DatabaseObjectTree tree;
  tree.addTreeRoots(u"/data/shop.mdf");
  const ObjectEntry objects[] = {object(1, u"U ", u"a"), object(2, u"U ", u"b"), object(3, u"V ", u"a"),
                                 object(4, u"V ", u"c")};
  for (const ObjectEntry& o : objects) {
    const TreeNode group = tree.groupFor(o.typeCode);
    const TreeNode node = tree.model.insertFirstChild(group, o.name, 1);
    if (o.typeCode == u"U ") tree.model.insertFirstChild(node, u"Columns");
    tree.objectsInTreeOrder.push_back(o);
  }
  tree.model.setChecked(tree.groups.userTables, true);
  for (TreeNode n : tree.model.children(tree.groups.views))
    if (tree.model.label(n) == u"a") tree.model.setChecked(n, true);
  TreeSelection selection(tree);
  const auto tables = selection.checkedObjects(TreeGroup::UserTables);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].objectId, 2);  // inserted last, shown first
  EXPECT_EQ(tables[1].objectId, 1);
  const auto views = selection.checkedObjects(TreeGroup::Views);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].objectId, 3);  // the view "a", not the table "a"
  EXPECT_TRUE(selection.checkedObjects(TreeGroup::Triggers).empty());
  EXPECT_EQ(selection.objectCount(), 4);
}

}  // namespace
