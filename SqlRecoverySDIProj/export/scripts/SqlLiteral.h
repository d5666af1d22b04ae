#pragma once
// The SQL literal of one recovered value, as an INSERT statement lists it.

#include <optional>
#include <string>

#include "rows/MaterializedRow.h"

struct LiteralContext {
  // The export option that declares every variable type as (max): no value
  // is cut to its declared length then.
  bool allVariableAsMax = false;
  // The script export is running: a binary value text holding "\" names a
  // side file to be loaded with OPENROWSET at replay.
  bool sideFiles = false;
  // The script export writes large values into the statements themselves:
  // values longer than one piece go through batch variables (see
  // BatchVariables).
  bool inlineLargeValues = false;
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

// The value of a cell whose literal can be written in pieces: binary values
// (and hierarchyid, geometry, geography) as their hexadecimal digits,
// character values as their text. Nothing for NULL, an empty value, a value
// of another type, or a binary text that is no hexadecimal (a side-file
// name): those keep the literal SqlLiteral gives.
struct PieceableValue {
  bool binary = false;
  // Text written N'...' (a wide type, or narrow text outside ASCII, as
  // SqlLiteral writes it).
  bool unicode = false;
  // The hexadecimal digits without "0x", or the text, already cut to the
  // declared length as SqlLiteral cuts it.
  std::u16string body;
  // "hierarchyid", "geometry" or "geography" for the CLR types, else empty.
  std::u16string castType;
};
std::optional<PieceableValue> pieceableValue(const MaterializedColumn& cell, const LiteralContext& context);

// The quoted literal of a character value as sqlcmd replays it: quotes
// doubled, "$(" and lines beginning with a sqlcmd command split into
// concatenated pieces (the first made a max type when split).
std::u16string quotedForReplay(const std::u16string& v, bool unicode);

// datetime and smalldatetime read "yyyy-mm-dd hh:mm:ss" by the session's date
// format (British, German, French or Italian swap month and day); this gives
// the ISO 8601 form "yyyy-mm-ddThh:mm:ss..." every language reads alike.
// Other texts come back unchanged.
std::u16string isoDateTime(std::u16string value);

// The T-SQL type a sql_variant value is cast to so that it keeps its base
// type: "int", "decimal(10,2)", "datetime2(3)", "nvarchar(20)",
// "varbinary(8000)". The name comes from a fixed list and every number is
// formatted here, so no byte of the file reaches a statement as text.
// Nothing for a base type outside the list, a precision or scale out of
// range, or a value text that is not what the base type reads (a number
// base with a text that is no number, a binary base with a text that is no
// hexadecimal, an empty date): such a value goes as nvarchar text.
std::optional<std::u16string> sqlVariantCastType(const SqlVariantBase& base, const std::u16string& valueText);
