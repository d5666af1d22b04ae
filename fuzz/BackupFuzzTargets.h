#pragma once
// The backup readers' fuzz entry points, shared by the libFuzzer programs
// (fuzz/fuzz_xpress.cpp, fuzz_compressed_backup.cpp, fuzz_backup_tape.cpp)
// and the regression replay of the normal test build.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backup/BackupDatabase.h"
#include "backup/CompressedBackupSource.h"
#include "backup/XpressHuffman.h"
#include "engine/MemoryByteSource.h"

namespace fuzztargets {

// Drives the LZ77+Huffman decoder of compressed backups with arbitrary
// bytes: the first three give the output size (up to 1 MiB), the rest is
// the stream. It must neither crash nor read or write outside the buffers,
// and it either fills the output or reports the stream malformed.
inline void xpressStream(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::size_t outSize = (data[0] | (data[1] << 8) | (std::size_t{data[2]} << 16)) & 0xFFFFF;
  std::vector<std::uint8_t> out(outSize);
  const auto n = XpressHuffman::decode(std::span(data + 3, size - 3), out);
  if (n && *n != outSize) std::abort();
  (void)XpressHuffman::tableIsComplete(std::span(data, size));
}

// Drives the compressed-backup reader with arbitrary files: the input with
// "MSSQLBAK" written over its first 8 bytes, so that every input gets past
// the signature. Opening indexes the record chain and resynchronises over
// whatever is not a record; reading decodes the chunks. It must neither
// crash nor read outside the file, and reads must stay within the stream.
inline void compressedBackup(const std::uint8_t* data, std::size_t size) {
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
}

// Drives the backup reader with arbitrary files: the input with "TAPE"
// written over its first 4 bytes, so that every input is taken for a plain
// backup. The tape-format walk, the placing of page images and the reads of
// every placed file must neither crash nor read outside the input.
inline void backupTape(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() < 4) file.resize(4);
  std::memcpy(file.data(), "TAPE", 4);
  std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> in;
  in.emplace_back(u"fuzz.bak", std::make_unique<MemoryByteSource>(std::move(file)));
  std::string error;
  auto db = BackupDatabase::open(std::move(in), BackupChoice{0, true}, error);
  if (!db) return;
  std::vector<std::uint8_t> page(8192);
  for (std::int16_t id : db->pages().fileIds()) {
    auto source = db->openFile(id);
    if (!source) std::abort();
    // Files of a fuzzed backup can claim pages far apart: read only the
    // placed ones and the page after the last.
    for (std::uint64_t at = 0; at < source->size() && at < (64u << 20); at += page.size())
      if (db->pages().has(id, static_cast<std::int32_t>(at / page.size())))
        if (source->readAt(at, page.data(), page.size()) != page.size()) std::abort();
    if (source->readAt(source->size(), page.data(), page.size()) != 0) std::abort();
  }
}

}  // namespace fuzztargets
