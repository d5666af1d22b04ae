#include <gtest/gtest.h>

#include <thread>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "testing/TestFiles.h"

namespace {

std::vector<std::uint8_t> utf16le(const std::u16string& s) {
  std::vector<std::uint8_t> out;
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

std::tm fixedTime() {
  std::tm t{};
  t.tm_mday = 5;
  t.tm_mon = 2;  // March
  t.tm_year = 124;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 30;
  return t;
}

const std::u16string kSeparator = u"\r\n" + std::u16string(80, u'*') + u"\r\n";

TEST(LogFileTest, NameHasFieldsWithoutLeadingZeros) {
  EXPECT_EQ(LogFile::fileNameFor(fixedTime()), u"SQLDatabaseRec_log_5-3-2024-9-7-30.txt");
}

TEST(LogFileTest, OneRunWritesMarkSeparatorAndLines) {
  auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "LogFileTest_one");
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui(&app);
  app.openLogFile(pathText(dir) + u"/", fixedTime());
  EXPECT_EQ(app.logFilePath, pathText(dir) + u"/SQLDatabaseRec_log_5-3-2024-9-7-30.txt");
  app.appendOutputLine(ui, u"Browse File Path:\tC:\\a.mdf\r\n");
  ui.logLine(u"扫描过程终止");

  std::vector<std::uint8_t> expected = {0xFF, 0xFE};
  for (auto b : utf16le(kSeparator + u"Browse File Path:\tC:\\a.mdf\r\n\r\n" + u"扫描过程终止\r\n"))
    expected.push_back(b);
  EXPECT_EQ(testfiles::readAll(pathOf(app.logFilePath)), expected);

  auto rows = ui.eventsOf("row");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].a, 0);
  EXPECT_EQ(rows[1].a, 1);
  EXPECT_EQ(app.outputLineCounter, 2);
}

TEST(LogFileTest, TwoRunsInTheSameSecondShareOneFileWithOneMark) {
  auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "LogFileTest_two");
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui(&app);
  app.openLogFile(pathText(dir), fixedTime());
  app.appendOutputLine(ui, u"first");
  app.openLogFile(pathText(dir), fixedTime());
  app.appendOutputLine(ui, u"second");

  std::vector<std::uint8_t> expected = {0xFF, 0xFE};
  for (auto b : utf16le(kSeparator + u"first\r\n" + kSeparator + u"second\r\n")) expected.push_back(b);
  EXPECT_EQ(testfiles::readAll(pathOf(app.logFilePath)), expected);
  // Numbering of the pane continues across runs.
  EXPECT_EQ(ui.eventsOf("row").back().a, 1);
}

TEST(LogFileTest, UnwritableFolderIsNotFatal) {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui(&app);
  app.openLogFile(u"/nonexistent-folder/for/logs", fixedTime());
  app.appendOutputLine(ui, u"still shown");
  EXPECT_FALSE(app.logFile.isOpen());
  EXPECT_EQ(ui.outputRows(), std::vector<std::u16string>{u"still shown"});
}

// A run without a log folder writes no log at all, and a log of an earlier
// run is closed rather than written on.
TEST(LogFileTest, NoFolderMeansNoLog) {
  auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "LogFileTest_none");
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui(&app);
  app.openLogFile(pathText(dir), fixedTime());
  const std::u16string earlier = app.logFilePath;
  app.openLogFile(u"", fixedTime());
  app.appendOutputLine(ui, u"shown only");
  EXPECT_FALSE(app.logFile.isOpen());
  EXPECT_TRUE(app.logFilePath.empty());
  std::vector<std::uint8_t> expected = {0xFF, 0xFE};
  for (auto b : utf16le(kSeparator)) expected.push_back(b);
  EXPECT_EQ(testfiles::readAll(pathOf(earlier)), expected);
  EXPECT_EQ(ui.outputRows(), std::vector<std::u16string>{u"shown only"});
}

TEST(LogFileTest, LinesFromSeveralThreadsDoNotInterleave) {
  auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "LogFileTest_threads");
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui(&app);
  app.openLogFile(pathText(dir), fixedTime());
  const std::u16string a(200, u'a');
  const std::u16string b(200, u'b');
  std::thread t1([&] {
    for (int i = 0; i < 200; ++i) app.appendOutputLine(ui, a);
  });
  std::thread t2([&] {
    for (int i = 0; i < 200; ++i) app.appendOutputLine(ui, b);
  });
  t1.join();
  t2.join();
  auto bytes = testfiles::readAll(pathOf(app.logFilePath));
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  text = text.substr(kSeparator.size());
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += 202, ++lines) {
    std::u16string line = text.substr(pos, 202);
    EXPECT_TRUE(line == a + u"\r\n" || line == b + u"\r\n");
  }
  EXPECT_EQ(lines, 400u);
}

}  // namespace
