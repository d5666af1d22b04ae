#include "cli/CatalogCliSession.h"

#include <cstdio>

#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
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
  std::string out;
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}
