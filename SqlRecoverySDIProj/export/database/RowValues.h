#pragma once
// The values of one recovered row as the insertion recordset takes them:
// the field list of a table (BuildFieldList), one value per field for each
// row (BuildRowValues), and the conversion of one value text by type class
// (TextToVariant). These are the live counterparts of the script export's
// literals: values go as parameters, so nothing is quoted or escaped; a
// sql_variant value of a known base type carries the type its parameter is
// cast to (DbValue::castType), as the script casts its literal.

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "export/database/DbValue.h"
#include "rows/MaterializedRow.h"

struct RowValueContext {
  // Every variable-length type was declared (max): no value is cut.
  bool allVariableAsMax = false;
  // The code page narrow character values pass through.
  std::int32_t ansiCodePage = 1252;
  // The date a null key date column gets, "yyyy-mm-dd".
  std::u16string today;
};

// The written columns of a table: the name each has in the created table and
// its position in the column list. Computed columns are not listed.
struct FieldList {
  std::vector<std::u16string> names;
  std::vector<std::size_t> positions;
};

// writtenNames: the names BuildCreateTableText gave the columns, by position
// (empty for a column it left out).
FieldList BuildFieldList(const std::vector<ColumnDefinition>& columns, const std::vector<std::u16string>& writtenNames);

// One value per field of the list, from the row's cells.
std::vector<DbValue> BuildRowValues(const MaterializedRow& row, const FieldList& fields,
                                    const RowValueContext& context);

// The value of a text for a type class: bytes for the binary classes (the
// hexadecimal digits after "0x"), "1"/"0" for bit, braces around a
// uniqueidentifier, narrow text through the code page, the text otherwise.
DbValue TextToVariant(const std::u16string& text, int typeClass, const RowValueContext& context);
