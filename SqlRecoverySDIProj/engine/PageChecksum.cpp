#include "engine/PageChecksum.h"

#include "engine/PageGeometry.h"

namespace {
constexpr std::uint16_t kFlagChecksum = 0x0200;
constexpr std::size_t kChecksumAt = 60;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kSectors = 16;
constexpr std::size_t kWordsPerSector = kSectorSize / 4;

std::uint32_t rotateLeft(std::uint32_t v, unsigned n) { return n == 0 ? v : (v << n) | (v >> (32 - n)); }
}  // namespace

std::uint32_t pageChecksum(ByteView raw) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kSectors; ++i) {
    std::uint32_t sector = 0;
    for (std::size_t w = 0; w < kWordsPerSector; ++w) {
      const std::size_t at = i * kSectorSize + w * 4;
      if (at == kChecksumAt) continue;
      sector ^= raw.u32Or(at);
    }
    sum ^= rotateLeft(sector, static_cast<unsigned>(15 - i));
  }
  return sum;
}

PageProtection verifyPageProtection(ByteView raw) {
  if (!raw.contains(0, static_cast<std::size_t>(page::kSize))) return PageProtection::None;
  const std::uint16_t flags = raw.u16Or(4);
  if ((flags & kFlagChecksum) != 0)
    return pageChecksum(raw) == raw.u32Or(kChecksumAt) ? PageProtection::ChecksumGood
                                                       : PageProtection::ChecksumMismatch;
  if ((flags & page::kFlagTornBits) == 0) return PageProtection::None;
  // Every sector after the header's carries the pattern kept in the low two
  // bits of the torn-bits field.
  const std::uint8_t pattern = raw.u8Or(kChecksumAt) & 0x3u;
  for (std::size_t k = 1; k < kSectors; ++k)
    if ((raw.u8Or(k * kSectorSize + kSectorSize - 1) & 0x3u) != pattern) return PageProtection::TornMismatch;
  return PageProtection::TornGood;
}
