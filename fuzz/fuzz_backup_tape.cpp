// Drives the backup reader with arbitrary files: the input with "TAPE"
// written over its first 4 bytes, so that every input is taken for a plain
// backup. The tape-format walk, the placing of page images and the reads of
// every placed file must neither crash nor read outside the input.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backup/BackupDatabase.h"
#include "engine/MemoryByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() < 4) file.resize(4);
  std::memcpy(file.data(), "TAPE", 4);
  std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> in;
  in.emplace_back(u"fuzz.bak", std::make_unique<MemoryByteSource>(std::move(file)));
  std::string error;
  auto db = BackupDatabase::open(std::move(in), BackupChoice{0, true}, error);
  if (!db) return 0;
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
  return 0;
}
