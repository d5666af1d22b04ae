#include "testing/BackupDamage.h"

#include <algorithm>
#include <stdexcept>

#include "testing/BackupWriter.h"

namespace synth {

namespace {
constexpr std::size_t kBlockHeader = 52;
constexpr std::size_t kChecksumAt = 50;
}  // namespace

std::vector<std::size_t> BackupDamage::blockOffsets(const std::vector<std::uint8_t>& bytes, std::string_view type) {
  std::vector<std::size_t> out;
  if (type.size() != 4) return out;
  for (std::size_t at = 0; at + kBlockHeader <= bytes.size(); at += 512) {
    if (!std::equal(type.begin(), type.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) continue;
    const std::uint16_t stored = static_cast<std::uint16_t>(bytes[at + kChecksumAt] | bytes[at + kChecksumAt + 1] << 8);
    if (BackupWriter::headerChecksum(bytes.data() + at, 25) == stored) out.push_back(at);
  }
  return out;
}

std::vector<std::uint8_t> BackupDamage::cutAt(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

void BackupDamage::corruptBlockChecksum(std::vector<std::uint8_t>& bytes, std::size_t blockOffset) {
  if (blockOffset + kBlockHeader > bytes.size()) throw std::out_of_range("no block header there");
  bytes[blockOffset + kChecksumAt] ^= 0x5A;
}

void BackupDamage::zeroRange(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length) {
  if (offset >= bytes.size()) return;
  const std::size_t end = offset + std::min(length, bytes.size() - offset);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end), 0);
}

}  // namespace synth
