// A backup of the demo database recovers as the demo database itself does,
// through every command that takes a data file; backup list and extract
// say what the files hold and write the data files back out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CliTestSupport.h"
#include "testing/BackupWriter.h"
#include "testing/CompressedBackupWriter.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct Files {
  fs::path dir, mdf;
  std::vector<fs::path> stripes;  // the demo in two stripes
  fs::path plain, compressed;
};

Files writeDemo(const std::string& tag) {
  Files f;
  f.dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "backup-cli", tag);
  const auto bytes = synth::DatabaseBuilder(synth::demoDatabase()).build().bytes();
  f.mdf = f.dir / "demo.mdf";
  testfiles::writeAll(f.mdf, bytes);
  auto options = [&](int stripes) {
    synth::BackupSetOptions set;
    set.databaseName = u"demo";
    set.files.push_back({1, u"demo", u"D:\\SQL\\DATA\\demo.mdf", bytes, false});
    set.files.push_back({2, u"demo_log", u"D:\\SQL\\DATA\\demo_log.ldf", {}, true});
    synth::BackupOptions o;
    o.sets.push_back(std::move(set));
    o.stripes = stripes;
    return synth::BackupWriter(std::move(o)).write();
  };
  const auto one = options(1);
  // Named as nobody names a backup: it is told by its content.
  f.plain = f.dir / "nightly";
  testfiles::writeAll(f.plain, one[0]);
  f.compressed = f.dir / "demo_compressed.bak";
  testfiles::writeAll(f.compressed, synth::CompressedBackupWriter::wrap(one[0]));
  const auto two = options(2);
  for (std::size_t k = 0; k < two.size(); ++k) {
    f.stripes.push_back(f.dir / ("demo_" + std::to_string(k + 1) + ".bak"));
    testfiles::writeAll(f.stripes.back(), two[k]);
  }
  return f;
}

// The dump's files. The demo's one damaged page names no place in its
// header, so a backup cannot place it and it reads as zeros: damage.tsv
// keeps each entry's kind and place, without the detail that names the
// bytes found there.
std::map<std::string, std::string> folderFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Where the result came from names the input file, which differs.
    if (e.path().filename() == "recovery.json") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (e.path().filename() == "damage.tsv") {
      std::string kept, line;
      std::istringstream lines(text);
      while (std::getline(lines, line)) {
        if (line.starts_with("# ")) continue;
        std::size_t cut = 0;
        for (int tabs = 0; tabs < 4 && cut != std::string::npos; ++tabs) cut = line.find('\t', cut + 1);
        kept += line.substr(0, cut) + "\n";
      }
      text = kept;
    }
    files[e.path().filename().string()] = text;
  }
  return files;
}

}  // namespace

TEST(BackupCommand, EveryKindOfBackupDumpsAsTheDataFileDoes) {
  const Files f = writeDemo("dump");
  const auto reference = clitest::run({"dump", f.mdf.string(), (f.dir / "from-mdf").string()});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto expected = folderFiles(f.dir / "from-mdf");
  ASSERT_GT(expected.size(), 5u);
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"plain", {f.plain.string()}},
      {"compressed", {f.compressed.string()}},
      {"two stripes", {"--backup-file", f.stripes[1].string(), f.stripes[0].string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = f.dir / (std::string("from-") + c.name);
    std::vector<std::string> args = {"dump"};
    std::vector<std::string> rest = c.args;
    // Global options first, then the file and the folder.
    args.insert(args.end(), rest.begin(), rest.end() - 1);
    args.push_back(rest.back());
    args.push_back(out.string());
    const auto r = clitest::run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = folderFiles(out);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, text] : expected) EXPECT_TRUE(got.count(name) && got.at(name) == text) << name;
  }
}

TEST(BackupCommand, OneStripeAloneRecoversWhatItHoldsAndTheReportNamesTheMissingStripe) {
  const Files f = writeDemo("stripe");
  const auto r = clitest::run({"report", "--json", f.stripes[0].string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"kind\":\"backup-incomplete\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stripe 2 of 2"), std::string::npos) << r.out;
}

TEST(BackupCommand, ListAndExtractSayWhatTheFilesHoldAndWriteTheDataFileBack) {
  const Files f = writeDemo("list");
  const auto list = clitest::run({"backup", "list", "--json", f.stripes[0].string(), f.stripes[1].string()});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* want :
       {"\"stripe\":1,\"stripes\":2", "\"stripe\":2,\"stripes\":2", "\"kind\":\"full\"", "\"database\":\"demo\"",
        "\"physicalPath\":\"D:\\\\SQL\\\\DATA\\\\demo.mdf\"", "\"pagesPlaced\":"})
    EXPECT_NE(list.out.find(want), std::string::npos) << want << "\n" << list.out;

  const fs::path out = f.dir / "extracted";
  const auto ex = clitest::run({"backup", "extract", f.stripes[1].string(), f.stripes[0].string(), out.string()});
  ASSERT_EQ(ex.status, 0) << ex.err;
  ASSERT_TRUE(fs::exists(out / "demo.mdf")) << ex.out;
  // The extracted file recovers as the original does.
  const auto a = clitest::run({"tables", f.mdf.string()});
  const auto b = clitest::run({"tables", (out / "demo.mdf").string()});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);

  const auto notBackup = clitest::run({"backup", "list", f.mdf.string()});
  EXPECT_EQ(notBackup.status, 1);
  EXPECT_NE(notBackup.err.find("not a backup file"), std::string::npos);
  EXPECT_EQ(clitest::run({"backup", "extract", f.plain.string()}).status, 2);
  const auto noSet = clitest::run({"--backup-set", "4", "info", f.plain.string()});
  EXPECT_EQ(noSet.status, 1);
  EXPECT_NE(noSet.err.find("there is no set 4"), std::string::npos) << noSet.err;
}
