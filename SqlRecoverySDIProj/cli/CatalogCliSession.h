#pragma once
// Opens a data file for the catalog commands: the open sequence, the
// catalog and the module texts, with the notifications kept quiet except
// for the open error.

#include <memory>
#include <ostream>
#include <string>

#include "catalog/Catalog.h"
#include "engine/DatabaseFile.h"

class CKelvraTarnwellProjApp;
class DamageSink;

class CatalogCliSession {
 public:
  // Returns false (after writing the error to err) when the file does not
  // open as a database. With a snapshot, its page maps replace the sweep.
  // damage: where the run reports what it had to skip (optional).
  bool open(const std::string& path, CKelvraTarnwellProjApp& app, std::ostream& err, const std::string& snapshot = {},
            DamageSink* damage = nullptr);

  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;
};

// Text escaped for a JSON string literal (without the quotes).
std::string jsonEscaped(const std::string& utf8);
