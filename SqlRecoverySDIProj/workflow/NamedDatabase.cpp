#include "workflow/NamedDatabase.h"

#include "backup/BackupDatabase.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/HashingByteSource.h"
#include "workflow/NamedSecondaryFiles.h"

namespace {

// Each named input is hashed as it is read; the facts are recorded once
// the open has read what it needs.
struct HashedInputs {
  std::vector<std::pair<std::u16string, const HashingByteSource*>> sources;

  std::unique_ptr<ByteSource> wrap(const std::u16string& path, std::unique_ptr<ByteSource> source) {
    if (!source) return source;
    auto hashing = std::make_unique<HashingByteSource>(std::move(source));
    sources.emplace_back(path, hashing.get());
    return hashing;
  }
  void record(CKelvraTarnwellProjApp& app) const {
    for (const auto& [path, source] : sources)
      app.provenance.inputs.push_back({wide::toUtf8(path), source->size(), source->digest()});
  }
};

}  // namespace

std::unique_ptr<DatabaseFile> openNamedDatabase(const std::u16string& path, UiPort& ui, CKelvraTarnwellProjApp& app,
                                                std::uint8_t scanMode, const MapLoader& loadMaps) {
  app.provenance.inputs.clear();
  HashedInputs hashed;
  auto source = hashed.wrap(path, openFileByteSource(path));
  if (!source || !BackupDatabase::looksLikeBackup(*source)) {
    auto file = openDatabaseFile(std::move(source), path, ui, app, scanMode, loadMaps);
    // The file stays open with its source: the hash finishes from there.
    if (file->opened) hashed.record(app);
    if (!app.secondaryPaths.empty()) {
      auto named = std::make_shared<NamedSecondaryFiles>(app.secondaryPaths);
      for (const auto& line : named->skipped()) ui.logLine(u"Secondary file left out: " + line);
      file->secondarySources = std::move(named);
    }
    return file;
  }

  std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> files;
  files.emplace_back(path, std::move(source));
  for (const auto& partner : app.backupPartnerPaths) {
    auto s = hashed.wrap(partner, openFileByteSource(partner));
    if (!s) {
      auto file = std::make_unique<DatabaseFile>(ui, app);
      file->path = path;
      ui.openError(partner + u": cannot be opened");
      return file;
    }
    files.emplace_back(partner, std::move(s));
  }
  std::string error;
  ui.statusText(u"Reading the backup ......................");
  std::shared_ptr<BackupDatabase> backup =
      BackupDatabase::open(std::move(files), BackupChoice{app.backupSetNumber}, error, &app.stopRequested);
  if (!backup) {
    auto file = std::make_unique<DatabaseFile>(ui, app);
    file->path = path;
    app.stopRequested.store(0);
    ui.openError(wide::fromUtf8(error));
    return file;
  }
  for (const auto& line : backup->account()) ui.logLine(u"Backup: " + wide::fromUtf8(line));
  auto file = openDatabaseFile(backup->openFile(1), path, ui, app, scanMode, loadMaps);
  file->secondarySources = backup;
  // The backup holds its files' sources, and they hold the hashing ones.
  if (file->opened) hashed.record(app);
  for (const auto& e : backup->findings().entries()) file->findings.report(e);
  return file;
}

const BackupDatabase* backupOf(const DatabaseFile& file) {
  return dynamic_cast<const BackupDatabase*>(file.secondarySources.get());
}
