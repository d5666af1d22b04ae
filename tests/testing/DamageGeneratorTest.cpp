// The damage generator: the same seed gives the same copy, and a copy says
// exactly which pages it changed (a check built on it trusts that list to
// tell untouched tables from damaged ones).

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "testing/DamageGenerator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"

namespace {

using synth::FileDamage;

constexpr std::size_t kPage = 8192;

const std::vector<std::uint8_t>& demoBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    synth::DatabaseBuilder builder(synth::demoDatabase());
    return builder.build().bytes();
  }();
  return bytes;
}

// Pages whose bytes differ between the two (pages of a only, when b is shorter).
std::set<std::int32_t> changedPages(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::set<std::int32_t> out;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i >= b.size() || a[i] != b[i]) out.insert(static_cast<std::int32_t>(i / kPage));
  return out;
}

TEST(DamageGenerator, EveryKindChangesExactlyThePagesItNamesAndRepeatsForItsSeed) {
  const std::vector<std::uint8_t>& original = demoBytes();
  ASSERT_EQ(original.size() % kPage, 0u);
  for (int k = 0; k < synth::kFileDamageCount; ++k) {
    const auto kind = static_cast<FileDamage>(k);
    SCOPED_TRACE(std::string(synth::fileDamageName(kind)));
    for (std::uint64_t seed : {1u, 2u, 77u}) {
      const synth::DamagedCopy copy = synth::makeDamagedCopy(original, kind, seed);
      ASSERT_FALSE(copy.pages.empty()) << "the demo database is large enough for every kind";
      EXPECT_NE(copy.bytes, original);
      EXPECT_FALSE(copy.what.empty());
      const std::set<std::int32_t> changed = changedPages(original, copy.bytes);
      if (kind == FileDamage::TruncateMidPage) {
        const std::int32_t cut = *copy.pages.begin();
        EXPECT_EQ(copy.bytes.size() / kPage, std::size_t(cut)) << "cut inside the page, not at its start";
        EXPECT_NE(copy.bytes.size() % kPage, 0u);
        EXPECT_EQ(std::size_t(*copy.pages.rbegin()), original.size() / kPage - 1);
      } else {
        EXPECT_EQ(copy.bytes.size(), original.size());
        // A flip may hit the same byte twice and cancel itself: changed
        // pages are always among those named.
        for (std::int32_t p : changed) EXPECT_EQ(copy.pages.count(p), 1u) << "page " << p << " changed unnamed";
        if (kind != FileDamage::FlipBytesInFewPages && kind != FileDamage::FlipBytesInManyPages) {
          EXPECT_EQ(changed, copy.pages);
        }
      }
      for (std::int32_t p : copy.unprotectedPages) EXPECT_EQ(copy.pages.count(p), 1u);
      const synth::DamagedCopy again = synth::makeDamagedCopy(original, kind, seed);
      EXPECT_EQ(again.bytes, copy.bytes);
      EXPECT_EQ(again.pages, copy.pages);
    }
    EXPECT_NE(synth::makeDamagedCopy(original, kind, 1).bytes, synth::makeDamagedCopy(original, kind, 2).bytes);
  }
}

TEST(DamageGenerator, ScrambledSlotsAndBentLinksStayOnDataPagesAndNameTheirUnits) {
  const std::vector<std::uint8_t>& original = demoBytes();
  for (FileDamage kind : {FileDamage::ScrambleSlots, FileDamage::LinksBack}) {
    const synth::DamagedCopy copy = synth::makeDamagedCopy(original, kind, 5);
    std::set<synth::PageUnit> units;
    for (std::int32_t p : copy.pages) {
      const std::uint8_t* h = original.data() + std::size_t(p) * kPage;
      EXPECT_EQ(h[1], 1) << "page " << p << " is a data page";
      units.insert({static_cast<std::int32_t>(h[24] | h[25] << 8 | h[26] << 16 | h[27] << 24),
                    static_cast<std::uint16_t>(h[6] | h[7] << 8)});
    }
    EXPECT_EQ(copy.units, units) << "the headers' ids are left alone";
  }
  // The flip of 10 % of the pages reaches about ten times the pages of 1 %.
  const std::size_t pages = original.size() / kPage;
  EXPECT_EQ(synth::makeDamagedCopy(original, FileDamage::FlipBytesInManyPages, 3).pages.size(), pages / 10);
  EXPECT_EQ(synth::makeDamagedCopy(original, FileDamage::FlipBytesInFewPages, 3).pages.size(),
            std::max<std::size_t>(1, pages / 100));
}

}  // namespace
