#pragma once
// Page 0 of every data file: the file header page (type 15, object 99). It
// holds one record of file properties stored as variable-length columns.
// Two shapes are written, as real files have them: SQL Server 2000's record
// with 23 columns (22 stored) and the later record with 49 columns (46
// stored). The columns that carry values here: 3 file group id, 4 file id,
// 5 size in pages, 6 maximum size (-1), 7 growth, 13 minimum size, 14
// status, 15 user shrink size (-1), 16 sector size; the first is the
// binding GUID; the later shape keeps the logical name (UTF-16) in 28.
// The other columns are written zero with their real lengths.

#include <array>
#include <cstdint>
#include <string>

#include "testing/PageBuilder.h"

namespace synth {

struct FileHeaderInfo {
  bool legacy = false;  // SQL Server 2000 shape
  std::uint16_t fileId = 1;
  std::uint16_t fileGroupId = 1;
  std::uint32_t sizePages = 0;
  std::u16string logicalName = u"demo";
  std::array<std::uint8_t, 16> bindingId{};
};

class FileHeaderPageBuilder {
 public:
  static std::vector<std::uint8_t> record(const FileHeaderInfo& info);
  static PageBuilder page(const FileHeaderInfo& info);
};

}  // namespace synth
