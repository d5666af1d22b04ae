// Drives the backup reader with arbitrary files: the input with "TAPE"
// written over its first 4 bytes, so that every input is taken for a plain
// backup. The tape-format walk, the placing of page images and the reads of
// every placed file must neither crash nor read outside the input.

#include "fuzz/BackupFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::backupTape(data, size);
  return 0;
}
