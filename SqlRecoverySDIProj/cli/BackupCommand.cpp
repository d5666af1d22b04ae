// vantrelsql-cli backup list|extract: what backup files hold, and the data
// files written back out of them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup/BackupDatabase.h"
#include "backup/CompressedBackupSource.h"
#include "backup/TapeFormatReader.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/JsonText.h"
#include "common/OutputFile.h"
#include "common/PathText.h"
#include "common/WideText.h"
#include "engine/PageGeometry.h"

namespace {

std::string hex(const std::array<std::uint8_t, 16>& id) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto b : id) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

struct Listed {
  std::string path;
  bool compressed = false;
  std::uint64_t bytes = 0;
  BackupMedia media;
  std::vector<std::string> streamDamage;
};

bool readListed(const std::string& path, Listed& l, std::ostream& err) {
  l.path = path;
  auto file = openFileByteSource(wide::fromUtf8(path));
  if (!file) {
    err << "vantrelsql-cli: " << path << ": cannot be opened\n";
    return false;
  }
  l.bytes = file->size();
  if (!BackupDatabase::looksLikeBackup(*file)) {
    err << "vantrelsql-cli: " << path << ": not a backup file (it starts with neither TAPE nor MSSQLBAK)\n";
    return false;
  }
  std::unique_ptr<ByteSource> stream;
  if (CompressedBackupSource::isCompressedBackup(*file)) {
    l.compressed = true;
    auto c = CompressedBackupSource::open(std::move(file));
    if (!c) {
      err << "vantrelsql-cli: " << path << ": the compressed backup cannot be read\n";
      return false;
    }
    for (const auto& d : c->damage())
      l.streamDamage.push_back("compressed data at offset " + std::to_string(d.fileOffset) + ": " + d.reason);
    stream = std::move(c);
  } else {
    stream = std::move(file);
  }
  l.media = TapeFormatReader::read(*stream);
  return true;
}

void printText(std::ostream& o, const Listed& l) {
  o << l.path << ": " << l.bytes << " bytes, " << (l.compressed ? "compressed" : "not compressed") << ", stripe "
    << l.media.stripeNumber << " of " << l.media.stripeCount;
  if (l.media.hasFamilyId) o << ", media family " << hex(l.media.familyId);
  if (l.media.mediaPassword) o << ", media password set";
  o << "\n";
  for (const auto& s : l.media.sets) {
    std::uint64_t slots = 0;
    for (const auto& r : s.pageRuns) slots += r.slots;
    o << "  set " << s.number << ": " << backupKindName(s.kind) << (s.copyOnly ? " (copy only)" : "") << ", database "
      << wide::toUtf8(s.databaseName) << ", server " << wide::toUtf8(s.serverName) << ", SQL Server major version "
      << int(s.softwareMajor) << ", " << (s.date.empty() ? "no date" : s.date) << ", " << slots << " page images"
      << (s.checksumStreams ? ", with checksum" : "") << (s.complete ? "" : ", incomplete (no end-of-set block)")
      << "\n";
    for (const auto& f : s.files)
      o << "    file " << f.fileId << ": " << wide::toUtf8(f.logicalName) << " = " << wide::toUtf8(f.physicalPath)
        << "\n";
  }
  for (const auto& d : l.streamDamage) o << "  damaged: " << d << "\n";
  for (const auto& d : l.media.damage) o << "  damaged: offset " << d.offset << ": " << d.detail << "\n";
}

void printJson(std::ostream& o, const Listed& l) {
  o << "{\"file\":" << jsonString(l.path) << ",\"bytes\":" << l.bytes
    << ",\"compressed\":" << (l.compressed ? "true" : "false") << ",\"stripe\":" << l.media.stripeNumber
    << ",\"stripes\":" << l.media.stripeCount
    << ",\"mediaFamily\":" << jsonString(l.media.hasFamilyId ? hex(l.media.familyId) : "")
    << ",\"mediaPassword\":" << (l.media.mediaPassword ? "true" : "false") << ",\"sets\":[";
  for (std::size_t i = 0; i < l.media.sets.size(); ++i) {
    const auto& s = l.media.sets[i];
    std::uint64_t slots = 0;
    for (const auto& r : s.pageRuns) slots += r.slots;
    o << (i ? "," : "") << "{\"number\":" << s.number << ",\"kind\":" << jsonString(backupKindName(s.kind))
      << ",\"copyOnly\":" << (s.copyOnly ? "true" : "false")
      << ",\"database\":" << jsonString(wide::toUtf8(s.databaseName))
      << ",\"server\":" << jsonString(wide::toUtf8(s.serverName)) << ",\"softwareMajor\":" << int(s.softwareMajor)
      << ",\"date\":" << jsonString(s.date) << ",\"pageImages\":" << slots
      << ",\"checksum\":" << (s.checksumStreams ? "true" : "false")
      << ",\"complete\":" << (s.complete ? "true" : "false") << ",\"files\":[";
    for (std::size_t k = 0; k < s.files.size(); ++k)
      o << (k ? "," : "") << "{\"fileId\":" << s.files[k].fileId
        << ",\"logicalName\":" << jsonString(wide::toUtf8(s.files[k].logicalName))
        << ",\"physicalPath\":" << jsonString(wide::toUtf8(s.files[k].physicalPath)) << "}";
    o << "]}";
  }
  o << "],\"damage\":[";
  bool first = true;
  for (const auto& d : l.streamDamage) {
    o << (first ? "" : ",") << jsonString(d);
    first = false;
  }
  for (const auto& d : l.media.damage) {
    o << (first ? "" : ",") << jsonString("offset " + std::to_string(d.offset) + ": " + d.detail);
    first = false;
  }
  o << "]}";
}

