// Drives the collation table loader with arbitrary text: it must neither
// crash nor read outside it.

#include "fuzz/ValueFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::collationTable(data, size);
  return 0;
}
