// The large-object reader over hand-built text pages: trees of several
// levels, trees that loop, damaged links, wide and binary values, and side
// files of the script export.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/PathText.h"
#include "engine/EngineTestSupport.h"
#include "rows/LobReader.h"
#include "rows/ScriptExportContext.h"
#include "testing/LobBuilder.h"
#include "testing/TestFiles.h"

namespace {

using synth::LobBuilder;

constexpr std::uint32_t kPageA = 20;
constexpr std::uint32_t kPageB = 21;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> textPointer(std::uint32_t page, std::uint16_t slot, std::uint16_t file = 1) {
  std::vector<std::uint8_t> p(16, 0);
  for (int i = 0; i < 4; ++i) p[8 + i] = std::uint8_t(page >> (8 * i));
  p[12] = std::uint8_t(file);
  p[13] = std::uint8_t(file >> 8);
  p[14] = std::uint8_t(slot);
  p[15] = std::uint8_t(slot >> 8);
  return p;
}

synth::LobLink link(std::uint64_t end, std::uint32_t page, std::uint16_t slot) {
  synth::LobLink l;
  l.cumulativeSize = end;
  l.page = {page, 1};
  l.slot = slot;
  return l;
}

struct LobFile {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  synth::PageBuilder a{synth::pagetype::kTextMix, kPageA};
  synth::PageBuilder b{synth::pagetype::kTextTree, kPageB};

