#include "backup/TapeFormatReader.h"

#include <algorithm>
#include <vector>

#include "backup/TapeFormat.h"
#include "common/ByteView.h"
#include "engine/ByteSource.h"
#include "engine/CPage_Header.h"
#include "engine/PageChecksum.h"
#include "engine/PageGeometry.h"

namespace {

using namespace tape;

constexpr std::uint64_t kPageSize = page::kSize;
// Streams of one block are few; a count past this is damage.
constexpr int kMaxStreamsPerBlock = 64;
// Blocks read whole for their strings and small streams.
constexpr std::size_t kBlockReadSize = 8192;

// Set attribute bits of the set header.
constexpr std::uint32_t kSetCopy = 0x2;
constexpr std::uint32_t kSetDifferential = 0x8;

// Offsets inside the set header (after the common header).
constexpr std::size_t kSetAttributesAt = 52;
constexpr std::size_t kSetNameAt = 64;
constexpr std::size_t kSetUserAt = 76;
constexpr std::size_t kSetDateAt = 88;
constexpr std::size_t kSetMajorAt = 93;
// Offsets inside the media header.
constexpr std::size_t kMediaPasswordAlgorithmAt = 62;
// Inside the RAID stream's data.
constexpr std::size_t kRaidStripeCountAt = 20;
constexpr std::size_t kRaidStripeNumberAt = 24;

std::uint64_t alignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

std::vector<std::uint8_t> readBytes(const ByteSource& s, std::uint64_t offset, std::size_t length) {
  std::vector<std::uint8_t> b;
  if (offset >= s.size()) return b;
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, s.size() - offset));
  b.resize(length);
  b.resize(s.readAt(offset, b.data(), length));
  return b;
}

std::u16string utf16At(ByteView v, std::size_t offset, std::size_t bytes) {
  std::u16string s;
  if (!v.contains(offset, bytes)) return s;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) s += static_cast<char16_t>(v.u16Or(offset + i));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// A string of a block addressed by a (size, offset) pair at `at`.
