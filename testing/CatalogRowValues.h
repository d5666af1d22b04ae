#pragma once
// Values both synthetic writers put into catalog rows (the in-memory
// builder and the streaming bench writer): the id numbering of user
// objects, status values as real rows carry them, the built-in types and
// the system tables listed, and the small encoders of type names,
// identity values and dates.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/TableDescription.h"

namespace synth::catalogrows {

// Object ids as SQL Server mints them for user objects: large, spaced.
inline constexpr std::uint32_t kFirstObjectId = 245575913;
inline constexpr std::uint32_t kObjectIdStep = 16000057;
// User rowsets and allocation units: 0x0100 in the top 16 bits, a counter
// above the low 16 bits (real files start such counters low).
inline constexpr std::uint16_t kUserUnitIndexPart = 256;
inline constexpr std::uint32_t kFirstUnitCounter = 0x50;
inline constexpr std::uint32_t kSchemaDbo = 1;
inline constexpr std::uint32_t kSchemaSys = 4;
inline constexpr std::uint32_t kLsnFile = 40;

// Status values as real rows carry them.
inline constexpr std::uint32_t kUserTableStatus = 0xE0000;
inline constexpr std::uint32_t kSystemTableStatus = 0xE0001;
inline constexpr std::uint32_t kIndexStatusPrimaryKey = 0x2B;
inline constexpr std::uint32_t kIndexStatusUnique = 0x0B;
inline constexpr std::uint32_t kIndexStatusPlain = 0x03;
inline constexpr std::uint32_t kIndexStatusHeap = 0x01;
inline constexpr std::uint32_t kRsColStatus = 0x80;
inline constexpr std::uint32_t kIsColKey = 0x03;
// syscolpars.status bits.
inline constexpr std::uint32_t kColNotNull = 0x1;
inline constexpr std::uint32_t kColAnsiPadded = 0x2;
inline constexpr std::uint32_t kColIdentity = 0x4;
// sysallocunits.type.
inline constexpr std::uint8_t kInRowData = 1;
inline constexpr std::uint8_t kLobData = 2;

// The system tables of the later layout, and the built-in types.
inline constexpr std::uint32_t kSystemTables[] = {3, 5, 7, 8, 34, 41, 50, 54, 55, 60, 74};
inline constexpr std::uint8_t kBuiltinTypes[] = {34,  35,  36,  40,  41,  42,  43,  48,  52,  56,
                                                 58,  59,  60,  61,  62,  98,  99,  104, 106, 108,
                                                 122, 127, 165, 167, 173, 175, 189, 231, 239, 241};

// sysschobjs.type is char(2), stored as its two bytes.
std::uint64_t typeCode(const char* two);
// The name of a built-in type ("" for a type not known).
std::u16string typeName(std::uint8_t t);
bool isCharacter(std::uint8_t t);
// Character and binary types: stored ANSI-padded.
bool isPadded(std::uint8_t t);
// The allocation unit id of a system table.
std::uint64_t systemUnitId(std::uint32_t obj);
// 2024-01-01 12:00:00 as a datetime's 8 bytes (created/modified dates).
std::uint64_t fixedDateTime();
// An identity column's sysobjvalues bytes: current value, increment, seed.
std::vector<std::uint8_t> identityValue(const ColumnDescription& c, std::int64_t current);

}  // namespace synth::catalogrows
