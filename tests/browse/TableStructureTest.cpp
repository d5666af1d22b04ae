// The structure nodes under a table and the texts their clicks show.

#include <gtest/gtest.h>

#include "BrowseTestSupport.h"
#include "browse/TableStructure.h"
#include "common/TypeClass.h"

namespace {

using namespace browsetest;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;

// The node shows the declared type and the key marks; hovering shows the
// type as stored (its bytes).
TEST(TableStructureTest, ColumnTextsCarryTheirDeclaredTypeAndKeyMarks) {
  struct Case {
    const char* what;
    ColumnDefinition column;
    std::u16string text;
    std::u16string stored;
  };
  auto col = [](std::u16string name, int typeIndex, std::u16string type, std::int16_t maxLength = 0) {
    ColumnDefinition c;
    c.name = std::move(name);
    c.typeIndex = typeIndex;
    c.typeText = std::move(type);
    c.maxLength = maxLength;
    return c;
  };
  ColumnDefinition pk = col(u"id", tc::kInt, u"int(4)");
  pk.isPrimaryKey = 1;
  pk.isUniqueIndexKey = 1;  // the primary key wins
  ColumnDefinition uqc = col(u"code", tc::kNVarChar, u"nvarchar(40)", 40);
  uqc.isUniqueConstraintKey = 1;
  ColumnDefinition uqi = col(u"code2", tc::kChar, u"char(3)", 3);
  uqi.isUniqueIndexKey = 1;
  ColumnDefinition fk = col(u"cust", tc::kInt, u"int(4)");
  fk.isForeignKey = 1;
  fk.referencedTable = u"Customers";
  fk.referencedColumn = u"id";
  ColumnDefinition pkfk = fk;
  pkfk.isPrimaryKey = 1;
  ColumnDefinition stamp = col(u"at", tc::kDateTime2, u"datetime2(8)");
  stamp.scale = 7;
  ColumnDefinition price = col(u"price", tc::kDecimal, u"decimal(5)");
  price.precision = 9;
  price.scale = 2;
  const Case cases[] = {
      {"plain", col(u"n", tc::kMoney, u"money(8)"), u"n  money", u"n  money(8)"},
      {"primary key", pk, u"id  int[Primary Key]", u"id  int(4)[Primary Key]"},
      {"unique constraint", uqc, u"code  nvarchar(20)[Unique]", u"code  nvarchar(40)[Unique]"},
      {"unique index", uqi, u"code2  char(3)[Unique]", u"code2  char(3)[Unique]"},
      {"foreign key", fk, u"cust  int  (foreign key) references Customers( id)",
       u"cust  int(4)  (foreign key) references Customers( id)"},
      {"both", pkfk, u"cust  int[Primary Key]  (foreign key) references Customers( id)",
       u"cust  int(4)[Primary Key]  (foreign key) references Customers( id)"},
      {"scale", stamp, u"at  datetime2(7)", u"at  datetime2(8)"},
      {"precision and scale", price, u"price  decimal(9,2)", u"price  decimal(5)"},
      {"no name", col(u"", tc::kInt, u"int(4)"), u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableStructure::columnText(c.column), c.text) << c.what;
    EXPECT_EQ(TableStructure::storedColumnText(c.column), c.stored) << c.what;
  }
}

synth::DatabaseDescription shopDatabase() {
  synth::DatabaseDescription d;
  synth::TableDescription customers;
  customers.name = u"Customers";
  customers.columns = {column(u"id", kInt, 0, false), column(u"name", kNVarChar, 20)};
  customers.indexes = {{u"PK_Customers", {u"id"}, true, true, true, false}};
  customers.rows = {{num(1), text(u"Ann")}};

  synth::TableDescription orders;
  orders.name = u"Orders";
  orders.columns = {column(u"oid", kInt, 0, false), column(u"cid", kInt), column(u"code", kNVarChar, 20),
                    column(u"qty", kInt)};
  orders.indexes = {{u"PK_Orders", {u"oid"}, true, true, true, false},
                    {u"UQ_Orders_code", {u"code"}, false, true, false, true}};
  orders.foreignKeys = {{u"FK_Orders_Customers", {u"cid"}, u"Customers", {u"id"}}};
  orders.checkText = u"([qty]>(0))";
  orders.rows = {{num(1), num(1), text(u"A"), num(5)}};

  synth::TableDescription pair;
  pair.name = u"Pairs";
  pair.columns = {column(u"a", kInt, 0, false), column(u"b", kInt, 0, false)};
  pair.indexes = {{u"PK_Pairs", {u"a", u"b"}, true, true, true, false}};

  d.tables = {customers, orders, pair};
  synth::ModuleDescription view;
  view.name = u"BigOrders";
  view.kind = synth::ModuleKind::kView;
  view.text = u"CREATE VIEW BigOrders AS SELECT * FROM Orders WHERE qty > 10";
  d.modules = {view};
  return d;
}

TEST(TableStructureTest, FirstClickAddsTheStructureNodesOnce) {
  Browse b;
  ASSERT_TRUE(b.open(shopDatabase()));
  TreeNode orders = b.userTable(u"Orders");
  b.click(orders);
  EXPECT_EQ(b.labels(orders),
            (std::vector<std::u16string>{u"ForeignKey", u"Unique", u"Constraint", u"PrimaryKey", u"Columns"}));
  EXPECT_EQ(b.labels(b.child(orders, u"Columns")),
            (std::vector<std::u16string>{u"oid  int[Primary Key]", u"cid  int  (foreign key) references Customers( id)",
                                         u"code  nvarchar(20)[Unique]", u"qty  int"}));
  EXPECT_EQ(b.tree.toolTip(b.child(b.child(orders, u"Columns"), u"code  nvarchar(20)[Unique]")),
            u"Stored as nvarchar(40)");
  EXPECT_EQ(b.labels(b.child(orders, u"PrimaryKey")), (std::vector<std::u16string>{u"PK_Orders"}));
  EXPECT_EQ(b.labels(b.child(orders, u"Unique")), (std::vector<std::u16string>{u"UQ_Orders_code"}));
  EXPECT_EQ(b.labels(b.child(orders, u"ForeignKey")), (std::vector<std::u16string>{u"FK_Orders_Customers"}));
  EXPECT_EQ(b.labels(b.child(orders, u"Constraint")), (std::vector<std::u16string>{u"CK_Orders"}));
  EXPECT_EQ(b.tree.itemData(b.child(b.child(orders, u"Constraint"), u"CK_Orders")), 1);

  const std::size_t nodes = b.tree.size();
  b.click(orders);
  EXPECT_EQ(b.tree.size(), nodes);
}

TEST(TableStructureTest, StructureAddedUnderACheckedTableLeavesItUnchecked) {
  Browse b;
  ASSERT_TRUE(b.open(shopDatabase()));
  TreeNode users = b.browser.tree.groups.userTables;
  b.tree.setChecked(users, true);
  TreeNode orders = b.userTable(u"Orders");
  ASSERT_TRUE(b.tree.isChecked(orders));
  b.click(orders);
  EXPECT_FALSE(b.tree.isChecked(orders));
  EXPECT_FALSE(b.tree.isChecked(users));
  EXPECT_EQ(b.tree.checkBoxState(users), CheckBoxState::PartlyChecked);
  EXPECT_TRUE(b.tree.isChecked(b.userTable(u"Customers")));
}

TEST(TableStructureTest, KeyAndConstraintNodesShowTheirStatements) {
  Browse b;
  ASSERT_TRUE(b.open(shopDatabase()));
  TreeNode orders = b.userTable(u"Orders");
  TreeNode pairs = b.userTable(u"Pairs");
  b.click(orders);
  b.click(pairs);
  struct Case {
    TreeNode node;
    std::u16string text;
  };
  const Case cases[] = {
      {b.child(b.child(orders, u"PrimaryKey"), u"PK_Orders"), u"ALTER TABLE Orders ADD PRIMARY KEY ( oid)"},
      {b.child(b.child(pairs, u"PrimaryKey"), u"PK_Pairs"), u"ALTER TABLE Pairs ADD PRIMARY KEY ( a , b)"},
      {b.child(b.child(orders, u"Unique"), u"UQ_Orders_code"),
       u"ALTER TABLE[dbo].[Orders] WITH NOCHECK ADD CONSTRAINT[UQ_Orders_code] UNIQUE CLUSTERED \r\n(\r\n[ code] "
       u"DSC\r\n)"},
      {b.child(b.child(orders, u"Constraint"), u"CK_Orders"),
       u"ALTER TABLE  [dbo].[Orders] WITH NOCHECK ADD CONSTRAINT[CK_Orders] CHECK ([qty]>(0))"},
      {b.child(b.browser.tree.groups.views, u"BigOrders"),
       u"CREATE VIEW BigOrders AS SELECT * FROM Orders WHERE qty > 10"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.node, kNoNode);
    const std::u16string label = b.tree.label(c.node);
    b.click(c.node);
    RecordsViewState v = b.view();
    EXPECT_EQ(v.text, c.text) << wide::toUtf8(label);
    EXPECT_TRUE(v.textVisible);
    EXPECT_FALSE(v.gridVisible);
    EXPECT_FALSE(v.buttonsVisible);
    EXPECT_EQ(b.ui.outputRows().back(), u"扫描文件顺利完成。");
    EXPECT_EQ(b.ui.outputRows()[b.ui.outputRows().size() - 2], label + u"[0]");
  }
}

TEST(TableStructureTest, AKeyMatchingNoEntryGivesEmptyTableAndColumns) {
  Browse b;
  ASSERT_TRUE(b.open(shopDatabase()));
  TreeNode orders = b.userTable(u"Orders");
  b.click(orders);
  TreeNode stray = b.tree.insertFirstChild(b.child(orders, u"PrimaryKey"), u"PK_gone", 987654);
  TableStructure s(b.tree, *b.catalog);
  EXPECT_EQ(s.primaryKeyStatement(stray), u"ALTER TABLE  ADD PRIMARY KEY ()");
}

}  // namespace
