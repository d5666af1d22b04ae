// Drives the snapshot loader with arbitrary snapshot files, loaded against
// a small writer-made database; the catalog and the rows are then read
// through the page maps it gave.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FileFuzzTargets.h"
#include "fuzz/SeedDatabases.h"

namespace {

std::filesystem::path scratch;

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove(scratch, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzztargets::snapshotBaseFile() = fuzzseeds::smallDatabaseFile(852);
  scratch = std::filesystem::temp_directory_path() / ("vantrel-fuzz-snapshot-" + std::to_string(getpid()));
  std::atexit(&removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::snapshotMaps(data, size, scratch);
  return 0;
}
