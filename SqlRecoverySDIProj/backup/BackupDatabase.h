#pragma once
// A database as one or more backup files hold it: the stripes of one media
// family read as one, a differential applied over its full backup, every
// data file of the database served from the placed page images. The engine
// reads it as it reads data files (BackupFileSource); what is missing or
// damaged is said in findings and in the account lines.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "backup/BackupMedia.h"
#include "backup/BackupPageIndex.h"
#include "engine/ByteSource.h"
#include "engine/DamageReport.h"
#include "engine/SecondarySources.h"

struct BackupChoice {
  // The set to read, 1-based in the first file; 0 takes the last full set
  // (or the last set when the file holds no full one).
  int setNumber = 0;
  // Check every placed page's checksum or torn-page bits while placing
  // (counts()); the engine checks the pages it reads anyway.
  bool verifyPages = false;
};

// One file given by the user.
struct BackupInput {
  std::u16string path;
  bool compressed = false;
  std::shared_ptr<ByteSource> stream;  // the tape-format stream (decompressed)
  BackupMedia media;
  std::vector<std::string> streamDamage;  // chunks of a compressed file that did not decode
};

class BackupDatabase : public SecondarySources {
 public:
  // Whether the bytes start as a backup does ("TAPE" or "MSSQLBAK").
  static bool looksLikeBackup(const ByteSource& file);

  // Reads the files (the user's order does not matter). Nothing, with error
  // set, when no file can be read as a backup or the choice names no set.
  static std::unique_ptr<BackupDatabase> open(const std::vector<std::u16string>& paths, const BackupChoice& choice,
                                              std::string& error, const std::atomic<std::uint8_t>* stop = nullptr);
  // The same over sources already open (tests, fuzzers).
  static std::unique_ptr<BackupDatabase> open(std::vector<std::pair<std::u16string, std::unique_ptr<ByteSource>>> files,
                                              const BackupChoice& choice, std::string& error,
                                              const std::atomic<std::uint8_t>* stop = nullptr);

  const std::vector<BackupInput>& inputs() const { return inputs_; }
  // The sets read, base first (a full set, then a differential over it).
  const std::vector<const BackupSet*>& chosenSets() const { return chosen_; }
  const BackupPageIndex& pages() const { return *index_; }
  const PlacementCounts& counts() const { return counts_; }

  // The data file fileId as the engine reads data files; nothing when the
  // backup holds no page of it.
  std::unique_ptr<ByteSource> openFile(std::int16_t fileId) const;
  // What was met on the way, as damage entries, and one line each for people.
  const DamageReport& findings() const { return findings_; }
  const std::vector<std::string>& account() const { return account_; }
  // The database's name and its data files as the chosen set records them.
  std::u16string databaseName() const;
  std::vector<BackupFileEntry> databaseFiles() const;

  std::vector<SecondaryFile> secondaryFiles() const override;
  std::unique_ptr<ByteSource> openSecondary(std::int16_t fileId) const override;

 private:
  bool build(const BackupChoice& choice, std::string& error, const std::atomic<std::uint8_t>* stop);
  void incomplete(const std::string& detail, std::int16_t fileId = 0, std::int32_t page = -1);
  void damaged(const std::string& detail);

  std::vector<BackupInput> inputs_;
  std::vector<const BackupSet*> chosen_;
  std::shared_ptr<BackupPageIndex> index_ = std::make_shared<BackupPageIndex>();
  std::shared_ptr<std::vector<std::shared_ptr<ByteSource>>> streams_ =
      std::make_shared<std::vector<std::shared_ptr<ByteSource>>>();
  PlacementCounts counts_;
  DamageReport findings_;
  std::vector<std::string> account_;
};
