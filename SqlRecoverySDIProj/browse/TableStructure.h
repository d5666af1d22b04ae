#pragma once
// The structure of a table shown in the object tree itself (its columns with
// type and key marks, its keys and constraints), and the statements and
// stored texts a click on one of those nodes, or on a module, shows in the
// text box of the records view.

#include <optional>
#include <string>

#include "browse/ObjectTree.h"
#include "catalog/ColumnDefinition.h"

class Catalog;
class DatabaseObjectTree;

// Labels of the group nodes added under a table.
extern const std::u16string kPrimaryKeyGroup;  // "PrimaryKey"
extern const std::u16string kConstraintGroup;  // "Constraint"
extern const std::u16string kUniqueGroup;      // "Unique"
extern const std::u16string kForeignKeyGroup;  // "ForeignKey"
extern const std::u16string kColumnsGroup;     // "Columns"

class TableStructure {
 public:
  TableStructure(ObjectTree& tree, Catalog& catalog) : tree_(tree), catalog_(catalog) {}

  // "name  type" with "[Primary Key]" or "[Unique]" and the foreign-key
  // reference; empty for a column without a name (it gets no node). The
  // type is the declared one ("nvarchar(100)", "datetime2(7)",
  // "decimal(9,2)"), which is what a database person reads.
  static std::u16string columnText(const ColumnDefinition& column);
  // The same with the type as stored ("nvarchar(200)": its bytes), shown
  // when hovering over the column's node.
  static std::u16string storedColumnText(const ColumnDefinition& column);

  // Builds the table's definition (it stays the catalog's current one) and,
  // when it is a table, adds the group, column, key and constraint nodes.
  // False when the definition is not a table (nothing was added, so the
  // next click tries again).
  bool buildTableStructure(TreeNode tableNode, TreeNode columnsNode, const std::u16string& name,
                           const std::u16string& typeCode);

  // Texts of the nodes under "PrimaryKey" and "Unique".
  std::u16string primaryKeyStatement(TreeNode node) const;
  std::u16string uniqueStatement(TreeNode node) const;
  // A check constraint's statement around its stored definition; the table
  // is the node's grandparent.
  std::u16string constraintStatement(TreeNode node, const std::u16string& definition) const;

  // The text box content for a module, key or constraint node that is not a
  // table: the stored definition, or the check statement under
  // "Constraint". Nothing when no object of that name exists or it is a
  // table; an empty text for an object of a type without a text.
  std::optional<std::u16string> moduleText(TreeNode node) const;

 private:
  // Key columns of the key behind node ("take" decides which columns count)
  // and its table, joined as the statements want them.
  void keyColumns(TreeNode node, std::u16string& table, std::u16string& columns) const;

  ObjectTree& tree_;
  Catalog& catalog_;
};