int listCommand(CliContext& ctx, const std::vector<std::string>& files) {
  std::vector<Listed> listed(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!readListed(files[i], listed[i], ctx.err)) return 1;
  // What a read of all of them together would give.
  std::vector<std::u16string> paths;
  for (const auto& f : files) paths.push_back(wide::fromUtf8(f));
  std::string error;
  auto db = BackupDatabase::open(paths, BackupChoice{ctx.app.backupSetNumber, true}, error);
  if (ctx.options.json) {
    ctx.out << "{\"files\":[";
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (i) ctx.out << ",";
      printJson(ctx.out, listed[i]);
    }
    ctx.out << "],\"read\":{";
    if (db) {
      ctx.out << "\"pagesPlaced\":" << db->pages().placedPages() << ",\"account\":[";
      for (std::size_t i = 0; i < db->account().size(); ++i) ctx.out << (i ? "," : "") << jsonString(db->account()[i]);
      ctx.out << "]";
    } else {
      ctx.out << "\"error\":" << jsonString(error);
    }
    ctx.out << "}}\n";
    return 0;
  }
  for (const auto& l : listed) printText(ctx.out, l);
  ctx.out << "Read together:\n";
  if (!db) ctx.out << "  " << error << "\n";
  if (db)
    for (const auto& line : db->account()) ctx.out << "  " << line << "\n";
  return 0;
}

// The last part of a path written on Windows or here; never a folder name
// that would lead out of the output folder.
std::string safeFileName(const std::u16string& physicalPath) {
  std::string p = wide::toUtf8(physicalPath);
  const std::size_t cut = p.find_last_of("/\\:");
  std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  if (name.empty() || name == "." || name == "..") return {};
  return name;
}

int extractCommand(CliContext& ctx, std::vector<std::string> files) {
  const std::string outDir = files.back();
  files.pop_back();
  std::vector<std::u16string> paths;
  for (const auto& f : files) paths.push_back(wide::fromUtf8(f));
  std::string error;
  auto db = BackupDatabase::open(paths, BackupChoice{ctx.app.backupSetNumber}, error, &ctx.app.stopRequested);
  if (!db) {
    ctx.err << "vantrelsql-cli: " << error << "\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(pathOf(wide::fromUtf8(outDir)), ec);
  if (ec) {
    ctx.err << "vantrelsql-cli: " << outDir << ": " << ec.message() << "\n";
    return 1;
  }
  const std::string stem = safeFileName(db->databaseName()).empty() ? "database" : safeFileName(db->databaseName());
  std::vector<std::string> used;
  for (std::int16_t id : db->pages().fileIds()) {
    std::string name;
    for (const auto& e : db->databaseFiles())
      if (e.fileId == id) name = safeFileName(e.physicalPath);
    for (const auto& u : used)
      if (u == name) name.clear();
    if (name.empty()) name = stem + "_" + std::to_string(id) + (id == 1 ? ".mdf" : ".ndf");
    used.push_back(name);
    const auto target = pathOf(wide::fromUtf8(outDir)) / pathOf(wide::fromUtf8(name));
    auto source = db->openFile(id);
    // Under its partial name until every page is in.
    OutputFile out;
    if (!out.open(target)) return reportOutputFailure(ctx, *out.error());
    std::vector<std::uint8_t> buffer(std::size_t(128) * page::kSize);
    for (std::uint64_t at = 0; out.ok() && source && at < source->size(); at += buffer.size()) {
      const std::size_t n = source->readAt(at, buffer.data(), buffer.size());
      out.write(buffer.data(), n);
      if (ctx.app.stopRequested.load()) break;
    }
    if (ctx.app.stopRequested.load()) {
      out.discard();
      ctx.err << "vantrelsql-cli: " << wide::toUtf8(pathText(target)) << ": stopped\n";
      return 1;
    }
    if (!out.commit()) return reportOutputFailure(ctx, *out.error());
    ctx.out << "file " << id << ": " << wide::toUtf8(pathText(target)) << " ("
            << (source ? source->size() / page::kSize : 0) << " pages)\n";
  }
  for (const auto& line : db->account()) ctx.out << line << "\n";
  return 0;
}

}  // namespace

int runBackupCommand(CliContext& ctx) {
  const auto& a = ctx.options.args;
  if (!a.empty() && a[0] == "list" && a.size() >= 2)
    return listCommand(ctx, std::vector<std::string>(a.begin() + 1, a.end()));
  if (!a.empty() && a[0] == "extract" && a.size() >= 3)
    return extractCommand(ctx, std::vector<std::string>(a.begin() + 1, a.end()));
  ctx.err << "vantrelsql-cli: usage: backup list BAK... | backup extract BAK... OUTDIR (see --help)\n";
  return 2;
}
