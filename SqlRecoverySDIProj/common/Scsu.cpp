#include "common/Scsu.h"

#include <array>
#include <cstdint>
#include <optional>

namespace scsu {
namespace {

// Tags of single-byte mode.
constexpr std::uint8_t kSQ0 = 0x01, kSQ7 = 0x08;
constexpr std::uint8_t kSDX = 0x0B;
constexpr std::uint8_t kSQU = 0x0E;
constexpr std::uint8_t kSCU = 0x0F;
constexpr std::uint8_t kSC0 = 0x10, kSC7 = 0x17;
constexpr std::uint8_t kSD0 = 0x18, kSD7 = 0x1F;
// Tags of Unicode mode.
constexpr std::uint8_t kUC0 = 0xE0, kUC7 = 0xE7;
constexpr std::uint8_t kUD0 = 0xE8, kUD7 = 0xEF;
constexpr std::uint8_t kUQU = 0xF0;
constexpr std::uint8_t kUDX = 0xF1;
constexpr std::uint8_t kUReserved = 0xF2;

constexpr std::array<std::uint32_t, 8> kStaticWindows = {0x0000, 0x0080, 0x0100, 0x0300,
                                                         0x2000, 0x2080, 0x2100, 0x3000};
constexpr std::array<std::uint32_t, 8> kInitialDynamicWindows = {0x0080, 0x00C0, 0x0400, 0x0600,
                                                                 0x0900, 0x3040, 0x30A0, 0xFF00};

// Start of the window a SDn/UDn operand names; nothing for reserved values.
std::optional<std::uint32_t> windowOffset(std::uint8_t x) {
  if (x == 0) return std::nullopt;
  if (x < 0x68) return std::uint32_t(x) * 0x80;
  if (x < 0xA8) return std::uint32_t(x) * 0x80 + 0xAC00;
  switch (x) {
    case 0xF9:
      return 0x00C0;
    case 0xFA:
      return 0x0250;
    case 0xFB:
      return 0x0370;
    case 0xFC:
      return 0x0530;
    case 0xFD:
      return 0x3040;
    case 0xFE:
      return 0x30A0;
    case 0xFF:
      return 0xFF60;
    default:
      return std::nullopt;
  }
}

void appendCodePoint(std::u16string& out, std::uint32_t cp) {
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  } else if (cp < 0x10000) {
    out.push_back(char16_t(cp));
  } else {
    out.push_back(u'\uFFFD');
  }
}

}  // namespace

std::u16string decode(ByteView bytes) {
  std::u16string out;
  std::array<std::uint32_t, 8> dynamic = kInitialDynamicWindows;
  std::size_t active = 0;
  bool unicodeMode = false;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Each step consumes at least one byte, so the loop ends after n steps.
  while (i < n) {
    const std::uint8_t b = bytes.u8Or(i);
    if (unicodeMode) {
      if (b >= kUC0 && b <= kUC7) {
        active = b - kUC0;
        unicodeMode = false;
        i += 1;
      } else if (b >= kUD0 && b <= kUD7) {
        if (i + 1 >= n) break;
        if (auto w = windowOffset(bytes.u8Or(i + 1))) {
          dynamic[b - kUD0] = *w;
          active = b - kUD0;
          unicodeMode = false;
        }
        i += 2;
      } else if (b == kUQU) {
        if (i + 2 >= n) break;
        out.push_back(char16_t((bytes.u8Or(i + 1) << 8) | bytes.u8Or(i + 2)));
        i += 3;
      } else if (b == kUDX) {
        if (i + 2 >= n) break;
        const std::uint32_t v = (std::uint32_t(bytes.u8Or(i + 1)) << 8) | bytes.u8Or(i + 2);
        active = v >> 13;
        dynamic[active] = 0x10000 + ((v & 0x1FFF) << 7);
        unicodeMode = false;
        i += 3;
      } else if (b == kUReserved) {
        i += 1;
      } else {
        // A lone last byte cannot form a code unit: it is the pad byte.
        if (i + 1 >= n) break;
        out.push_back(char16_t((b << 8) | bytes.u8Or(i + 1)));
        i += 2;
      }
      continue;
    }

    if (b >= 0x80) {
      appendCodePoint(out, dynamic[active] + (b - 0x80));
      i += 1;
    } else if (b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b >= 0x20) {
      out.push_back(char16_t(b));
      i += 1;
    } else if (b >= kSQ0 && b <= kSQ7) {
      if (i + 1 >= n) break;
      const std::uint8_t c = bytes.u8Or(i + 1);
      const std::size_t w = b - kSQ0;
      appendCodePoint(out, c < 0x80 ? kStaticWindows[w] + c : dynamic[w] + (c - 0x80));
      i += 2;
    } else if (b == kSDX) {
      if (i + 2 >= n) break;
      const std::uint32_t v = (std::uint32_t(bytes.u8Or(i + 1)) << 8) | bytes.u8Or(i + 2);
      active = v >> 13;
      dynamic[active] = 0x10000 + ((v & 0x1FFF) << 7);
      i += 3;
    } else if (b == kSQU) {
      if (i + 2 >= n) break;
      out.push_back(char16_t((bytes.u8Or(i + 1) << 8) | bytes.u8Or(i + 2)));
      i += 3;
    } else if (b == kSCU) {
      unicodeMode = true;
      i += 1;
    } else if (b >= kSC0 && b <= kSC7) {
      active = b - kSC0;
      i += 1;
    } else if (b >= kSD0 && b <= kSD7) {
      if (i + 1 >= n) break;
      if (auto w = windowOffset(bytes.u8Or(i + 1))) {
        dynamic[b - kSD0] = *w;
        active = b - kSD0;
      }
      i += 2;
    } else {
      // 0x0C is reserved: no character, no operand.
      i += 1;
    }
  }
  return out;
}

std::u16string decodeCompressedUnicode(ByteView bytes) {
  if (bytes.size() % 2 == 1) return decode(bytes);
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(char16_t(bytes.u16Or(i)));
  return out;
}

}  // namespace scsu
