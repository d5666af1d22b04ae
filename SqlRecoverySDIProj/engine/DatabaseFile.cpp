#include "engine/DatabaseFile.h"

#include <algorithm>
#include <climits>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "engine/AlignmentProbe.h"
#include "engine/PageGeometry.h"
#include "engine/PageSweep.h"
#include "engine/SystemObjects.h"

const std::u16string kFileCannotBeOpenText = u"File cannot be open...........";
const std::u16string kNotADatabaseText = u"文件不是SQL数据库或者损坏及其严重,请选择正确的MDF文件。..................";

DatabaseFile::DatabaseFile(UiPort& ui, CKelvraTarnwellProjApp& app) : ui_(ui), app_(app) {}

std::int64_t DatabaseFile::pageCountOf(std::int16_t fileId) const {
  if (fileId == 1) return pageCount;
  auto it = secondaryFiles.find(fileId);
  return it == secondaryFiles.end() ? 0 : it->second.pageCount;
}

std::optional<std::vector<std::uint8_t>> DatabaseFile::readRawPage(const PageRef& ref, PageZero zero) const {
  if (ref.pageNumber < 0) return std::nullopt;
  const ByteSource* from = nullptr;
  std::unique_ptr<ByteSource> secondary;
  std::int64_t count = 0, base = 0, length = 0;
  if (ref.fileId == 1) {
    if (ref.pageNumber == 0 && zero == PageZero::Refused) return std::nullopt;
    // Its bytes end inside the page: what follows the cut would read as zeros
    // and its slot array (at the end of the page) is gone with them.
    if (tornTail && ref.pageNumber >= pageCount) return std::nullopt;
    from = source.get();
    count = pageCount;
    base = baseOffset;
    length = fileLength;
  } else if (ref.fileId > 1) {
    auto it = secondaryFiles.find(ref.fileId);
    if (it == secondaryFiles.end() || it->second.physicalPath.empty() || ref.pageNumber == 0) return std::nullopt;
    if (secondarySources)
      secondary = secondarySources->openSecondary(ref.fileId);
    else
      secondary = openSource ? openSource(it->second.physicalPath) : nullptr;
    from = secondary.get();
    count = it->second.pageCount;
    base = it->second.baseOffset;
    length = it->second.fileLength;
  }
  if (from == nullptr || ref.pageNumber > count) return std::nullopt;
  std::int64_t offset = ref.pageNumber * page::kSize + base;
  if (offset > length) return std::nullopt;
  // Zeroed first: a short read at the end of the file leaves zeros, and the
  // extra byte after the page stays 0.
  std::vector<std::uint8_t> buffer(page::kRawBufferSize, 0);
  from->readAt(static_cast<std::uint64_t>(offset), buffer.data(), page::kSize);
  return buffer;
}

std::optional<std::vector<std::uint8_t>> DatabaseFile::readRawPage(const PageRef& ref, PageReadAhead& ahead) const {
  // The refusals of readRawPage, for the primary file; any other goes there.
  if (ref.fileId != 1 || ref.pageNumber <= 0 || source == nullptr) return readRawPage(ref);
  if (tornTail && ref.pageNumber >= pageCount) return std::nullopt;
  if (ref.pageNumber > pageCount) return std::nullopt;
  const std::int64_t offset = std::int64_t(ref.pageNumber) * page::kSize + baseOffset;
  if (offset > fileLength) return std::nullopt;
  const bool inBlock = ahead.first >= 0 && ref.pageNumber >= ahead.first && ref.pageNumber - ahead.first < ahead.pages;
  if (!inBlock) {
    // A run of pages reads the next block; a jump reads its page alone.
    const bool run = ref.pageNumber == ahead.last + 1;
    const std::int32_t pages = run ? PageReadAhead::kBlockPages : 1;
    ahead.bytes.assign(std::size_t(pages) * page::kSize, 0);
    // Zeroed first, as readRawPage: what lies past the end reads as zeros.
    source->readAt(static_cast<std::uint64_t>(offset), ahead.bytes.data(), ahead.bytes.size());
    ahead.first = ref.pageNumber;
    ahead.pages = pages;
  }
  ahead.last = ref.pageNumber;
  std::vector<std::uint8_t> buffer(page::kRawBufferSize, 0);
  const auto* from = ahead.bytes.data() + std::size_t(ref.pageNumber - ahead.first) * page::kSize;
  std::copy(from, from + page::kSize, buffer.begin());
  return buffer;
}

