#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "testing/TestFiles.h"
#include "workflow/OpenSettingsForm.h"

namespace {

std::filesystem::path work(const std::string& tag) {
  return testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "open-settings-form", tag);
}

std::u16string touch(const std::filesystem::path& path) {
  std::ofstream(path) << "x";
  return pathText(path);
}

}  // namespace

TEST(OpenSettingsFormTest, StartsWithAutomaticDetectionAndTheCollationsByName) {
  CKelvraTarnwellProjApp app;
  app.autoDetectCharset = 0;
  app.chosenCollationId = 7;
  app.collationMap = {{53, {u"Latin1_General_CI_AS", 1252}},
                      {-2147483000LL, {u"Chinese_PRC_CI_AS", 936}},
                      {4, {u"Albanian_BIN", 1250}}};
  OpenSettingsForm form(app, u"/desk");
  EXPECT_EQ(app.autoDetectCharset, 1);
  EXPECT_TRUE(form.autoDetect());
  EXPECT_FALSE(form.collationListEnabled());
  ASSERT_EQ(form.collations().size(), 3u);
  EXPECT_EQ(form.collations()[0].name, u"Albanian_BIN");
  EXPECT_EQ(form.collations()[1].name, u"Chinese_PRC_CI_AS");
  // The entry carries the id's low 32 bits, the upper half 0.
  EXPECT_EQ(form.collations()[1].id, static_cast<std::int64_t>(static_cast<std::uint32_t>(-2147483000)));
  EXPECT_EQ(form.collations()[2].name, u"Latin1_General_CI_AS");
  EXPECT_EQ(form.collationIndex(), 0);
  // The first entry's selection at start chooses nothing.
  EXPECT_EQ(app.chosenCollationId, 7);
  EXPECT_EQ(form.logFolder, u"/desk");
  EXPECT_TRUE(form.dataFile.empty());
  EXPECT_EQ(form.modeIndex, 0);
  EXPECT_FALSE(form.legacyLayout || form.showDeleted || form.deepScan);

  CKelvraTarnwellProjApp empty;
  EXPECT_TRUE(OpenSettingsForm(empty, u"/desk").collations().empty());
  EXPECT_EQ(OpenSettingsForm(empty, u"/desk").collationIndex(), -1);
}

TEST(OpenSettingsFormTest, RadiosAndListTakeEffectAtOnceWithoutConfirming) {
  CKelvraTarnwellProjApp app;
  app.collationMap = {{10, {u"B_CI", 1252}}, {20, {u"A_CI", 1252}}};
  {
    OpenSettingsForm form(app, u"/desk");
    form.chooseSpecified();
    EXPECT_TRUE(form.collationListEnabled());
    form.selectCollation(1);
    // Closed without confirming: the form goes away, the choices stay.
  }
  EXPECT_EQ(app.autoDetectCharset, 0);
  EXPECT_EQ(app.chosenCollationId, 10);
  EXPECT_TRUE(app.dataFilePath.empty());
  EXPECT_TRUE(app.logFolder.empty());

  OpenSettingsForm again(app, u"/desk");
  EXPECT_EQ(app.autoDetectCharset, 1);
  again.selectCollation(-1);
  EXPECT_EQ(app.chosenCollationId, 10);
}

