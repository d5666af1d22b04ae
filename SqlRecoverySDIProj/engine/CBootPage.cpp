#include "engine/CBootPage.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"

namespace {

struct VersionName {
  std::uint16_t version;
  const char16_t* text;
};

// On-disk version numbers as the releases wrote them. Pre-release numbers
// name their release with its stage; intermediate numbers exist only during
// an attach and stay unknown.
constexpr VersionName kVersions[] = {
    {408, u" SQL Server 6.5"},
    {515, u" SQL Server 7.0"},
    {539, u" SQL Server 2000"},
    {611, u" SQL Server 2005"},
    {612, u" SQL Server 2005 SP2+ with VarDecimal enabled"},
    {655, u" SQL Server 2008"},
    {660, u" SQL Server 2008 R2"},
    {661, u" SQL Server 2008 R2"},
    {684, u" SQL Server 2012 CTP1"},
    {706, u" SQL Server 2012"},
    {782, u" SQL Server 2014"},
    {852, u" SQL Server 2016"},
    {868, u" SQL Server 2017"},
    {869, u" SQL Server 2017"},
    {895, u" SQL Server 2019 CTP 2.0"},
    {896, u" SQL Server 2019 CTP 2.1"},
    {897, u" SQL Server 2019 CTP 2.3"},
    {902, u" SQL Server 2019 CTP 3.0"},
    {904, u" SQL Server 2019"},
    {950, u" SQL Server 2022 RC1"},
    {957, u" SQL Server 2022"},
    {998, u" SQL Server 2025"},
};

constexpr std::size_t kVersionAt = CBootPage::bootRecord + 0;
constexpr std::size_t kCreateVersionAt = CBootPage::bootRecord + 2;
constexpr std::size_t kNameAt = CBootPage::bootRecord + 48;
// The name field is nchar(128).
constexpr std::size_t kNameUnits = 128;
constexpr std::size_t kCollationAt = CBootPage::bootRecord + 388;

// The name is UTF-16, padded after its end with units of two blank bytes
// (U+2020) or with blanks; taking the units as they are keeps names outside
// Latin-1 and names with blanks whole.
std::u16string decodeName(const ByteView& page) {
  std::u16string name;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    auto unit = page.u16(kNameAt + 2 * i);
    if (!unit || *unit == 0) break;
    name.push_back(static_cast<char16_t>(*unit));
  }
  while (!name.empty() && (name.back() == u'\x2020' || name.back() == u' ')) name.pop_back();
  return name;
}

const CollationInfo* lookUp(const CKelvraTarnwellProjApp& app, std::int64_t id) {
  auto it = app.collationMap.find(id);
  return it == app.collationMap.end() ? nullptr : &it->second;
}

void settleCollation(CBootPage& boot, const ByteView& page, CKelvraTarnwellProjApp& app) {
  std::int64_t id = 0;
  const CollationInfo* info = nullptr;
  if (app.autoDetectCharset) {
    auto stored = static_cast<std::int32_t>(page.u32Or(kCollationAt));
    id = stored;
    info = lookUp(app, id);
    if (!info) {
      // Some tables list a collation only by its 16-bit sort id.
      id = static_cast<std::uint16_t>(stored);
      info = lookUp(app, id);
    }
    boot.collationId = stored;
  } else {
    id = app.chosenCollationId;
    info = lookUp(app, id);
    boot.collationId = id;
  }
  if (!info) return;
  boot.collationId = id;
  app.collationKnown = true;
  app.collationId = id;
  app.collationName = info->name;
  app.defaultCodePage = info->codePage;
  // Unicode-only collations have no code page; 8-bit text then keeps the
  // run's current one.
  if (!app.ansiCodePageFixed && info->codePage > 0) app.ansiCodePage = info->codePage;
}

}  // namespace

std::u16string versionTextOf(std::uint16_t version) {
  for (const auto& v : kVersions)
    if (v.version == version) return v.text;
  return u"Unknown SQL Version";
}

std::unique_ptr<CBootPage> decodeBootRecord(std::vector<std::uint8_t> buffer, CKelvraTarnwellProjApp& app) {
  auto boot = std::make_unique<CBootPage>(std::move(buffer));
  ByteView page = boot->view();
  boot->version = page.u16Or(kVersionAt);
  boot->createVersion = page.u16Or(kCreateVersionAt);
  app.versionText = versionTextOf(boot->version);
  boot->name = decodeName(page);
  settleCollation(*boot, page, app);
  return boot;
}

void readBootPage(DatabaseFile& file) {
  // A page of the allocation-unit table (7) or of object 41 tells whether
  // pages sit where their numbers say; 2000 files have neither and read 9.
  std::int64_t displacement = 0;
  const PageRef* witness = nullptr;
  for (std::int32_t objectId : {7, 41}) {
    auto it = file.systemPages.find(objectId);
    if (it != file.systemPages.end() && !it->second.empty()) {
      witness = &it->second.front();
      break;
    }
  }
  if (witness) {
    if (auto header = file.readPageHeader(*witness))
      displacement = static_cast<std::int64_t>(header->pageId) - witness->pageNumber;
  }
  std::int64_t position = page::kBootPage - displacement;
  if (position <= 0 || position >= file.pageCount) return;
  auto raw = file.readRawPage(PageRef{1, static_cast<std::int32_t>(position), 0, 0});
  if (!raw) return;
  auto boot = decodeBootRecord(std::move(*raw), file.app());
  file.databaseName = boot->name;
}
