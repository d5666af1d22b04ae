#include "cli/CatalogCliSession.h"

#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/JsonText.h"
#include "common/WideText.h"

bool CatalogCliSession::open(const std::string& path, CKelvraTarnwellProjApp& app, std::ostream& err,
                             const std::string& snapshot, DamageSink* damage) {
  // The run's output lines go to the log file only, so err serves as the
  // (unused) output stream too.
  CliSession session(app, err, err);
  if (!session.open(wide::fromUtf8(path), snapshot, damage)) return false;
  file = std::move(session.file);
  catalog = std::move(session.catalog);
  return true;
}

std::string jsonEscaped(const std::string& utf8) {
  const std::string quoted = jsonString(utf8);
  return quoted.substr(1, quoted.size() - 2);
}
