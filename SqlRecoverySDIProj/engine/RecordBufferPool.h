#pragma once
// Spare records and byte buffers of pages already handed over. A walk over
// many pages parses each page's records into the memory its earlier pages
// used, instead of allocating a record and a handful of buffers per row and
// freeing them again with the page. A record taken from the pool owns its
// memory like any other: one that outlives its page (moved out, copied) is
// simply never given back. One pool serves one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/ByteView.h"

class CPrimaryRecord;
class CRecord;
class RecordPage;

class RecordBufferPool {
 public:
  RecordBufferPool();
  ~RecordBufferPool();
  RecordBufferPool(const RecordBufferPool&) = delete;
  RecordBufferPool& operator=(const RecordBufferPool&) = delete;

  // A record in the state a new one has (a spare one when there is one).
  std::unique_ptr<CPrimaryRecord> takeRecord();

  // target becomes a copy of bytes, in a spare buffer when it has none.
  void assign(std::optional<std::vector<std::uint8_t>>& target, ByteView bytes);

  // An empty byte buffer (a spare one when there is one), and one given
  // back (buffer is left empty, without storage).
  std::vector<std::uint8_t> takeBuffer();
  void keepBuffer(std::vector<std::uint8_t>& buffer);

  // Takes the records of page back (its record list is left empty). Only
  // what the page still owns comes back; the rest is freed as usual.
  void giveBack(RecordPage& page);

  std::size_t spareRecords() const { return records_.size(); }
  std::size_t spareBuffers() const { return buffers_.size(); }

 private:
  void recycle(CRecord& record);
  void keep(std::optional<std::vector<std::uint8_t>>& buffer);

  std::vector<std::unique_ptr<CPrimaryRecord>> records_;
  std::vector<std::vector<std::uint8_t>> buffers_;
};

// target becomes a copy of bytes: through pool when there is one, else in
// a new buffer.
void assignRecordBytes(RecordBufferPool* pool, std::optional<std::vector<std::uint8_t>>& target, ByteView bytes);
