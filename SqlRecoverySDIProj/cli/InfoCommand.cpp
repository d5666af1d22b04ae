// vantrelsql-cli info FILE: what the open sequence and the boot page tell
// about a data file.

#include <string>

#include "backup/BackupDatabase.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/JsonText.h"
#include "common/WideText.h"
#include "workflow/NamedDatabase.h"

namespace {

std::size_t pagesIn(const PageMap& map) {
  std::size_t n = 0;
  for (const auto& [id, refs] : map) n += refs.size();
  return n;
}

std::string trimmed(const std::u16string& text) {
  std::string s = wide::toUtf8(text);
  std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

int runInfoCommand(CliContext& ctx) {
  if (ctx.options.args.size() != 1) {
    ctx.err << "vantrelsql-cli: info takes one data file (see --help)\n";
    return 2;
  }
  CliSession session(ctx.app, ctx.out, ctx.err);
  if (!session.open(wide::fromUtf8(ctx.options.args[0]), ctx.options.snapshot)) return 1;
  const DatabaseFile* file = session.file.get();

  const CKelvraTarnwellProjApp& app = ctx.app;
  std::string version = app.versionText.empty() ? "Unknown SQL Version" : trimmed(app.versionText);
  std::string collation = app.collationKnown ? wide::toUtf8(app.collationName) : "Unknown Collation";
  if (ctx.options.json) {
    auto& o = ctx.out;
    o << "{\"file\":" << jsonString(ctx.options.args[0]) << ",\"version\":" << jsonString(version)
      << ",\"databaseName\":" << jsonString(wide::toUtf8(file->databaseName))
      << ",\"collation\":" << jsonString(collation) << ",\"collationId\":" << app.collationId
      << ",\"pageCount\":" << file->pageCount << ",\"baseOffset\":" << file->baseOffset << ",\"secondaryFiles\":[";
    bool first = true;
    for (const auto& [id, s] : file->secondaryFiles) {
      o << (first ? "" : ",") << "{\"fileId\":" << id << ",\"path\":" << jsonString(wide::toUtf8(s.physicalPath))
        << ",\"pageCount\":" << s.pageCount << ",\"baseOffset\":" << s.baseOffset << "}";
      first = false;
    }
    o << "],\"systemPages\":" << pagesIn(file->systemPages) << ",\"dataPages\":" << pagesIn(file->dataPages)
      << ",\"iamPages\":" << pagesIn(file->iamPages);
    if (const BackupDatabase* backup = backupOf(*file)) {
      o << ",\"backup\":{\"files\":" << backup->inputs().size() << ",\"sets\":[";
      for (std::size_t i = 0; i < backup->chosenSets().size(); ++i)
        o << (i ? "," : "") << "{\"number\":" << backup->chosenSets()[i]->number
          << ",\"kind\":" << jsonString(backupKindName(backupOf(*file)->chosenSets()[i]->kind)) << "}";
      o << "],\"pagesPlaced\":" << backup->pages().placedPages() << ",\"account\":[";
      for (std::size_t i = 0; i < backup->account().size(); ++i)
        o << (i ? "," : "") << jsonString(backup->account()[i]);
      o << "]}";
    }
    o << "}\n";
    return 0;
  }
  auto& o = ctx.out;
  o << "Version:         " << version << "\n";
  o << "Database name:   " << wide::toUtf8(file->databaseName) << "\n";
  o << "Collation:       " << collation << "\n";
  o << "Pages:           " << file->pageCount << "\n";
  o << "Base offset:     " << file->baseOffset << "\n";
  o << "Secondary files: " << (file->secondaryFiles.empty() ? "none" : "") << "\n";
  for (const auto& [id, s] : file->secondaryFiles)
    o << "  file " << id << ": " << wide::toUtf8(s.physicalPath) << " (" << s.pageCount << " pages, base offset "
      << s.baseOffset << ")\n";
  o << "System pages:    " << pagesIn(file->systemPages) << "\n";
  o << "Data pages:      " << pagesIn(file->dataPages) << "\n";
  o << "IAM pages:       " << pagesIn(file->iamPages) << "\n";
  if (const BackupDatabase* backup = backupOf(*file)) {
    o << "Backup:          ";
    for (std::size_t i = 0; i < backup->chosenSets().size(); ++i)
      o << (i ? ", then " : "") << "set " << backup->chosenSets()[i]->number << " ("
        << backupKindName(backup->chosenSets()[i]->kind) << ")";
    o << " of " << backup->inputs().size() << " file(s)\n";
    for (const auto& line : backup->account()) o << "  " << line << "\n";
  }
  return 0;
}
