// Drives the LZ77+Huffman decoder of compressed backups with arbitrary
// bytes: the first three give the output size (up to 1 MiB), the rest is
// the stream. It must neither crash nor read or write outside the buffers,
// and it either fills the output or reports the stream malformed.

#include <cstdlib>
#include <span>
#include <vector>

#include "backup/XpressHuffman.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t outSize = (data[0] | (data[1] << 8) | (std::size_t{data[2]} << 16)) & 0xFFFFF;
  std::vector<std::uint8_t> out(outSize);
  const auto n = XpressHuffman::decode(std::span(data + 3, size - 3), out);
  if (n && *n != outSize) std::abort();
  (void)XpressHuffman::tableIsComplete(std::span(data, size));
  return 0;
}
