#pragma once
// The collation table: collation id -> (name, code page), read once at start
// from "collation.txt" shipped with the programs (common/ProgramFolder.h).

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <string>

struct CollationInfo {
  std::u16string name;
  std::int32_t codePage = 0;  // Windows code page of the collation's 8-bit data
  bool operator==(const CollationInfo&) const = default;
};

using CollationMap = std::map<std::int64_t, CollationInfo>;

// Reads "name<TAB>id<TAB>codepage" lines. Lines that do not fit are skipped
// silently (empty, no tab, nothing after the first tab, no second tab); the id
// is sign-extended from 32 bits; a later line with the same id wins. A stream
// that cannot be read leaves the map as it is.
void loadCollationMap(std::istream& in, CollationMap& map);
// Same, from a file; a missing file leaves the map empty.
void loadCollationMap(const std::filesystem::path& file, CollationMap& map);

// Decimal reading as the C library's atoi does it: leading white space, an
// optional sign, then digits up to the first non-digit; no digits give 0. The
// value wraps to 32 bits.
std::int32_t parseDecimal32(const std::string& text);
