#include "browse/TableStructure.h"

#include <array>

#include "catalog/Catalog.h"
#include "catalog/ColumnTypeName.h"
#include "catalog/ObjectTypes.h"
#include "common/WideText.h"

const std::u16string kPrimaryKeyGroup = u"PrimaryKey";
const std::u16string kConstraintGroup = u"Constraint";
const std::u16string kUniqueGroup = u"Unique";
const std::u16string kForeignKeyGroup = u"ForeignKey";
const std::u16string kColumnsGroup = u"Columns";

namespace {

// Object types whose node shows a stored text (or, for keys and foreign
// keys, an empty box).
const std::array<std::u16string, 12> kTextTypes = {
    objtype::kForeignKey, objtype::kProcedure,        objtype::kDefault,   objtype::kCheck,
    objtype::kPrimaryKey, objtype::kScalarFunction,   objtype::kTrigger,   objtype::kInlineFunction,
    objtype::kView,       objtype::kUniqueConstraint, objtype::kTableType, objtype::kTableFunction};

bool hasTextType(const std::u16string& code) {
  for (const std::u16string& c : kTextTypes)
    if (code == c) return true;
  return false;
}

bool isTableCode(const std::u16string& code) { return code == objtype::kUserTable || code == objtype::kSystemTable; }

void trimTrailingSpace(std::u16string& s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r' || s.back() == u'\n')) s.pop_back();
}

}  // namespace

namespace {

std::u16string columnTextWith(const ColumnDefinition& c, const std::u16string& type) {
  if (c.name.empty()) return {};
  std::u16string text = c.name + u"  " + type;
  if (c.isPrimaryKey)
    text += u"[Primary Key]";
  else if (c.isUniqueConstraintKey || c.isUniqueIndexKey)
    text += u"[Unique]";
  if (c.isForeignKey) text += u"  (foreign key) references " + c.referencedTable + u"( " + c.referencedColumn + u")";
  return text;
}

}  // namespace

std::u16string TableStructure::columnText(const ColumnDefinition& c) { return columnTextWith(c, columnTypeName(c)); }

std::u16string TableStructure::storedColumnText(const ColumnDefinition& c) { return columnTextWith(c, c.typeText); }

bool TableStructure::buildTableStructure(TreeNode tableNode, TreeNode columnsNode, const std::u16string& name,
                                         const std::u16string& typeCode) {
  catalog_.buildTableDefinition(name, typeCode);
  const TableDefinition& def = catalog_.current;
  if (def.object.objectId == -1 || !isTableCode(def.object.typeCode)) return false;

  const TreeNode primaryKey = tree_.insertFirstChild(tableNode, kPrimaryKeyGroup, 0);
  const TreeNode constraint = tree_.insertFirstChild(tableNode, kConstraintGroup, 0);
  const TreeNode unique = tree_.insertFirstChild(tableNode, kUniqueGroup, 0);
  const TreeNode foreignKey = tree_.insertFirstChild(tableNode, kForeignKeyGroup, 0);
  tree_.setItemData(columnsNode, 0);

  // Last to first, so that the columns display in column order.
  for (auto it = def.columns.rbegin(); it != def.columns.rend(); ++it) {
    const std::u16string text = columnText(*it);
    if (text.empty()) continue;
    const TreeNode column = tree_.insertFirstChild(columnsNode, text, 0);
    tree_.setToolTip(column, u"Stored as " + it->typeText);
  }

  const std::int32_t tableId = def.object.objectId;
  for (const ObjectEntry& o : catalog_.objects) {
    if (o.parentObjectId != tableId || o.name.empty()) continue;
    // Keys carry their object id, which is how their statements find the
    // key again (a key list entry names its constraint object).
    if (o.typeCode == objtype::kPrimaryKey)
      tree_.insertFirstChild(primaryKey, o.name, o.objectId);
    else if (o.typeCode == objtype::kForeignKey)
      tree_.insertFirstChild(foreignKey, o.name, 0);
    else if (o.typeCode == objtype::kCheck || o.typeCode == objtype::kDefault)
      tree_.insertFirstChild(constraint, o.name, 1);
    else if (o.typeCode == objtype::kUniqueConstraint)
      tree_.insertFirstChild(unique, o.name, o.objectId);
  }
  return true;
}

void TableStructure::keyColumns(TreeNode node, std::u16string& table, std::u16string& columns) const {
  const std::int32_t keyId = tree_.itemData(node);
  const std::u16string keyName = tree_.label(node);
  const std::u16string tableName = tree_.label(tree_.parent(tree_.parent(node)));
  table.clear();
  columns = u" ";
  for (const IndexInfo& key : catalog_.keysAndIndexes) {
    // A key whose constraint object was not found is matched by its name on
    // its table.
    const bool matches = key.constraintObjectId != 0 ? key.constraintObjectId == keyId
                                                     : (key.name == keyName && key.tableName == tableName &&
                                                        (key.isPrimaryKey || key.isUniqueConstraint));
    if (!matches) continue;
    table = key.tableName;
    for (const IndexKeyColumn& c : key.columns)
      if (!c.included) columns += c.name + u" , ";
  }
  // " a , b , " becomes " a , b": the separator after the last column goes,
  // with the spaces on both sides of its comma.
  trimTrailingSpace(columns);
  if (!columns.empty()) columns.pop_back();
  trimTrailingSpace(columns);
}

std::u16string TableStructure::primaryKeyStatement(TreeNode node) const {
  std::u16string table, columns;
  keyColumns(node, table, columns);
  return u"ALTER TABLE " + table + u" ADD PRIMARY KEY (" + columns + u")";
}

std::u16string TableStructure::uniqueStatement(TreeNode node) const {
  std::u16string table, columns;
  keyColumns(node, table, columns);
  return u"ALTER TABLE[dbo].[" + table + u"] WITH NOCHECK ADD CONSTRAINT[" + tree_.label(node) +
         u"] UNIQUE CLUSTERED \r\n(\r\n[" + columns + u"] DSC\r\n)";
}

std::u16string TableStructure::constraintStatement(TreeNode node, const std::u16string& definition) const {
  const std::u16string table = tree_.label(tree_.parent(tree_.parent(node)));
  return u"ALTER TABLE  [dbo].[" + table + u"] WITH NOCHECK ADD CONSTRAINT[" + tree_.label(node) + u"] CHECK " +
         definition;
}

std::optional<std::u16string> TableStructure::moduleText(TreeNode node) const {
  const std::u16string name = tree_.label(node);
  // Tables match only their own code; any other object matches by name.
  const ObjectEntry object = catalog_.findObject(name, objtype::kProcedure);
  if (object.objectId == -1 || isTableCode(object.typeCode)) return std::nullopt;
  if (!hasTextType(object.typeCode)) return std::nullopt;
  const std::u16string text = catalog_.moduleTextOf(object.objectId);
  if (tree_.label(tree_.parent(node)) == kConstraintGroup) return constraintStatement(node, text);
  return text;
}
