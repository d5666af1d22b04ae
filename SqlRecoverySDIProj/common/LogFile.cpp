#include "common/LogFile.h"

#include <cerrno>
#include <system_error>

#include "common/WideText.h"

LogFile::~LogFile() { close(); }

std::u16string LogFile::fileNameFor(const std::tm& t) {
  return u"SQLDatabaseRec_log_" +
         wide::format("%d-%d-%d-%d-%d-%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec) +
         u".txt";
}

void LogFile::failed(int code) {
  if (!failure_) failure_ = OutputError{path_, systemErrorText(code), code};
}

bool LogFile::open(const std::filesystem::path& path) {
  close();
  path_ = path.string();
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  if (exists) {
    file_ = std::fopen(path.c_str(), "r+b");
    if (file_ != nullptr && std::fseek(file_, 0, SEEK_END) != 0) close();
  } else {
    file_ = std::fopen(path.c_str(), "w+b");
    if (file_ != nullptr) {
      static const unsigned char bom[2] = {0xFF, 0xFE};
      std::fwrite(bom, 1, 2, file_);
    }
  }
  if (file_ == nullptr) {
    failed(errno);
    return false;
  }
  write(u"\r\n" + std::u16string(80, u'*') + u"\r\n");
  return true;
}

void LogFile::close() {
  if (file_ != nullptr && std::fclose(file_) != 0) failed(errno);
  file_ = nullptr;
}

void LogFile::write(const std::u16string& text) {
  if (file_ == nullptr || text.empty()) return;
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  errno = 0;
  // Flushed per line: the log must survive a crash on a damaged file.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
    failed(errno != 0 ? errno : EIO);
}
