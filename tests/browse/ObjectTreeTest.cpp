// The checkable tree model: display order, one-level sort and the check
// record rules the exports rely on.

#include <gtest/gtest.h>

#include "browse/ObjectTree.h"

namespace {

std::vector<std::u16string> labels(const ObjectTree& t, TreeNode node) {
  std::vector<std::u16string> out;
  for (TreeNode c : t.children(node)) out.push_back(t.label(c));
  return out;
}

// User Tables with two tables, each with a "Columns" node and two column
// entries under it.
struct SmallTree {
  ObjectTree t;
  TreeNode root, group, tableA, tableB, colsA, colsB;
  SmallTree() {
    root = t.insertFirstChild(kNoNode, u"db.mdf");
    group = t.insertFirstChild(root, u"User Tables");
    tableA = t.insertFirstChild(group, u"A", 1);
    colsA = t.insertFirstChild(tableA, u"Columns");
    t.insertFirstChild(colsA, u"a2");
    t.insertFirstChild(colsA, u"a1");
    tableB = t.insertFirstChild(group, u"B", 1);
    colsB = t.insertFirstChild(tableB, u"Columns");
    t.insertFirstChild(colsB, u"b1");
  }
};

TEST(ObjectTreeTest, EveryInsertionBecomesTheFirstChild) {
  ObjectTree t;
  TreeNode root = t.insertFirstChild(kNoNode, u"r");
  for (const char16_t* l : {u"a", u"b", u"c"}) t.insertFirstChild(root, l, 1);
  EXPECT_EQ(labels(t, root), (std::vector<std::u16string>{u"c", u"b", u"a"}));
  EXPECT_EQ(t.label(t.firstChild(root)), u"c");
  EXPECT_EQ(t.insertFirstChild(9999, u"orphan"), kNoNode);  // unknown parent
}

TEST(ObjectTreeTest, SortIsOneLevelAscendingAndIgnoresAsciiCase) {
  ObjectTree t;
  TreeNode root = t.insertFirstChild(kNoNode, u"r");
  TreeNode b = t.insertFirstChild(root, u"b");
  t.insertFirstChild(b, u"z");
  t.insertFirstChild(b, u"y");
  t.insertFirstChild(root, u"C");
  t.insertFirstChild(root, u"a");
  t.sortChildren(root);
  EXPECT_EQ(labels(t, root), (std::vector<std::u16string>{u"a", u"b", u"C"}));
  EXPECT_EQ(labels(t, b), (std::vector<std::u16string>{u"y", u"z"}));  // already so: inserted last-first
  t.insertFirstChild(b, u"zz");
  t.sortChildren(root);
  EXPECT_EQ(labels(t, b).front(), u"zz");  // the grandchildren stay as they were
}

TEST(ObjectTreeTest, CheckingAGroupChecksEverythingBelowIt) {
  SmallTree s;
  EXPECT_EQ(s.t.descendantCount(s.group), 7);
  s.t.setChecked(s.group, true);
  for (TreeNode n : {s.group, s.tableA, s.tableB, s.colsA, s.colsB}) {
    EXPECT_TRUE(s.t.isChecked(n));
    EXPECT_EQ(s.t.checkBoxState(n), CheckBoxState::Checked);
  }
  // The root's own mark stays clear, yet it reports checked: all of its
  // descendants are.
  EXPECT_TRUE(s.t.isChecked(s.root));
  EXPECT_FALSE(s.t.ownMark(s.root));
  EXPECT_EQ(s.t.countChecked(), 9);  // every node of the tree
}

TEST(ObjectTreeTest, UncheckingOneColumnsNodeLeavesItsAncestorsPartlyChecked) {
  // As after a run: each table's only child is its (still empty) "Columns".
  ObjectTree t;
  TreeNode users = t.insertFirstChild(kNoNode, u"User Tables");
  TreeNode a = t.insertFirstChild(users, u"A", 1);
  TreeNode colsA = t.insertFirstChild(a, u"Columns");
  TreeNode b = t.insertFirstChild(users, u"B", 1);
  t.insertFirstChild(b, u"Columns");
  t.setChecked(users, true);
  t.toggleCheck(colsA);
  EXPECT_EQ(t.selected(), colsA);  // a box click selects the node
  EXPECT_FALSE(t.isChecked(colsA));
  EXPECT_FALSE(t.isChecked(a));
  EXPECT_FALSE(t.isChecked(users));
  EXPECT_EQ(t.checkBoxState(a), CheckBoxState::Unchecked);  // its only descendant is clear
  EXPECT_EQ(t.checkBoxState(users), CheckBoxState::PartlyChecked);
  EXPECT_TRUE(t.isChecked(b));
  EXPECT_EQ(t.checkedDescendantCount(users), 4 - 1);
  t.toggleCheck(colsA);
  EXPECT_TRUE(t.isChecked(users));
}

TEST(ObjectTreeTest, UncheckingOneColumnEntryLeavesEveryAncestorPartlyChecked) {
  SmallTree s;
  s.t.setChecked(s.group, true);
  s.t.toggleCheck(s.t.firstChild(s.colsA));
  for (TreeNode n : {s.colsA, s.tableA, s.group, s.root}) {
    EXPECT_FALSE(s.t.isChecked(n));
    EXPECT_EQ(s.t.checkBoxState(n), CheckBoxState::PartlyChecked);
  }
  EXPECT_TRUE(s.t.isChecked(s.tableB));
  EXPECT_EQ(s.t.checkedDescendantCount(s.group), 7 - 1);
}

TEST(ObjectTreeTest, NodesAddedUnderACheckedTableMakeItReportUnchecked) {
  SmallTree s;
  s.t.setChecked(s.tableB, true);
  EXPECT_TRUE(s.t.isChecked(s.tableB));
  EXPECT_EQ(s.t.checkBoxState(s.group), CheckBoxState::PartlyChecked);
  TreeNode pk = s.t.insertFirstChild(s.tableB, u"PrimaryKey");
  EXPECT_FALSE(s.t.isChecked(pk));
  EXPECT_TRUE(s.t.ownMark(s.tableB));
  EXPECT_FALSE(s.t.isChecked(s.tableB));
  EXPECT_EQ(s.t.checkBoxState(s.tableB), CheckBoxState::PartlyChecked);
  s.t.setChecked(pk, true);
  EXPECT_TRUE(s.t.isChecked(s.tableB));
}

TEST(ObjectTreeTest, CountCheckedCountsLeavesByTheirOwnMark) {
  SmallTree s;
  EXPECT_EQ(s.t.countChecked(), 0);
  TreeNode b1 = s.t.firstChild(s.colsB);
  s.t.toggleCheck(b1);
  // b1, and Columns whose only descendant it is; B's descendants are
  // Columns and b1, and Columns' own mark is still clear.
  EXPECT_EQ(s.t.countChecked(), 2);
  s.t.clear();
  EXPECT_EQ(s.t.size(), 0u);
  EXPECT_EQ(s.t.countChecked(), 0);
  EXPECT_FALSE(s.t.contains(b1));
}

TEST(ObjectTreeTest, ObserverHearsOfChanges) {
  ObjectTree t;
  std::vector<TreeNode> heard;
  t.onChange = [&](TreeNode n) { heard.push_back(n); };
  TreeNode r = t.insertFirstChild(kNoNode, u"r");
  TreeNode c = t.insertFirstChild(r, u"c");
  t.setBold(c, true);
  EXPECT_EQ(heard, (std::vector<TreeNode>{kNoNode, r, c}));
  EXPECT_TRUE(t.bold(c));
}

}  // namespace
