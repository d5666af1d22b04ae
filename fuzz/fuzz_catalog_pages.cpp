// Drives the catalog readers over system pages of arbitrary bytes: every
// row decoder over every record, then the catalog built from the pages
// opened as a data file.

#include "fuzz/FileFuzzTargets.h"
#include "fuzz/PageFileFuzzerHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::catalogPages(data, size);
  return 0;
}
