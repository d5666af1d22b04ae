// Drives the large-value reader over text pages of arbitrary bytes, with a
// text pointer or complex root the input names: it must neither crash nor
// read outside them, and a value that broke must say so.

#include "fuzz/FileFuzzTargets.h"
#include "fuzz/PageFileFuzzerHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::lobTree(data, size);
  return 0;
}
