// Drives the vardecimal decoder with arbitrary bytes, checked against the
// ordinary decimal decoder: it must neither crash nor read outside them.

#include "fuzz/ValueFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::vardecimalText(data, size);
  return 0;
}
