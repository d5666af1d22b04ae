#pragma once
// The snapshot file: the page maps of a finished sweep and the run's open
// settings, so that a later run can skip the sweep. Little-endian, no
// padding: path length and path (UTF-16LE), scan mode, automatic character
// set, the chosen collation id (only when the character set was chosen),
// legacy flag, deleted-record settings, then the system, data and IAM page
// maps. A page record is file id (2), page number (4) and a 4-byte field
// holding the page type in its low byte and the page's header index id in
// its upper 16 bits, so that a loaded map tells allocation units apart as the
// sweep does.

#include <cstdint>
#include <string>

#include "common/OutputFile.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;
class UiPort;

struct SnapshotSettings {
  std::u16string dataPath;
  std::uint8_t scanModeFlag = 0;
  std::uint8_t autoDetectCharset = 1;
  std::int64_t chosenCollationId = 0;
  std::uint8_t legacyFlag = 0;
  std::uint8_t showDeletedRecords = 0;
  std::uint8_t deepScanDeletedRecords = 0;
};

// Writes the snapshot (under its partial name, renamed when whole: an
// earlier snapshot under the name stays until then). False when the file
// cannot be created or written; error (when given) gets why.
bool saveSnapshot(const std::u16string& snapshotPath, const std::u16string& dataFilePath, std::uint8_t scanMode,
                  const CKelvraTarnwellProjApp& app, const DatabaseFile& file, OutputError* error = nullptr);

// Reads fields 1-8. False (settings untouched) when the file does not open.
bool readSnapshotSettings(const std::u16string& snapshotPath, SnapshotSettings& settings);
// Reads fields 1-8 into the run-wide state: the data path becomes
// snapshotDataPath; the character-set, legacy and deleted-record settings
// take the saved values. False when the file does not open.
bool loadSnapshotSettings(const std::u16string& snapshotPath, CKelvraTarnwellProjApp& app);

// Replaces the sweep: reads the three map sections into the file's maps.
// Reading is bounded by the snapshot's size: a truncated or damaged snapshot
// gives the maps read so far. False when the snapshot does not open.
bool loadSnapshotMaps(const std::u16string& snapshotPath, DatabaseFile& file, UiPort& ui);
