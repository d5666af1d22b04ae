#pragma once
// What the script export and the live export decide alike about the checked
// objects: which object types are created from their module text, and the
// column names of a table as its CREATE TABLE text gave them.

#include <cstdint>
#include <map>
#include <string>

#include "catalog/Catalog.h"
#include "export/scripts/SchemaStatements.h"

// Views, procedures, functions, triggers, defaults, unique constraints and
// table types: objects both exports create by running their module text.
bool isExportedModuleType(const std::u16string& typeCode);

// Written column names by table object id.
using WrittenNamesByTable = std::map<std::int32_t, WrittenColumnNames>;

// The written column names of a table: those remembered when the export
// created it, else (a table referenced but not exported) the names
// BuildCreateTableText would give its columns, remembered from then on.
// Empty for an object id the catalog does not know.
const WrittenColumnNames& writtenNamesOfTable(Catalog& catalog, WrittenNamesByTable& known, std::int32_t objectId);
