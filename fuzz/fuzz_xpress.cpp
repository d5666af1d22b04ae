// Drives the LZ77+Huffman decoder of compressed backups with arbitrary
// bytes: the first three give the output size (up to 1 MiB), the rest is
// the stream. It must neither crash nor read or write outside the buffers,
// and it either fills the output or reports the stream malformed.

#include "fuzz/BackupFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::xpressStream(data, size);
  return 0;
}
