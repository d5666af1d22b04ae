#include "cli/CliOpenError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"

namespace {

// A file of less than one page holds no database page at all.
std::string tooShortText(long long size) {
  return "too short for a data file (" + std::to_string(size) + " bytes; a data file holds pages of " +
         std::to_string(page::kSize) + " bytes)";
}

}  // namespace

std::optional<std::string> dataFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  ::close(fd);
  if (st.st_size == 0) return std::string("the file is empty");
  if (st.st_size < page::kSize) return tooShortText(static_cast<long long>(st.st_size));
  return std::nullopt;
}

std::string openFailureReason(const std::u16string& engineText, const std::string& path) {
  if (auto problem = dataFileProblem(path)) return *problem;
  if (engineText == kNotADatabaseText)
    return "not a SQL Server data file: no database pages were found (wrong file, or damaged beyond recovery)";
  if (engineText == kFileCannotBeOpenText) return "the file cannot be opened";
  if (engineText.empty()) return "no database objects could be read";
  return wide::toUtf8(engineText);
}

void printPathError(std::ostream& err, const std::string& path, const std::string& reason) {
  err << "vantrelsql-cli: " << path << ": " << reason << "\n";
}
