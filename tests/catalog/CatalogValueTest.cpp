// Identity values, type classes and module definitions: the small decoders
// the catalog builds its definitions from.

#include <gtest/gtest.h>

#include <vector>

#include "catalog/IdentityValue.h"
#include "catalog/ModuleTexts.h"
#include "catalog/TypeIndex.h"

namespace {

std::vector<std::uint8_t> hexBytes(const char* hex) {
  std::vector<std::uint8_t> out;
  for (const char* p = hex; p[0] && p[1]; p += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

TEST(IdentityValueTest, SeedIsTheThirdValueAndIncrementTheSecond) {
  struct Case {
    const char* stored;
    long long seed;
    long long increment;
  } cases[] = {
      // Halloween Invoices.InvoiceNumber: current 1146, increment 1, seed 1000.
      {"7a04000001000000e803000000", 1000, 1},
      {"0500ffff0a0000", 10, -1},                                    // smallint, negative increment
      {"09000000000000000200000000000000050000000000000000", 5, 2},  // bigint
      {"01020304", 3, 2},                                            // tinyint
      {"01000000000000000000000000", 0, 1},                          // increment 0 becomes 1
      {"0303", 1, 1},                                                // too short: defaults
      {"0000000000", 1, 1},                                          // fits no storage size
  };
  for (const auto& c : cases) {
    auto bytes = hexBytes(c.stored);
    IdentityValue v = decodeIdentityValue(ByteView(bytes));
    EXPECT_EQ(v.seed, c.seed) << c.stored;
    EXPECT_EQ(v.increment, c.increment) << c.stored;
  }
}

TEST(IdentityValueTest, DecimalBlocksCarryTheirSign) {
  std::vector<std::uint8_t> stored(61, 0);
  auto block = [&](std::size_t i, std::uint8_t sign, std::uint8_t value) {
    stored[i * 20 + 0] = 9;
    stored[i * 20 + 1] = 18;
    stored[i * 20 + 3] = sign;
    stored[i * 20 + 4] = value;
  };
  block(0, 1, 7);
  block(1, 0, 2);  // increment -2
  block(2, 1, 100);
  IdentityValue v = decodeIdentityValue(ByteView(stored));
  EXPECT_EQ(v.seed, 100);
  EXPECT_EQ(v.increment, -2);
  EXPECT_EQ(identityText(v), u"identity(100,-2)");
}

TEST(TypeIndexTest, TypeIdsMapToTheirClasses) {
  struct Case {
    int typeId;
    int userTypeId;
    int typeIndex;
  } cases[] = {{127, 127, 0},  {34, 34, 25},   {35, 35, 26},   {175, 175, 3}, {240, 129, 32},
               {240, 128, 31}, {240, 130, 33}, {231, 256, 11}, {61, 61, 4},   {0, 0, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(typeIndexOf(static_cast<std::uint8_t>(c.typeId), c.userTypeId), c.typeIndex) << c.typeId;
}

TEST(ModuleDefinitionTest, HexTextDecodesToWideOrEightBitText) {
  struct Case {
    std::u16string hex;
    bool wide;
    std::u16string text;
  } cases[] = {
      {u"0x4300520045004100540045", true, u"CREAT"},  // an odd last byte is dropped
      {u"0x43524541544520", false, u"CREATE "},       // 8-bit text
      {u"0x41004200000043", true, u"AB"},             // ends at the first zero character
      {u"0x", false, u""},
      {u"0", false, u""},
      {u"0x414", false, u"A@"},     // a last single digit pairs with zero
      {u"0xE9", false, u"\u00e9"},  // code page 1252
  };
  for (const auto& c : cases) {
    ModuleDefinition d = decodeModuleDefinition(c.hex, 1252);
    EXPECT_EQ(d.isWide, c.wide) << std::string(c.hex.begin(), c.hex.end());
    EXPECT_EQ(d.text, c.text) << std::string(c.hex.begin(), c.hex.end());
  }
}

TEST(ModuleDefinitionTest, HexValueTextRoundTrips) {
  std::vector<std::uint8_t> bytes = {0x28, 0x00, 0x30, 0x00, 0x29, 0x00};
  std::u16string hex = hexValueText(ByteView(bytes));
  EXPECT_EQ(hex, u"0x280030002900");
  EXPECT_EQ(decodeModuleDefinition(hex).text, u"(0)");
}

}  // namespace