TEST(OpenSettingsFormTest, ConfirmChecksThePathsInOrderThenWritesTheRunWideState) {
  const auto dir = work("confirm");
  const std::u16string mdf = touch(dir / "shop.MDF");
  const std::u16string bak = touch(dir / "x.mdf.bak");
  const std::u16string ndf = touch(dir / "second.ndf");
  const std::u16string plainBak = touch(dir / "shop.bak");
  // A backup named as neither is known by its first bytes.
  const std::u16string tape = pathText(dir / "shop_backup_2024");
  testfiles::writeAll(dir / "shop_backup_2024", {'T', 'A', 'P', 'E', 0, 0, 0, 0});
  const std::u16string notBackup = pathText(dir / "shop_2024");
  testfiles::writeAll(dir / "shop_2024", {'N', 'O', 'P', 'E', 0, 0, 0, 0});
  const std::u16string logs = pathText(dir / "logs");
  std::filesystem::create_directories(dir / "logs");
  const std::u16string fileAsFolder = touch(dir / "plainfile");
  struct Case {
    std::u16string data, log;
    std::optional<std::u16string> refusal;
  };
  const Case cases[] = {
      {u"", logs, kSelectValidSqlPathText},
      {ndf, logs, kSelectValidSqlPathText},
      {pathText(dir / "missing.mdf"), logs, kSelectValidSqlPathText},
      {mdf, u"", kSelectValidLogPathText},
      {mdf, pathText(dir / "nowhere"), kSelectValidLogPathText},
      {bak, logs, std::nullopt},
      {plainBak, logs, std::nullopt},
      {tape, logs, std::nullopt},
      {notBackup, logs, kSelectValidSqlPathText},
      {mdf, fileAsFolder, std::nullopt},
      {mdf, logs + u"/", std::nullopt},
  };
  for (const Case& c : cases) {
    CKelvraTarnwellProjApp app;
    OpenSettingsForm form(app, c.log);
    form.dataFile = c.data;
    EXPECT_EQ(form.confirm(), c.refusal);
    if (c.refusal) {
      EXPECT_TRUE(app.dataFilePath.empty());
      EXPECT_TRUE(app.logFolder.empty());
      continue;
    }
    EXPECT_EQ(app.dataFilePath, c.data);
    // One separator at the end, never two.
    EXPECT_EQ(app.logFolder, c.log.back() == u'/' ? c.log : c.log + u"/");
  }
}

TEST(OpenSettingsFormTest, ConfirmWritesModeAndBoxes) {
  const auto dir = work("mode");
  const std::u16string mdf = touch(dir / "a.mdf");
  struct Case {
    int modeIndex;
    bool legacy, deleted, deep;
    int recoveryMode;
  };
  const Case cases[] = {{0, false, true, false, 1}, {1, true, false, true, 2}, {-1, true, true, true, 5}};
  for (const Case& c : cases) {
    CKelvraTarnwellProjApp app;
    app.recoveryMode = 5;
    OpenSettingsForm form(app, pathText(dir));
    form.dataFile = mdf;
    form.modeIndex = c.modeIndex;
    form.legacyLayout = c.legacy;
    form.showDeleted = c.deleted;
    form.deepScan = c.deep;
    ASSERT_FALSE(form.confirm());
    EXPECT_EQ(app.recoveryMode, c.recoveryMode);
    EXPECT_EQ(app.LegacyLayout, c.legacy ? 1 : 0);
    EXPECT_EQ(app.showDeletedRecords, c.deleted ? 1 : 0);
    EXPECT_EQ(app.deepScanDeletedRecords, c.deep ? 1 : 0);
  }
}

TEST(OpenSettingsFormTest, PickersTakeOnlyWhatExists) {
  const auto dir = work("pickers");
  const std::u16string mdf = touch(dir / "a.mdf");
  CKelvraTarnwellProjApp app;
  OpenSettingsForm form(app, u"/desk");
  EXPECT_FALSE(form.dataFileChosen(pathText(dir / "gone.mdf")));
  EXPECT_FALSE(form.dataFileChosen(pathText(dir)));
  EXPECT_TRUE(form.dataFile.empty());
  EXPECT_TRUE(form.dataFileChosen(mdf));
  EXPECT_EQ(form.dataFile, mdf);

  EXPECT_FALSE(form.logFolderChosen(mdf));
  EXPECT_FALSE(form.logFolderChosen(u"  "));
  EXPECT_EQ(form.logFolder, u"/desk");
  EXPECT_TRUE(form.logFolderChosen(u" \t" + pathText(dir) + u"  "));
  EXPECT_EQ(form.logFolder, pathText(dir));
}
