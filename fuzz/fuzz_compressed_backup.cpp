// Drives the compressed-backup reader with arbitrary files: the input with
// "MSSQLBAK" written over its first 8 bytes, so that every input gets past
// the signature. Opening indexes the record chain and resynchronises over
// whatever is not a record; reading decodes the chunks. It must neither
// crash nor read outside the file, and reads must stay within the stream.

#include "fuzz/BackupFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzztargets::compressedBackup(data, size);
  return 0;
}
