#pragma once
// Text of a stored sql_variant value: byte 0 is the base type's system type
// id, byte 1 a version byte, then the base type's properties and the value.

#include <cstdint>
#include <optional>
#include <string>

#include "common/ByteView.h"

class CKelvraTarnwellProjApp;

// Nothing for an unknown base type or a length that does not fit it.
std::optional<std::u16string> sqlVariantText(const CKelvraTarnwellProjApp& app, ByteView bytes);

// The base type a stored sql_variant value carries, so that a consumer can
// give the value back with its own type (an int stays an int, not its text).
struct SqlVariantBase {
  std::uint8_t systemTypeId = 0;
  // Declared byte length of binary and character base types (0 otherwise).
  std::int32_t maxLength = 0;
  // decimal and numeric.
  std::uint8_t precision = 0;
  // decimal, numeric, time, datetime2 and datetimeoffset.
  std::uint8_t scale = 0;
};

// Nothing when the bytes are too short to name a base type and its
// properties.
std::optional<SqlVariantBase> sqlVariantBase(ByteView bytes);
