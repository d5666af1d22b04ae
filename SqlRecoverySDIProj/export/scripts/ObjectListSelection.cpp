#include "export/scripts/ObjectListSelection.h"

#include <algorithm>

#include "catalog/ObjectTypes.h"

namespace {
constexpr std::size_t kGroupCount = 7;
}

bool ObjectListSelection::groupOf(const std::u16string& typeCode, TreeGroup& group) {
  if (typeCode == objtype::kView)
    group = TreeGroup::Views;
  else if (typeCode == objtype::kScalarFunction || typeCode == objtype::kInlineFunction ||
           typeCode == objtype::kTableFunction)
    group = TreeGroup::Function;
  else if (typeCode == objtype::kProcedure)
    group = TreeGroup::StoreProcedure;
  else if (typeCode == objtype::kTrigger)
    group = TreeGroup::Triggers;
  else if (typeCode == objtype::kDefault)
    group = TreeGroup::Default;
  else if (typeCode == objtype::kUserTable)
    group = TreeGroup::UserTables;
  else if (typeCode == objtype::kSystemTable)
    group = TreeGroup::SystemTables;
  else
    return false;
  return true;
}

ObjectListSelection::ObjectListSelection(const Catalog& catalog) : groups_(kGroupCount) {
  for (const ObjectEntry& o : catalog.objects) {
    if (o.name.empty()) continue;
    ++objectCount_;
    TreeGroup group;
    if (!groupOf(o.typeCode, group)) continue;
    // Every node is inserted as the first child of its group.
    auto& nodes = nodesOf(group);
    nodes.insert(nodes.begin(), Node{o, false});
  }
  for (TreeGroup sorted : {TreeGroup::UserTables, TreeGroup::StoreProcedure, TreeGroup::Function}) {
    auto& nodes = nodesOf(sorted);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node& a, const Node& b) { return a.object.name < b.object.name; });
  }
}

std::vector<ObjectListSelection::Node>& ObjectListSelection::nodesOf(TreeGroup group) {
  return groups_[static_cast<std::size_t>(group)];
}

void ObjectListSelection::checkGroup(TreeGroup group) {
  for (Node& node : nodesOf(group)) node.checked = true;
}

std::vector<std::u16string> ObjectListSelection::checkNames(TreeGroup group, const std::vector<std::u16string>& names) {
  std::vector<std::u16string> unmatched;
  for (const std::u16string& name : names) {
    bool found = false;
    for (Node& node : nodesOf(group))
      if (node.object.name == name) node.checked = found = true;
    if (!found) unmatched.push_back(name);
  }
  return unmatched;
}

std::vector<ObjectEntry> ObjectListSelection::checkedObjects(TreeGroup group) const {
  std::vector<ObjectEntry> out;
  for (const Node& node : groups_[static_cast<std::size_t>(group)])
    if (node.checked) out.push_back(node.object);
  return out;
}
