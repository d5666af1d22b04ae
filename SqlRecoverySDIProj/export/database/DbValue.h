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

  static DbValue empty() { return {}; }
  static DbValue ofText(std::u16string t) { return {Kind::Text, std::move(t), {}}; }
  static DbValue ofBytes(std::vector<std::uint8_t> b) { return {Kind::Bytes, {}, std::move(b)}; }
  bool isEmpty() const { return kind == Kind::Empty; }
  bool operator==(const DbValue&) const = default;
};
