#pragma once
// The open primary data file of a run: its geometry, the page maps built by
// the sweep, its secondary files, and page reads by address.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ByteSource.h"
#include "engine/CPage_Header.h"
#include "engine/DamageReport.h"
#include "engine/PageReadAhead.h"
#include "engine/PageRef.h"
#include "engine/SecondaryFile.h"
#include "engine/SecondarySources.h"

class CKelvraTarnwellProjApp;
class UiPort;

// Object id -> the PageRefs of that object in the order the sweeps found them.
using PageMap = std::map<std::int32_t, std::vector<PageRef>>;

// Whether a read may return page 0 (only the catalog's data-page read may).
enum class PageZero { Refused, Allowed };

// "File cannot be open..........."
extern const std::u16string kFileCannotBeOpenText;
// The not-a-database text of a file that is too short or has no system page.
extern const std::u16string kNotADatabaseText;

class DatabaseFile {
 public:
  DatabaseFile(UiPort& ui, CKelvraTarnwellProjApp& app);
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  std::u16string path;
  std::int64_t fileLength = 0;
  std::int64_t pageCount = 0;
  std::int64_t baseOffset = 0;
  std::int64_t extentCount = 0;
  // The file was cut inside its last page (pages start at 0 and the length
  // leaves a remainder): the torn page at position pageCount is neither
  // swept nor read.
  bool tornTail = false;
  std::u16string databaseName;  // set from the boot page

  // Pages of the system object ids whose header index id is 0 or 1.
  PageMap systemPages;
  // Type-1 pages of object ids above 0 (every index id; PageRef.indexId tells
  // the allocation units apart).
  PageMap dataPages;
  // Type-10 pages of object ids above 0, primary file only.
  PageMap iamPages;
  // File id -> registered secondary file.
  std::map<std::int16_t, SecondaryFile> secondaryFiles;

  bool opened = false;
  std::uint8_t scanMode = 0;  // stored for the browsing and export code

  // What the open and the catalog met that concerns the file rather than
  // one table (a torn tail, system pages whose header ids disagree with
  // their place). The run passes it on to its damage sink.
  DamageReport findings;

  // The most recent page kept by readHeaderKeepingPage.
  std::vector<std::uint8_t> currentPage;

  // How secondary files are opened (by default from disk). Tests and
  // fuzzers may replace it.
  ByteSourceOpener openSource = &openFileByteSource;
  // When set, secondary files come from here by id instead of from disk by
  // path (a backup serves them), and the database-files table's paths are
  // kept as they stand.
  std::shared_ptr<const SecondarySources> secondarySources;

  // 8193 bytes (the page and a trailing zero) or nothing when the address is
  // outside its file, its file id is unknown, the file does not open, or it
  // is the torn last page of the primary file. A short read leaves zeros.
  // The page count of file fileId: the primary file (1) or a registered
  // secondary file; 0 for a file id that names no file of the database.
  std::int64_t pageCountOf(std::int16_t fileId) const;

  std::optional<std::vector<std::uint8_t>> readRawPage(const PageRef& ref, PageZero zero = PageZero::Refused) const;
  // The same bytes and refusals, through ahead: a page of the primary file
  // that follows the one read before starts a block of the pages after it;
  // any other page is read alone, so reads out of order cost no more.
  std::optional<std::vector<std::uint8_t>> readRawPage(const PageRef& ref, PageReadAhead& ahead) const;
  // Decoded header of a page, or nothing when it cannot be read.
  std::optional<CPage_Header> readPageHeader(const PageRef& ref) const;
  // Same, keeping the raw page in currentPage.
  std::optional<CPage_Header> readHeaderKeepingPage(const PageRef& ref);
  // The page wanted at ref when pages are displaced: when the page found at p
  // carries number c != p, the page is read from p - (c - p) instead (once).
  std::optional<std::vector<std::uint8_t>> readDisplacedRawPage(const PageRef& ref) const;

  // The secondary-file step. entries: the database-files table as the catalog
  // read it (file id, physical path, logical name). When it is non-empty,
  // every entry above file id 1 is opened beside the primary file, registered
  // and swept; otherwise every "*.ndf" beside the primary file is probed,
  // swept and, when its id can be told, appended to entries and registered.
  void sweepSecondaryFiles(std::vector<SecondaryFile>& entries);

  UiPort& ui() const { return ui_; }
  CKelvraTarnwellProjApp& app() const { return app_; }

  // --- used by the open sequence ---
  // The primary file's bytes.
  std::unique_ptr<ByteSource> source;

 private:
  UiPort& ui_;
  CKelvraTarnwellProjApp& app_;
};

// Replaces the page sweep when a snapshot is being loaded: fills the maps and
// the secondary-file table of the file and tells whether that worked.
using MapLoader = std::function<bool(DatabaseFile&)>;

// The open sequence: open, probe the alignment, sweep every page into the
// maps. Always returns a DatabaseFile; its opened flag tells success. Clears
// the run's stop request before returning.
std::unique_ptr<DatabaseFile> openDatabaseFile(const std::u16string& path, UiPort& ui, CKelvraTarnwellProjApp& app,
                                               std::uint8_t scanMode, const MapLoader& loadMaps = {});
// Same over bytes already at hand (source may be null: the file did not open).
std::unique_ptr<DatabaseFile> openDatabaseFile(std::unique_ptr<ByteSource> source, const std::u16string& path,
                                               UiPort& ui, CKelvraTarnwellProjApp& app, std::uint8_t scanMode,
                                               const MapLoader& loadMaps = {});
