#pragma once
// The LZ77+Huffman ("Xpress Huffman") decoder that compressed backups use
// for every chunk. The stream is a sequence of blocks, each yielding up to
// 64 KiB of output: a 256-byte table of 512 four-bit code lengths, then a
// bit stream read as little-endian 16-bit words, most significant bit first,
// with the extra bytes of long match lengths taken from the same cursor.
// Symbols below 256 are literals; the others carry a match length class in
// their low four bits and the bit count of the match distance above it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class XpressHuffman {
 public:
  // Decodes one stream into out until out is full and returns the bytes
  // written (out.size()). Nothing when the stream is malformed: a code-length
  // table that does not fill the code space exactly, a match reaching before
  // the start of out, a long-length escape that shrinks, or input that ends
  // before out is full. Bits the decoder reads ahead past the end of in but
  // never consumes are not needed, so a stream cut right after its last
  // symbol still decodes. Never reads or writes outside the two spans.
  static std::optional<std::size_t> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

  static constexpr std::size_t kTableBytes = 256;
  static constexpr std::size_t kSymbols = 512;
  static constexpr unsigned kMaxCodeLength = 15;
  static constexpr std::size_t kBlockOutput = 65536;

  // Whether the 256 bytes at table hold code lengths that fill the code
  // space exactly: the cheap test that finds where a stream starts.
  static bool tableIsComplete(std::span<const std::uint8_t> table);
};
