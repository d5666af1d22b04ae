// Key, index, constraint, foreign-key and user-type statements.

#include <gtest/gtest.h>

#include "catalog/ModuleTexts.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/SchemaStatements.h"
#include "export/scripts/ScriptTextFile.h"

namespace {

constexpr std::int32_t kTable = 100;

ObjectEntry object(std::int32_t id, const char16_t* code, const char16_t* name, std::int32_t parent = kTable,
                   std::int32_t status = 0) {
  ObjectEntry o;
  o.objectId = id;
  o.typeCode = code;
  o.name = name;
  o.parentObjectId = parent;
  o.status = status;
  return o;
}

IndexKeyColumn key(std::int32_t columnId, std::int32_t ordinal, bool descending = false, bool included = false) {
  IndexKeyColumn k;
  k.columnId = columnId;
  k.keyOrdinal = ordinal;
  k.descending = descending;
  k.included = included;
  k.name = u"raw" + wide::number(columnId);
  return k;
}

IndexInfo index(const char16_t* name, bool clustered, std::vector<IndexKeyColumn> columns, bool unique = false) {
  IndexInfo i;
  i.tableObjectId = kTable;
  i.name = name;
  i.isClustered = clustered;
  i.isUnique = unique;
  i.columns = std::move(columns);
  return i;
}

void addText(Catalog& catalog, std::int32_t id, const std::u16string& text) {
  const std::vector<std::uint8_t> bytes = scriptfile::utf16leBytes(text);
  catalog.moduleTexts.push_back({wide::number(id), u"0", hexValueText(ByteView(bytes))});
}

struct SchemaFixture : ::testing::Test {
  Catalog catalog;
  std::atomic<std::uint8_t> stop{0};
  WrittenColumnNames names{{1, u"Id"}, {2, u"Key"}, {3, u"OrderDate"}, {4, u"Code"}};
  std::vector<ColumnDefinition> columns;
};

TEST_F(SchemaFixture, ConstraintsAndIndexesInCatalogOrder) {
  catalog.objects = {object(kTable, u"U ", u"Or]ders", 0),
                     object(201, u"PK", u"PK_Orders"),
                     object(202, u"D ", u"DF_Date"),
                     object(203, u"C ", u"CK_Trusted", kTable, 0x20000 | 0x100000),
                     object(204, u"C ", u"CK_Untrusted", kTable, 0x20000),
                     object(205, u"UQ", u"UQ_Code"),
                     object(206, u"F ", u"FK_x")};
  catalog.keysAndIndexes = {
      index(u"PK_Orders", false, {key(2, 2), key(1, 1)}, true), index(u"UQ_Code", true, {key(4, 1)}, true),
      index(u"IX_Date", false, {key(3, 1, true), key(4, 0, false, true)}), index(u"UX_Key", true, {key(2, 1)}, true)};
  ConstraintInfo d;
  d.objectId = 202;
  d.typeCode = u"D ";
  d.columnId = 3;
  d.columnName = u"Order Date";
  catalog.constraints = {d};
  addText(catalog, 202, u"(getdate())");
  addText(catalog, 203, u"([Id]>(0))");
  addText(catalog, 204, u"([Code]<>'')");
  const auto statements = tableConstraintStatements(catalog, kTable, u"Or]ders", columns, names, stop);
  const std::vector<std::u16string> expected = {
      u"Alter Table [Or]]ders] add constraint [PK_Orders] Primary key nonclustered ([Id] , [Key])",
      u"Alter Table [Or]]ders] add constraint [DF_Date] default (getdate()) for [OrderDate]",
      u"Alter Table [Or]]ders] add constraint [CK_Trusted] check ([Id]>(0))",
      u"Alter Table [Or]]ders] with nocheck add constraint [CK_Untrusted] check ([Code]<>'')",
      u"Alter Table [Or]]ders] nocheck constraint [CK_Untrusted]",
      u"Alter Table [Or]]ders] add constraint [UQ_Code] unique clustered([Code])",
      u"Create Index [IX_Date] on [Or]]ders]([OrderDate] desc) include([Code])",
      u"Create unique clustered Index [UX_Key] on [Or]]ders]([Key])",
  };
  EXPECT_EQ(statements, expected);
}

TEST_F(SchemaFixture, UnnamedConstraintAndUniqueFromColumnMarks) {
  catalog.objects = {object(202, u"D ", u"DF__auto", kTable, 0x4), object(205, u"UQ", u"UQ_NoIndex"),
                     object(206, u"C ", u"CK_Lost", kTable, 0)};
  ConstraintInfo d;
  d.objectId = 202;
  d.columnId = 4;
  catalog.constraints = {d};
  addText(catalog, 202, u"('x')");
  ColumnDefinition a, b;
  a.columnId = 3;
  a.isUniqueConstraintKey = 1;
  a.isDescendingKey = 1;
  b.columnId = 1;
  b.isUniqueConstraintKey = 1;
  columns = {a, b};
  const auto statements = tableConstraintStatements(catalog, kTable, u"T", columns, names, stop);
  // A check whose text is lost writes nothing.
  EXPECT_EQ(statements,
            (std::vector<std::u16string>{u"Alter Table [T] add default ('x') for [Code]",
                                         u"Alter Table [T] add constraint [UQ_NoIndex] unique([Id] , [OrderDate])"}));
}

TEST_F(SchemaFixture, ForeignKeysWithTheirActions) {
  ForeignKeyInfo fk;
  fk.name = u"FK_Lines";
  fk.referencingObjectId = 300;
  fk.referencingTable = u"Lines";
  fk.referencedObjectId = kTable;
  fk.referencedTable = u"Orders";
  fk.columns = {{7, u"Order Id", 1, u"Id"}};
  const WrittenColumnNames lineNames{{7, u"OrderId"}};
  auto namesOf = [&](std::int32_t id) -> const WrittenColumnNames& { return id == 300 ? lineNames : names; };
  struct Case {
    std::uint8_t del, upd;
    const char16_t* tail;
  } cases[] = {{0, 0, u""},
               {1, 0, u" on delete cascade"},
               {1, 1, u" on update cascade on delete cascade"},
               {0, 1, u" on update cascade"},
               {2, 3, u" on update set default on delete set null"}};
  for (const Case& c : cases) {
    fk.deleteAction = c.del;
    fk.updateAction = c.upd;
    EXPECT_EQ(foreignKeyStatement(fk, false, namesOf),
              u"alter table [Lines] add constraint [FK_Lines] foreign key([OrderId]) references [Orders]([Id])" +
                  std::u16string(c.tail));
  }
  fk.name.clear();
  fk.status = 0x4000;
  EXPECT_EQ(foreignKeyStatement(fk, true, namesOf),
            u"alter table [Lines]  add foreign key([OrderId]) references [Orders]([Id]) on delete cascade");
  fk.status = 0x1000;  // update cascade alone: the 7.0/2000 status rule gives no clause
  EXPECT_EQ(foreignKeyStatement(fk, true, namesOf),
            u"alter table [Lines]  add foreign key([OrderId]) references [Orders]([Id])");
}

TEST_F(SchemaFixture, UserTypes) {
  auto type = [](const char16_t* name, std::uint8_t base, const char16_t* baseName, std::int16_t length,
                 std::uint8_t precision = 0, std::uint8_t scale = 0) {
    UserTypeInfo u;
    u.name = name;
    u.baseTypeId = base;
    u.baseTypeName = baseName;
    u.maxLength = length;
    u.precision = precision;
    u.scale = scale;
    return u;
  };
  catalog.userTypes = {type(u"Name]T", 231, u"nvarchar", 100), type(u"Big", 167, u"varchar", -1),
                       type(u"Phone", 175, u"char", 12),       type(u"Amount", 106, u"decimal", 9, 10, 2),
                       type(u"Flag", 104, u"bit", 1),          type(u"Lost", 200, u"", 4)};
  EXPECT_EQ(BuildUserTypeStatements(catalog, stop),
            (std::vector<std::u16string>{u"Create type [Name]]T] from nvarchar(50)",
                                         u"Create type [Big] from varchar(max)", u"Create type [Phone] from char(12)",
                                         u"Create type [Amount] from decimal(10, 2)", u"Create type [Flag] from bit"}));
}

TEST_F(SchemaFixture, LegacyPrimaryKeyInKeyOrder) {
  catalog.keysAndIndexes = {index(u"PK_T", true, {key(3, 2), key(1, 1)})};
  catalog.keysAndIndexes[0].isPrimaryKey = true;
  EXPECT_EQ(legacyPrimaryKeyStatement(catalog, kTable, u"T", columns, names),
            u"ALTER TABLE [T]  ADD PRIMARY KEY ([Id] , [OrderDate])");
  EXPECT_EQ(legacyPrimaryKeyStatement(catalog, 999, u"U", columns, names), u"");
}

}  // namespace
