#include "common/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

std::string systemErrorText(int code) { return std::generic_category().message(code); }

std::filesystem::path partialPathOf(const std::filesystem::path& finalPath) {
  std::filesystem::path partial = finalPath;
  partial += ".partial";
  return partial;
}

OutputFile::~OutputFile() {
  if (ownsFd_)
    discard();
  else
    flush();
}

bool OutputFile::fail(int code) {
  if (!error_) error_ = OutputError{name_, systemErrorText(code), code};
  return false;
}

bool OutputFile::open(const std::filesystem::path& finalPath) {
  discard();
  error_.reset();
  written_ = 0;
  used_ = 0;
  finalPath_ = finalPath;
  partialPath_ = partialPathOf(finalPath);
  name_ = finalPath.string();
  fd_ = ::open(partialPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return fail(errno);
  ownsFd_ = true;
  return true;
}

void OutputFile::attach(int fd, std::string name) {
  discard();
  error_.reset();
  written_ = 0;
  used_ = 0;
  fd_ = fd;
  ownsFd_ = false;
  name_ = std::move(name);
}

bool OutputFile::writeOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A write that takes nothing without an error would loop for ever.
    if (n == 0) return fail(EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
  return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (error_) return false;
  if (fd_ < 0) return fail(EBADF);
  const char* bytes = static_cast<const char*>(data);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBlock);
  if (used_ + size > kBlock) {
    if (!flush()) return false;
    // A large piece goes straight through.
    if (size >= kBlock) return writeOut(bytes, size);
  }
  std::memcpy(buffer_.get() + used_, bytes, size);
  used_ += size;
  return true;
}

bool OutputFile::flush() {
  if (error_) return false;
  if (used_ == 0 || fd_ < 0) return true;
  const std::size_t n = used_;
  used_ = 0;
  return writeOut(buffer_.get(), n);
}

bool OutputFile::commit() {
  if (fd_ < 0 || !ownsFd_) return flush() && !error_;
  bool good = flush();
  if (::close(fd_) != 0 && good) good = fail(errno);
  fd_ = -1;
  ownsFd_ = false;
  if (good && ::rename(partialPath_.c_str(), finalPath_.c_str()) != 0) good = fail(errno);
  if (!good) ::unlink(partialPath_.c_str());
  return good;
}

void OutputFile::discard() {
  if (fd_ >= 0 && ownsFd_) {
    ::close(fd_);
    ::unlink(partialPath_.c_str());
  }
  fd_ = -1;
  ownsFd_ = false;
  used_ = 0;
}
