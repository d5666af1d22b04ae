#include "rows/CharacterData.h"

#include <cstring>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/CodePage.h"

namespace chardata {

namespace {

bool hasCollation(std::int64_t collationId) { return collationId != 0 && collationId != -1; }

}  // namespace

std::int32_t ansiCodePage(const CKelvraTarnwellProjApp& app) {
  return app.ansiCodePage > 0 ? app.ansiCodePage : CodePage::kFallback;
}

std::int32_t codePageOfColumn(const CKelvraTarnwellProjApp& app, std::int64_t collationId) {
  // Code page 0 marks a Unicode-only collation, which cannot hold 8-bit data:
  // such an entry counts as unknown.
  if (hasCollation(collationId)) {
    if (app.collationKnown && collationId == app.collationId && app.defaultCodePage > 0) return app.defaultCodePage;
    auto it = app.collationMap.find(collationId);
    if (it != app.collationMap.end() && it->second.codePage > 0) return it->second.codePage;
  }
  if (app.collationKnown && app.defaultCodePage > 0) return app.defaultCodePage;
  return ansiCodePage(app);
}

std::u16string narrowToWide(ByteView bytes, std::int32_t codePage) {
  std::u16string text;
  narrowToWideInto(bytes, codePage, text);
  return text;
}

void narrowToWideInto(ByteView bytes, std::int32_t codePage, std::u16string& out) {
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  const std::size_t end =
      zero == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data());
  CodePage::toWideInto(ByteView(bytes.data(), end), codePage, out);
}

std::u16string utf16Text(ByteView bytes) {
  std::u16string text;
  utf16TextInto(bytes, text);
  return text;
}

void utf16TextInto(ByteView bytes, std::u16string& out) {
  // Sized once for every whole unit, cut back at the first zero unit.
  const std::size_t units = bytes.size() / 2;
  out.resize(units);
  std::size_t n = 0;
  while (n < units) {
    const std::uint16_t unit = bytes.u16Or(2 * n);
    if (unit == 0) break;
    out[n++] = static_cast<char16_t>(unit);
  }
  out.resize(n);
}

std::u16string ntextText(const CKelvraTarnwellProjApp& app, ByteView bytes) {
  std::size_t zeros = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) zeros += bytes.u8Or(i, 1) == 0 ? 1 : 0;
  if (zeros == bytes.size() / 2) return utf16Text(bytes);
  return narrowToWide(bytes, ansiCodePage(app));
}

}  // namespace chardata
