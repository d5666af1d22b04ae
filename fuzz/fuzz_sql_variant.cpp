// Drives the sql_variant text decoder with arbitrary bytes: it must
// neither crash nor read outside them.

#include "fuzz/ValueFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::sqlVariantValue(data, size);
  return 0;
}
