#include "catalog/ModuleTexts.h"

#include <algorithm>
#include <optional>

#include "catalog/Catalog.h"
#include "catalog/SystemRecord.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/CodePage.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/CPage.h"
#include "engine/DatabaseFile.h"
#include "engine/LobTreeReader.h"
#include "engine/PageGeometry.h"

const std::u16string kModuleTextsStartText = u"Retrieving Objects of Sysobjvalues System Tables...........";
const std::u16string kModuleTextsDoneText =
    u"Retrieving  Objects of Sysobjvalues System Tables has been done...........";

namespace {

constexpr std::int32_t kObjectValues = 60;  // sysobjvalues
constexpr std::int32_t kComments = 6;       // syscomments (7.0/2000)
// sysobjvalues: valclass@0, objid@1, subobjid@5, valnum@9; variable columns
// value (sql_variant) and imageval (the definition).
constexpr std::size_t kObjectValuesMin = 13;
constexpr std::size_t kImageValColumn = 1;
// syscomments: id@0, number@4, colid@6, status@8; variable column ctext.
constexpr std::size_t kCommentsMin = 10;
constexpr std::size_t kCtextColumn = 0;

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

struct PieceKey {
  std::int32_t id = 0;
  std::int16_t number = 0;
  std::int16_t colid = 0;
};

}  // namespace

std::u16string hexValueText(ByteView bytes) {
  static const char16_t* digits = u"0123456789ABCDEF";
  std::u16string text = u"0x";
  text.reserve(2 + 2 * bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t b = bytes.u8Or(i);
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0xF]);
  }
  return text;
}

ModuleDefinition decodeModuleDefinition(const std::u16string& definitionText, std::int32_t codePage) {
  ModuleDefinition out;
  if (definitionText.size() < 2) return out;
  for (std::size_t i = 2; i < definitionText.size(); i += 2) {
    int high = hexDigit(definitionText[i]);
    int low = i + 1 < definitionText.size() ? hexDigit(definitionText[i + 1]) : 0;
    out.bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
  }
  out.isWide = std::any_of(out.bytes.begin() + (out.bytes.empty() ? 0 : 1), out.bytes.end(),
                           [](std::uint8_t b) { return b == 0; });
  if (out.isWide) {
    for (std::size_t k = 0; k + 1 < out.bytes.size(); k += 2) {
      char16_t c = char16_t(out.bytes[k] | (out.bytes[k + 1] << 8));
      if (c == 0) break;
      out.text.push_back(c);
    }
  } else {
    std::size_t end = std::find(out.bytes.begin(), out.bytes.end(), 0) - out.bytes.begin();
    out.text = CodePage::toWide(ByteView(out.bytes.data(), end), codePage);
  }
  return out;
}

void readModuleTexts(DatabaseFile& file, Catalog& catalog, CKelvraTarnwellProjApp& app, UiPort& ui,
                     DamageSink* damage) {
  const bool legacy = catalog.legacyLayout;
  ui.logLine(kModuleTextsStartText);
  auto it = file.systemPages.find(legacy ? kComments : kObjectValues);
  std::vector<PageRef> pages;
  if (it != file.systemPages.end()) pages = it->second;
  ui.progressRange(0, static_cast<int>(pages.size()));
  const LobTreeReader largeValues(file, &app.stopRequested, damage);
  std::vector<std::pair<PieceKey, ModuleText>> legacyPieces;
  int done = 0;
  for (const PageRef& ref : pages) {
    if (app.stopRequested.load()) break;
    ui.progressPosition(++done);
    if (ref.type != page::kTypeData) continue;
    auto raw = file.readRawPage(ref, PageZero::Allowed);
    if (!raw) continue;
    CPage pg(std::move(*raw));
    if (!pg.headerValid || pg.header.type != page::kTypeData) continue;
    for (std::uint16_t offset : pg.slots.offsets) {
      if (app.stopRequested.load()) break;
      auto row = parseSystemRecord(pg.view(), offset);
      if (!row) continue;
      ByteView fixed = row->fixedView();
      ModuleText m;
      if (legacy) {
        if (fixed.size() < kCommentsMin) continue;
        PieceKey key{fixed.i32(0).value_or(0), fixed.i16(4).value_or(0), fixed.i16(6).value_or(0)};
        m.objectIdText = wide::number(key.id);
        m.secondKeyText = wide::number(key.number);
        if (auto bytes = row->varBytes(kCtextColumn)) m.definitionText = hexValueText(*bytes);
        legacyPieces.emplace_back(key, std::move(m));
        continue;
      }
      if (fixed.size() < kObjectValuesMin) continue;
      m.objectIdText = wide::number(fixed.i32(1).value_or(0));
      m.secondKeyText = wide::number(fixed.i32(5).value_or(0));
      if (auto bytes = row->varBytes(kImageValColumn)) {
        if (row->varColumns[kImageValColumn].complex) {
          // A definition kept off-row; a damaged one is kept as far as it
          // was read (the reader reports what is missing).
          if (bytes->u8Or(0) == LobTreeReader::kInRowRootType) {
            const LobValue assembled = largeValues.readComplexRoot(*bytes);
            if (!assembled.bytes.empty()) m.definitionText = hexValueText(ByteView(assembled.bytes));
          }
        } else {
          m.definitionText = hexValueText(*bytes);
        }
      }
      catalog.moduleTexts.push_back(std::move(m));
    }
  }
  // Page order is not piece order in every file; the keys are.
  std::stable_sort(legacyPieces.begin(), legacyPieces.end(), [](const auto& a, const auto& b) {
    if (a.first.id != b.first.id) return a.first.id < b.first.id;
    if (a.first.number != b.first.number) return a.first.number < b.first.number;
    return a.first.colid < b.first.colid;
  });
  for (auto& piece : legacyPieces) catalog.moduleTexts.push_back(std::move(piece.second));
  ui.logLine(kModuleTextsDoneText);
}
