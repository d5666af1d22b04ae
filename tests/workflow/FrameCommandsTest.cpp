#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "testing/TestFiles.h"
#include "workflow/FrameCommands.h"
#include "workflow/Workspace.h"

namespace {

const std::filesystem::path kWork = std::filesystem::path(VANTREL_TEST_WORK_DIR) / "frame-commands";

struct Frame {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui{&app};
  Workspace workspace{app, ui};
  FrameCommands commands{workspace};

  std::vector<std::u16string> boxes() const {
    std::vector<std::u16string> out;
    for (const auto& e : ui.eventsOf("info")) out.push_back(e.text);
    return out;
  }
};

TEST(FrameCommandsTest, BusyRefusalsAndStopEnablingFollowTheBusyFlag) {
  struct Case {
    int running;
    bool mayStart, mayHelp, stopEnabled;
    std::vector<std::u16string> boxes;
  };
  const Case cases[] = {
      {0, true, true, false, {}},
      {1,
       false,
       false,
       true,
       {u"Please wait for the running process.", u"Please stop the running process to continue the process."}},
  };
  for (const Case& c : cases) {
    Frame f;
    f.app.processRunning = c.running;
    EXPECT_EQ(f.commands.mayStartOperation(), c.mayStart);
    EXPECT_EQ(f.commands.mayShowHelpOrAbout(), c.mayHelp);
    EXPECT_EQ(f.commands.stopEnabled(), c.stopEnabled);
    EXPECT_EQ(f.boxes(), c.boxes) << "running " << c.running;
  }
}

TEST(FrameCommandsTest, SaveNeedsAnIdleRunAndACheckedNode) {
  Frame f;
  ObjectTree& tree = f.workspace.browser.tree.model;
  f.workspace.browser.tree.addTreeRoots(u"/x.mdf");
  EXPECT_FALSE(f.commands.saveMayShowDialog());
  EXPECT_EQ(f.boxes(), std::vector<std::u16string>{u"Please select folder to save the database"});

  tree.toggleCheck(f.workspace.browser.tree.groups.views);
  f.app.processRunning = 1;
  EXPECT_FALSE(f.commands.saveMayShowDialog());
  EXPECT_EQ(f.boxes().back(), u"Please wait for the running process.");

  f.app.processRunning = 0;
  EXPECT_TRUE(f.commands.saveMayShowDialog());
  EXPECT_EQ(f.boxes().size(), 2u);
}

TEST(FrameCommandsTest, ClosingWhileRunningIsRefusedWithoutAQuestion) {
  Frame f;
  f.app.processRunning = 1;
  bool pageOpened = false;
  EXPECT_EQ(f.commands.closeRequested([&] { pageOpened = true; }), FrameCommands::CloseResult::Refused);
  EXPECT_EQ(f.boxes(), std::vector<std::u16string>{u"Please stop the running process to close the application."});
  EXPECT_TRUE(f.ui.eventsOf("ask").empty());
  EXPECT_FALSE(pageOpened);
}

TEST(FrameCommandsTest, ClosingAsksAndOnYesShowsTheLogPathOnlyWhenTheLogExists) {
  const std::filesystem::path folder = testfiles::freshFolder(kWork, "close");
  struct Case {
    bool answer;
    bool logExists;
    FrameCommands::CloseResult result;
  };
  const Case cases[] = {
      {false, true, FrameCommands::CloseResult::Declined},
      {true, true, FrameCommands::CloseResult::Close},
      {true, false, FrameCommands::CloseResult::Close},
  };
  int n = 0;
  for (const Case& c : cases) {
    Frame f;
    f.ui.yesNoAnswer = c.answer;
    const std::filesystem::path log = folder / ("log" + std::to_string(n++) + ".txt");
    if (c.logExists) std::ofstream(log) << "x";
    f.app.logFilePath = pathText(log);
    f.workspace.engineHolder.databaseFile = std::make_unique<DatabaseFile>(f.ui, f.app);
    bool pageOpened = false;
    EXPECT_EQ(f.commands.closeRequested([&] { pageOpened = true; }), c.result);
    ASSERT_EQ(f.ui.eventsOf("ask").size(), 1u);
    EXPECT_EQ(f.ui.eventsOf("ask")[0].text, u"您确定关闭程序吗?");
    EXPECT_EQ(pageOpened, c.answer);
    EXPECT_EQ(f.workspace.engineHolder.databaseFile == nullptr, c.answer);
    std::vector<std::u16string> expected;
    if (c.answer && c.logExists) expected.push_back(u"Log file path : " + pathText(log));
    EXPECT_EQ(f.boxes(), expected);
  }
}

}  // namespace
