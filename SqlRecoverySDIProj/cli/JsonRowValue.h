#pragma once
// A recovered row as one JSON object, for rows --format json and jsonl.
// Values keep every digit in common JSON readers, which hold numbers as
// doubles: tinyint, smallint and int become numbers, float and real numbers
// in their shortest round-trip form, bit true or false, NULL null; bigint
// (beyond 2^53 a double loses digits), decimal, numeric, money, smallmoney,
// date and time values and everything else stay texts, exactly as shown.

#include <string>

#include "rows/MaterializedRow.h"

// One value as JSON. A text that is not the number its type promises (a
// damaged value) stays a JSON string.
std::string jsonValue(const MaterializedColumn& value);

// {"column":value,...}; withOrigin: led by _origin, _page (texts) and _slot
// (a number).
std::string jsonRowObject(const MaterializedRow& row, bool withOrigin);
