#pragma once
// What the script export saves: the checked children of the seven group
// nodes of the object tree, in display order. The browsing layer's tree
// model answers it for the desktop program; the command line and tests use
// ObjectListSelection.

#include <string>
#include <vector>

#include "catalog/CatalogRows.h"

enum class TreeGroup { UserTables, SystemTables, Views, Triggers, Default, Function, StoreProcedure };

// The groups in the order the export walks them.
inline constexpr TreeGroup kExportGroupOrder[] = {
    TreeGroup::UserTables, TreeGroup::SystemTables, TreeGroup::Views,         TreeGroup::Triggers,
    TreeGroup::Default,    TreeGroup::Function,     TreeGroup::StoreProcedure};

class ExportSelection {
 public:
  virtual ~ExportSelection() = default;
  // The objects of the group whose nodes report checked, in display order.
  virtual std::vector<ObjectEntry> checkedObjects(TreeGroup group) const = 0;
  // The number of objects in the tree's object list (the progress range).
  virtual int objectCount() const = 0;
};
