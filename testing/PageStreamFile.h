#pragma once
// A data file written page by page without holding it in memory. Pages
// arrive mostly in rising order (a writer filling extent after extent), so
// the ones near the head are gathered in a window and written in runs; a
// page that arrives after the window has moved past it (an index page or
// an IAM page finished late) is written in place. Pages never written read
// as zeros: the file is cut to its full length at the end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/PageBuilder.h"

namespace synth {

class PageStreamFile {
 public:
  // Pages gathered before a run is written.
  static constexpr std::uint32_t kWindowPages = 256;

  PageStreamFile() = default;
  ~PageStreamFile();
  PageStreamFile(const PageStreamFile&) = delete;
  PageStreamFile& operator=(const PageStreamFile&) = delete;

  // Creates (or empties) the file. False when it cannot be created.
  bool open(const std::filesystem::path& path);
  // Page n's bytes, in any order; a page written twice keeps the last bytes.
  void write(std::uint32_t page, const PageBytes& bytes);
  // One byte of a page already written (a PFS entry settled late).
  void patch(std::uint32_t page, std::size_t offset, std::uint8_t byte);
  // Writes what is gathered, sets the length to pageCount pages and closes.
  // False when any write failed.
  bool finish(std::uint32_t pageCount);

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  void flushWindow();
  void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
  void fail(const std::string& what);

  int fd_ = -1;
  bool ok_ = false;
  std::string error_;
  std::uint32_t windowStart_ = 0;
  std::vector<std::uint8_t> window_;
  std::vector<bool> present_;
};

}  // namespace synth
