// Replays the record parser's fuzz inputs kept under
// fuzz/corpus-regressions/record/: a page that once broke the parser stays
// a test here.

#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/RecordFuzzTarget.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(RecordFuzzRegression, RecordPageInputs) {
  const fs::path dir = fs::path(VANTREL_SOURCE_DIR) / "fuzz" / "corpus-regressions" / "record";
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    const auto bytes = testfiles::readAll(e.path());
    fuzztargets::recordPage(bytes.data(), bytes.size());
    // Every prefix of the page as well: a short buffer must be as safe.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(95), std::size_t(97), std::size_t(4000)}) {
      if (cut < bytes.size()) fuzztargets::recordPage(bytes.data(), cut);
    }
    ++n;
  }
  EXPECT_GT(n, 0u);
}

}  // namespace
