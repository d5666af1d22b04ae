#include "browse/DatabaseObjectTree.h"

#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"

const std::u16string kCreatingTreeText = u"Creating Tree.........";
const std::u16string kTreeDoneText = u"Process done.........";

void DatabaseObjectTree::addTreeRoots(const std::u16string& path) {
  // Every node goes in as the first child, so the creation order below is
  // the reverse of what the tree displays.
  groups.root = model.insertFirstChild(kNoNode, path, 0);
  groups.tables = model.insertFirstChild(groups.root, u"Tables", 0);
  groups.userTables = model.insertFirstChild(groups.tables, u"User Tables", 0);
  groups.systemTables = model.insertFirstChild(groups.tables, u"System Tables", 0);
  groups.programmability = model.insertFirstChild(groups.root, u"Programmability", 0);
  groups.function = model.insertFirstChild(groups.programmability, u"Function", 0);
  groups.storeProcedure = model.insertFirstChild(groups.programmability, u"Store Procedure", 0);
  groups.views = model.insertFirstChild(groups.root, u"Views", 0);
  groups.defaults = model.insertFirstChild(groups.programmability, u"Default", 0);
  groups.triggers = model.insertFirstChild(groups.programmability, u"Triggers", 0);
}

TreeNode DatabaseObjectTree::groupFor(const std::u16string& code) const {
  if (code == objtype::kView) return groups.views;
  if (code == objtype::kScalarFunction || code == objtype::kInlineFunction || code == objtype::kTableFunction)
    return groups.function;
  if (code == objtype::kProcedure) return groups.storeProcedure;
  if (code == objtype::kTrigger) return groups.triggers;
  if (code == objtype::kDefault) return groups.defaults;
  if (code == objtype::kUserTable) return groups.userTables;
  if (code == objtype::kSystemTable) return groups.systemTables;
  return kNoNode;
}

bool DatabaseObjectTree::buildObjectTree(Catalog& catalog, CKelvraTarnwellProjApp& app, UiPort& ui) {
  const std::size_t n = catalog.objects.size();
  if (n == 0) return false;
  ui.progressRange(0, static_cast<int>(n));
  app.appendOutputLine(ui, kCreatingTreeText);
  ui.setCaptionText(kCreatingTreeText);
  ui.progressPosition(0);

  bool added = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Copy: building a definition below must not pull the entry away.
    const ObjectEntry entry = catalog.objects[i];
    if (entry.name.empty()) continue;
    const TreeNode group = groupFor(entry.typeCode);
    if (group != kNoNode) {
      const TreeNode node = model.insertFirstChild(group, entry.name, 1);
      if (entry.typeCode == objtype::kUserTable || entry.typeCode == objtype::kSystemTable) {
        model.insertFirstChild(node, u"Columns", 0);
        // Bold marks the tables that hold rows.
        const auto columns = catalog.buildTableDefinition(entry.name, entry.typeCode);
        if (!columns.empty() && !catalog.current.tablePages.empty()) model.setBold(node, true);
      }
    }
    objectsInTreeOrder.push_back(entry);
    added = true;
    ui.progressPosition(static_cast<int>(i));
  }

  model.sortChildren(groups.storeProcedure);
  model.sortChildren(groups.function);
  app.appendOutputLine(ui, kTreeDoneText);
  ui.setCaptionText(kTreeDoneText);
  ui.progressPosition(static_cast<int>(n));
  return added;
}

void DatabaseObjectTree::clearTree() {
  model.clear();
  groups = TreeGroups{};
  objectsInTreeOrder.clear();
}

const ObjectEntry* DatabaseObjectTree::objectNamed(const std::u16string& name) const {
  for (const auto& o : objectsInTreeOrder)
    if (o.name == name) return &o;
  return nullptr;
}
