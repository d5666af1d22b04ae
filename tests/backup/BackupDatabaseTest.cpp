// Backups written by the synthetic writer read back as the data files they
// were made from: plain, striped, compressed, a differential over its full
// backup, a page sent twice, several sets in one file; and damaged ones
// give every page that can still be placed and say what is missing.

#include <gtest/gtest.h>

#include <algorithm>

#include "backup/BackupDatabase.h"
#include "backup/TapeFormatReader.h"
#include "engine/CPage_Header.h"
#include "engine/MemoryByteSource.h"
#include "testing/BackupDamage.h"
#include "testing/BackupWriter.h"
#include "testing/CompressedBackupWriter.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"

namespace {

constexpr std::size_t kPage = 8192;

const std::vector<std::uint8_t>& demoFile() {
  static const std::vector<std::uint8_t> bytes = synth::DatabaseBuilder(synth::demoDatabase()).build().bytes();
  return bytes;
}

synth::BackupSetOptions setOf(const std::vector<std::uint8_t>& file, synth::BackupKind kind = synth::BackupKind::Full,
                              int major = 13) {
  synth::BackupSetOptions s;
  s.databaseName = u"demo";
  s.kind = kind;
  s.majorVersion = major;
  s.files.push_back({1, u"demo", u"C:\\DATA\\demo.mdf", file, false});
  s.files.push_back({2, u"demo_log", u"C:\\DATA\\demo_log.ldf", {}, true});
  return s;
}

std::vector<std::vector<std::uint8_t>> backupOf(std::vector<synth::BackupSetOptions> sets, int stripes = 1) {
  synth::BackupOptions o;
  o.sets = std::move(sets);
  o.stripes = stripes;
  return synth::BackupWriter(std::move(o)).write();
}

std::unique_ptr<BackupDatabase> open(std::vector<std::vector<std::uint8_t>> files, std::string& error,
                                     BackupChoice choice = {}) {
  std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> in;
  for (std::size_t i = 0; i < files.size(); ++i)
    in.emplace_back(u"b" + std::u16string(1, char16_t(u'0' + i)) + u".bak",
                    std::make_unique<MemoryByteSource>(std::move(files[i])));
  return BackupDatabase::open(std::move(in), choice, error);
}

// A page the writer sends names its own place; one that does not (a zero or
// a damaged page) cannot be placed and reads as zeros.
bool namesItsPlace(const std::vector<std::uint8_t>& file, std::size_t p) {
  auto h = peekPageHeader(std::span(file.data() + p * kPage, kPage));
  return h && h->headerVersion == 1 && h->pageId == std::int32_t(p) && h->pageIdFileId == 1;
}

// Pages of the source that name their place and read differently from the
// backup's file 1 (their numbers).
std::vector<std::size_t> differingPages(const BackupDatabase& db, const std::vector<std::uint8_t>& source,
                                        std::size_t* compared = nullptr) {
  std::vector<std::size_t> differ;
  auto file = db.openFile(1);
  if (!file) return {SIZE_MAX};
  std::vector<std::uint8_t> page(kPage);
  std::size_t n = 0;
  for (std::size_t p = 0; p < source.size() / kPage; ++p) {
    if (!namesItsPlace(source, p)) continue;
    ++n;
    std::fill(page.begin(), page.end(), 0);
    file->readAt(p * kPage, page.data(), kPage);
    if (!std::equal(page.begin(), page.end(), source.begin() + std::ptrdiff_t(p * kPage))) differ.push_back(p);
  }
  if (compared) *compared = n;
  return differ;
}

bool said(const BackupDatabase& db, DamageKind kind, const std::string& words) {
  for (const auto& e : db.findings().entries())
    if (e.kind == kind && e.detail.find(words) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(BackupDatabase, PlainStripedAndCompressedBackupsReadBackAsTheDataFile) {
  struct Case {
    const char* name;
    int stripes;
    bool compressed;
    int major;
  };
  const Case cases[] = {{"plain", 1, false, 13},
                        {"three stripes", 3, false, 12},
                        {"compressed", 1, true, 16},
                        {"2019 resends its first extents", 1, false, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto media = backupOf({setOf(demoFile(), synth::BackupKind::Full, c.major)}, c.stripes);
    ASSERT_EQ(media.size(), std::size_t(c.stripes));
    if (c.compressed)
      for (auto& m : media) m = synth::CompressedBackupWriter::wrap(m);
    std::string error;
    auto db = open(media, error);
    ASSERT_NE(db, nullptr) << error;
    std::size_t compared = 0;
    EXPECT_EQ(differingPages(*db, demoFile(), &compared), std::vector<std::size_t>{});
    EXPECT_GT(compared, 20u);
    EXPECT_TRUE(db->findings().empty());
    EXPECT_EQ(db->databaseName(), u"demo");
    ASSERT_EQ(db->chosenSets().size(), 1u);
    EXPECT_EQ(db->chosenSets()[0]->kind, BackupKind::Full);
    EXPECT_EQ(db->chosenSets()[0]->softwareMajor, c.major);
  }
}

TEST(BackupDatabase, AMissingStripeIsNamedAndItsPagesReadAsZeros) {
  auto media = backupOf({setOf(demoFile())}, 2);
  media.pop_back();
  std::string error;
  auto db = open(media, error);
  ASSERT_NE(db, nullptr) << error;
  EXPECT_TRUE(said(*db, DamageKind::BackupIncomplete, "stripe 2 of 2"));
  std::size_t compared = 0;
  const auto missing = differingPages(*db, demoFile(), &compared);
  EXPECT_FALSE(missing.empty());
  EXPECT_LT(missing.size(), compared);
}

TEST(BackupDatabase, ADifferentialReplacesTheFullBackupsPagesAndAloneSaysWhatItLacks) {
  const auto& before = demoFile();
  auto after = before;
  // Change one extent's pages after the full backup; the differential
  // carries that extent only.
  const std::size_t firstPage = 24;
  std::vector<synth::BackupExtent> changed = {{1, std::uint32_t(firstPage)}};
  for (std::size_t p = firstPage; p < firstPage + 8; ++p)
    if (namesItsPlace(after, p)) after[p * kPage + 200] ^= 0x5a;
  auto diffSet = setOf(after, synth::BackupKind::Differential);
  diffSet.extents = changed;
  auto full = backupOf({setOf(before)});
  auto diff = backupOf({diffSet});

  std::string error;
  // The order the files are named in does not matter.
  auto both = open({diff[0], full[0]}, error);
  ASSERT_NE(both, nullptr) << error;
  EXPECT_EQ(differingPages(*both, after), std::vector<std::size_t>{});
  ASSERT_EQ(both->chosenSets().size(), 2u);
  EXPECT_EQ(both->chosenSets()[1]->kind, BackupKind::Differential);

  auto alone = open({diff[0]}, error);
  ASSERT_NE(alone, nullptr) << error;
  EXPECT_TRUE(said(*alone, DamageKind::BackupIncomplete, "without its full backup"));
  EXPECT_FALSE(alone->pages().has(1, 9));
  for (std::size_t p = firstPage; p < firstPage + 8; ++p)
    if (namesItsPlace(after, p)) {
      EXPECT_TRUE(alone->pages().has(1, std::int32_t(p))) << p;
    }
}

TEST(BackupDatabase, SetsAppendedToOneFileAreChosenByNumberOrTheLastFullOne) {
  auto older = demoFile();
  for (std::size_t p = 0; p < older.size() / kPage; ++p)
    if (namesItsPlace(older, p) && p > 16) {
      older[p * kPage + 300] ^= 0x11;
      break;
    }
  auto media = backupOf({setOf(older), setOf(demoFile())});
  std::string error;
  auto last = open(media, error);
  ASSERT_NE(last, nullptr) << error;
  EXPECT_EQ(last->chosenSets()[0]->number, 2);
  EXPECT_EQ(differingPages(*last, demoFile()), std::vector<std::size_t>{});
  auto first = open(media, error, BackupChoice{1});
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(differingPages(*first, older), std::vector<std::size_t>{});
  EXPECT_EQ(open(media, error, BackupChoice{3}), nullptr);
  EXPECT_NE(error.find("there is no set 3"), std::string::npos) << error;
}

TEST(BackupDatabase, ACutOrDamagedBackupGivesThePagesThatCanBePlacedAndSaysWhy) {
  const auto plain = backupOf({setOf(demoFile())})[0];
  const auto msda = synth::BackupDamage::blockOffsets(plain, "MSDA");
  ASSERT_FALSE(msda.empty());

  // Cut in the middle of the page images.
  const std::size_t cut = msda[0] + (plain.size() - msda[0]) / 3;
  std::string error;
  auto db = open({synth::BackupDamage::cutAt(plain, cut)}, error);
  ASSERT_NE(db, nullptr) << error;
  EXPECT_TRUE(said(*db, DamageKind::BackupDamaged, "the file ends inside"));
  std::size_t compared = 0;
  const auto lost = differingPages(*db, demoFile(), &compared);
  EXPECT_FALSE(lost.empty());
  EXPECT_LT(lost.size(), compared);
  // What was placed is byte for byte the data file.
  auto file = db->openFile(1);
  std::vector<std::uint8_t> page(kPage);
  for (std::size_t p = 0; p < demoFile().size() / kPage; ++p) {
    if (db->pages().has(1, std::int32_t(p))) {
      file->readAt(p * kPage, page.data(), kPage);
      EXPECT_TRUE(std::equal(page.begin(), page.end(), demoFile().begin() + std::ptrdiff_t(p * kPage))) << p;
    }
  }

  // A page-image block whose header checksum fails while its streams pass
  // theirs: read all the same, and named.
  auto damaged = plain;
  synth::BackupDamage::corruptBlockChecksum(damaged, msda[0]);
  db = open({damaged}, error);
  ASSERT_NE(db, nullptr) << error;
  EXPECT_TRUE(said(*db, DamageKind::BackupDamaged, "fails its checksum"));
  EXPECT_EQ(differingPages(*db, demoFile()), std::vector<std::size_t>{});

  // A bad sector over the block and its stream headers: the walk resumes at
  // the next block, the set still ends, and the damage is named.
  damaged = plain;
  synth::BackupDamage::zeroRange(damaged, msda[0], 512);
  db = open({damaged}, error);
  if (db) {
    EXPECT_TRUE(said(*db, DamageKind::BackupDamaged, "no valid block header"));
    EXPECT_TRUE(db->chosenSets()[0]->complete);
  } else {
    EXPECT_NE(error.find("no page that can be placed"), std::string::npos) << error;
  }

  // Not a backup at all, and nothing left of one.
  EXPECT_EQ(open({std::vector<std::uint8_t>(4096, 0)}, error), nullptr);
  EXPECT_NE(error.find("not a backup"), std::string::npos);
  EXPECT_EQ(open({synth::BackupDamage::cutAt(plain, 600)}, error), nullptr);
}

TEST(BackupDatabase, TheTapeWalkReadsTheConfiguration) {
  const auto media = backupOf({setOf(demoFile())}, 2);
  MemoryByteSource s(media[1]);
  const BackupMedia m = TapeFormatReader::read(s);
  EXPECT_TRUE(m.damage.empty());
  EXPECT_EQ(m.stripeCount, 2);
  EXPECT_EQ(m.stripeNumber, 2);
  ASSERT_EQ(m.sets.size(), 1u);
  const BackupSet& set = m.sets[0];
  EXPECT_TRUE(set.complete);
  EXPECT_EQ(set.databaseName, u"demo");
  EXPECT_EQ(set.serverName, u"SYNTH-HOST");
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(set.files[0].fileId, 1);
  EXPECT_EQ(set.files[0].physicalPath, u"C:\\DATA\\demo.mdf");
  EXPECT_EQ(set.files[1].logicalName, u"demo_log");
}
