// The tree filter: matching nodes, the way down to them and what hangs
// below them stay; the rest is hidden.

#include <gtest/gtest.h>

#include "browse/TreeFilter.h"

namespace {

TEST(TreeFilter, KeepsMatchesTheirAncestorsAndTheirSubtrees) {
  ObjectTree tree;
  const TreeNode db = tree.insertFirstChild(kNoNode, u"/data/shop.mdf");
  const TreeNode tables = tree.insertFirstChild(db, u"Tables");
  const TreeNode views = tree.insertFirstChild(db, u"Views");
  const TreeNode vOrders = tree.insertFirstChild(views, u"vOrders");
  const TreeNode user = tree.insertFirstChild(tables, u"User Tables");
  const TreeNode customers = tree.insertFirstChild(user, u"Customers");
  const TreeNode orders = tree.insertFirstChild(user, u"Orders");
  const TreeNode columns = tree.insertFirstChild(customers, u"Columns");
  const TreeNode email = tree.insertFirstChild(columns, u"Email  varchar(120)");
  const TreeNode name = tree.insertFirstChild(columns, u"Name  nvarchar(100)");
  const TreeNode all[] = {db, tables, views, vOrders, user, customers, orders, columns, email, name};

  struct Case {
    std::u16string text;
    std::unordered_set<TreeNode> shown;
  };
  const Case cases[] = {
      {u"", {all, all + std::size(all)}},
      // A table by its name: the way down, and its structure below it.
      {u"CUSTOM", {db, tables, user, customers, columns, email, name}},
      // Names in two groups.
      {u"orders", {db, tables, user, orders, views, vOrders}},
      // A column of an opened table: the table and the way down stay.
      {u"email", {db, tables, user, customers, columns, email}},
      {u"nothing", {db}},
  };
  for (const Case& c : cases) EXPECT_EQ(visibleTreeNodes(tree, c.text), c.shown);
}

}  // namespace
