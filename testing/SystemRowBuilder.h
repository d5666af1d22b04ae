#pragma once
// Builds one row of a system base table from named column values, laid out
// by the table's SysTableLayout: fixed columns in the fixed part at their
// offsets, variable columns in order, null-bitmap bit i for column i. Unset
// fixed columns are zeros and unset variable columns NULL; NULL or empty
// variable columns at the end are not stored (as SQL Server does), inner
// ones are stored empty.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/PageBuilder.h"
#include "testing/SystemTableLayouts.h"

namespace synth {

class SystemRowBuilder {
 public:
  explicit SystemRowBuilder(const SysTableLayout& layout);

  // Integer of the column's own size (little-endian, cut to that size).
  SystemRowBuilder& set(std::string_view column, std::uint64_t value);
  // Raw bytes: a fixed column is zero-padded or cut to its size.
  SystemRowBuilder& setBytes(std::string_view column, std::span<const std::uint8_t> bytes);
  // UTF-16LE text: variable (sysname) columns, or fixed nchar columns, which
  // are padded with blanks as SQL Server pads nchar.
  SystemRowBuilder& setText(std::string_view column, std::u16string_view text);
  // Two-character object type such as "U " (char(2)).
  SystemRowBuilder& setChars(std::string_view column, std::string_view chars);
  SystemRowBuilder& setAddress(std::string_view column, PageAddress address);
  // Variable column holding a complex value (in-row LOB root).
  SystemRowBuilder& setComplex(std::string_view column, std::span<const std::uint8_t> bytes);
  SystemRowBuilder& setNull(std::string_view column);

  const SysTableLayout& layout() const { return layout_; }
  std::vector<std::uint8_t> build() const;

 private:
  const SysTableLayout& layout_;
  std::vector<std::uint8_t> fixed_;
  std::map<int, std::vector<std::uint8_t>> vars_;  // by column index
  std::set<int> complex_;
  std::set<int> nulls_;
};

}  // namespace synth
