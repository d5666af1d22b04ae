#pragma once
// Turns the stored bytes of one column of a CD record (after the page's
// prefix and dictionary are applied) back into the ordinary storage form of
// its type, the form the value decoders read in uncompressed rows.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/ByteView.h"
#include "engine/CdColumn.h"

namespace cdrestore {

// A compressed integer: n big-endian bytes holding value + 2^(8n-1)
// (1 is 81, -1 is 7F, 300 is 81 2C); no bytes is 0. Nothing above 8 bytes.
std::optional<std::int64_t> compressedInteger(ByteView stored);

// The ordinary storage bytes of a value of the column. stored empty means
// code 1 without an anchor (zero, empty text, bit 0, the zero date).
// Nothing when the bytes cannot belong to the column (too long for its
// size, a damaged vardecimal). A column of unknown type keeps its bytes.
std::optional<std::vector<std::uint8_t>> restore(const CdColumn& column, ByteView stored);
// The same written into out (its buffer reused); false, with out left in
// no particular state, where restore gives nothing.
bool restoreInto(const CdColumn& column, ByteView stored, std::vector<std::uint8_t>& out);

// Whether values of the column are placed in the fixed-length area.
bool isFixedSize(const CdColumn& column);
// Its bytes there (bit columns: 0, they share bytes).
int fixedSize(const CdColumn& column);

// Whether a column stores Unicode text under SCSU (nchar(n), nvarchar(n),
// sysname; not the (max) types).
bool usesUnicodeCompression(const CdColumn& column);

}  // namespace cdrestore