  std::uint16_t put(synth::PageBuilder& page, const std::vector<std::uint8_t>& structure) {
    return *page.addRecord(LobBuilder::record(structure));
  }
  LobReader open() {
    synth::FileBuilder f = enginetest::minimalFile(40);
    f.addPage(a).addPage(b);
    file = enginetest::openBytes(f.bytes(), ui, app);
    return LobReader(*file, app);
  }
};

TEST(LobReaderTest, TreeOfSeveralLevelsIsReadInLinkOrder) {
  LobFile f;
  const auto one = bytesOf("first-");
  const auto two = bytesOf("second-");
  const auto three = bytesOf("third");
  const std::uint16_t d1 = f.put(f.a, LobBuilder::data(7, one));
  const std::uint16_t d2 = f.put(f.b, LobBuilder::data(7, two));
  const std::uint16_t d3 = f.put(f.a, LobBuilder::data(7, three));
  const std::vector<synth::LobLink> inner = {link(7, kPageB, d2), link(12, kPageA, d3)};
  const std::uint16_t internal = f.put(f.b, LobBuilder::internal(7, inner, 1));
  const std::vector<synth::LobLink> top = {link(6, kPageA, d1), link(18, kPageB, internal)};
  const std::uint16_t root = f.put(f.a, LobBuilder::largeRootYukon(7, top, 2));
  LobReader reader = f.open();
  const LobValue value = reader.readTextPointer(ByteView(textPointer(kPageA, root)));
  EXPECT_TRUE(value.complete);
  EXPECT_EQ(std::string(value.bytes.begin(), value.bytes.end()), "first-second-third");
  LobReadOptions text;
  EXPECT_EQ(reader.textPointerText(ByteView(textPointer(kPageA, root)), text), u"first-second-third");
}

TEST(LobReaderTest, TreeThatPointsBackIntoItselfEnds) {
  LobFile f;
  const std::uint16_t d1 = f.put(f.a, LobBuilder::data(7, bytesOf("data")));
  // The internal node is slot 1 of page B: its second link names itself,
  // its third names the root, which names the internal node again.
  const std::vector<synth::LobLink> inner = {link(4, kPageA, d1), link(8, kPageB, 1), link(12, kPageB, 0)};
  f.put(f.b, LobBuilder::largeRootYukon(7, std::vector<synth::LobLink>{link(4, kPageB, 1)}, 2));
  ASSERT_EQ(f.put(f.b, LobBuilder::internal(7, inner, 1)), 1);
  LobReader reader = f.open();
  const LobValue value = reader.readTextPointer(ByteView(textPointer(kPageB, 0)));
  EXPECT_FALSE(value.complete);
  EXPECT_EQ(std::string(value.bytes.begin(), value.bytes.end()), "data");
}

TEST(LobReaderTest, DamagedLinksGiveWhatTheReadablePartsHold) {
  LobFile f;
  const std::uint16_t small = f.put(f.a, LobBuilder::smallRoot(3, bytesOf("tiny")));
  std::vector<std::uint8_t> emptyRoot = LobBuilder::smallRoot(3, bytesOf("x"));
  emptyRoot[10] = 0;  // length 0
  const std::uint16_t empty = f.put(f.a, emptyRoot);
  LobReader reader = f.open();
  LobReadOptions text;
  struct Case {
    std::vector<std::uint8_t> pointer;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {textPointer(kPageA, small), u"tiny"},
      {textPointer(kPageA, empty), u""},
      {textPointer(kPageA, 40), u""},          // no such slot
      {textPointer(39, 0), u""},               // not a text page
      {textPointer(900, 0), u""},              // past the end of the file
      {textPointer(kPageA, small, 7), u""},    // unknown file
      {std::vector<std::uint8_t>(5, 0), u""},  // too short for a pointer
  };
  for (const Case& c : cases) EXPECT_EQ(reader.textPointerText(ByteView(c.pointer), text), c.expected);
}

TEST(LobReaderTest, ComplexRootsReadTheirLinksAndTakeHugeFileIdsAsFileOne) {
  LobFile f;
  const std::uint16_t d1 = f.put(f.a, LobBuilder::data(9, bytesOf("abc")));
  const std::uint16_t d2 = f.put(f.a, LobBuilder::data(9, bytesOf("def")));
  std::vector<std::uint8_t> root(12, 0);
  root[0] = 4;
  auto addLink = [&](std::int32_t length, std::uint32_t page, std::uint16_t file, std::uint16_t slot) {
    for (int i = 0; i < 4; ++i) root.push_back(std::uint8_t(std::uint32_t(length) >> (8 * i)));
    for (int i = 0; i < 4; ++i) root.push_back(std::uint8_t(page >> (8 * i)));
    root.push_back(std::uint8_t(file));
    root.push_back(std::uint8_t(file >> 8));
    root.push_back(std::uint8_t(slot));
    root.push_back(std::uint8_t(slot >> 8));
  };
  addLink(3, kPageA, 1234, d1);
  addLink(0, kPageA, 1, d1);  // a link of length 0 is skipped
  addLink(6, kPageA, 1, d2);
  LobReader reader = f.open();
  LobReadOptions binary;
  binary.asHex = true;
  EXPECT_EQ(reader.complexRootText(ByteView(root), binary), u"616263646566");
}

TEST(LobReaderTest, WideValuesAreNeverNarrowed) {
  LobFile f;
  // 50 ASCII letters as UTF-16 (half the bytes zero), and Cyrillic text.
  std::vector<std::uint8_t> ascii;
  for (int i = 0; i < 50; ++i) ascii.insert(ascii.end(), {std::uint8_t('a' + i % 26), 0});
  const std::u16string cyrillic = u"Привет";
  std::vector<std::uint8_t> wide;
  for (char16_t c : cyrillic) wide.insert(wide.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
  const std::uint16_t r1 = f.put(f.a, LobBuilder::largeRootYukon(1, std::vector<synth::LobLink>{link(100, kPageA, 1)}));
  f.put(f.a, LobBuilder::data(1, ascii));
  const std::uint16_t r2 = f.put(f.a, LobBuilder::smallRoot(2, wide));
  LobReader reader = f.open();
  LobReadOptions w;
  w.isWide = true;
  std::u16string letters;
  for (int i = 0; i < 50; ++i) letters.push_back(char16_t('a' + i % 26));
  EXPECT_EQ(reader.textPointerText(ByteView(textPointer(kPageA, r1)), w), letters);
  EXPECT_EQ(reader.textPointerText(ByteView(textPointer(kPageA, r2)), w), cyrillic);
  // Binary bytes with many zeros stay bytes.
  LobReadOptions hex;
  hex.asHex = true;
  EXPECT_EQ(reader.textPointerText(ByteView(textPointer(kPageA, r2)), hex), u"1F0440043804320435044204");
}

TEST(LobReaderTest, ScriptExportWritesBinaryRootsToSideFiles) {
  LobFile f;
  const std::vector<std::uint8_t> payload = {0x00, 0xFF, 0x10, 0x00};
  const std::uint16_t d = f.put(f.a, LobBuilder::data(5, payload));
  std::vector<std::uint8_t> root(12, 0);
  root[0] = 2;
  const std::vector<std::uint8_t> linkBytes = {4, 0, 0, 0, std::uint8_t(kPageA), 0, 0, 0, 1, 0, std::uint8_t(d), 0};
  root.insert(root.end(), linkBytes.begin(), linkBytes.end());
  LobReader reader = f.open();
  const auto folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "lob-side-files") / "Blob_T";
  ScriptExportContext script;
  script.running = true;
  script.sideFileFolder = pathText(folder);
  LobReadOptions binary;
  binary.asHex = true;
  EXPECT_EQ(reader.complexRootText(ByteView(root), binary, &script), u"\\Blob_T\\1_blob");
  EXPECT_EQ(script.sideFileCounter, 1);
  EXPECT_EQ(testfiles::readAll(folder / "1_blob"), payload);
  // Text values stay text.
  LobReadOptions text;
  EXPECT_EQ(reader.complexRootText(ByteView(root), text, &script), u"");
  EXPECT_EQ(script.sideFileCounter, 1);
}

}  // namespace
