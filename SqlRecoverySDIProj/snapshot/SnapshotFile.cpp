#include "snapshot/SnapshotFile.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "common/ByteView.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/UiPort.h"
#include "engine/DatabaseFile.h"

namespace {

constexpr std::size_t kPageRecordSize = 10;
constexpr std::size_t kMapEntryHeadSize = 8;

class Writer {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes;
};

void writeMap(Writer& w, const PageMap& map) {
  w.le(map.size(), 8);
  for (const auto& [objectId, refs] : map) {  // std::map: ascending object id
    w.le(static_cast<std::uint32_t>(objectId), 4);
    w.le(static_cast<std::uint32_t>(refs.size()), 4);
    for (const PageRef& ref : refs) {
      w.le(static_cast<std::uint16_t>(ref.fileId), 2);
      w.le(static_cast<std::uint32_t>(ref.pageNumber), 4);
      w.le(static_cast<std::uint32_t>(ref.type) | (static_cast<std::uint32_t>(ref.indexId) << 16), 4);
    }
  }
}

// Sequential reader over the whole snapshot; reads past the end give zeros
// and mark the reader exhausted.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : view_(data) {}
  std::uint64_t le(std::size_t width) {
    std::uint64_t v = view_.uintN(pos_, width).value_or(0);
    if (!view_.contains(pos_, width)) exhausted = true;
    pos_ += width;
    return v;
  }
  std::size_t remaining() const { return pos_ < view_.size() ? view_.size() - pos_ : 0; }
  ByteView take(std::size_t n) {
    auto sub = view_.sub(pos_, n);
    pos_ += n;
    if (!sub) {
      exhausted = true;
      return ByteView();
    }
    return *sub;
  }
  bool exhausted = false;

 private:
  ByteView view_;
  std::size_t pos_ = 0;
};

bool readWhole(const std::u16string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(pathOf(path), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void readSettings(Reader& r, SnapshotSettings& s) {
  std::uint64_t pathBytes = r.le(4);
  // A length beyond the file is damage: take what is there.
  ByteView path = r.take(static_cast<std::size_t>(std::min<std::uint64_t>(pathBytes, r.remaining())));
  s.dataPath.clear();
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) s.dataPath.push_back(static_cast<char16_t>(path.u16Or(i)));
  s.scanModeFlag = static_cast<std::uint8_t>(r.le(1));
  s.autoDetectCharset = static_cast<std::uint8_t>(r.le(1));
  if (s.autoDetectCharset == 0) s.chosenCollationId = static_cast<std::int64_t>(r.le(8));
  s.legacyFlag = static_cast<std::uint8_t>(r.le(1));
  s.showDeletedRecords = static_cast<std::uint8_t>(r.le(1));
  s.deepScanDeletedRecords = static_cast<std::uint8_t>(r.le(1));
}

void readMap(Reader& r, PageMap& map) {
  std::uint64_t entries = r.le(8);
  for (std::uint64_t e = 0; e < entries && !r.exhausted; ++e) {
    if (r.remaining() < kMapEntryHeadSize) {
      r.exhausted = true;
      return;
    }
    auto objectId = static_cast<std::int32_t>(r.le(4));
    std::uint64_t count = r.le(4);
    std::vector<PageRef>& refs = map[objectId];
    // Never allocate beyond what the rest of the file can hold.
    refs.reserve(refs.size() +
                 static_cast<std::size_t>(std::min<std::uint64_t>(count, r.remaining() / kPageRecordSize)));
    for (std::uint64_t i = 0; i < count; ++i) {
      if (r.remaining() < kPageRecordSize) {
        r.exhausted = true;
        return;
      }
      PageRef ref;
      ref.fileId = static_cast<std::int16_t>(r.le(2));
      ref.pageNumber = static_cast<std::int32_t>(r.le(4));
      auto typeField = static_cast<std::uint32_t>(r.le(4));
      ref.type = static_cast<std::uint8_t>(typeField & 0xFF);
      ref.indexId = static_cast<std::uint16_t>(typeField >> 16);
      refs.push_back(ref);
    }
  }
}

}  // namespace

bool saveSnapshot(const std::u16string& snapshotPath, const std::u16string& dataFilePath, std::uint8_t scanMode,
                  const CKelvraTarnwellProjApp& app, const DatabaseFile& file, OutputError* error) {
  Writer w;
  w.le(dataFilePath.size() * 2, 4);
  for (char16_t c : dataFilePath) w.le(c, 2);
  w.u8(scanMode);
  w.u8(app.autoDetectCharset);
  if (app.autoDetectCharset == 0) w.le(static_cast<std::uint64_t>(app.chosenCollationId), 8);
  w.u8(app.LegacyLayout);
  w.u8(app.showDeletedRecords);
  w.u8(app.deepScanDeletedRecords);
  writeMap(w, file.systemPages);
  writeMap(w, file.dataPages);
  writeMap(w, file.iamPages);

  OutputFile out;
  if (out.open(pathOf(snapshotPath)) && out.write(w.bytes.data(), w.bytes.size()) && out.commit()) return true;
  if (error != nullptr) *error = *out.error();
  return false;
}

bool readSnapshotSettings(const std::u16string& snapshotPath, SnapshotSettings& settings) {
  std::vector<std::uint8_t> data;
  if (!readWhole(snapshotPath, data)) return false;
  Reader r(data);
  readSettings(r, settings);
  return true;
}

bool loadSnapshotSettings(const std::u16string& snapshotPath, CKelvraTarnwellProjApp& app) {
  SnapshotSettings s;
  if (!readSnapshotSettings(snapshotPath, s)) return false;
  app.snapshotDataPath = s.dataPath;
  app.autoDetectCharset = s.autoDetectCharset;
  if (s.autoDetectCharset == 0) app.chosenCollationId = s.chosenCollationId;
  app.LegacyLayout = s.legacyFlag;
  app.showDeletedRecords = s.showDeletedRecords;
  app.deepScanDeletedRecords = s.deepScanDeletedRecords;
  return true;
}

bool loadSnapshotMaps(const std::u16string& snapshotPath, DatabaseFile& file, UiPort& ui) {
  ui.statusText(u"Loading snapshot...please wait ......................");
  std::vector<std::uint8_t> data;
  if (!readWhole(snapshotPath, data)) return false;
  Reader r(data);
  SnapshotSettings skipped;
  readSettings(r, skipped);
  readMap(r, file.systemPages);
  readMap(r, file.dataPages);
  readMap(r, file.iamPages);
  return true;
}
