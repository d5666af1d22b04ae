// Drives the compressed-backup reader with arbitrary files: the input with
// "MSSQLBAK" written over its first 8 bytes, so that every input gets past
// the signature. Opening indexes the record chain and resynchronises over
// whatever is not a record; reading decodes the chunks. It must neither
// crash nor read outside the file, and reads must stay within the stream.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backup/CompressedBackupSource.h"
#include "engine/MemoryByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() < 8) file.resize(8);
  std::memcpy(file.data(), "MSSQLBAK", 8);
  auto src = CompressedBackupSource::open(std::make_unique<MemoryByteSource>(std::move(file)));
  if (!src) std::abort();
  // A small file can announce a long stream (64 KiB for each 284 bytes);
  // reading its first few MiB reaches every kind of record.
  const std::uint64_t limit = std::min<std::uint64_t>(src->size(), 4 << 20);
  std::vector<std::uint8_t> buffer(100000);
  for (std::uint64_t at = 0; at < limit; at += buffer.size()) {
    const std::size_t n = src->readAt(at, buffer.data(), buffer.size());
    if (n > buffer.size() || at + n > src->size()) std::abort();
  }
  const std::size_t tail = src->readAt(src->size(), buffer.data(), buffer.size());
  if (tail != 0) std::abort();
  (void)src->damage();
  return 0;
}
