#pragma once
// Wraps a plain tape-format stream into the file a compressed backup is:
// "MSSQLBAK" and two words (2, 3), zeros up to 0x1E0, then records. Each
// piece of the stream between soft filemarks becomes chunks of up to 64 KiB
// (28-byte header: 0x21, size in 512-byte units, compressed length; then an
// LZ77+Huffman stream), and each filemark is stored as is at a multiple of
// its own size in the file, reached with a 0x24 filler record. Before the
// filemarks between the first and the last comes a 0x2C table of (stream
// offset, file offset) pairs, as real files carry before the end of a set.
//
// Filemarks are recognised as SFMB blocks with a valid header checksum at
// 512-byte boundaries of the stream. A stream whose length is not a multiple
// of 512 is completed with zeros, since chunks count in 512-byte units.

#include <cstdint>
#include <span>
#include <vector>

namespace synth {

class CompressedBackupWriter {
 public:
  struct Chunk {
    std::uint64_t fileOffset = 0;  // the record header
    std::uint64_t streamOffset = 0;
    std::uint32_t streamLength = 0;
    std::uint32_t compressedLength = 0;  // after the header
  };
  struct Result {
    std::vector<std::uint8_t> bytes;
    std::vector<Chunk> chunks;
  };

  static Result write(std::span<const std::uint8_t> stream);
  static std::vector<std::uint8_t> wrap(std::span<const std::uint8_t> stream) { return write(stream).bytes; }

  // A soft filemark block of the given size (512 or 4096), header checksum set.
  static std::vector<std::uint8_t> softFilemark(std::uint32_t size);
};

}  // namespace synth
