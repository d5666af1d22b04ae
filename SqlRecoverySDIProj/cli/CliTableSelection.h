#pragma once
// The tables an export takes, chosen with --tables a,b on the command line.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "export/scripts/ObjectListSelection.h"

// The names of a comma-separated list, empty ones left out.
std::vector<std::u16string> tableNameList(const std::string& text);

// Checks the tables of group named in the comma-separated list. False when a
// name matches none, after "vantrelsql-cli: no table named N" on err for
// each such name.
bool selectNamedTables(ObjectListSelection& selection, TreeGroup group, const std::string& list, std::ostream& err);

// The user tables of an export: those of the list, or all without one.
bool selectUserTables(ObjectListSelection& selection, const std::optional<std::string>& list, std::ostream& err);
