// Output files are finished or absent: written under their partial name,
// renamed by commit, removed when dropped; the first failure is kept with
// the system's reason and ends the writing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(OutputFile, CommitRenamesAndDroppingRemoves) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "output-file-commit");
  const fs::path kept = dir / "kept.tsv";
  {
    OutputFile out;
    ASSERT_TRUE(out.open(kept));
    // More than one buffer's worth, so both paths of write are taken.
    const std::string big(200000, 'x');
    ASSERT_TRUE(out.write("head\n") && out.write(big));
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(dir / "kept.tsv.partial"));
    EXPECT_EQ(out.size(), static_cast<std::int64_t>(5 + big.size()));
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(contentOf(kept).size(), 200005u);
  EXPECT_FALSE(fs::exists(dir / "kept.tsv.partial"));
  {
    OutputFile out;
    ASSERT_TRUE(out.open(kept));
    out.write("cut");
  }
  // The dropped rewrite left the finished file as it was.
  EXPECT_EQ(contentOf(kept).size(), 200005u);
  EXPECT_FALSE(fs::exists(dir / "kept.tsv.partial"));
}

TEST(OutputFile, FailuresCarryThePathAndTheSystemsReason) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "output-file-fail");
  OutputFile missing;
  EXPECT_FALSE(missing.open(dir / "no-such-folder" / "a.tsv"));
  ASSERT_TRUE(missing.error());
  EXPECT_EQ(missing.error()->path, (dir / "no-such-folder" / "a.tsv").string());
  EXPECT_EQ(missing.error()->reason, "No such file or directory");

  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  OutputFile full;
  full.attach(fd, "standard output");
  full.write("line\n");  // buffered: the device is met at the flush
  EXPECT_FALSE(full.flush());
  EXPECT_FALSE(full.write("more"));
  ASSERT_TRUE(full.error());
  EXPECT_EQ(full.error()->reason, "No space left on device");
  ::close(fd);
}

TEST(OutputSet, FilesAppearOnlyWhenCommittedAndNothingIsWrittenAfterAFailure) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "output-set");
  {
    OutputSet set;
    ASSERT_TRUE(set.create(dir / "a.sql", "one"));
    ASSERT_TRUE(set.append(dir / "a.sql", "two"));
    ASSERT_TRUE(set.append(dir / "b.sql", "b"));
    EXPECT_EQ(set.sizeOf(dir / "a.sql"), 6);
    EXPECT_FALSE(fs::exists(dir / "a.sql"));
    ASSERT_TRUE(set.commitAll());
    EXPECT_EQ(contentOf(dir / "a.sql"), "onetwo");
    EXPECT_EQ(contentOf(dir / "b.sql"), "b");

    ASSERT_TRUE(set.create(dir / "c.sql", "c"));
    EXPECT_FALSE(set.append(dir / "missing" / "d.sql", "d"));
    EXPECT_TRUE(set.failed());
    EXPECT_EQ(set.error()->reason, "No such file or directory");
    // After the failure nothing more is written, and nothing is committed.
    EXPECT_FALSE(set.append(dir / "c.sql", "more"));
    EXPECT_FALSE(set.commitAll());
  }
  EXPECT_FALSE(fs::exists(dir / "c.sql"));
  EXPECT_FALSE(fs::exists(dir / "c.sql.partial"));
}

}  // namespace
