#include <gtest/gtest.h>
#include <unistd.h>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/ProgramFolder.h"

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

}  // namespace
