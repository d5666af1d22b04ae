#pragma once
// Damage for backup files in tests: a copy cut short (a backup that was
// still being written, or a download that stopped), a block whose header
// checksum no longer matches, and a range of zeros (a bad sector). Blocks
// are found the way a salvaging reader finds them: four letters on a
// 512-byte boundary with a header checksum that holds.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace synth {

class BackupDamage {
 public:
  // Offsets of the descriptor blocks of this type ("MSDA", "SFMB", ...).
  static std::vector<std::size_t> blockOffsets(const std::vector<std::uint8_t>& bytes, std::string_view type);
  // The first `length` bytes (all of them when the backup is shorter).
  static std::vector<std::uint8_t> cutAt(const std::vector<std::uint8_t>& bytes, std::size_t length);
  // Changes the stored header checksum of the block at blockOffset so it no
  // longer matches; the block's fields stay as they were.
  static void corruptBlockChecksum(std::vector<std::uint8_t>& bytes, std::size_t blockOffset);
  // Zeros [offset, offset + length), clipped to the backup.
  static void zeroRange(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length);
};

}  // namespace synth
