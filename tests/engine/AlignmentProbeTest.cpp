// Where page 0 begins in a file whose length is no whole number of pages:
// foreign bytes in front of page 0, or a tail cut inside the last page. The
// offset with the weight of evidence wins; an own number that some row
// happens to hold at the shifted place must not move every page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/AlignmentProbe.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"

namespace {

using enginetest::minimalFile;
using enginetest::openBytes;
using enginetest::pageOf;

constexpr std::size_t kPage = 8192;

struct EngineRun {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
};

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// Writes n as the number a page header would carry, at the place where the
// window of position n starts when pages are taken to start at shift.
void ownNumberAtShift(std::vector<std::uint8_t>& b, std::uint32_t n, std::size_t shift) {
  const std::size_t at = n * kPage + shift + 32;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

struct ProbeCase {
  const char* what;
  std::function<std::vector<std::uint8_t>()> bytes;
  std::int64_t base;
  bool tornTail;
};

TEST(AlignmentProbe, TheOffsetWithTheWeightOfEvidenceWins) {
  constexpr std::size_t kCut = 700;
  const std::vector<ProbeCase> cases = {
      {"foreign bytes in front of page 0",
       [] {
         auto b = minimalFile(30);
         b.setBaseOffset(1000);
         return b.bytes();
       },
       1000, false},
      {"a tail cut mid-page, one page showing its number at the shifted place",
       [] {
         auto bytes = minimalFile(30).bytes();
         ownNumberAtShift(bytes, 20, kCut);
         bytes.resize(29 * kPage + kCut);
         return bytes;
       },
       0, true},
      {"a tail cut mid-page, file header and boot page against three shifted numbers",
       [] {
         synth::FileBuilder f;
         f.setMinimumPageCount(16);
         f.addPage(synth::PageBuilder(synth::pagetype::kFileHeader, 0));
         f.addPage(synth::PageBuilder(synth::pagetype::kBoot, 9));
         f.putPage(8, pageOf(40, 7, 0).build());  // a system page that does not carry its number
         auto bytes = f.bytes();
         for (std::uint32_t n : {11u, 12u, 13u}) ownNumberAtShift(bytes, n, kCut);
         bytes.resize(15 * kPage + kCut);
         return bytes;
       },
       0, true},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRun r;
    auto f = openBytes(c.bytes(), r.ui, r.app);
    ASSERT_TRUE(f->opened);
    EXPECT_EQ(f->baseOffset, c.base);
    EXPECT_EQ(f->tornTail, c.tornTail);
    EXPECT_EQ(f->findings.count(DamageKind::TailTorn), c.tornTail ? 1u : 0u);
  }
}

TEST(AlignmentProbe, EvidenceWeighsOwnNumbersAndTheTwoFixedPages) {
  AlignmentEvidence none;
  AlignmentEvidence numbers{3, false, false};
  AlignmentEvidence anchored{2, true, true};
  EXPECT_EQ(none.weight(), 0);
  EXPECT_LT(numbers.weight(), anchored.weight());
  std::vector<std::uint8_t> zeros(kPage, 0);
  EXPECT_FALSE(carriesOwnNumber(zeros.data(), 0)) << "a zeroed page is no file header";
  synth::PageBytes data = synth::PageBuilder(synth::pagetype::kData, 12).build();
  EXPECT_TRUE(carriesOwnNumber(data.data(), 12));
  EXPECT_FALSE(carriesOwnNumber(data.data(), 13));
  data[1] = 200;  // no page has this type
  EXPECT_FALSE(carriesOwnNumber(data.data(), 12));
}

// The demo database cut a few bytes into its last page, where one of its rows
// holds, at the shifted place, the number of the page it lies in. The pages
// are still read where they are: the maps are those of the file cut at the
// page boundary before, and the torn page is reported.
TEST(AlignmentProbe, ADatabaseCutMidPageIsReadWhereItsPagesAre) {
  synth::DatabaseBuilder builder(synth::demoDatabase());
  const std::vector<std::uint8_t> sound = builder.build().bytes();
  const std::size_t pages = sound.size() / kPage;
  ASSERT_GT(pages, 16u);
  const std::size_t whole = pages - 1;  // the last page is the one cut
  // The first cut length whose shifted windows show an own number.
  std::size_t cut = 0;
  for (std::size_t r = 1; r < kPage && cut == 0; ++r)
    for (std::size_t p = 8; p < whole && cut == 0; ++p)
      if (u32At(sound, p * kPage + r + 32) == p) cut = r;
  ASSERT_NE(cut, 0u) << "no row of the demo database holds its page's number";

  EngineRun atBoundary;
  auto expected =
      openBytes(std::vector<std::uint8_t>(sound.begin(), sound.begin() + whole * kPage), atBoundary.ui, atBoundary.app);
  ASSERT_TRUE(expected->opened);

  EngineRun r;
  auto f = openBytes(std::vector<std::uint8_t>(sound.begin(), sound.begin() + whole * kPage + cut), r.ui, r.app);
  ASSERT_TRUE(f->opened) << "cut " << cut;
  EXPECT_EQ(f->baseOffset, 0) << "cut " << cut;
  EXPECT_EQ(f->systemPages, expected->systemPages);
  EXPECT_EQ(f->dataPages, expected->dataPages);
  EXPECT_EQ(f->iamPages, expected->iamPages);
  ASSERT_EQ(f->findings.count(DamageKind::TailTorn), 1u);
  const DamageEntry& torn = f->findings.entries().front();
  EXPECT_EQ(torn.page, static_cast<std::int32_t>(whole));
  EXPECT_NE(torn.detail.find(std::to_string(cut) + " bytes"), std::string::npos) << torn.detail;
}

}  // namespace
