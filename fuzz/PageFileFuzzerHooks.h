#pragma once
// libFuzzer's mutation hooks for targets whose input is a whole data file:
// include in exactly one source file of such a fuzzer. See PageFileMutator.h.

#include <cstddef>
#include <cstdint>

#include "fuzz/PageFileMutator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  return fuzztargets::mutatePageFile(data, size, maxSize, seed, &LLVMFuzzerMutate);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2, std::uint8_t* out,
                                                 std::size_t maxOutSize, unsigned int seed) {
  return fuzztargets::crossPageFiles(data1, size1, data2, size2, out, maxOutSize, seed);
}
