#pragma once
// What one backup file holds, as its tape-format headers describe it: the
// media it belongs to (a striped backup is several files of one media
// family), the backup sets appended to it, and where each set's page images
// lie in the file's stream.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class BackupKind : std::uint8_t { Full, Differential, Log };

const char* backupKindName(BackupKind kind);

// One file of the database as the set's configuration names it.
struct BackupFileEntry {
  std::int16_t fileId = 0;
  std::u16string logicalName;
  std::u16string physicalPath;
};

// A run of 8 KB page images: slot k starts at offset + k * 8192 of the
// stream. Every page-image block of a set gives one run (or several when
// its stream comes in pieces); salvaged runs were found by scanning a
// damaged region and hold single pages whose protection verified.
struct PageImageRun {
  std::uint64_t offset = 0;
  std::uint64_t slots = 0;
  bool salvaged = false;
};

struct BackupSet {
  int number = 0;  // 1-based, in file order
  BackupKind kind = BackupKind::Full;
  bool copyOnly = false;
  std::uint8_t softwareMajor = 0;  // the server's major version (9 = 2005 ... 17 = 2025)
  std::string date;                // ISO 8601, as the set header gives it
  std::u16string setName;
  std::u16string userName;
  std::u16string databaseName;
  std::u16string serverName;
  std::vector<BackupFileEntry> files;
  std::vector<PageImageRun> pageRuns;
  bool checksumStreams = false;
  bool complete = false;  // its end-of-set block was read
};

// A place the reader could not read as the format says, and why.
struct BackupDamageNote {
  std::uint64_t offset = 0;  // in the file's (decompressed) stream
  std::string detail;
};

struct BackupMedia {
  bool hasFamilyId = false;
  std::array<std::uint8_t, 16> familyId{};
  std::uint16_t stripeCount = 1;
  std::uint16_t stripeNumber = 1;
  bool mediaPassword = false;
  std::uint64_t streamSize = 0;
  std::vector<BackupSet> sets;
  std::vector<BackupDamageNote> damage;
};
