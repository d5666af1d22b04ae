// Replays the inputs kept under fuzz/corpus-regressions/binxml/ through the
// decoder the fuzzer drives; an input that once broke it stays a test here.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/WideText.h"
#include "rows/BinaryXmlDecoder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const fs::path kInputs = fs::path(VANTREL_SOURCE_DIR) / "fuzz" / "corpus-regressions" / "binxml";

TEST(BinaryXmlFuzzRegression, EveryKeptInputGivesText) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kInputs, ec)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    const auto bytes = testfiles::readAll(e.path());
    EXPECT_FALSE(BinaryXmlDecoder::toXmlText(bytes.data(), bytes.size()).empty());
    ++n;
  }
  EXPECT_GT(n, 0u);
}

// The seed document was encoded by hand, independently of the test builder,
// so it checks the decoder against the format rather than against our own
// writer.
TEST(BinaryXmlFuzzRegression, HandEncodedSeedDocument) {
  const auto bytes = testfiles::readAll(kInputs / "rich_document");
  ASSERT_FALSE(bytes.empty());
  const BinaryXmlResult r = BinaryXmlDecoder::decode(ByteView(bytes));
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(wide::toUtf8(r.text),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><!-- c -->"
            "<p:root xmlns:p=\"urn:p\" id=\"42\"><p:child>a&amp;b</p:child><![CDATA[x]]]]><![CDATA[>y]]>"
            "123.45 2024-12-30T18:30:01.2345678-05:30<in /></p:root>");
}

}  // namespace
