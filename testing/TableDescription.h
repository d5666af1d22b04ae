#pragma once
// What a synthetic database holds, described the way a schema script would:
// tables with typed columns, keys, indexes, constraints and rows, plus
// modules with their texts. DatabaseBuilder turns a description into a data
// file byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// System type ids (syscolpars.xtype) of the built-in types.
namespace xtype {
constexpr std::uint8_t kImage = 34;
constexpr std::uint8_t kText = 35;
constexpr std::uint8_t kUniqueIdentifier = 36;
constexpr std::uint8_t kDate = 40;
constexpr std::uint8_t kTime = 41;
constexpr std::uint8_t kDateTime2 = 42;
constexpr std::uint8_t kDateTimeOffset = 43;
constexpr std::uint8_t kTinyInt = 48;
constexpr std::uint8_t kSmallInt = 52;
constexpr std::uint8_t kInt = 56;
constexpr std::uint8_t kSmallDateTime = 58;
constexpr std::uint8_t kReal = 59;
constexpr std::uint8_t kMoney = 60;
constexpr std::uint8_t kDateTime = 61;
constexpr std::uint8_t kFloat = 62;
constexpr std::uint8_t kSqlVariant = 98;
constexpr std::uint8_t kNText = 99;
constexpr std::uint8_t kBit = 104;
constexpr std::uint8_t kDecimal = 106;
constexpr std::uint8_t kNumeric = 108;
constexpr std::uint8_t kSmallMoney = 122;
constexpr std::uint8_t kBigInt = 127;
constexpr std::uint8_t kVarBinary = 165;
constexpr std::uint8_t kVarChar = 167;
constexpr std::uint8_t kBinary = 173;
constexpr std::uint8_t kChar = 175;
constexpr std::uint8_t kTimestamp = 189;
constexpr std::uint8_t kNVarChar = 231;
constexpr std::uint8_t kNChar = 239;
constexpr std::uint8_t kXml = 241;
}  // namespace xtype

constexpr std::int16_t kMaxLength = -1;                 // (max) types
constexpr std::uint32_t kDefaultCollation = 872468488;  // SQL_Latin1_General_CP1_CI_AS

// One value of a row. Values are given as text in SQL literal form
// ("12.50", "2024-03-01 10:15:00.123", "0x0A0B", "N'...'" is not needed:
// text columns take the text itself) or as raw stored bytes.
struct SqlValue {
  enum class Kind { kNull, kText, kBytes };
  Kind kind = Kind::kNull;
  std::u16string text;
  std::vector<std::uint8_t> bytes;

  static SqlValue null() { return {}; }
  static SqlValue of(std::u16string t) { return {Kind::kText, std::move(t), {}}; }
  static SqlValue raw(std::vector<std::uint8_t> b) { return {Kind::kBytes, {}, std::move(b)}; }
  // A sql_variant of a base type, given as text (int, bigint, nvarchar,
  // varchar, decimal(p,s) text, float, datetime, money, bit, uniqueidentifier).
  static SqlValue variant(std::uint8_t baseType, std::u16string t) {
    SqlValue v{Kind::kText, std::move(t), {}};
    v.bytes = {baseType};
    return v;
  }
};

struct ColumnDescription {
  std::u16string name;
  std::uint8_t type = xtype::kInt;
  std::int16_t maxLength =
      0;  // bytes for binary/char types, characters for nchar/nvarchar; kMaxLength for (max); 0 = the type's own size
  std::uint8_t precision = 0;  // decimal/numeric; 0 = the type's default
  std::uint8_t scale =
      0;  // decimal/numeric, time/datetime2/datetimeoffset (default 7 for those when 0 and scaleSet is false)
  bool scaleSet = false;
  bool nullable = true;
  std::optional<std::pair<std::int64_t, std::int64_t>> identity;  // seed, increment
  std::u16string computedText;                                    // not empty: a computed (not stored) column
  std::u16string defaultText;                                     // not empty: a named default constraint "(...)"
  std::u16string checkText;                                       // not empty: a column check constraint
  std::optional<std::uint32_t> collationId;                       // character types; the database default when absent
};

struct IndexDescription {
  std::u16string name;
  std::vector<std::u16string> columns;
  bool clustered = false;
  bool unique = false;
  bool primaryKey = false;        // also unique; an object row of type "PK"
  bool uniqueConstraint = false;  // also unique; an object row of type "UQ"
};

struct ForeignKeyDescription {
  std::u16string name;
  std::vector<std::u16string> columns;
  std::u16string referencedTable;
  std::vector<std::u16string> referencedColumns;
};

struct TableDescription {
  std::u16string name;
  std::vector<ColumnDescription> columns;
  std::vector<IndexDescription> indexes;  // at most one clustered; none = heap
  std::vector<ForeignKeyDescription> foreignKeys;
  std::u16string checkText;  // a table-level check constraint, when not empty
  // Rows in column order (computed columns take a placeholder). Clustered
  // tables are written in the order given: give them in key order.
  std::vector<std::vector<SqlValue>> rows;
  // Options: rows (by index into rows) written as ghost (deleted) records,
  // and heap rows moved to another page behind a forwarding stub.
  std::vector<std::size_t> ghostRows;
  std::vector<std::size_t> forwardedRows;
  // Old copies of the table's data pages left beside the live ones, as a
  // clustered index built after loading leaves them: same rows, older LSN,
  // no longer allocated (neither in the IAM nor allocated in the PFS).
  bool staleCopies = false;
};

enum class ModuleKind { kView, kProcedure, kScalarFunction, kInlineFunction, kTableFunction, kTrigger };

struct ModuleDescription {
  std::u16string name;
  ModuleKind kind = ModuleKind::kView;
  std::u16string text;         // the whole CREATE statement
  std::u16string parentTable;  // triggers
};

enum class PageDamage { kZeroed, kGarbage };

struct DamageDescription {
  std::u16string table;       // a data page of this table
  std::size_t pageIndex = 0;  // which of its data pages (in order)
  PageDamage kind = PageDamage::kZeroed;
};

struct DatabaseDescription {
  std::u16string name = u"demo";
  // Boot page version and createVersion; selects the catalog shapes. 539
  // (SQL Server 2000) writes the 7.0/2000 catalog layout.
  std::uint16_t version = 852;
  std::uint32_t collationId = kDefaultCollation;
  std::vector<TableDescription> tables;
  std::vector<ModuleDescription> modules;
  std::vector<DamageDescription> damage;
};

}  // namespace synth
