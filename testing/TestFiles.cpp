#include "testing/TestFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

namespace testfiles {

std::filesystem::path freshFolder(const std::filesystem::path& base, const std::string& tag) {
  // ctest runs each test as its own process, side by side, and tests of
  // one fixture share a tag: the process id keeps their folders apart.
  std::filesystem::path p = base / (tag + "." + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(p, ec);
  std::filesystem::create_directories(p);
  return p;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void flipByte(std::vector<std::uint8_t>& bytes, std::size_t offset) {
  if (offset < bytes.size()) bytes[offset] = static_cast<std::uint8_t>(~bytes[offset]);
}

void zeroRange(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length) {
  for (std::size_t i = offset; i < bytes.size() && i < offset + length; ++i) bytes[i] = 0;
}

bool unpackCorpus(const std::filesystem::path& corpusDir, const std::filesystem::path& dest) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> done;
  std::lock_guard<std::mutex> lock(mutex);
  if (done.count(dest)) return true;
  if (!std::filesystem::exists(corpusDir / "unpack.sh")) return false;
  std::error_code ec;
  std::filesystem::create_directories(dest.parent_path(), ec);
  const std::string cmd = "flock '" + dest.string() + ".lock' bash '" + (corpusDir / "unpack.sh").string() + "' '" +
                          dest.string() + "' >/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  done.insert(dest);
  return true;
}

bool unpackBackupCorpus(const std::filesystem::path& corpusDir, const std::filesystem::path& dest) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> done;
  std::lock_guard<std::mutex> lock(mutex);
  if (done.count(dest)) return true;
  if (!std::filesystem::exists(corpusDir / "manifest.tsv")) return false;
  std::error_code ec;
  std::filesystem::create_directories(dest, ec);
  // Test programs run side by side: the lock file keeps a second unpack
  // out, and each file is unpacked under a temporary name and moved into
  // place, so no reader sees half a file.
  const int lockFd = ::open((dest.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) {
    if (lockFd >= 0) ::close(lockFd);
    return false;
  }
  bool ok = true;
  for (const auto& entry : std::filesystem::directory_iterator(corpusDir / "files", ec)) {
    const auto& gz = entry.path();
    if (gz.extension() != ".gz") continue;
    const auto target = dest / gz.stem();
    if (std::filesystem::exists(target)) continue;
    const auto tmp = dest / (gz.stem().string() + ".tmp");
    const std::string cmd = "gunzip -c '" + gz.string() + "' > '" + tmp.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
      ok = false;
      break;
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
      ok = false;
      break;
    }
  }
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  if (ok) done.insert(dest);
  return ok;
}

}  // namespace testfiles
