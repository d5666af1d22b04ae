#include "export/scripts/TreeSelection.h"

#include "export/scripts/ObjectListSelection.h"

TreeNode TreeSelection::groupNode(TreeGroup group) const {
  switch (group) {
    case TreeGroup::UserTables:
      return tree_.groups.userTables;
    case TreeGroup::SystemTables:
      return tree_.groups.systemTables;
    case TreeGroup::Views:
      return tree_.groups.views;
    case TreeGroup::Triggers:
      return tree_.groups.triggers;
    case TreeGroup::Default:
      return tree_.groups.defaults;
    case TreeGroup::Function:
      return tree_.groups.function;
    case TreeGroup::StoreProcedure:
      return tree_.groups.storeProcedure;
  }
  return kNoNode;
}

std::vector<ObjectEntry> TreeSelection::checkedObjects(TreeGroup group) const {
  std::vector<ObjectEntry> out;
  const TreeNode parent = groupNode(group);
  if (parent == kNoNode) return out;
  for (TreeNode child : tree_.model.children(parent)) {
    if (!tree_.model.isChecked(child)) continue;
    const std::u16string label = tree_.model.label(child);
    for (const ObjectEntry& o : tree_.objectsInTreeOrder) {
      TreeGroup of;
      if (o.name == label && ObjectListSelection::groupOf(o.typeCode, of) && of == group) {
        out.push_back(o);
        break;
      }
    }
  }
  return out;
}
