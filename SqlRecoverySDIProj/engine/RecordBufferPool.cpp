#include "engine/RecordBufferPool.h"

#include <typeinfo>
#include <utility>

#include "engine/CPrimaryRecord.h"
#include "engine/RecordPage.h"

namespace {

// Bounds on what the pool keeps: a page holds at most about 700 records of
// a few buffers each, and a buffer of a record is at most a page. Larger
// buffers (rare: long rows) are freed rather than kept, so the pool stays
// below a few megabytes whatever the pages held.
constexpr std::size_t kMaxSpareRecords = 1024;
constexpr std::size_t kMaxSpareBuffers = 4096;
constexpr std::size_t kMaxKeptCapacity = 1024;

}  // namespace

RecordBufferPool::RecordBufferPool() = default;

RecordBufferPool::~RecordBufferPool() = default;

std::unique_ptr<CPrimaryRecord> RecordBufferPool::takeRecord() {
  if (records_.empty()) return std::make_unique<CPrimaryRecord>();
  std::unique_ptr<CPrimaryRecord> r = std::move(records_.back());
  records_.pop_back();
  return r;
}

void RecordBufferPool::assign(std::optional<std::vector<std::uint8_t>>& target, ByteView bytes) {
  if (!target) target.emplace(takeBuffer());
  target->assign(bytes.data(), bytes.data() + bytes.size());
}

std::vector<std::uint8_t> RecordBufferPool::takeBuffer() {
  if (buffers_.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(buffers_.back());
  buffers_.pop_back();
  return buffer;
}

void RecordBufferPool::keepBuffer(std::vector<std::uint8_t>& buffer) {
  if (buffer.capacity() == 0) return;
  if (buffers_.size() < kMaxSpareBuffers && buffer.capacity() <= kMaxKeptCapacity) {
    buffer.clear();
    buffers_.push_back(std::move(buffer));
  }
  buffer = std::vector<std::uint8_t>();
}

void RecordBufferPool::keep(std::optional<std::vector<std::uint8_t>>& buffer) {
  if (!buffer) return;
  keepBuffer(*buffer);
  buffer.reset();
}

void RecordBufferPool::recycle(CRecord& r) {
  keep(r.fixedData);
  keep(r.nullBitmap);
  keep(r.rawRecord);
  for (VarColumnEntry& e : r.varColumns) keep(e.data);
  for (CdValue& v : r.cdValues) keepBuffer(v.bytes);
  // Copied from a new record, every field is as in a new one; a list copied
  // from an empty one keeps its storage for the next record.
  static const CRecord kNew;
  r = kNew;
}

void RecordBufferPool::giveBack(RecordPage& page) {
  for (std::unique_ptr<CRecord>& record : page.records) {
    if (!record) continue;
    // Only plain row records come back (the page builds no other kind).
    CRecord& r = *record;
    if (records_.size() < kMaxSpareRecords && typeid(r) == typeid(CPrimaryRecord)) {
      recycle(r);
      records_.emplace_back(static_cast<CPrimaryRecord*>(record.release()));
    } else {
      record.reset();
    }
  }
  page.records.clear();
}

void assignRecordBytes(RecordBufferPool* pool, std::optional<std::vector<std::uint8_t>>& target, ByteView bytes) {
  if (pool != nullptr)
    pool->assign(target, bytes);
  else
    target = bytes.toVector();
}
