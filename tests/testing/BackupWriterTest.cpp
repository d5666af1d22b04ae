// The backup writer, checked by a small reader of its own written here from
// the tape-format rules (block header, streams, soft filemarks), so that a
// fault in the writer cannot hide behind the same fault in a shared helper.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/BackupDamage.h"
#include "testing/BackupWriter.h"
#include "testing/TestFiles.h"

namespace {

using synth::BackupDatabaseFile;
using synth::BackupExtent;
using synth::BackupKind;
using synth::BackupOptions;
using synth::BackupSetOptions;
using synth::BackupWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPage = 8192;

std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }
std::uint64_t u64(const Bytes& b, std::size_t at) { return u32(b, at) | std::uint64_t(u32(b, at + 4)) << 32; }
std::uint16_t xorWords(const Bytes& b, std::size_t at, std::size_t words) {
  std::uint16_t x = 0;
  for (std::size_t i = 0; i < words; ++i) x ^= u16(b, at + 2 * i);
  return x;
}
std::u16string text(const Bytes& b, std::size_t at, std::size_t bytes) {
  std::u16string s;
  for (std::size_t i = 0; i < bytes; i += 2) s.push_back(static_cast<char16_t>(u16(b, at + i)));
  return s;
}
std::uint32_t pageChecksum(const std::uint8_t* p) {
  std::uint32_t sum = 0;
  for (int s = 0; s < 16; ++s) {
    std::uint32_t x = 0;
    for (int w = 0; w < 128; ++w) {
      const int at = s * 512 + w * 4;
      if (at != 60)
        x ^= std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
             std::uint32_t(p[at + 3]) << 24;
    }
    sum ^= std::rotl(x, 15 - s);
  }
  return sum;
}

struct PageSlot {
  std::size_t offset;
  std::size_t set;
  int msda;  // 0: first data block of the set, 1: the re-sent one
};

struct SetSeen {
  std::uint32_t attributes = 0;
  int major = 0;
  Bytes configuration;
};

// What the independent reader found in one stripe.
struct Walk {
  std::vector<std::string> errors;
  std::vector<std::string> layout;  // "TYPE(STREAM/attr ...)" per block, SPAD left out
  std::vector<PageSlot> pages;
  std::vector<SetSeen> sets;
  Bytes raid;
  std::uint32_t filemark = 0;
};

Walk walk(const Bytes& b) {
  Walk w;
  std::size_t pos = 0, setStart = 0;
  int msdaInSet = 0;
  while (pos + 52 <= b.size()) {
    const std::string type(b.begin() + std::ptrdiff_t(pos), b.begin() + std::ptrdiff_t(pos) + 4);
    if (xorWords(b, pos, 25) != u16(b, pos + 50)) w.errors.push_back("block checksum at " + std::to_string(pos));
    if (type == "TAPE") w.filemark = u16(b, pos + 64) * 512u;
    if (type == "SSET") {
      setStart = pos;
      msdaInSet = 0;
      w.sets.push_back({u32(b, pos + 52), b[pos + 93], {}});
    }
    const bool inSet = type != "TAPE" && type != "SFMB" && type != "ESET";
    if (inSet && u64(b, pos + 20) * 1024 != pos - setStart)
      w.errors.push_back("logical address of " + type + " at " + std::to_string(pos));
    if (type == "SFMB") {
      w.layout.push_back("SFMB");
      if (u16(b, pos + 8) != w.filemark || w.filemark == 0) w.errors.push_back("filemark size");
      pos += w.filemark;
      continue;
    }
    std::string shape = type + "(";
    std::size_t s = pos + u16(b, pos + 8);
    for (;;) {
      if (s + 22 > b.size()) {
        w.errors.push_back("stream header cut at " + std::to_string(s));
        return w;
      }
      const std::string id(b.begin() + std::ptrdiff_t(s), b.begin() + std::ptrdiff_t(s) + 4);
      if (xorWords(b, s, 10) != u16(b, s + 20)) w.errors.push_back("stream checksum at " + std::to_string(s));
      const std::uint64_t length = u64(b, s + 8);
      const std::size_t data = s + 22;
      if (data + length > b.size()) {
        w.errors.push_back("stream data cut at " + std::to_string(s));
        return w;
      }
      if (id == "SPAD") {
        pos = data + length;
        break;
      }
      char attr[16];
      std::snprintf(attr, sizeof attr, "/%x ", u16(b, s + 6));
      shape += id + attr;
      if (id == "RAID") w.raid.assign(b.begin() + std::ptrdiff_t(data), b.begin() + std::ptrdiff_t(data + length));
      if (id == "MQCI" && type == "MSCI")
        w.sets.back().configuration.assign(b.begin() + std::ptrdiff_t(data), b.begin() + std::ptrdiff_t(data + length));
      if (id == "MQDA" && length > 0) {
        if ((length - 2) % kPage != 0) w.errors.push_back("page image not whole pages");
        for (std::size_t p = data + 2; p + kPage <= data + length; p += kPage)
          w.pages.push_back({p, w.sets.size() - 1, msdaInSet});
        ++msdaInSet;
      }
      s = (data + length + 3) & ~std::size_t(3);
    }
    shape += ")";
    w.layout.push_back(shape);
  }
  if (pos != b.size()) w.errors.push_back("bytes after the last block");
  return w;
}

