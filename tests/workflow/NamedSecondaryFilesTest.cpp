// Secondary data files named by the user are read wherever they sit and
// whatever they are called, each matched to its file id by its own pages.

#include <gtest/gtest.h>

#include <set>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "engine/EngineTestSupport.h"
#include "testing/FileBuilder.h"
#include "testing/PageBuilder.h"
#include "testing/TestFiles.h"
#include "workflow/NamedDatabase.h"
#include "workflow/NamedSecondaryFiles.h"

namespace {

namespace fs = std::filesystem;

// A secondary file of the given id: its own numbered pages and a data page
// of object 700 at 10.
synth::FileBuilder secondary(std::uint16_t fileId) {
  synth::FileBuilder f(fileId);
  f.setMinimumPageCount(16);
  for (std::uint32_t n = 1; n < 16; ++n) f.addPage(synth::PageBuilder(synth::pagetype::kIndex, n, fileId));
  synth::PageBuilder data(synth::pagetype::kData, 10, fileId);
  data.setObjectId(700, 1);
  f.addPage(data);
  return f;
}

}  // namespace

TEST(NamedSecondaryFiles, AFileElsewhereUnderAnotherNameIsReadUnderItsOwnId) {
  const fs::path dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "named-secondary", "elsewhere");
  fs::create_directories(dir / "primary");
  fs::create_directories(dir / "other" / "mount");
  ASSERT_TRUE(enginetest::minimalFile(24).writeTo(dir / "primary" / "shop.mdf"));
  ASSERT_TRUE(secondary(3).writeTo(dir / "other" / "mount" / "renamed_copy.dat"));
  ASSERT_TRUE(secondary(4).writeTo(dir / "other" / "fourth.bin"));
  // Beside the primary, under the name the catalog gives: a decoy with
  // another id, which must not be read when files are named.
  ASSERT_TRUE(secondary(5).writeTo(dir / "primary" / "shop_data2.ndf"));
  testfiles::writeAll(dir / "other" / "notes.txt", std::vector<std::uint8_t>(9000, 'x'));

  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  // One named file and one folder (the folder's other files are tried too).
  app.secondaryPaths = {pathText(dir / "other" / "mount" / "renamed_copy.dat"), pathText(dir / "other")};
  auto file = openNamedDatabase(pathText(dir / "primary" / "shop.mdf"), ui, app, 0);
  ASSERT_TRUE(file && file->opened);
  std::vector<SecondaryFile> entries = {
      {1, u"C:\\DATA\\shop.mdf", u"shop", 0, 0, 0},
      {3, u"D:\\DATA\\shop_data2.ndf", u"shop_data2", 0, 0, 0},
      {4, u"E:\\DATA\\shop_data3.ndf", u"shop_data3", 0, 0, 0},
  };
  file->sweepSecondaryFiles(entries);
  ASSERT_EQ(file->secondaryFiles.size(), 2u);
  EXPECT_EQ(file->secondaryFiles.at(3).pageCount, 16);
  EXPECT_EQ(file->secondaryFiles.at(4).pageCount, 16);
  EXPECT_FALSE(file->secondaryFiles.contains(5));
  ASSERT_EQ(file->dataPages.count(700), 1u);
  std::set<std::int16_t> ids;
  for (const auto& ref : file->dataPages.at(700)) ids.insert(ref.fileId);
  EXPECT_EQ(ids, (std::set<std::int16_t>{3, 4}));
  // The page is read from the named file.
  auto header = file->readPageHeader(PageRef{3, 10});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->pageIdFileId, 3);
  EXPECT_EQ(header->objectId, 700);
}

TEST(NamedSecondaryFiles, FilesThatNameNoSecondaryIdAreLeftOutWithAReason) {
  const fs::path dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "named-secondary", "reasons");
  ASSERT_TRUE(enginetest::minimalFile(24).writeTo(dir / "primary.mdf"));
  ASSERT_TRUE(secondary(3).writeTo(dir / "a.ndf"));
  ASSERT_TRUE(secondary(3).writeTo(dir / "b.ndf"));
  testfiles::writeAll(dir / "zeros.ndf", std::vector<std::uint8_t>(8192 * 4, 0));
  NamedSecondaryFiles named({pathText(dir)});
  const auto files = named.secondaryFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].fileId, 3);
  EXPECT_EQ(pathOf(files[0].physicalPath), dir / "a.ndf");
  // The primary file (id 1), the second file of id 3, and a file of zeros.
  ASSERT_EQ(named.skipped().size(), 3u);
  EXPECT_EQ(named.openSecondary(4), nullptr);
}
