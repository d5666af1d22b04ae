#pragma once
// The run-wide state of the application: one object per process, created by
// the front end (or a test) and handed by reference to whatever reads it.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "common/CollationMap.h"
#include "common/ExportOptions.h"
#include "common/LogFile.h"
#include "common/Provenance.h"

class UiPort;

// The recovery modes of the open dialog: standard follows the allocation
// structures, advanced takes every page the sweep found.
enum RecoveryMode : int { kStandardRecovery = 1, kAdvancedRecovery = 2 };

class CKelvraTarnwellProjApp {
 public:
  CKelvraTarnwellProjApp() = default;
  CKelvraTarnwellProjApp(const CKelvraTarnwellProjApp&) = delete;
  CKelvraTarnwellProjApp& operator=(const CKelvraTarnwellProjApp&) = delete;

  // --- recovery run (busy flag and stop request are shared with workers) ---
  std::atomic<int> processRunning{0};
  // Mutable: a writer that holds the run read-only still stops it when its
  // output fails.
  mutable std::atomic<std::uint8_t> stopRequested{0};
  // kAdvancedRecovery, or standard (kStandardRecovery; any other value
  // counts as standard too).
  int recoveryMode = 0;
  bool advancedRecovery() const { return recoveryMode == kAdvancedRecovery; }
  std::u16string dataFilePath;
  // When the data file is a backup: its other stripes, or the full backup a
  // differential applies to (any order), and the set to read (0: the last
  // full set).
  std::vector<std::u16string> backupPartnerPaths;
  int backupSetNumber = 0;
  // Secondary data files (or folders of them) named by the user, wherever
  // they are: matched to their file ids by their pages. Empty: the files
  // beside the primary one are looked for as before.
  std::vector<std::u16string> secondaryPaths;
  std::uint8_t LegacyLayout = 0;  // catalog in the 7.0/2000 layout
  std::u16string versionText;
  std::u16string collationName;
  std::uint8_t snapshotMode = 0;
  std::u16string snapshotDataPath;

  // --- open-file dialog settings ---
  std::uint8_t showDeletedRecords = 0;
  std::uint8_t deepScanDeletedRecords = 0;
  std::uint8_t autoDetectCharset = 1;
  std::int64_t chosenCollationId = 0;

  // --- character data ---
  std::atomic<std::uint8_t> displayMode{0};
  CollationMap collationMap;
  // The database's default collation, reset at the start of every run and set
  // from the boot page.
  bool collationKnown = false;
  std::int64_t collationId = 0;
  std::int32_t defaultCodePage = 0;
  // The "system ANSI code page": the default collation's code page once the
  // boot page is read, else 1252; the command line may fix it.
  std::int32_t ansiCodePage = 1252;
  bool ansiCodePageFixed = false;

  // --- exports ---
  ExportOptions exportOptions;
  bool identityColumnSeen = false;

  // --- log file and output pane ---
  std::u16string logFolder;
  std::u16string logFilePath;
  LogFile logFile;
  // Where this run's results come from: program, options, input files
  // with their hashes, times, counts.
  Provenance provenance;
  int outputLineCounter = 0;

  // Loads collation.txt from the given folder (default: where it ships with
  // the programs, see shippedFile).
  void loadCollationMap();
  void loadCollationMapFrom(const std::u16string& folder);

  // Opens a new log file named from the local time in folder.
  void openLogFile(const std::u16string& folder);
  void openLogFile(const std::u16string& folder, const std::tm& localTime);

  // Inserts the text as the next output pane row and writes it, followed by
  // CR LF, to the log file. Appends from several threads never interleave.
  void appendOutputLine(UiPort& ui, const std::u16string& text);
  // Shows text in place of the last output pane row (a running counter);
  // with toLog it is also written to the log file as a line of its own.
  void replaceLastOutputLine(UiPort& ui, const std::u16string& text, bool toLog);

  // Resets the default-collation fields for a new run.
  void resetDefaultCollation();

 private:
  std::mutex outputMutex_;
};