// A data file of `pages` pages whose page n names itself in its header and
// is otherwise filled from (file, n); extents listed in `blank` are zeros.
// Page 9 carries the checksum flag and a valid checksum, like a boot page.
Bytes dataFile(std::uint16_t fileId, std::uint32_t pages, const std::set<std::uint32_t>& blank = {}) {
  Bytes f(pages * kPage, 0);
  for (std::uint32_t n = 0; n < pages; ++n) {
    if (blank.count(n / 8)) continue;
    std::uint8_t* p = f.data() + n * kPage;
    for (std::size_t i = 96; i < kPage; ++i) p[i] = static_cast<std::uint8_t>(i * 31 + n * 7 + fileId);
    p[0] = 1;
    for (int i = 0; i < 4; ++i) p[32 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    p[36] = static_cast<std::uint8_t>(fileId);
    if (n == 9) {
      p[5] = 0x02;
      const std::uint32_t sum = pageChecksum(p);
      for (int i = 0; i < 4; ++i) p[60 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
  }
  return f;
}

BackupSetOptions smallSet(int major, BackupKind kind = BackupKind::Full) {
  BackupSetOptions s;
  s.databaseName = u"Shop";
  s.serverName = u"HOST7\\INST";
  s.majorVersion = major;
  s.kind = kind;
  s.files.push_back({1, u"Shop", u"D:\\data\\Shop.mdf", dataFile(1, 100, {3, 7}), false});
  s.files.push_back({3, u"Shop_2", u"D:\\data\\Shop_2.ndf", dataFile(3, 24), false});
  s.files.push_back({2, u"Shop_log", u"L:\\log\\Shop_log.ldf", {}, true});
  return s;
}

const BackupDatabaseFile& fileOf(const BackupSetOptions& s, std::uint16_t id) {
  for (const auto& f : s.files)
    if (f.fileId == id && !f.isLog) return f;
  throw std::runtime_error("no file");
}

struct Case {
  const char* name;
  int major;
  int stripes;
  std::uint32_t filemark;
  BackupKind kind;
  bool checksum;
  int sets;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackupWriterCases : public testing::TestWithParam<Case> {};

TEST_P(BackupWriterCases, EveryHeaderVerifiesAndTheStripesHoldEveryExtentOnceAsTheSourcePages) {
  const Case c = GetParam();
  BackupOptions o;
  o.stripes = c.stripes;
  o.filemarkBytes = c.filemark;
  o.seed = 7;
  for (int i = 0; i < c.sets; ++i) {
    o.sets.push_back(smallSet(c.major, c.kind));
    o.sets.back().withChecksum = c.checksum;
  }
  const BackupWriter writer(o);
  const std::vector<Bytes> media = writer.write();
  ASSERT_EQ(media.size(), std::size_t(c.stripes));
  const std::vector<BackupExtent> expected = BackupWriter::usedExtents(o.sets[0].files);
  ASSERT_EQ(expected.size(), 13u - 2u + 3u) << "13 extents of file 1 less 2 blank, 3 of file 3";
  const bool resend = c.major >= 15;

  std::vector<std::map<BackupExtent, int>> seen(std::size_t(c.sets));
  Bytes guid;
  for (int k = 0; k < c.stripes; ++k) {
    SCOPED_TRACE("stripe " + std::to_string(k + 1));
    const Bytes& b = media[std::size_t(k)];
    const Walk w = walk(b);
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
    ASSERT_EQ(w.raid.size(), 32u);
    if (k == 0) guid.assign(w.raid.begin(), w.raid.begin() + 16);
    EXPECT_TRUE(std::equal(guid.begin(), guid.end(), w.raid.begin())) << "one media family";
    EXPECT_EQ(u16(w.raid, 20), c.stripes);
    EXPECT_EQ(u16(w.raid, 24), k + 1);
    EXPECT_EQ(w.filemark, c.filemark);
    ASSERT_EQ(w.sets.size(), std::size_t(c.sets));
    for (const SetSeen& s : w.sets) {
      EXPECT_EQ(s.major, c.major);
      EXPECT_EQ((s.attributes & 0x08) != 0, c.kind == BackupKind::Differential);
      EXPECT_EQ((s.attributes & 0x04) != 0, c.kind == BackupKind::Full);
    }
    const std::string data = std::string("MQDA/") + (c.checksum ? "102 CSUM/0 " : "2 ") + "MQDA/6 ";
    std::size_t dataBlocks = 0;
    for (const std::string& l : w.layout)
      if (l.rfind("MSDA(", 0) == 0) {
        EXPECT_EQ(l, "MSDA(APAD/80 " + data + ")");
        ++dataBlocks;
      }
    const auto mine = writer.stripeExtents(0)[std::size_t(k)];
    EXPECT_EQ(dataBlocks, std::size_t(c.sets) * (resend && !mine.empty() ? 2 : 1));

    // Each page image sits on a boundary a reader can scan for, names its
    // place, and equals the source page (the re-sent copy included); the
    // first copy of a re-sent boot page is the stale one.
    std::map<std::pair<std::size_t, BackupExtent>, int> copies;
    std::size_t zeroSlots = 0;
    for (const PageSlot& p : w.pages) {
      EXPECT_EQ(p.offset % c.filemark, 0u) << p.offset;
      const std::uint32_t page = u32(b, p.offset + 32);
      const std::uint16_t file = u16(b, p.offset + 36);
      if (file == 0) {
        // A slot past the end of a file whose last extent is partial.
        EXPECT_TRUE(std::all_of(b.begin() + std::ptrdiff_t(p.offset), b.begin() + std::ptrdiff_t(p.offset + kPage),
                                [](std::uint8_t x) { return x == 0; }));
        ++zeroSlots;
        continue;
      }
      const Bytes& src = fileOf(o.sets[p.set], file).pages;
      const bool equal = std::equal(b.begin() + std::ptrdiff_t(p.offset), b.begin() + std::ptrdiff_t(p.offset + kPage),
                                    src.begin() + std::ptrdiff_t(page * kPage));
      const std::vector<BackupExtent> first = writer.stripeExtents(p.set)[std::size_t(k)];
      const bool resentBoot = std::any_of(first.begin(), first.begin() + std::min<std::ptrdiff_t>(2, std::ssize(first)),
                                          [](const BackupExtent& e) {
                                            return e == BackupExtent{1, 8};
                                          });
      const bool staleBoot = resend && resentBoot && p.msda == 0 && file == 1 && page == 9;
      EXPECT_EQ(equal, !staleBoot) << "file " << file << " page " << page;
      if (staleBoot) {
        EXPECT_EQ(pageChecksum(&b[p.offset]), u32(b, p.offset + 60)) << "stale copy still verifies";
      }
      if (page % 8 == 0 && p.msda == 0) seen[p.set][{file, page}]++;
      if (page % 8 == 0) copies[{p.set, {file, page}}]++;
    }
    if (c.stripes == 1) {
      EXPECT_EQ(zeroSlots, 4u * std::size_t(c.sets)) << "pages 100-103 complete the last extent of file 1";
    }
    if (resend && c.stripes == 1) {
      EXPECT_EQ(copies.at({0, {1, 0}}), 2) << "extent 0 of file 1 is sent twice";
    }
  }
  for (const auto& set : seen) {
    ASSERT_EQ(set.size(), expected.size());
    for (const BackupExtent& e : expected) EXPECT_EQ(set.at(e), 1) << e.fileId << ":" << e.firstPage;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BackupWriterCases,
                         testing::Values(Case{"v9", 9, 1, 512, BackupKind::Full, false, 1},
                                         Case{"v10diff", 10, 1, 512, BackupKind::Differential, true, 1},
                                         Case{"v13x2sets4k", 13, 1, 4096, BackupKind::Full, false, 2},
                                         Case{"v16stripes3", 16, 3, 512, BackupKind::Full, false, 1},
                                         Case{"v15stripes2sets2", 15, 2, 4096, BackupKind::Full, true, 2}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(BackupWriter, StripesAreDividedInRunsNotStrictTurns) {
  BackupOptions o;
  o.stripes = 2;
  o.sets.push_back(smallSet(13));
  const auto parts = BackupWriter(o).stripeExtents(0);
  const std::vector<BackupExtent> all = BackupWriter::usedExtents(o.sets[0].files);
  std::vector<int> owner;
  for (const BackupExtent& e : all) owner.push_back(std::count(parts[0].begin(), parts[0].end(), e) ? 0 : 1);
  bool run = false;
  for (std::size_t i = 1; i < owner.size(); ++i) run |= owner[i] == owner[i - 1];
  EXPECT_TRUE(run) << "some neighbouring extents share a stripe";
  EXPECT_FALSE(parts[0].empty());
  EXPECT_FALSE(parts[1].empty());
}

TEST(BackupWriter, ExplicitExtentsAreWrittenInTheirOrderAcrossFiles) {
  BackupOptions o;
  o.sets.push_back(smallSet(10, BackupKind::Differential));
  const std::vector<BackupExtent> chosen{{1, 0}, {1, 8}, {3, 16}, {1, 64}};
  o.sets[0].extents = chosen;
  const Bytes b = BackupWriter(o).write().at(0);
  const Walk w = walk(b);
  ASSERT_TRUE(w.errors.empty()) << w.errors.front();
  ASSERT_EQ(w.pages.size(), chosen.size() * 8);
  for (std::size_t i = 0; i < w.pages.size(); ++i) {
    const BackupExtent& e = chosen[i / 8];
    EXPECT_EQ(u16(b, w.pages[i].offset + 36), e.fileId);
    EXPECT_EQ(u32(b, w.pages[i].offset + 32), e.firstPage + i % 8);
  }
  for (auto bad : {BackupExtent{1, 4}, BackupExtent{2, 0}, BackupExtent{3, 24}, BackupExtent{9, 0}}) {
    o.sets[0].extents = std::vector<BackupExtent>{bad};
    EXPECT_THROW(BackupWriter{o}, std::invalid_argument) << bad.fileId << ":" << bad.firstPage;
  }
}

TEST(BackupWriter, ConfigurationNamesTheDatabaseServerAndEveryFile) {
  for (int major : {9, 10, 11, 17}) {
    SCOPED_TRACE(major);
    BackupOptions o;
    o.sets.push_back(smallSet(major));
    const Walk w = walk(BackupWriter(o).write().at(0));
    ASSERT_EQ(w.sets.size(), 1u);
    const Bytes& c = w.sets[0].configuration;
    std::map<std::string, std::vector<std::size_t>> records;
    std::size_t at = 0;
    for (; at + 8 <= c.size(); at += u32(c, at + 4)) {
      ASSERT_GT(u32(c, at + 4), 8u);
      records[std::string(c.begin() + std::ptrdiff_t(at), c.begin() + std::ptrdiff_t(at) + 4)].push_back(at);
    }
    EXPECT_EQ(at, c.size()) << "the records fill the stream";
    ASSERT_EQ(records["SCIN"].size(), 1u);
    const std::size_t sc = records["SCIN"][0];
    EXPECT_EQ(text(c, sc + u16(c, sc + 0x6A), u16(c, sc + 0x68)), u"Shop");
    EXPECT_EQ(text(c, sc + u16(c, sc + 0x6E), u16(c, sc + 0x6C)), u"HOST7\\INST");
    std::map<std::uint32_t, std::pair<std::u16string, std::u16string>> files;
    for (std::size_t at : records["SFIN"]) {
      const std::uint16_t l1 = u16(c, at + 0x30), o1 = u16(c, at + 0x32), l2 = u16(c, at + 0x34),
                          o2 = u16(c, at + 0x36);
      EXPECT_EQ(o1 + l1, o2) << "names follow each other";
      EXPECT_EQ(std::size_t(o2 + l2), std::size_t(u32(c, at + 4))) << "the path ends the record";
      files[u32(c, at + 0x14)] = {text(c, at + o1, l1), text(c, at + o2, l2)};
    }
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].second, u"D:\\data\\Shop.mdf");
    EXPECT_EQ(files[3].first, u"Shop_2");
    EXPECT_EQ(files[2].second, u"L:\\log\\Shop_log.ldf");
  }
}

TEST(BackupDamage, CutCorruptAndZeroAreSeenByAReader) {
  BackupOptions o;
  o.sets.push_back(smallSet(14));
  const Bytes good = BackupWriter(o).write().at(0);
  const auto msda = synth::BackupDamage::blockOffsets(good, "MSDA");
  ASSERT_EQ(msda.size(), 1u);
  EXPECT_EQ(synth::BackupDamage::blockOffsets(good, "SFMB").size(), 3u);

  Bytes bad = good;
  synth::BackupDamage::corruptBlockChecksum(bad, msda[0]);
  const Walk w = walk(bad);
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_EQ(w.errors[0], "block checksum at " + std::to_string(msda[0]));
  EXPECT_TRUE(synth::BackupDamage::blockOffsets(bad, "MSDA").empty());

  const Bytes cut = synth::BackupDamage::cutAt(good, msda[0] + 5000);
  EXPECT_EQ(cut.size(), msda[0] + 5000);
  EXPECT_FALSE(walk(cut).errors.empty());
  EXPECT_EQ(synth::BackupDamage::cutAt(good, good.size() + 10), good);

  Bytes zeroed = good;
  synth::BackupDamage::zeroRange(zeroed, msda[0] + 2048, 1000);
  synth::BackupDamage::zeroRange(zeroed, good.size() - 10, 100);
  EXPECT_EQ(
      std::count(zeroed.begin() + std::ptrdiff_t(msda[0] + 2048), zeroed.begin() + std::ptrdiff_t(msda[0] + 3048), 0),
      1000);
  EXPECT_EQ(zeroed.size(), good.size());
}

// The block and stream sequence of a writer-made backup equals that of a
// real full backup of the same server version, given the same filemark
// size and number of empty log blocks.
TEST(BackupWriterCorpus, LayoutMatchesRealFullBackups) {
  const std::filesystem::path corpus = VANTREL_CORPUS_BAK_DIR;
  if (!std::filesystem::exists(corpus / "files")) GTEST_SKIP() << "real backup corpus absent: " << corpus;
  const std::filesystem::path work = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "backup-writer-corpus");
  const char* names[] = {"2692667768__fifth__Northwind.bak", "dataplat__appveyor-lab__difftest-full.bak",
                         "dwip-nandi__DBMS-LAB__pubs.bak", "AAsmand__ClinicProject__ClinicDb.bak",
                         "Alanood98__Database-Project__Hotel.bak"};
  int compared = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::filesystem::path gz = corpus / "files" / (std::string(name) + ".gz");
    if (!std::filesystem::exists(gz)) continue;
    const std::filesystem::path out = work / name;
    const std::string cmd = "gzip -dc '" + gz.string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Walk real = walk(testfiles::readAll(out));
    ASSERT_TRUE(real.errors.empty()) << real.errors.front();
    ASSERT_EQ(real.sets.size(), 1u);
    BackupOptions o;
    o.filemarkBytes = real.filemark;
    o.sets.push_back(smallSet(real.sets[0].major));
    o.sets[0].emptyLogBlocks = int(std::count(real.layout.begin(), real.layout.end(), "MSTL()"));
    o.sets[0].logDataBlocks = int(std::count_if(real.layout.begin(), real.layout.end(),
                                                [](const std::string& l) { return l.rfind("MSTL(APAD", 0) == 0; }));
    o.sets[0].withChecksum = std::any_of(real.layout.begin(), real.layout.end(),
                                         [](const std::string& l) { return l.find("CSUM") != std::string::npos; });
    const Walk made = walk(BackupWriter(o).write().at(0));
    ASSERT_TRUE(made.errors.empty()) << made.errors.front();
    EXPECT_EQ(made.layout, real.layout);
    ++compared;
  }
  std::filesystem::remove_all(work);
  if (compared == 0) GTEST_SKIP() << "none of the chosen backups is in the corpus";
}

}  // namespace
