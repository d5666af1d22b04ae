#pragma once
// Writes LZ77+Huffman ("Xpress Huffman") streams, the compression of the
// chunks in compressed backups, so that tests and fuzzers can make them from
// any bytes: greedy LZ77 over a hash chain, one canonical Huffman code of at
// most 15 bits per 64 KiB block, long matches through the length escapes,
// and the end symbol after the last block.

#include <cstdint>
#include <span>
#include <vector>

namespace synth {

class XpressHuffmanEncoder {
 public:
  static std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data);
};

}  // namespace synth
