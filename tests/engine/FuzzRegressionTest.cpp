// Replays the inputs kept under fuzz/corpus-regressions/ through the same
// entry points the fuzzers drive; a crash the fuzzers once found stays a
// test here.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/FuzzTargets.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(VANTREL_SOURCE_DIR) / "fuzz" / "corpus-regressions";

std::size_t replay(const std::string& target, void (*entry)(const std::uint8_t*, std::size_t)) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kRegressions / target, ec)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    auto bytes = testfiles::readAll(e.path());
    entry(bytes.data(), bytes.size());
    ++n;
  }
  return n;
}

TEST(FuzzRegression, PageHeaderInputs) { EXPECT_GT(replay("page_header", &fuzztargets::pageHeader), 0u); }

TEST(FuzzRegression, OpenAndSweepInputs) { EXPECT_GT(replay("open_sweep", &fuzztargets::openAndSweep), 0u); }

}  // namespace
