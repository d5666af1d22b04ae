// Drives the value decoders of every type class (the class picked by the
// first byte) with arbitrary bytes: they must neither crash nor read outside
// them.

#include "fuzz/ValueFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::valueText(data, size);
  return 0;
}
