#include <gtest/gtest.h>

#include <cstdlib>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "testing/TestFiles.h"
#include "workflow/Workspace.h"

namespace {

const std::filesystem::path kWork = std::filesystem::path(VANTREL_TEST_WORK_DIR) / "snapshot-run";

std::filesystem::path corpusCopy(const std::string& name, const std::filesystem::path& dir) {
  std::filesystem::path gz = std::filesystem::path(VANTREL_CORPUS_DIR) / "files" / (name + ".gz");
  if (!std::filesystem::exists(gz)) return {};
  std::filesystem::path out = dir / name;
  std::string cmd = "gzip -dc '" + gz.string() + "' > '" + out.string() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  return out;
}

struct ScanRun {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui{&app};
  Workspace workspace{app, ui};
  ScanRun() {
    app.loadCollationMap();
    ui.onOpenError = [this] { workspace.releaseEngineObjects(); };
  }
};

// A run from a snapshot skips the sweep and still rebuilds the same catalog
// over the same maps as the sweeping run.
TEST(SnapshotRunTest, LoadedRunGivesSameMapsAndCatalogAsSweep) {
  auto dir = testfiles::freshFolder(kWork, "same");
  auto file = corpusCopy("ahaoouba__sqldata__northwnd.mdf", dir);
  if (file.empty()) GTEST_SKIP() << "corpus not present at " << VANTREL_CORPUS_DIR;

  ScanRun sweep;
  sweep.app.dataFilePath = pathText(file);
  sweep.app.logFolder = pathText(dir);
  sweep.workspace.startOpen(false);
  ASSERT_NE(sweep.workspace.engineHolder.catalog, nullptr);
  const std::u16string snap = pathText(dir / "scan.MDBVNT");
  ASSERT_TRUE(sweep.workspace.saveSnapshotCommand(snap));
  EXPECT_EQ(sweep.ui.outputRows().back(), u"Snapshot Saved successfully in path " + snap);

  ScanRun loaded;
  ASSERT_TRUE(loaded.workspace.startSnapshotRun(snap, pathText(dir), false));
  ASSERT_NE(loaded.workspace.engineHolder.catalog, nullptr);
  const DatabaseFile& a = *sweep.workspace.engineHolder.databaseFile;
  const DatabaseFile& b = *loaded.workspace.engineHolder.databaseFile;
  EXPECT_EQ(a.systemPages, b.systemPages);
  EXPECT_EQ(a.dataPages, b.dataPages);
  EXPECT_EQ(a.iamPages, b.iamPages);
  const Catalog& ca = *sweep.workspace.engineHolder.catalog;
  const Catalog& cb = *loaded.workspace.engineHolder.catalog;
  ASSERT_EQ(ca.objects.size(), cb.objects.size());
  for (std::size_t i = 0; i < ca.objects.size(); ++i) {
    EXPECT_EQ(ca.objects[i].objectId, cb.objects[i].objectId);
    EXPECT_EQ(ca.objects[i].name, cb.objects[i].name);
  }
  EXPECT_EQ(ca.columns.size(), cb.columns.size());
  EXPECT_EQ(ca.moduleTexts.size(), cb.moduleTexts.size());
  auto status = loaded.ui.eventsOf("status");
  bool sawLoading = false, sawFinished = false;
  for (const auto& e : status) {
    sawLoading |= e.text == u"Loading snapshot...please wait ......................";
    sawFinished |= e.text == u"Load snapshot finished..processing tables ......................";
  }
  EXPECT_TRUE(sawLoading);
  EXPECT_TRUE(sawFinished);
  EXPECT_EQ(loaded.ui.eventsOf("info").back().text, u"扫描文件顺利完成。");
}

TEST(SnapshotRunTest, SnapshotWhoseDataFileIsGoneCannotOpen) {
  auto dir = testfiles::freshFolder(kWork, "gone");
  auto file = corpusCopy("ahaoouba__sqldata__pubs.mdf", dir);
  if (file.empty()) GTEST_SKIP() << "corpus not present at " << VANTREL_CORPUS_DIR;
  const std::u16string snap = pathText(dir / "pubs.MDBVNT");
  {
    ScanRun sweep;
    sweep.app.dataFilePath = pathText(file);
    sweep.app.logFolder = pathText(dir);
    sweep.workspace.startOpen(false);
    ASSERT_TRUE(sweep.workspace.saveSnapshotCommand(snap));
  }
  std::filesystem::remove(file);

  ScanRun loaded;
  loaded.workspace.startSnapshotRun(snap, pathText(dir), false);
  ASSERT_EQ(loaded.ui.eventsOf("openError").size(), 1u);
  EXPECT_EQ(loaded.ui.eventsOf("openError")[0].text, u"File cannot be open...........");
  EXPECT_EQ(loaded.ui.outputRows().back(), u"扫描过程终止");
  EXPECT_EQ(loaded.app.processRunning, 0);
}

TEST(SnapshotRunTest, SaveWithoutAFinishedRunFails) {
  auto dir = testfiles::freshFolder(kWork, "nothing");
  ScanRun run;
  EXPECT_FALSE(run.workspace.saveSnapshotCommand(pathText(dir / "x.MDBVNT")));
  EXPECT_EQ(run.ui.outputRows(),
            (std::vector<std::u16string>{u"Saving Snapshot..Please wait....", u"Snapshot cannot be saved."}));
  EXPECT_EQ(run.ui.eventsOf("info").back().text, u"Snapshot cannot be saved.");
}

}  // namespace
