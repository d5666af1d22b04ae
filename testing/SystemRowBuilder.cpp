#include "testing/SystemRowBuilder.h"

#include <algorithm>

#include "testing/RecordBuilder.h"

namespace synth {

SystemRowBuilder::SystemRowBuilder(const SysTableLayout& layout) : layout_(layout), fixed_(layout.fixedLength(), 0) {
  // Variable columns that are never given a value are NULL, as in real rows.
  for (std::size_t i = 0; i < layout_.columns.size(); ++i)
    if (layout_.columns[i].size == 0) nulls_.insert(static_cast<int>(i));
}

SystemRowBuilder& SystemRowBuilder::set(std::string_view column, std::uint64_t value) {
  std::vector<std::uint8_t> b;
  putU64(b, value);
  int i = layout_.columnIndexOf(column);
  if (i >= 0 && layout_.columns[std::size_t(i)].size != 0)
    b.resize(std::min<std::size_t>(8, layout_.columns[std::size_t(i)].size));
  return setBytes(column, b);
}

SystemRowBuilder& SystemRowBuilder::setBytes(std::string_view column, std::span<const std::uint8_t> bytes) {
  int i = layout_.columnIndexOf(column);
  if (i < 0) return *this;
  nulls_.erase(i);
  const SysColumnLayout& c = layout_.columns[std::size_t(i)];
  if (c.size == 0) {
    vars_[i].assign(bytes.begin(), bytes.end());
    return *this;
  }
  int at = layout_.fixedOffsetOf(column);
  for (std::size_t k = 0; k < c.size; ++k) fixed_[std::size_t(at) + k] = k < bytes.size() ? bytes[k] : 0;
  return *this;
}

SystemRowBuilder& SystemRowBuilder::setText(std::string_view column, std::u16string_view text) {
  std::vector<std::uint8_t> b = utf16le(text);
  int i = layout_.columnIndexOf(column);
  if (i >= 0 && layout_.columns[std::size_t(i)].size != 0) {
    while (b.size() + 2 <= layout_.columns[std::size_t(i)].size) putU16(b, u' ');
  }
  return setBytes(column, b);
}

SystemRowBuilder& SystemRowBuilder::setChars(std::string_view column, std::string_view chars) {
  std::vector<std::uint8_t> b(chars.begin(), chars.end());
  return setBytes(column, b);
}

SystemRowBuilder& SystemRowBuilder::setAddress(std::string_view column, PageAddress address) {
  std::vector<std::uint8_t> b;
  putAddress(b, address);
  return setBytes(column, b);
}

SystemRowBuilder& SystemRowBuilder::setComplex(std::string_view column, std::span<const std::uint8_t> bytes) {
  setBytes(column, bytes);
  int i = layout_.columnIndexOf(column);
  if (i >= 0) complex_.insert(i);
  return *this;
}

SystemRowBuilder& SystemRowBuilder::setNull(std::string_view column) {
  int i = layout_.columnIndexOf(column);
  if (i < 0) return *this;
  nulls_.insert(i);
  vars_.erase(i);
  return *this;
}

std::vector<std::uint8_t> SystemRowBuilder::build() const {
  RecordBuilder r;
  r.fixed(fixed_);
  r.columnCount(static_cast<std::uint16_t>(layout_.columns.size()));
  for (int i : nulls_) r.nullColumn(std::size_t(i));
  // Variable columns up to the last one that holds at least one byte:
  // SQL Server stores no trailing NULL or empty variable columns.
  std::vector<int> varColumns;
  for (std::size_t i = 0; i < layout_.columns.size(); ++i)
    if (layout_.columns[i].size == 0) varColumns.push_back(static_cast<int>(i));
  std::size_t stored = 0;
  for (std::size_t k = 0; k < varColumns.size(); ++k)
    if (auto it = vars_.find(varColumns[k]); it != vars_.end() && !it->second.empty()) stored = k + 1;
  for (std::size_t k = 0; k < stored; ++k) {
    int i = varColumns[k];
    auto it = vars_.find(i);
    if (it == vars_.end()) {
      r.emptyVariable();
    } else {
      r.variable(it->second, complex_.count(i) != 0);
    }
  }
  return r.build();
}

}  // namespace synth
