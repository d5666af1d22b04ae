#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/AlignmentProbe.h"
#include "engine/DatabaseFile.h"
#include "testing/TestFiles.h"

namespace {

using enginetest::minimalFile;
using enginetest::openBytes;
using enginetest::pageOf;

struct EngineRun {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
};

TEST(DatabaseFile, ExactMultipleHasBaseZeroAndGeometry) {
  EngineRun r;
  auto f = openBytes(minimalFile(40).bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  EXPECT_EQ(f->fileLength, 40 * 8192);
  EXPECT_EQ(f->pageCount, 40);
  EXPECT_EQ(f->extentCount, 5);
  EXPECT_EQ(f->baseOffset, 0);
}

TEST(DatabaseFile, ProbeStartPage) {
  struct Case {
    std::int64_t pages, start;
  };
  for (auto c : {Case{1, 0}, Case{5, 1}, Case{8, 2}, Case{9, 8}, Case{100000, 8}})
    EXPECT_EQ(probeStartPage(c.pages), c.start) << c.pages;
}

TEST(DatabaseFile, TooShortFileIsNoDatabase) {
  EngineRun r;
  auto f = openBytes(std::vector<std::uint8_t>(8191, 0), r.ui, r.app);
  EXPECT_FALSE(f->opened);
  auto errors = r.ui.eventsOf("openError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, kNotADatabaseText);
}

TEST(DatabaseFile, MissingFileCannotBeOpened) {
  EngineRun r;
  r.app.stopRequested = 1;
  auto f = openDatabaseFile(u"/no/such/folder/x.mdf", r.ui, r.app, 0);
  EXPECT_FALSE(f->opened);
  auto errors = r.ui.eventsOf("openError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, u"File cannot be open...........");
  EXPECT_EQ(r.app.stopRequested.load(), 0);  // cleared whatever the outcome
}

TEST(DatabaseFile, FileWithoutSystemPagesIsNoDatabase) {
  EngineRun r;
  synth::FileBuilder b;
  b.setMinimumPageCount(20);
  b.addPage(pageOf(10, 500, 1));  // a user page only
  auto f = openBytes(b.bytes(), r.ui, r.app);
  EXPECT_FALSE(f->opened);
  ASSERT_EQ(r.ui.eventsOf("openError").size(), 1u);
  EXPECT_EQ(r.ui.eventsOf("openError")[0].text, kNotADatabaseText);
}

// Junk before page 0: the probe finds pages carrying their numbers at the
// tentative base (length mod 8192) and keeps it.
TEST(DatabaseFile, JunkBeforePageZeroKeepsTheTentativeBase) {
  EngineRun r;
  auto b = minimalFile(30);
  b.setBaseOffset(1000);
  auto f = openBytes(b.bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  EXPECT_EQ(f->baseOffset, 1000);
  EXPECT_EQ(f->pageCount, 30);
  ASSERT_EQ(f->systemPages.count(7), 1u);
  EXPECT_EQ(f->systemPages.at(7).front().pageNumber, 8);
}

// A cut-off tail: the pages start at 0, and the partial last page is torn:
// it is reported, neither swept nor read.
TEST(DatabaseFile, TruncatedFileSettlesBaseZeroAndLeavesTheTornPageUnread) {
  EngineRun r;
  auto b = minimalFile(30);
  b.addPage(pageOf(29, 600, 1));
  b.truncateTo(29 * 8192 + 500);
  auto f = openBytes(b.bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  EXPECT_EQ(f->baseOffset, 0);
  EXPECT_EQ(f->pageCount, 29);
  EXPECT_TRUE(f->tornTail);
  EXPECT_EQ(f->dataPages.count(600), 0u);
  EXPECT_FALSE(f->readRawPage(PageRef{1, 29}));
  EXPECT_TRUE(f->readRawPage(PageRef{1, 28}));
  ASSERT_EQ(f->findings.count(DamageKind::TailTorn), 1u);
  EXPECT_EQ(f->findings.entries().front().page, 29);
}

// No page carries its own number at either offset: the evidence is even, and
// even evidence keeps the pages at 0.
TEST(DatabaseFile, NoPageWithItsOwnNumberPrefersBaseZero) {
  EngineRun r;
  synth::FileBuilder b;
  b.setMinimumPageCount(20);
  b.putPage(3, pageOf(99, 7, 0).build());  // number 99 at position 3
  b.truncateTo(20 * 8192 - 100);
  auto f = openBytes(b.bytes(), r.ui, r.app);
  EXPECT_EQ(f->baseOffset, 0);
  EXPECT_TRUE(f->tornTail);
}

TEST(DatabaseFile, NotificationsComeInOrder) {
  EngineRun r;
  auto f = openBytes(minimalFile(16).bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  std::vector<std::string> kinds;
  std::vector<std::u16string> texts;
  for (const auto& e : r.ui.events()) {
    if (kinds.empty() || kinds.back() != e.kind || e.kind != "position") kinds.push_back(e.kind);
    if (e.kind == "status") texts.push_back(e.text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Checking for file corruption ...........",
                                                u"Checking for file corruption is done...........",
                                                u"Mapping Database Objects...........",
                                                u"Mapping of Database Objects has been done ......................"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"status", "range", "position", "status", "range", "position", "status",
                                             "position", "status"}));
  auto ranges = r.ui.eventsOf("range");
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].b, 16);
  EXPECT_EQ(r.ui.eventsOf("position").back().a, 16);
}

TEST(DatabaseFile, SweepReportsProgressAboutAHundredTimes) {
  EngineRun r;
  auto f = openBytes(minimalFile(1000).bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  auto positions = r.ui.eventsOf("position");
  EXPECT_GE(positions.size(), 100u);
  EXPECT_LE(positions.size(), 110u);
}

// Which map each page lands in, keyed by object id and carrying the header's
// index id: user units with large ids share object ids with system tables.
TEST(DatabaseFile, SweepFilesPagesByObjectTypeAndIndexId) {
  EngineRun r;
  auto b = minimalFile(40);
  b.addPage(pageOf(20, 34, 1, synth::pagetype::kData));   // system table data
  b.addPage(pageOf(21, 7, 0, synth::pagetype::kIam));     // system IAM
  b.addPage(pageOf(22, 29, 1, synth::pagetype::kData));   // system table 29? not a system id
  b.addPage(pageOf(23, 5, 256, synth::pagetype::kData));  // user unit with object id 5
  b.addPage(pageOf(24, 5, 2, synth::pagetype::kIndex));   // index of a system table
  b.addPage(pageOf(25, 600, 1, synth::pagetype::kIam));   // user IAM
  b.addPage(pageOf(26, -5, 1, synth::pagetype::kData));   // negative object id
  b.addPage(pageOf(27, 600, 1, synth::pagetype::kTextMix));
  auto f = openBytes(b.bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);

  auto positions = [](const PageMap& m, std::int32_t id) {
    std::vector<std::int32_t> out;
    if (auto it = m.find(id); it != m.end())
      for (const auto& ref : it->second) out.push_back(ref.pageNumber);
    return out;
  };
  EXPECT_EQ(positions(f->systemPages, 34), std::vector<std::int32_t>{20});
  EXPECT_EQ(positions(f->dataPages, 34), std::vector<std::int32_t>{20});
  EXPECT_EQ(positions(f->systemPages, 7), (std::vector<std::int32_t>{8, 21}));
  EXPECT_EQ(positions(f->iamPages, 7), std::vector<std::int32_t>{21});
  EXPECT_EQ(positions(f->systemPages, 29), std::vector<std::int32_t>{});
  EXPECT_EQ(positions(f->systemPages, 5), std::vector<std::int32_t>{});
  EXPECT_EQ(positions(f->dataPages, 5), std::vector<std::int32_t>{23});
  EXPECT_EQ(f->dataPages.at(5).front().indexId, 256);
  EXPECT_EQ(f->dataPages.at(5).front().type, 1);
  EXPECT_EQ(positions(f->iamPages, 600), std::vector<std::int32_t>{25});
  EXPECT_EQ(positions(f->dataPages, 600), std::vector<std::int32_t>{});
  EXPECT_EQ(f->dataPages.count(-5), 0u);
  EXPECT_EQ(f->systemPages.at(7)[1].type, 10);
}

TEST(DatabaseFile, StopRequestEndsTheSweepAndIsCleared) {
  CKelvraTarnwellProjApp app;
  struct StoppingUi : RecordingUiPort {
    CKelvraTarnwellProjApp* app = nullptr;
    void statusText(const std::u16string& t) override {
      RecordingUiPort::statusText(t);
      if (t == u"Mapping Database Objects...........") app->stopRequested = 1;
    }
  } ui;
  ui.app = &app;
  auto f = openBytes(minimalFile(40).bytes(), ui, app);
  EXPECT_FALSE(f->opened);  // stopped before the system page at 8
  EXPECT_TRUE(f->systemPages.empty());
  EXPECT_EQ(app.stopRequested.load(), 0);
}

TEST(DatabaseFile, SnapshotLoaderReplacesTheSweep) {
  EngineRun r;
  auto loader = [](DatabaseFile& f) {
    f.systemPages[7].push_back(PageRef{1, 3, 1, 0});
    return true;
  };
  auto f = openDatabaseFile(std::make_unique<MemoryByteSource>(minimalFile(16).bytes()), u"x", r.ui, r.app, 1, loader);
  ASSERT_TRUE(f->opened);
  EXPECT_EQ(f->systemPages.at(7).size(), 1u);
  EXPECT_EQ(f->scanMode, 1);
  EXPECT_EQ(r.ui.eventsOf("status").back().text, u"Load snapshot finished..processing tables ......................");
}

TEST(DatabaseFile, RawReadsAreBoundToTheFile) {
  EngineRun r;
  auto b = minimalFile(16);
  b.setBaseOffset(300);
  auto f = openBytes(b.bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  struct Case {
    PageRef ref;
    PageZero zero;
    bool readable;
  };
  for (auto c : {Case{{1, 5}, PageZero::Refused, true}, Case{{1, 0}, PageZero::Refused, false},
                 Case{{1, 0}, PageZero::Allowed, true}, Case{{1, -1}, PageZero::Allowed, false},
                 Case{{1, 16}, PageZero::Refused, true}, Case{{1, 17}, PageZero::Refused, false},
                 Case{{0, 5}, PageZero::Refused, false}, Case{{2, 5}, PageZero::Refused, false},
                 Case{{-1, 5}, PageZero::Refused, false}})
    EXPECT_EQ(f->readRawPage(c.ref, c.zero).has_value(), c.readable) << c.ref.fileId << ":" << c.ref.pageNumber;
  auto raw = f->readRawPage(PageRef{1, 5});
  ASSERT_TRUE(raw);
  ASSERT_EQ(raw->size(), 8193u);
  EXPECT_EQ(raw->back(), 0);
  EXPECT_EQ((*raw)[32], 5);  // page 5 read at 5 * 8192 + 300
  auto h = f->readPageHeader(PageRef{1, 5});
  ASSERT_TRUE(h);
  EXPECT_EQ(h->pageId, 5);
  auto kept = f->readHeaderKeepingPage(PageRef{1, 6});
  ASSERT_TRUE(kept);
  EXPECT_EQ(f->currentPage[32], 6);
}

TEST(DatabaseFile, DisplacementCorrection) {
  EngineRun r;
  auto b = minimalFile(120);
  b.putPage(100, synth::PageBuilder(synth::pagetype::kTextMix, 98).build());  // says 98
  b.putPage(102, pageOf(102, 4242, 255, synth::pagetype::kTextMix).build());
  b.putPage(50, pageOf(50, 4343, 255, synth::pagetype::kTextMix).build());
  auto f = openBytes(b.bytes(), r.ui, r.app);
  ASSERT_TRUE(f->opened);
  auto moved = f->readDisplacedRawPage(PageRef{1, 100});
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)[32], 102);
  auto same = f->readDisplacedRawPage(PageRef{1, 50});
  ASSERT_TRUE(same);
  EXPECT_EQ((*same)[32], 50);
  EXPECT_FALSE(f->readDisplacedRawPage(PageRef{1, 500}));
}

}  // namespace

namespace {

// Counts the reads that reach the bytes, and how many bytes they ask for.
class CountingSource : public MemoryByteSource {
 public:
  using MemoryByteSource::MemoryByteSource;
  std::size_t readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const override {
    ++reads;
    bytes += length;
    return MemoryByteSource::readAt(offset, dest, length);
  }
  mutable int reads = 0;
  mutable std::size_t bytes = 0;
};

// Pages read ahead are the pages read one by one, refusals included (page
// 0, pages past the end, the torn last page, junk before page 0); a run of
// ascending pages takes one read per block, and pages out of order are read
// alone.
TEST(DatabaseFile, PagesReadAheadAreThePagesReadOneByOne) {
  for (const bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn tail" : "whole file");
    EngineRun r;
    auto b = minimalFile(80);
    for (std::uint32_t n = 9; n < 80; ++n) b.addPage(pageOf(n, 500 + std::int32_t(n)));
    // Junk before page 0 in one file, a cut inside the last page in the other.
    if (torn)
      b.truncateTo(79 * 8192 + 700);
    else
      b.setBaseOffset(1000);
    auto f = openDatabaseFile(std::make_unique<CountingSource>(b.bytes()), u"/mem/t.mdf", r.ui, r.app, 0);
    ASSERT_TRUE(f->opened);
    ASSERT_EQ(f->tornTail, torn);
    auto& source = static_cast<CountingSource&>(*f->source);
    PageReadAhead ahead;

    source.reads = 0;
    for (std::int32_t n = 1; n <= 64; ++n) {
      ASSERT_EQ(f->readRawPage(PageRef{1, n}, ahead), f->readRawPage(PageRef{1, n})) << n;
    }
    // Page 1 alone, then two blocks (2-33, 34-65); plus one read per page
    // for the pages read one by one to compare.
    EXPECT_EQ(source.reads, 3 + 64);

    source.reads = 0;
    source.bytes = 0;
    const std::vector<std::int32_t> scattered = {70, 69, 12, 0, -1, 75, 73, 79, 80, 81, 200, 78, 79, 80};
    std::int32_t before = 64;
    for (std::int32_t n : scattered) {
      const auto one = f->readRawPage(PageRef{1, n});
      const int readsBefore = source.reads;
      const std::size_t bytesBefore = source.bytes;
      EXPECT_EQ(f->readRawPage(PageRef{1, n}, ahead), one) << n;
      EXPECT_LE(source.reads - readsBefore, 1) << n;
      // Only a page that follows the one before starts a block; any other
      // is read alone.
      if (n != before + 1) {
        EXPECT_LE(source.bytes - bytesBefore, 8192u) << n;
      }
      before = n;
    }
    // Another file's pages go through the plain read.
    EXPECT_EQ(f->readRawPage(PageRef{3, 5}, ahead), std::nullopt);
  }
}

}  // namespace
