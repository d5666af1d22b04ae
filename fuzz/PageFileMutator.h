#pragma once
// A mutator for fuzz inputs that are whole data files: it keeps the length a
// whole number of 8192-byte pages and changes one page at a time (a window
// of its header, slot array or record area, a header field set to a value
// another page carries), or moves whole pages (copy, swap, append, drop).
// Byte-level mutations of a whole file would shift every page after the
// first insertion and leave the open sequence nothing to find; these keep
// the file readable enough for mutations to reach the catalog and the rows.
// The byte mutator is libFuzzer's LLVMFuzzerMutate in the fuzzers and a
// simple stand-in in the tests.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace fuzztargets {

inline constexpr std::size_t kFuzzPageSize = 8192;
inline constexpr std::size_t kFuzzPageHeaderSize = 96;

// Mutates data[0, size) in place within maxSize bytes and returns the new size.
using ByteMutator = std::size_t (*)(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace pagemutator {

inline void storeLe(std::uint8_t* at, std::uint32_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t loadLe(const std::uint8_t* at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t(at[i]) << (8 * i);
  return v;
}

// The byte mutator over [begin, begin + length) of the file; the window
// keeps its length whatever the mutator does with it.
inline void mutateWindow(std::uint8_t* begin, std::size_t length, ByteMutator mutate) {
  if (length == 0) return;
  std::vector<std::uint8_t> window(begin, begin + length);
  const std::size_t n = std::min(mutate(window.data(), length, length), length);
  std::memcpy(begin, window.data(), n);
}

// Sets one header field of page p to a value that points somewhere real:
// another page's number or position, another page's object or index id, a
// plausible slot count or page type.
inline void setHeaderField(std::uint8_t* data, std::size_t pages, std::size_t p, std::minstd_rand& rng) {
  struct Field {
    std::size_t offset, width;
  };
  // type, level, index id, prev, next, slot count, object id, free data,
  // own page number.
  static constexpr std::array<Field, 9> kFields{
      {{1, 1}, {3, 1}, {6, 2}, {8, 4}, {16, 4}, {22, 2}, {24, 4}, {30, 2}, {32, 4}}};
  static constexpr std::array<std::uint8_t, 10> kPageTypes{1, 2, 3, 4, 8, 9, 10, 11, 13, 15};
  std::uint8_t* page = data + p * kFuzzPageSize;
  const std::uint8_t* other = data + (rng() % pages) * kFuzzPageSize;
  const Field f = kFields[rng() % kFields.size()];
  std::uint32_t value = 0;
  switch (f.offset) {
    case 1:
      value = kPageTypes[rng() % kPageTypes.size()];
      break;
    case 3:
      value = rng() % 3;
      break;
    case 22:
      value = rng() % 64;
      break;
    case 30:
      value = static_cast<std::uint32_t>(kFuzzPageHeaderSize + rng() % (kFuzzPageSize - kFuzzPageHeaderSize));
      break;
    case 8:
    case 16:
    case 32:
      value = rng() % 2 ? static_cast<std::uint32_t>(rng() % pages) : loadLe(other + f.offset, f.width);
      break;
    default:
      value = loadLe(other + f.offset, f.width);
      break;
  }
  storeLe(page + f.offset, value, f.width);
}

}  // namespace pagemutator

// The mutation step: at most maxSize bytes; the result is a whole number of
// pages whenever maxSize holds one page (an input that is not is first
// padded with zeros or cut to whole pages).
inline std::size_t mutatePageFile(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                                  ByteMutator mutate) {
  using namespace pagemutator;
  constexpr std::size_t P = kFuzzPageSize;
  if (maxSize < P) return mutate(data, size, maxSize);
  const std::size_t maxPages = maxSize / P;
  std::size_t pages = std::clamp<std::size_t>((size + P - 1) / P, 1, maxPages);
  if (size < pages * P) std::memset(data + size, 0, pages * P - size);
  size = pages * P;

  std::minstd_rand rng(seed);
  const unsigned choice = rng() % 100;
  const std::size_t p = rng() % pages;
  std::uint8_t* page = data + p * P;
  if (choice < 70) {
    // One window of one page: its header, its slot array, a stretch of its
    // record area, or all of it.
    switch (rng() % 4) {
      case 0:
        mutateWindow(page, kFuzzPageHeaderSize, mutate);
        break;
      case 1: {
        const std::size_t slots = 1 + rng() % 64;
        mutateWindow(page + P - 2 * slots, 2 * slots, mutate);
        break;
      }
      case 2: {
        const std::size_t at = kFuzzPageHeaderSize + rng() % (P - kFuzzPageHeaderSize);
        mutateWindow(page + at, std::min<std::size_t>(1 + rng() % 256, P - at), mutate);
        break;
      }
      default:
        mutateWindow(page, P, mutate);
        break;
    }
  } else if (choice < 82) {
    setHeaderField(data, pages, p, rng);
  } else if (choice < 89) {
    const std::size_t from = rng() % pages;
    if (from != p) std::memcpy(page, data + from * P, P);
  } else if (choice < 96) {
    const std::size_t other = rng() % pages;
    if (other != p) std::swap_ranges(page, page + P, data + other * P);
  } else if (rng() % 2 && pages < maxPages) {
    // A copy of a page at the end (a file that grew, a stale copy).
    std::memcpy(data + pages * P, page, P);
    size += P;
  } else if (pages > 1) {
    size -= P;
  }
  return size;
}

// Crossing two files page by page: the first file's pages, each replaced by
// the second file's page at the same position now and then.
inline std::size_t crossPageFiles(const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                  std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned seed) {
  constexpr std::size_t P = kFuzzPageSize;
  const std::size_t size = std::min(size1 - size1 % P, maxOutSize - maxOutSize % P);
  std::minstd_rand rng(seed);
  for (std::size_t at = 0; at < size; at += P) {
    const bool second = at + P <= size2 && rng() % 4 == 0;
    std::memcpy(out + at, (second ? data2 : data1) + at, P);
  }
  return size;
}

}  // namespace fuzztargets