std::optional<CPage_Header> DatabaseFile::readPageHeader(const PageRef& ref) const {
  auto raw = readRawPage(ref);
  if (!raw) return std::nullopt;
  return decodePageHeader(std::span<std::uint8_t>(raw->data(), page::kSize));
}

std::optional<CPage_Header> DatabaseFile::readHeaderKeepingPage(const PageRef& ref) {
  auto raw = readRawPage(ref);
  if (!raw) return std::nullopt;
  currentPage = std::move(*raw);
  return decodePageHeader(std::span<std::uint8_t>(currentPage.data(), page::kSize));
}

std::optional<std::vector<std::uint8_t>> DatabaseFile::readDisplacedRawPage(const PageRef& ref) const {
  PageRef wanted = ref;
  if (auto header = readPageHeader(ref); header && header->pageId != ref.pageNumber) {
    // Pages shifted by d positions: the page numbered p lies at p - d.
    std::int64_t displaced = 2 * static_cast<std::int64_t>(ref.pageNumber) - header->pageId;
    if (displaced < INT32_MIN || displaced > INT32_MAX) return std::nullopt;
    wanted.pageNumber = static_cast<std::int32_t>(displaced);
  }
  return readRawPage(wanted);
}

std::unique_ptr<DatabaseFile> openDatabaseFile(const std::u16string& path, UiPort& ui, CKelvraTarnwellProjApp& app,
                                               std::uint8_t scanMode, const MapLoader& loadMaps) {
  return openDatabaseFile(openFileByteSource(path), path, ui, app, scanMode, loadMaps);
}

namespace {

void openInto(DatabaseFile& file, const MapLoader& loadMaps) {
  UiPort& ui = file.ui();
  if (!file.source) {
    ui.openError(kFileCannotBeOpenText);
    return;
  }
  file.fileLength = static_cast<std::int64_t>(file.source->size());
  if (file.fileLength < page::kSize) {
    ui.openError(kNotADatabaseText);
    return;
  }
  file.pageCount = file.fileLength / page::kSize;
  file.baseOffset = file.fileLength % page::kSize;
  file.extentCount = file.pageCount / page::kPagesPerExtent;

  const std::int64_t remainder = file.baseOffset;
  if (auto base = probeAlignment(*file.source, file.pageCount, file.baseOffset, ui, file.app())) {
    file.baseOffset = *base;
  }
  if (remainder != 0 && file.baseOffset == 0) {
    file.tornTail = true;
    DamageEntry e;
    e.kind = DamageKind::TailTorn;
    e.fileId = 1;
    e.page = static_cast<std::int32_t>(std::min<std::int64_t>(file.pageCount, INT32_MAX));
    e.detail = "the file ends " + std::to_string(remainder) + " bytes into this page; the torn page is not read";
    file.findings.report(e);
  }

  bool swept = false;
  if (loadMaps) {
    swept = loadMaps(file) && !file.systemPages.empty();
    if (swept) ui.statusText(u"Load snapshot finished..processing tables ......................");
  } else {
    file.systemPages.clear();
    file.dataPages.clear();
    file.iamPages.clear();
    SweepFiling filing{systemobjects::kPrimary, true, std::int16_t{1}};
    swept = sweepPages(*file.source, file.baseOffset, file.pageCount, filing,
                       SweepMaps{file.systemPages, file.dataPages, file.iamPages}, ui, file.app(),
                       file.tornTail ? SweepTail::Skip : SweepTail::Read) > 0;
  }
  if (!swept) {
    ui.openError(kNotADatabaseText);
    return;
  }
  file.opened = true;
}

}  // namespace

std::unique_ptr<DatabaseFile> openDatabaseFile(std::unique_ptr<ByteSource> source, const std::u16string& path,
                                               UiPort& ui, CKelvraTarnwellProjApp& app, std::uint8_t scanMode,
                                               const MapLoader& loadMaps) {
  auto file = std::make_unique<DatabaseFile>(ui, app);
  file->path = path;
  file->scanMode = scanMode;
  file->source = std::move(source);
  openInto(*file, loadMaps);
  // The stop request ended this open; it must not also end the next loop.
  app.stopRequested.store(0);
  return file;
}
