#include "cli/CliTableSelection.h"

#include <sstream>

#include "common/WideText.h"

std::vector<std::u16string> tableNameList(const std::string& text) {
  std::vector<std::u16string> names;
  std::stringstream ss(text);
  for (std::string name; std::getline(ss, name, ',');)
    if (!name.empty()) names.push_back(wide::fromUtf8(name));
  return names;
}

bool selectNamedTables(ObjectListSelection& selection, TreeGroup group, const std::string& list, std::ostream& err) {
  const std::vector<std::u16string> unknown = selection.checkNames(group, tableNameList(list));
  for (const std::u16string& name : unknown) err << "vantrelsql-cli: no table named " << wide::toUtf8(name) << "\n";
  return unknown.empty();
}

bool selectUserTables(ObjectListSelection& selection, const std::optional<std::string>& list, std::ostream& err) {
  if (!list) {
    selection.checkGroup(TreeGroup::UserTables);
    return true;
  }
  return selectNamedTables(selection, TreeGroup::UserTables, *list, err);
}
