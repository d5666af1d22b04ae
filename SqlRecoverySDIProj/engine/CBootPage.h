#pragma once
// The boot page: the server's on-disk version, the database name and the
// default collation id. Decoding it settles the run-wide version text and
// default collation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CPage.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;

class CBootPage : public CPage {
 public:
  explicit CBootPage(std::vector<std::uint8_t> bytes) : CPage(std::move(bytes)) {}

  // Byte of the page where the boot record's fixed data starts (the header
  // and the first record's 4-byte header before it).
  static constexpr std::size_t bootRecord = 100;

  std::uint16_t version = 0;
  std::uint16_t createVersion = 0;
  std::u16string name;
  std::int64_t collationId = 0;  // from the boot record, or the user's choice
};

// The version text of an on-disk version number (" SQL Server 2014" ...,
// "Unknown SQL Version" for numbers no release wrote).
std::u16string versionTextOf(std::uint16_t version);

// Decodes the boot record of a page buffer. Sets app.versionText and, when a
// collation is found in app.collationMap, collationKnown, collationId,
// collationName, defaultCodePage and (unless fixed) ansiCodePage.
std::unique_ptr<CBootPage> decodeBootRecord(std::vector<std::uint8_t> buffer, CKelvraTarnwellProjApp& app);

// Locates the boot page of the primary file (page 9, corrected for the
// displacement measured on the first page of object 7 or 41), decodes it and
// copies the name into file.databaseName. Reads nothing when the corrected
// position lies outside the file.
void readBootPage(DatabaseFile& file);
