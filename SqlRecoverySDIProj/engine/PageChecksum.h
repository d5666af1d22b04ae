#pragma once
// The page protection a server may write into the header: a checksum over
// the whole page (flag 0x200), or torn-page bits (flag 0x100), a 2-bit
// pattern written into the last byte of every 512-byte sector so that a page
// written only in part shows sectors with different patterns. A mismatch
// means the bytes are not what the server wrote; the page is still read.

#include <cstdint>

#include "common/ByteView.h"

enum class PageProtection { None, ChecksumGood, ChecksumMismatch, TornGood, TornMismatch };

// Checks the raw page as read from disk (before any torn-page repair).
PageProtection verifyPageProtection(ByteView rawPage);

// The checksum the server computes for a page: with the 4 bytes at offset 60
// taken as zero, the XOR of the 128 little-endian words of each sector i,
// rotated left by 15 - i bits, XORed together.
std::uint32_t pageChecksum(ByteView rawPage);
