#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <thread>
#include <vector>

#include "common/CodePage.h"

namespace {

ByteView view(const std::string& s) { return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

struct ConversionCase {
  std::int32_t codePage;
  std::string bytes;
  std::u16string text;
};

TEST(CodePageTest, ConvertsTheWindowsCodePages) {
  const ConversionCase cases[] = {
      {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},                                   // 中文, GBK
      {936, "M\xFCn", u"M\u9EF1"},                                                  // a cp1252 byte pair read as GBK
      {950, "\xA4\x70\xA9\xFA", u"\u5C0F\u660E"},                                   // 小明, Big5
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},  // Привет
      {932, "\x93\xFA\x96\x7B\x82\xA0", u"\u65E5\u672C\u3042"},                     // 日本あ, Shift_JIS
      {932, "\x5C\x81\x60", u"\\\uFF5E"},                                           // the Windows variant of 932
      {949, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},                                   // 한글
      {874, "\xA1\xE0", u"\u0E01\u0E40"},                                           // Thai
      {1252, "caf\xE9 \x80 \x93x\x94", u"caf\u00E9 \u20AC \u201Cx\u201D"},          // é, euro, quotes
      {1252, "\x81\x8D", u"\u0081\u008D"},                                          // unassigned bytes kept
      {1250, "\x8A\xE8", u"\u0160\u010D"},                                          // Šč
      {437, "\x82\xB0", u"\u00E9\u2591"},
      {850, "\x82\x9B", u"\u00E9\u00F8"},
      {65001, "\xE4\xB8\xAD", u"\u4E2D"},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_TRUE(CodePage::isSupported(c.codePage));
    EXPECT_EQ(CodePage::toWide(view(c.bytes), c.codePage), c.text);
  }
}

TEST(CodePageTest, EveryCodePageOfTheCollationTableIsSupported) {
  for (std::int32_t cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850}) {
    EXPECT_TRUE(CodePage::isSupported(cp)) << cp;
    EXPECT_FALSE(CodePage::converterName(cp).empty()) << cp;
  }
}

TEST(CodePageTest, UnknownCodePageFallsBackToWestern) {
  EXPECT_FALSE(CodePage::isSupported(0));
  EXPECT_FALSE(CodePage::isSupported(-5));
  EXPECT_FALSE(CodePage::isSupported(99999));
  EXPECT_EQ(CodePage::toWide(view("caf\xE9"), 99999), u"caf\u00E9");
  EXPECT_EQ(CodePage::toWide(view("caf\xE9"), 0), u"caf\u00E9");
}

TEST(CodePageTest, ZeroBytesAndEmptyInput) {
  EXPECT_EQ(CodePage::toWide(ByteView(), 936), u"");
  EXPECT_EQ(CodePage::toWide(view(std::string("a\0b", 3)), 1252), std::u16string(u"a\0b", 3));
  // A lead byte cut off at the end is replaced, not read past.
  const std::u16string cut = CodePage::toWide(view("\xD6"), 936);
  EXPECT_EQ(cut.size(), 1u);
}

TEST(CodePageTest, LargeValuesConvertWhole) {
  std::string gbk;
  std::u16string expected;
  for (int i = 0; i < 100000; ++i) {
    gbk += i % 2 ? "\xD6\xD0" : "a";
    expected += i % 2 ? u"\u4E2D" : u"a";
  }
  EXPECT_EQ(CodePage::toWide(view(gbk), 936), expected);
}

// Pages of one byte a character convert through a table of their own 256
// characters: every byte, in context, must read as ICU's converter reads it
// (unassigned bytes included), whatever out held before.
TEST(CodePageTest, SingleByteTablesAgreeWithTheConverter) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  everyByte += everyByte.substr(0x80) + "tail";
  for (std::int32_t cp : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850, 20127, 28591}) {
    SCOPED_TRACE(cp);
    const std::string name = CodePage::converterName(cp);
    ASSERT_FALSE(name.empty());
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::u16string expected(everyByte.size() * 2, u'\0');
    const std::int32_t length =
        ucnv_toUChars(converter, reinterpret_cast<UChar*>(expected.data()), static_cast<std::int32_t>(expected.size()),
                      everyByte.data(), static_cast<std::int32_t>(everyByte.size()), &status);
    ucnv_close(converter);
    ASSERT_TRUE(U_SUCCESS(status));
    expected.resize(static_cast<std::size_t>(length));
    std::u16string out = u"left over from the last value";
    CodePage::toWideInto(view(everyByte), cp, out);
    EXPECT_EQ(out, expected);
  }
}

TEST(CodePageTest, ConcurrentConversionsAgree) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  const std::string cyrillic = "\xCF\xF0\xE8";
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (CodePage::toWide(view(gbk), 936) != u"\u4E2D\u6587") ++failures[t];
        if (CodePage::toWide(view(cyrillic), 1251) != u"\u041F\u0440\u0438") ++failures[t];
        if (CodePage::toWide(view(cyrillic), i % 2 ? 1251 : 1252) !=
            (i % 2 ? u"\u041F\u0440\u0438" : u"\u00CF\u00F0\u00E8"))
          ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
