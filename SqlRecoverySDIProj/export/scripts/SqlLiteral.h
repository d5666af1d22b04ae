#pragma once
// The SQL literal of one recovered value, as an INSERT statement lists it.

#include <string>

#include "rows/MaterializedRow.h"

struct LiteralContext {
  // The export option that declares every variable type as (max): no value
  // is cut to its declared length then.
  bool allVariableAsMax = false;
  // The script export is running: a binary value text holding "\" names a
  // side file to be loaded with OPENROWSET at replay.
  bool sideFiles = false;
  // The date a null key date column gets, "yyyy-mm-dd" (today, local time).
  std::u16string today;
};

// Today's local date as "yyyy-mm-dd".
std::u16string todayText();

// The literal of the cell followed by ",". Null is decided on the cell's
// null flag, never on its text: a character value "NULL" stays a string.
// Character values keep their white space and apostrophes (doubled inside
// the quotes); nchar, nvarchar, ntext and xml values, and narrow values that
// hold characters outside ASCII, are written N'...' so that no character
// outside the server's code page is lost; datetime and smalldatetime are
// written in the ISO 8601 form every session language reads alike; float
// values are written as recovered; an empty binary value is 0x; a
// sql_variant value is cast to its base type.
std::u16string SqlLiteral(const MaterializedColumn& cell, const LiteralContext& context);
