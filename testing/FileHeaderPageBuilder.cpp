#include "testing/FileHeaderPageBuilder.h"

#include <span>
#include <vector>

#include "testing/RecordBuilder.h"

namespace synth {

namespace {

// Stored lengths of the variable columns of the two shapes, taken from the
// file header records of real files (a 2000 pubs file and a 2012 file).
constexpr std::uint16_t kLegacyLengths[] = {16, 0, 2, 2, 4, 4, 4, 4, 0, 10, 0, 0, 4, 4, 4, 4, 0, 0, 0, 10, 10, 16};
constexpr std::uint16_t kLaterLengths[] = {16, 0,  2,  2,  4,  4,  4,  4,  10, 10, 10, 0,  4,  4,  4, 4,
                                           10, 28, 10, 10, 10, 16, 10, 16, 4,  10, 0,  0,  16, 0,  0, 0,
                                           0,  0,  0,  16, 0,  0,  10, 10, 28, 10, 16, 28, 8,  600};
constexpr std::uint16_t kLegacyColumnCount = 23;
constexpr std::uint16_t kLaterColumnCount = 49;
constexpr std::size_t kLogicalNameColumn = 28;  // 1-based, later shape

std::vector<std::uint8_t> le(std::uint32_t v, std::size_t n) {
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

}  // namespace

std::vector<std::uint8_t> FileHeaderPageBuilder::record(const FileHeaderInfo& info) {
  std::span<const std::uint16_t> lengths =
      info.legacy ? std::span<const std::uint16_t>(kLegacyLengths) : std::span<const std::uint16_t>(kLaterLengths);
  std::vector<std::vector<std::uint8_t>> cols;
  for (std::uint16_t n : lengths) cols.emplace_back(n, 0);
  cols[0].assign(info.bindingId.begin(), info.bindingId.end());
  cols[2] = le(info.fileGroupId, 2);
  cols[3] = le(info.fileId, 2);
  cols[4] = le(info.sizePages, 4);
  cols[5] = le(0xFFFFFFFFu, 4);  // no maximum size
  cols[6] = le(info.legacy ? 10 : 128, 4);
  cols[12] = le(info.sizePages, 4);
  cols[13] = le(info.legacy ? 0x100000 : 0, 4);
  cols[14] = le(0xFFFFFFFFu, 4);
  cols[15] = le(info.legacy ? 0x200 : 0x1000, 4);
  if (!info.legacy) cols[kLogicalNameColumn - 1] = utf16le(info.logicalName);

  RecordBuilder r;
  r.fixedU32(0);
  r.columnCount(info.legacy ? kLegacyColumnCount : kLaterColumnCount);
  for (const auto& c : cols) r.variable(c);
  return r.build();
}

PageBuilder FileHeaderPageBuilder::page(const FileHeaderInfo& info) {
  PageBuilder p(pagetype::kFileHeader, 0, info.fileId);
  p.setObjectId(99);
  p.addRecord(record(info));
  return p;
}

}  // namespace synth
