#include "testing/PageStreamFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace synth {

PageStreamFile::~PageStreamFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PageStreamFile::open(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  ok_ = true;
  windowStart_ = 0;
  window_.assign(std::size_t(kWindowPages) * kPageSize, 0);
  present_.assign(kWindowPages, false);
  return true;
}

void PageStreamFile::fail(const std::string& what) {
  if (ok_) error_ = what + ": " + std::strerror(errno);
  ok_ = false;
}

void PageStreamFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  while (ok_ && size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("write failed");
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

void PageStreamFile::flushWindow() {
  // Runs of consecutive pages in one call each; gaps stay unwritten, so a
  // page written in place earlier is not overwritten by zeros.
  std::uint32_t i = 0;
  while (i < kWindowPages) {
    if (!present_[i]) {
      ++i;
      continue;
    }
    std::uint32_t end = i;
    while (end < kWindowPages && present_[end]) ++end;
    writeAt((std::uint64_t(windowStart_) + i) * kPageSize, window_.data() + std::size_t(i) * kPageSize,
            std::size_t(end - i) * kPageSize);
    i = end;
  }
  present_.assign(kWindowPages, false);
}

void PageStreamFile::write(std::uint32_t page, const PageBytes& bytes) {
  if (fd_ < 0) return;
  if (page < windowStart_) {
    writeAt(std::uint64_t(page) * kPageSize, bytes.data(), bytes.size());
    return;
  }
  if (page >= windowStart_ + kWindowPages) {
    flushWindow();
    windowStart_ = page;
  }
  const std::uint32_t i = page - windowStart_;
  std::memcpy(window_.data() + std::size_t(i) * kPageSize, bytes.data(), kPageSize);
  present_[i] = true;
}

void PageStreamFile::patch(std::uint32_t page, std::size_t offset, std::uint8_t byte) {
  if (fd_ < 0 || offset >= kPageSize) return;
  if (page >= windowStart_ && page < windowStart_ + kWindowPages && present_[page - windowStart_]) {
    window_[std::size_t(page - windowStart_) * kPageSize + offset] = byte;
    return;
  }
  writeAt(std::uint64_t(page) * kPageSize + offset, &byte, 1);
}

bool PageStreamFile::finish(std::uint32_t pageCount) {
  if (fd_ < 0) return false;
  flushWindow();
  if (ok_ && ::ftruncate(fd_, static_cast<off_t>(std::uint64_t(pageCount) * kPageSize)) != 0)
    fail("cannot set the file size");
  if (::close(fd_) != 0) fail("cannot close the file");
  fd_ = -1;
  window_.clear();
  window_.shrink_to_fit();
  return ok_;
}

}  // namespace synth
