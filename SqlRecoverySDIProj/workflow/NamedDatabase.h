#pragma once
// Opens what the user named: a data file, or a backup (told by its first
// bytes, not by its name), whose data files are then read from the placed
// page images with no copy on disk.

#include <memory>
#include <string>

#include "engine/DatabaseFile.h"

class CKelvraTarnwellProjApp;
class BackupDatabase;
class UiPort;

// As openDatabaseFile; a backup also takes app.backupPartnerPaths and
// app.backupSetNumber. What the backup lacks or what is damaged in it goes
// into the file's findings, and the account of what it holds into the log.
std::unique_ptr<DatabaseFile> openNamedDatabase(const std::u16string& path, UiPort& ui, CKelvraTarnwellProjApp& app,
                                                std::uint8_t scanMode, const MapLoader& loadMaps = {});

// The backup behind an opened file, or nothing for a data file.
const BackupDatabase* backupOf(const DatabaseFile& file);