std::u16string blockString(ByteView block, std::size_t at, std::uint8_t stringType) {
  const std::uint16_t size = block.u16Or(at), offset = block.u16Or(at + 2);
  if (size == 0 || !block.contains(offset, size)) return {};
  if (stringType == 2) return utf16At(block, offset, size);
  std::u16string s;
  for (std::size_t i = 0; i < size; ++i) s += static_cast<char16_t>(block.u8Or(offset + i));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// The two UTF-16 names of a configuration record, addressed by (length,
// offset) pairs: at the known place when it fits, else wherever a pair of
// pairs has the property every such record shows (the first name ends where
// the second starts, the second ends with the record).
std::pair<std::u16string, std::u16string> twoNames(ByteView rec, std::size_t knownAt) {
  auto fits = [&](std::size_t at) {
    if (!rec.contains(at, 8)) return false;
    const std::uint16_t l1 = rec.u16Or(at), o1 = rec.u16Or(at + 2), l2 = rec.u16Or(at + 4), o2 = rec.u16Or(at + 6);
    return o1 > at && std::size_t(o1) + l1 == o2 && std::size_t(o2) + l2 == rec.size() && l1 % 2 == 0 && l2 % 2 == 0;
  };
  std::size_t at = knownAt;
  if (!fits(at)) {
    at = SIZE_MAX;
    for (std::size_t i = 8; i + 8 <= rec.size() && i < 0x400; i += 2)
      if (fits(i)) {
        at = i;
        break;
      }
  }
  if (at == SIZE_MAX) return {};
  return {utf16At(rec, rec.u16Or(at + 2), rec.u16Or(at)), utf16At(rec, rec.u16Or(at + 6), rec.u16Or(at + 4))};
}

// The configuration stream: a chain of records, each a 4-letter tag and its
// whole length.
void readConfiguration(ByteView data, BackupSet& set) {
  constexpr std::size_t kSetInfoNamesAt = 0x68;
  constexpr std::size_t kFileIdAt = 0x14;
  constexpr std::size_t kFileNamesAt = 0x30;
  std::vector<BackupFileEntry> files;
  // The stream starts with a few bytes before its first record.
  std::size_t pos = 0;
  while (pos + 8 <= data.size() && data.u8Or(pos) != 'S') ++pos;
  for (int guard = 0; guard < 4096 && pos + 8 <= data.size(); ++guard) {
    const std::uint32_t length = data.u32Or(pos + 4);
    if (length < 8 || !data.contains(pos, length)) break;
    auto rec = *data.sub(pos, length);
    const std::string tag{static_cast<char>(rec.u8Or(0)), static_cast<char>(rec.u8Or(1)),
                          static_cast<char>(rec.u8Or(2)), static_cast<char>(rec.u8Or(3))};
    if (tag == "SCIN") {
      auto [db, server] = twoNames(rec, kSetInfoNamesAt);
      if (set.databaseName.empty()) set.databaseName = db;
      if (set.serverName.empty()) set.serverName = server;
    } else if (tag == "SFIN") {
      BackupFileEntry f;
      f.fileId = static_cast<std::int16_t>(rec.u32Or(kFileIdAt));
      std::tie(f.logicalName, f.physicalPath) = twoNames(rec, kFileNamesAt);
      files.push_back(std::move(f));
    }
    pos += length;
  }
  if (set.files.empty()) set.files = std::move(files);
}

// A plausible page header with verified protection: what a salvage scan
// accepts where the stream structure is lost.
bool verifiedPageAt(const ByteSource& s, std::uint64_t offset) {
  auto bytes = readBytes(s, offset, kPageSize);
  if (bytes.size() != kPageSize) return false;
  auto h = peekPageHeader(bytes);
  if (!h || h->headerVersion != 1 || h->pageIdFileId <= 0) return false;
  auto p = verifyPageProtection(ByteView(bytes));
  return p == PageProtection::ChecksumGood || p == PageProtection::TornGood;
}

class Walker {
 public:
  Walker(const ByteSource& s, const std::atomic<std::uint8_t>* stop) : s_(s), stop_(stop) {}

  BackupMedia run() {
    media_.streamSize = s_.size();
    std::uint64_t pos = 0;
    std::uint64_t lostSince = UINT64_MAX;
    while (pos + kBlockHeaderSize <= s_.size() && !stopped()) {
      auto head = readBytes(s_, pos, kBlockHeaderSize);
      auto h = decodeBlockHeader(head);
      if (!h) h = damagedBlockWithSoundStreams(pos, head);
      if (!h || !isKnownBlock(h->type) || h->firstStreamOffset < kBlockHeaderSize) {
        if (lostSince == UINT64_MAX) lostSince = pos;
        pos = alignUp(pos + 1, kBlockAlignment);
        continue;
      }
      if (lostSince != UINT64_MAX) {
        lost(lostSince, pos);
        lostSince = UINT64_MAX;
      }
      pos = block(pos, *h);
    }
    if (lostSince != UINT64_MAX) lost(lostSince, s_.size());
    // A cut log backup never reaches its end-of-set block.
    if (auto* set = openSet(); set && !sawPages_ && sawLog_ && set->kind == BackupKind::Full)
      set->kind = BackupKind::Log;
    return std::move(media_);
  }

 private:
  bool stopped() const { return stop_ != nullptr && stop_->load() != 0; }

  // A block whose own header fails its checksum is still read when it names
  // a known block and its first stream header passes its own checksum: the
  // damage hit the block header's fields, not what follows.
  std::optional<BlockHeader> damagedBlockWithSoundStreams(std::uint64_t pos, const std::vector<std::uint8_t>& head) {
    if (pos % kBlockAlignment != 0) return std::nullopt;
    auto h = decodeBlockHeaderUnchecked(head);
    if (!h || !isKnownBlock(h->type) || h->type == kSfmb || h->firstStreamOffset < kBlockHeaderSize ||
        h->firstStreamOffset > kBlockReadSize)
      return std::nullopt;
    if (!decodeStreamHeader(readBytes(s_, pos + h->firstStreamOffset, kStreamHeaderSize))) return std::nullopt;
    note(pos, "the " + tagText(h->type) + " block header at offset " + std::to_string(pos) +
                  " fails its checksum; its streams pass theirs and are read");
    return h;
  }

  void note(std::uint64_t offset, std::string detail) {
    sawDamage_ = true;
    if (media_.damage.size() < 10000) media_.damage.push_back({offset, std::move(detail)});
  }

  // Bytes between two blocks that no header accounts for: said once, and
  // searched for page images that prove themselves.
  void lost(std::uint64_t from, std::uint64_t to) {
    note(from, "no valid block header from offset " + std::to_string(from) + " to " + std::to_string(to));
    if (media_.sets.empty() || media_.sets.back().complete) return;
    auto& runs = media_.sets.back().pageRuns;
    std::uint64_t found = 0;
    for (std::uint64_t o = alignUp(from, kBlockAlignment); o + kPageSize <= to && !stopped();) {
      if (verifiedPageAt(s_, o)) {
        runs.push_back({o, 1, true});
        ++found;
        o += kPageSize;
      } else {
        o += kBlockAlignment;
      }
    }
    if (found > 0)
      note(from, std::to_string(found) + " page images salvaged by their checksums from the damaged region");
  }

  BackupSet* openSet() {
    if (media_.sets.empty() || media_.sets.back().complete) return nullptr;
    return &media_.sets.back();
  }

  // Reads one block and its streams; returns where the next block starts.
  std::uint64_t block(std::uint64_t pos, const BlockHeader& h) {
    if (h.type == kSfmb) return pos + std::max<std::uint64_t>(h.firstStreamOffset, kBlockAlignment);
    auto bytes = readBytes(s_, pos, kBlockReadSize);
    ByteView blk(bytes);
    if (h.type == kTape) {
      media_.mediaPassword = blk.u16Or(kMediaPasswordAlgorithmAt) != 0;
    } else if (h.type == kSset) {
      BackupSet set;
      set.number = static_cast<int>(media_.sets.size()) + 1;
      const std::uint32_t attributes = blk.u32Or(kSetAttributesAt);
      set.kind = (attributes & kSetDifferential) ? BackupKind::Differential : BackupKind::Full;
      set.copyOnly = (attributes & kSetCopy) != 0;
      set.softwareMajor = blk.u8Or(kSetMajorAt);
      if (blk.contains(kSetDateAt, 5)) set.date = packedDateText({bytes.data() + kSetDateAt, 5});
      set.setName = blockString(blk, kSetNameAt, h.stringType);
      set.userName = blockString(blk, kSetUserAt, h.stringType);
      // A log backup carries no page images; until one is seen, say so.
      media_.sets.push_back(std::move(set));
      sawPages_ = false;
      sawDamage_ = false;
    } else if (h.type == kEset) {
      if (auto* set = openSet()) {
        if (!sawPages_ && !sawDamage_ && set->kind == BackupKind::Full && sawLog_) set->kind = BackupKind::Log;
        set->complete = true;
      }
      sawLog_ = false;
    } else if (h.type == kLogData) {
      sawLog_ = true;
    }
    return streams(pos, h);
  }

  std::uint64_t streams(std::uint64_t pos, const BlockHeader& h) {
    std::uint64_t s = pos + h.firstStreamOffset;
    bool firstPiece = true;
    for (int i = 0; i < kMaxStreamsPerBlock && s + kStreamHeaderSize <= s_.size(); ++i) {
      auto head = readBytes(s_, s, kStreamHeaderSize);
      auto sh = decodeStreamHeader(head);
      if (!sh) {
        note(s, "stream header " + std::to_string(i + 1) + " of the " + tagText(h.type) + " block at offset " +
                    std::to_string(pos) + " fails its checksum");
        return alignUp(s + 1, kBlockAlignment);
      }
      const std::uint64_t data = s + kStreamHeaderSize;
      if (sh->id == kPadding) return data + sh->length;
      if (sh->id == kRaid) raid(data, sh->length);
      if (sh->id == kConfigStream && (h.type == kConfig || h.type == kConfigEnd)) {
        if (auto* set = openSet()) {
          auto cfg = readBytes(s_, data, static_cast<std::size_t>(std::min<std::uint64_t>(sh->length, 1u << 20)));
          readConfiguration(ByteView(cfg), *set);
        }
      }
      if (sh->id == kPageStream && h.type == kPageData && sh->length > 0) {
        pages(data, sh->length, firstPiece);
        firstPiece = false;
      }
      if (sh->id == tape::tag("CSUM"))
        if (auto* set = openSet()) set->checksumStreams = true;
      if (data + sh->length > s_.size()) {
        note(data, "the file ends inside the " + tagText(sh->id) + " stream of the " + tagText(h.type) +
                       " block at offset " + std::to_string(pos));
        return s_.size();
      }
      s = alignUp(data + sh->length, 4);
    }
    return alignUp(s + 1, kBlockAlignment);
  }

  void raid(std::uint64_t data, std::uint64_t length) {
    if (length < kRaidStripeNumberAt + 2) return;
    auto b = readBytes(s_, data, static_cast<std::size_t>(kRaidStripeNumberAt + 2));
    ByteView v(b);
    if (!v.contains(0, kRaidStripeNumberAt + 2)) return;
    std::copy(b.begin(), b.begin() + 16, media_.familyId.begin());
    media_.hasFamilyId = true;
    media_.stripeCount = std::max<std::uint16_t>(1, v.u16Or(kRaidStripeCountAt));
    media_.stripeNumber = std::max<std::uint16_t>(1, v.u16Or(kRaidStripeNumberAt));
  }

  void pages(std::uint64_t data, std::uint64_t length, bool firstPiece) {
    auto* set = openSet();
    if (set == nullptr) return;
    std::uint64_t start = data + (firstPiece ? kPageDataPrefix : 0);
    std::uint64_t end = std::min<std::uint64_t>(data + length, s_.size());
    if (start >= end) return;
    const std::uint64_t slots = (end - start) / kPageSize;
    if (slots > 0) set->pageRuns.push_back({start, slots, false});
    if ((end - start) % kPageSize != 0 && end == data + length)
      note(start + slots * kPageSize, "a page-image stream ends inside a page");
    sawPages_ = true;
  }

  const ByteSource& s_;
  const std::atomic<std::uint8_t>* stop_;
  BackupMedia media_;
  bool sawPages_ = false;
  bool sawLog_ = false;
  // Damage met in the current set: a set without page images is then no
  // proof of a log backup.
  bool sawDamage_ = false;
};

}  // namespace

const char* backupKindName(BackupKind kind) {
  switch (kind) {
    case BackupKind::Full:
      return "full";
    case BackupKind::Differential:
      return "differential";
    case BackupKind::Log:
      return "log";
  }
  return "full";
}

BackupMedia TapeFormatReader::read(const ByteSource& stream, const std::atomic<std::uint8_t>* stop) {
  return Walker(stream, stop).run();
}
