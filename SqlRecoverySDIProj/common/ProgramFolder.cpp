#include "common/ProgramFolder.h"

#include <system_error>

#ifndef VANTREL_INSTALLED_DATA_DIR
#define VANTREL_INSTALLED_DATA_DIR "/usr/local/share/vantrelsql"
#endif

std::filesystem::path programFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::filesystem::path shippedFile(const std::filesystem::path& programDir, const std::string& name,
                                  const std::filesystem::path& installedDataDir) {
  const std::filesystem::path candidates[] = {
      programDir / name,
      programDir.parent_path() / "share" / "vantrelsql" / name,
      installedDataDir / name,
  };
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return candidates[0];
}

std::filesystem::path shippedFile(const std::string& name) {
  return shippedFile(programFolder(), name, VANTREL_INSTALLED_DATA_DIR);
}
