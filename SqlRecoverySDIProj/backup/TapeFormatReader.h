#pragma once
// Walks a backup's tape-format stream block by block, each header's
// checksum checked, and collects what BackupMedia describes. Damage does
// not end the walk: the reader notes it and resynchronises on the next
// valid block header; page images in a region it could not walk are picked
// up one by one when their own protection verifies.

#include <atomic>

#include "backup/BackupMedia.h"

class ByteSource;

class TapeFormatReader {
 public:
  // stop (optional) ends the walk early.
  static BackupMedia read(const ByteSource& stream, const std::atomic<std::uint8_t>* stop = nullptr);
};
