#include "common/OutputSet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

OutputSet::~OutputSet() { discardAll(); }

bool OutputSet::failLocked(const std::filesystem::path& path, int code) {
  if (!error_) error_ = OutputError{path.string(), systemErrorText(code), code};
  return false;
}

bool OutputSet::write(const std::filesystem::path& path, std::string_view bytes, bool fresh) {
  std::lock_guard<std::mutex> guard(lock_);
  if (error_) return false;
  auto it = byPath_.find(path);
  const bool started = it != byPath_.end();
  const std::filesystem::path partial = partialPathOf(path);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fresh || !started ? O_TRUNC : O_APPEND);
  const int fd = ::open(partial.c_str(), flags, 0666);
  if (fd < 0) return failLocked(path, errno);
  if (!started) {
    it = byPath_.emplace(path, pending_.size()).first;
    pending_.push_back({path, 0});
  }
  Pending& entry = pending_[it->second];
  if (fresh) entry.size = 0;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  bool good = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      good = failLocked(path, n < 0 ? errno : EIO);
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
    entry.size += n;
  }
  if (::close(fd) != 0 && good) good = failLocked(path, errno);
  return good;
}

bool OutputSet::create(const std::filesystem::path& path, std::string_view bytes) { return write(path, bytes, true); }

bool OutputSet::append(const std::filesystem::path& path, std::string_view bytes) { return write(path, bytes, false); }

bool OutputSet::ensureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error_code forms: a folder that cannot be looked at must not throw.
  std::error_code seen;
  if (std::filesystem::is_directory(folder, seen)) return true;
  std::lock_guard<std::mutex> guard(lock_);
  return failLocked(folder, ec ? ec.value() : ENOTDIR);
}

std::int64_t OutputSet::sizeOf(const std::filesystem::path& path) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = byPath_.find(path);
  return it == byPath_.end() ? 0 : pending_[it->second].size;
}

bool OutputSet::commitAll() {
  std::lock_guard<std::mutex> guard(lock_);
  bool good = !error_;
  for (const Pending& p : pending_) {
    const std::filesystem::path partial = partialPathOf(p.finalPath);
    if (good && ::rename(partial.c_str(), p.finalPath.c_str()) != 0) good = failLocked(p.finalPath, errno);
    if (!good) ::unlink(partial.c_str());
  }
  pending_.clear();
  byPath_.clear();
  return good;
}

void OutputSet::discardAll() {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Pending& p : pending_) ::unlink(partialPathOf(p.finalPath).c_str());
  pending_.clear();
  byPath_.clear();
}

bool OutputSet::failed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return error_.has_value();
}

std::optional<OutputError> OutputSet::error() const {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

void OutputSet::fail(OutputError error) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!error_) error_ = std::move(error);
}
