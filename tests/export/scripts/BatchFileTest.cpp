// The replay batch file, byte for byte. The script folder is passed as
// "%~dp0." : "%~dp0" ends in a backslash, and \" would be read as an escaped
// quote that swallows the options after it. A "%" in a path is doubled, as
// cmd expands %...% even inside quotes.

#include <gtest/gtest.h>

#include "common/PathText.h"
#include "export/scripts/AnsiText.h"
#include "export/scripts/BatchFile.h"
#include "testing/TestFiles.h"

namespace {

// With code page 1252, the head and the added scripts come out as shown, in the order they were
// added. Each script is written twice: under label1 with -E, server %1 and database %2, and under
// label2 with user %1, password %2, server %3 and database %4. Creation scripts get the DBNAME and
// DIR variables; database scripts run with -d against the database. Two arguments lead to label1,
// four to label2, and any other count to the syntax help under label3. Lines end in CRLF, and the
// é becomes one byte in the code page.
TEST(BatchFile, HeadLinesLabelsAndSyntaxBlock) {
  const auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "batch-file");
  const std::u16string path = pathText(dir / "mainsqlscript.bat");
  BatchFile batch(path, 1252);
  batch.writeHead();
  batch.addCreationScript(u"Shop.sql");
  batch.addCreationScript(u"Tables\\Café\\maintablescript.sql");
  batch.addDatabaseScript(u"Views\\View0.sql");
  batch.addCreationScript(u"Tables\\50%off\\maintablescript.sql");
  ASSERT_TRUE(batch.finish());
  const std::vector<std::uint8_t> bytes = testfiles::readAll(dir / "mainsqlscript.bat");
  const std::string text(bytes.begin(), bytes.end());
  const std::string expected =
      "@echo off\r\nset op1=false\r\nset op2=false\r\n"
      "if not \"%0\"==\"\" (if not \"%1\"==\"\" (if not \"%2\"==\"\" set op1=true))\r\n"
      "if not \"%3\"==\"\" (if not \"%4\"==\"\" set op2=true)\r\n"
      "if \"%op1%\"==\"true\" (if \"%op2%\"==\"true\" goto label2)\r\n"
      "if \"%op1%\"==\"true\" (if \"%op2%\"==\"false\" goto label1)\r\n"
      "goto label3 \r\n:label1"
      "\r\nsqlcmd -E -S %1 -v DBNAME=%2 -v DIR=\"%~dp0.\" -i \"Shop.sql\""
      "\r\nsqlcmd -E -S %1 -v DBNAME=%2 -v DIR=\"%~dp0.\" -i \"Tables\\Caf\xE9\\maintablescript.sql\""
      "\r\nsqlcmd -E -S %1 -d %2 -i \"Views\\View0.sql\""
      "\r\nsqlcmd -E -S %1 -v DBNAME=%2 -v DIR=\"%~dp0.\" -i \"Tables\\50%%off\\maintablescript.sql\""
      "\r\ngoto end"
      "\r\n:label2"
      "\r\nsqlcmd -U %1 -P %2 -S %3 -v DBNAME=%4 -v DIR=\"%~dp0.\" -i \"Shop.sql\""
      "\r\nsqlcmd -U %1 -P %2 -S %3 -v DBNAME=%4 -v DIR=\"%~dp0.\" -i \"Tables\\Caf\xE9\\maintablescript.sql\""
      "\r\nsqlcmd -U %1 -P %2 -S %3 -d %4 -i \"Views\\View0.sql\""
      "\r\nsqlcmd -U %1 -P %2 -S %3 -v DBNAME=%4 -v DIR=\"%~dp0.\" -i \"Tables\\50%%off\\maintablescript.sql\""
      "\r\ngoto end"
      "\r\n:label3\r\necho.\r\necho Syntax:"
      "\r\necho\t^[^<user name^> ^<password^>^] ^<server name^> ^<database name^>"
      "\r\necho.\r\necho  Options:\r\necho."
      "\r\necho    user name password : user name and password for SQL Server^(for SQL Server Aut"
      "                        hentication^)"
      "\r\necho.\r\necho    server name        : instance of SQL Server to which to connect"
      "\r\necho.\r\necho    database name      : name of database to which data will be exported"
      "\r\necho.\r\n:end";
  EXPECT_EQ(text, expected);
}

// ansiBytes converts text to the code page and writes "?" for a character that the code page
// cannot hold. fitsCodePage reports whether every character of the text survives the conversion,
// so "Café" fits 1252 but not 1251.
TEST(BatchFile, AnsiCodePageConversion) {
  EXPECT_EQ(ansiBytes(u"Café", 1252), "Caf\xE9");
  EXPECT_EQ(ansiBytes(u"王", 936), "\xCD\xF5");
  EXPECT_EQ(ansiBytes(u"王", 1252), "?");
  EXPECT_TRUE(fitsCodePage(u"Café", 1252));
  EXPECT_FALSE(fitsCodePage(u"Café", 1251));
  EXPECT_TRUE(fitsCodePage(u"王小明", 936));
}

}  // namespace
