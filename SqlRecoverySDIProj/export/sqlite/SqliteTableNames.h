#pragma once
// Names of recovered tables in the SQLite file. A table keeps its name; only
// where two tables' names meet (SQLite compares names without case) do they
// become "schema.name", and a name SQLite reserves ("sqlite_...") or the
// export's own metadata tables use ("_vantrelsql_...") gets the prefix "t_".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/CatalogRows.h"

// The name of a schema id. The catalog does not read the schema list, so
// the fixed schemas are named and any other is "schema_" + its id.
std::u16string schemaNameOf(std::int32_t schemaId);

// Object id -> SQLite name, for every table given.
std::map<std::int32_t, std::u16string> sqliteTableNames(const std::vector<ObjectEntry>& tables);

// Lower-case form used to compare names as SQLite does (ASCII letters only).
std::u16string sqliteFoldedName(const std::u16string& name);
