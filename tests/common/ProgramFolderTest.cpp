#include <gtest/gtest.h>
#include <unistd.h>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/ProgramFolder.h"
#include "testing/TestFiles.h"

namespace {

// collation.txt ships beside the executables; the program must find it
// whatever the working directory is.
TEST(ProgramFolderTest, CollationTableFoundFromAnotherWorkingDirectory) {
  auto before = std::filesystem::current_path();
  std::filesystem::current_path("/");
  CKelvraTarnwellProjApp app;
  app.loadCollationMap();
  std::filesystem::current_path(before);
  ASSERT_FALSE(app.collationMap.empty());
  EXPECT_EQ(app.collationMap.at(53256).name, u"Latin1_General_CI_AS");
  EXPECT_EQ(app.collationMap.at(53256).codePage, 1252);
  EXPECT_TRUE(std::filesystem::exists(programFolder() / "collation.txt"));
}

void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  testfiles::writeAll(file, {'x'});
}

// An installed copy keeps collation.txt in share/vantrelsql, not beside the
// programs in bin/; the copy beside the program still wins (the build tree),
// and the data folder compiled in is the last resort (a program copied
// elsewhere alone).
TEST(ProgramFolderTest, ShippedFileFoundBesideThenInShareThenInDataFolder) {
  const auto root = testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "program-folder", "shipped");
  const auto bin = root / "usr" / "bin";
  const auto dataDir = root / "elsewhere" / "vantrelsql";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(shippedFile(bin, "collation.txt", dataDir), bin / "collation.txt");  // none: names the first place

  touch(dataDir / "collation.txt");
  EXPECT_EQ(shippedFile(bin, "collation.txt", dataDir), dataDir / "collation.txt");
  touch(root / "usr" / "share" / "vantrelsql" / "collation.txt");
  EXPECT_EQ(shippedFile(bin, "collation.txt", dataDir), root / "usr" / "share" / "vantrelsql" / "collation.txt");
  touch(bin / "collation.txt");
  EXPECT_EQ(shippedFile(bin, "collation.txt", dataDir), bin / "collation.txt");
  std::filesystem::remove_all(root);
}

}  // namespace
