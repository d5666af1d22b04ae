#include <gtest/gtest.h>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "engine/DatabaseFile.h"
#include "snapshot/SnapshotFile.h"
#include "testing/TestFiles.h"

namespace {

const std::filesystem::path kWork = std::filesystem::path(VANTREL_TEST_WORK_DIR) / "snapshot";

std::vector<std::uint8_t> le(std::uint64_t v, int width) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

struct Fixture {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  DatabaseFile file{ui, app};
  Fixture() {
    file.opened = true;
    file.systemPages[34] = {PageRef{1, 16, 1, 0}, PageRef{1, 17, 1, 1}};
    file.dataPages[-5] = {};  // an object with zero pages
    file.dataPages[72057594] = {PageRef{3, 200, 1, 256}};
  }
};

// Expected bytes of the fixture's maps (IAM map empty).
std::vector<std::uint8_t> expectedMaps() {
  std::vector<std::uint8_t> b;
  append(b, le(1, 8));  // systemPages: one object
  append(b, le(34, 4));
  append(b, le(2, 4));
  append(b, le(1, 2));
  append(b, le(16, 4));
  append(b, le(0x00000001, 4));
  append(b, le(1, 2));
  append(b, le(17, 4));
  append(b, le(0x00010001, 4));
  append(b, le(2, 8));  // dataPages: ascending object id, the empty one first
  append(b, le(static_cast<std::uint32_t>(-5), 4));
  append(b, le(0, 4));
  append(b, le(72057594, 4));
  append(b, le(1, 4));
  append(b, le(3, 2));
  append(b, le(200, 4));
  append(b, le(0x01000001, 4));
  append(b, le(0, 8));  // iamPages: empty
  return b;
}

TEST(SnapshotFileTest, ExactBytesWithAutomaticCharacterSet) {
  Fixture f;
  auto dir = testfiles::freshFolder(kWork, "auto");
  f.app.autoDetectCharset = 1;
  f.app.LegacyLayout = 1;
  f.app.showDeletedRecords = 1;
  std::u16string snap = pathText(dir / "a.MDBVNT");
  ASSERT_TRUE(saveSnapshot(snap, u"C:\\d.mdf", 1, f.app, f.file));

  std::vector<std::uint8_t> expected = le(16, 4);
  for (char16_t c : std::u16string(u"C:\\d.mdf")) append(expected, le(c, 2));
  append(expected, {1, 1, 1, 1, 0});  // scan mode, auto, legacy, deleted, deep scan: no collation id
  append(expected, expectedMaps());
  EXPECT_EQ(testfiles::readAll(pathOf(snap)), expected);
}

TEST(SnapshotFileTest, ExactBytesWithChosenCollationAndSaveReplacesFile) {
  Fixture f;
  auto dir = testfiles::freshFolder(kWork, "chosen");
  std::u16string snap = pathText(dir / "b.MDBVNT");
  testfiles::writeAll(pathOf(snap), std::vector<std::uint8_t>(5000, 0xAB));  // an older, longer file
  f.app.autoDetectCharset = 0;
  f.app.chosenCollationId = 53256;
  ASSERT_TRUE(saveSnapshot(snap, u"x", 0, f.app, f.file));

  std::vector<std::uint8_t> expected = le(2, 4);
  append(expected, le(u'x', 2));
  append(expected, {0, 0});
  append(expected, le(53256, 8));
  append(expected, {0, 0, 0});
  append(expected, expectedMaps());
  EXPECT_EQ(testfiles::readAll(pathOf(snap)), expected);
}

TEST(SnapshotFileTest, LoadRestoresSettingsAndMapsIncludingIndexIds) {
  Fixture f;
  auto dir = testfiles::freshFolder(kWork, "load");
  std::u16string snap = pathText(dir / "c.MDBVNT");
  f.app.autoDetectCharset = 0;
  f.app.chosenCollationId = -7;
  f.app.deepScanDeletedRecords = 1;
  ASSERT_TRUE(saveSnapshot(snap, u"/data/db.mdf", 0, f.app, f.file));

  CKelvraTarnwellProjApp app2;
  ASSERT_TRUE(loadSnapshotSettings(snap, app2));
  EXPECT_EQ(app2.snapshotDataPath, u"/data/db.mdf");
  EXPECT_EQ(app2.autoDetectCharset, 0);
  EXPECT_EQ(app2.chosenCollationId, -7);
  EXPECT_EQ(app2.deepScanDeletedRecords, 1);

  RecordingUiPort ui;
  DatabaseFile loaded(ui, app2);
  ASSERT_TRUE(loadSnapshotMaps(snap, loaded, ui));
  EXPECT_EQ(loaded.systemPages, f.file.systemPages);
  EXPECT_EQ(loaded.dataPages, f.file.dataPages);
  EXPECT_TRUE(loaded.iamPages.empty());
  EXPECT_EQ(ui.eventsOf("status")[0].text, u"Loading snapshot...please wait ......................");
}

TEST(SnapshotFileTest, TruncatedAndCorruptedSnapshotsGiveWhatWasRead) {
  Fixture f;
  auto dir = testfiles::freshFolder(kWork, "damaged");
  std::u16string snap = pathText(dir / "d.MDBVNT");
  ASSERT_TRUE(saveSnapshot(snap, u"p", 0, f.app, f.file));
  const auto whole = testfiles::readAll(pathOf(snap));

  // Cut at every length: never more pages than the full snapshot holds.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    testfiles::writeAll(pathOf(snap), std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    DatabaseFile loaded(ui, app);
    EXPECT_TRUE(loadSnapshotMaps(snap, loaded, ui));
    EXPECT_LE(loaded.systemPages[34].size(), 2u) << cut;
  }

  // Counts far beyond the file and a path length beyond the file.
  std::vector<std::uint8_t> bad = le(0xFFFFFFF0u, 4);
  append(bad, {0, 1, 0, 0, 0});
  append(bad, le(~0ull, 8));
  append(bad, le(34, 4));
  append(bad, le(0xFFFFFFFFu, 4));
  testfiles::writeAll(pathOf(snap), bad);
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  DatabaseFile loaded(ui, app);
  EXPECT_TRUE(loadSnapshotMaps(snap, loaded, ui));
  EXPECT_TRUE(loaded.systemPages.empty() || loaded.systemPages.begin()->second.empty());
}

TEST(SnapshotFileTest, MissingSnapshotLeavesSettingsAlone) {
  CKelvraTarnwellProjApp app;
  app.showDeletedRecords = 1;
  EXPECT_FALSE(loadSnapshotSettings(u"/nonexistent/snap.MDBVNT", app));
  EXPECT_EQ(app.showDeletedRecords, 1);
  EXPECT_TRUE(app.snapshotDataPath.empty());
}

}  // namespace
