#pragma once
// One value handed to Recordset::addNew: nothing (the column keeps its
// default or null and is left out of the row's INSERT), a wide string the
// server converts to the column's type, or raw bytes.

#include <cstdint>
#include <string>
#include <vector>

struct DbValue {
  enum class Kind { Empty, Text, Bytes };
  Kind kind = Kind::Empty;
  std::u16string text;
  std::vector<std::uint8_t> bytes;
  // A sql_variant value: the T-SQL type its parameter is cast to in the
  // INSERT, so that the stored variant keeps its base type instead of
  // becoming the nvarchar or varbinary of the parameter. Only ever the text
  // of sqlVariantCastType (a name from a fixed list, numbers formatted by
  // us); empty for every other value.
  std::u16string castType;

  static DbValue empty() { return {}; }
  static DbValue ofText(std::u16string t) { return {Kind::Text, std::move(t), {}, {}}; }
  static DbValue ofBytes(std::vector<std::uint8_t> b) { return {Kind::Bytes, {}, std::move(b), {}}; }
  // The same value with its parameter cast to type.
  DbValue castTo(std::u16string type) && {
    castType = std::move(type);
    return std::move(*this);
  }
  bool isEmpty() const { return kind == Kind::Empty; }
  bool operator==(const DbValue&) const = default;
};
