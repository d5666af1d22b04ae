// The record parser over every slot of every page of every real data file,
// with the deleted-record search off and on. Under the sanitizers this is
// the check that no real page makes it read outside its bytes; the counts
// check that real rows parse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CorpusFiles.h"
#include "engine/PageGeometry.h"
#include "engine/PrimaryRecordPage.h"
#include "engine/RecordReadOptions.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;

using corpus::corpusReady;

struct Counts {
  std::size_t files = 0;
  std::size_t dataPages = 0;
  std::size_t slots = 0;
  std::size_t goodRecords = 0;
  std::size_t badRecords = 0;
  std::size_t foundByDeepScan = 0;
  std::size_t ghostsShown = 0;  // ghosts refused while hidden that parse when shown
};

// Checks what must hold for every record the parser keeps.
void checkRecord(const CRecord& r, std::uint16_t offset, const std::string& where) {
  if (r.isBad) return;
  EXPECT_LE(r.recordLength, r.roomLength) << where;
  EXPECT_LE(int(offset) + r.recordLength, 8192) << where;
  if (r.rawRecord) {
    EXPECT_EQ(int(r.rawRecord->size()), r.recordLength) << where;
  }
  for (const auto& e : r.varColumns) {
    if (e.data) {
      EXPECT_EQ(int(e.data->size()), e.length) << where;
    }
  }
}

void scanFile(const fs::path& file, Counts& counts) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> buffer(page::kSize);
  RecordReadOptions hidden;
  RecordReadOptions deep;
  deep.showDeletedRecords = true;
  deep.deepScanDeletedRecords = true;
  for (std::int64_t n = 0;; ++n) {
    in.read(reinterpret_cast<char*>(buffer.data()), page::kSize);
    if (in.gcount() != page::kSize) break;
    const std::string where = file.filename().string() + " page " + std::to_string(n);
    PrimaryRecordPage plain(buffer);
    plain.load(hidden);
    PrimaryRecordPage searched(buffer);
    searched.load(deep);
    for (const PrimaryRecordPage* page : {&plain, &searched}) {
      for (std::size_t s = 0; s < page->records.size(); ++s) {
        if (page->records[s])
          checkRecord(*page->records[s], page->slotOffsets[s], where + " slot " + std::to_string(s));
      }
    }
    EXPECT_GE(searched.slotOffsets.size(), searched.slots.size()) << where;
    counts.foundByDeepScan += searched.slotOffsets.size() - searched.slots.size();

    const bool dataPage = plain.headerValid && plain.header.type == page::kTypeData && plain.header.objectId > 0;
    if (!dataPage) continue;
    ++counts.dataPages;
    for (std::size_t s = 0; s < plain.records.size(); ++s) {
      const auto& r = plain.records[s];
      if (!r) continue;
      ++counts.slots;
      if (!r->isBad) {
        ++counts.goodRecords;
        continue;
      }
      ++counts.badRecords;
      // With deleted records hidden, the only rows a real data page may
      // refuse are its ghosts, and those parse once deleted rows are shown.
      EXPECT_EQ(r->recordType, RecordType::GhostData) << where << " slot " << s;
      ASSERT_LT(s, searched.records.size()) << where;
      ASSERT_NE(searched.records[s], nullptr) << where << " slot " << s;
      EXPECT_FALSE(searched.records[s]->isBad) << where << " slot " << s;
      if (!searched.records[s]->isBad) ++counts.ghostsShown;
    }
  }
}

TEST(RecordCorpusTest, EverySlotOfEveryPageParsesSafely) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  Counts counts;
  for (const fs::path& file : corpus::corpusFiles()) {
    ++counts.files;
    scanFile(file, counts);
  }
  std::cout << "files " << counts.files << ", data pages " << counts.dataPages << ", slots " << counts.slots
            << ", good " << counts.goodRecords << ", bad " << counts.badRecords << ", found by deep scan "
            << counts.foundByDeepScan << ", ghosts shown " << counts.ghostsShown << "\n";
  EXPECT_EQ(counts.files, 126u);
  EXPECT_GT(counts.goodRecords, 0u);
  EXPECT_EQ(counts.ghostsShown, counts.badRecords);
}

}  // namespace
