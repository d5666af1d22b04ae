#pragma once
// The SQL type text of a recovered column, as both exports declare it.

#include <cstdint>
#include <string>

#include "catalog/ColumnDefinition.h"
#include "catalog/ColumnTypeName.h"

class CKelvraTarnwellProjApp;

// Scripts and the live database differ only in the timestamp column (which
// neither can fill with its stored value): char(22) in scripts, varbinary(20)
// in the database.
enum class SqlFlavour { Script, Database };

// The type text of the column, with the sparse suffix and the collation
// clause where the run's settings (LegacyLayout, allVariableAsMax,
// addCollateClauses, the default collation) ask for them.
std::u16string SqlTypeText(const ColumnDefinition& column, SqlFlavour flavour, const CKelvraTarnwellProjApp& app);
