#pragma once
// The byte stream inside a compressed backup (a file that starts with
// "MSSQLBAK"): the same tape-format stream an uncompressed backup holds,
// presented as a ByteSource so that everything reading backups reads both.
//
// From offset 0x1E0 the file is a chain of records:
//   0x21  a chunk: 28-byte header (byte 1 = output size in 512-byte units,
//         bytes 2-3 = compressed length after the header), then one
//         LZ77+Huffman stream that decodes on its own to that many bytes;
//   SFMB  a soft filemark of the stream stored as is, at a multiple of the
//         filemark size; it belongs in the stream at its place;
//   0x24  filler up to such a filemark: 24-byte header, bytes 2-3 = filler
//         length after it;
//   0x2C  a table of (stream offset, file offset) pairs with filler up to the
//         next stored filemark; not part of the stream.
// The chain is indexed at open; chunks are decoded when read and a few are
// kept. A record that cannot be recognised is skipped by scanning for the
// next filemark or chunk whose code-length table is complete and which
// decodes; what was skipped is reported, and the stream simply lacks it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ByteSource.h"

class CompressedBackupSource : public ByteSource {
 public:
  struct Damage {
    std::uint64_t fileOffset = 0;
    std::string reason;
  };

  // "MSSQLBAK" at offset 0.
  static bool isCompressedBackup(const ByteSource& file);
  // Nothing when file is not a compressed backup.
  static std::unique_ptr<CompressedBackupSource> open(std::unique_ptr<ByteSource> file);

  // The length of the decompressed stream.
  std::uint64_t size() const override;
  // Safe from several threads at once. A chunk that does not decode reads
  // as zeros and is listed in damage().
  std::size_t readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const override;

  // What could not be read: bytes skipped while looking for the next record,
  // a record cut by the end of the file, chunks that did not decode (known
  // once they have been read).
  std::vector<Damage> damage() const;
  // The compressed chunks found in the chain.
  std::size_t chunkCount() const;

  static constexpr std::uint64_t kFirstRecord = 0x1E0;
  static constexpr std::size_t kChunkHeader = 28;
  static constexpr std::size_t kFillerHeader = 24;
  static constexpr std::uint8_t kChunk = 0x21;
  static constexpr std::uint8_t kFiller = 0x24;
  static constexpr std::uint8_t kOffsetTable = 0x2C;

 private:
  struct Piece {
    std::uint64_t streamOffset = 0;
    std::uint64_t fileOffset = 0;  // the record's header, or the stored block
    std::uint64_t dataOffset = 0;  // compressed bytes, or the stored block
    std::uint32_t dataLength = 0;
    std::uint32_t streamLength = 0;
    bool stored = false;
  };
  enum class RecordKind { Chunk, Stored, Filler, OffsetTable, Unknown };
  struct Record {
    RecordKind kind = RecordKind::Unknown;
    std::uint64_t next = 0;
    std::uint32_t streamLength = 0;
    bool cut = false;  // runs past the end of the file
  };
  struct CachedChunk {
    std::size_t piece = 0;
    std::uint64_t lastUse = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };

  explicit CompressedBackupSource(std::unique_ptr<ByteSource> file);
  void buildIndex();
  Record recordAt(std::uint64_t offset) const;
  std::uint64_t resynchronise(std::uint64_t from) const;
  bool tableCompleteAt(std::uint64_t chunkOffset) const;
  // end: where its compressed bytes end, when not where its header says.
  bool chunkDecodes(std::uint64_t chunkOffset, std::uint64_t end = 0) const;
  void addPiece(std::uint64_t fileOffset, std::uint64_t dataOffset, std::uint32_t dataLength,
                std::uint32_t streamLength, bool stored);
  void noteDamage(std::uint64_t fileOffset, std::string reason);
  std::shared_ptr<const std::vector<std::uint8_t>> decoded(std::size_t piece) const;
  std::vector<std::uint8_t> readFile(std::uint64_t offset, std::size_t length) const;

  std::unique_ptr<ByteSource> file_;
  std::uint64_t fileSize_ = 0;
  std::vector<Piece> pieces_;
  std::uint64_t streamSize_ = 0;
  std::size_t chunkCount_ = 0;

  mutable std::mutex mutex_;
  mutable std::vector<Damage> damage_;
  mutable std::set<std::size_t> failedPieces_;
  mutable std::vector<CachedChunk> cache_;
  mutable std::uint64_t useClock_ = 0;
};
