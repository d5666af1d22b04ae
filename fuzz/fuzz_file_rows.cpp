// Drives a whole run over a data file in memory: open, sweep, catalog,
// module texts and the rows of every table in both recovery modes. The
// mutator keeps the file's pages in place so that mutations reach the
// catalog and the rows instead of breaking the open.

#include "fuzz/FileFuzzTargets.h"
#include "fuzz/PageFileFuzzerHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::fileRows(data, size);
  return 0;
}
