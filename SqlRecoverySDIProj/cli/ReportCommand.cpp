// vantrelsql-cli report FILE [--json]: runs the recovery (module texts and
// every user table's rows, in the chosen mode) and tells what it had to
// skip: a summary, each table's rows against the count the catalog stored,
// and one line per damage entry.

#include <map>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/JsonText.h"
#include "common/Provenance.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "rows/TablePageWalk.h"

namespace {

// One line of the per-table section, filled by runReportCommand while it walks each user table;
// pagesSkipped is filled only after every walk has ended, from the shared report.
struct TableLine {
  std::int32_t objectId = 0;
  std::string name;
  std::int64_t rowsRecovered = 0;
  // Of rowsRecovered: deleted and deep-scan rows (-1: deleted rows not shown).
  std::int64_t rowsDeleted = -1;
  std::int64_t rowsStored = 0;
  std::int64_t pagesRead = 0;
  std::size_t pagesSkipped = 0;
};

// Prints "-" when the value equals the given sentinel, else the number: with a sentinel of -1, a
// slot of -1 prints "-" and a slot of 3 prints "3".
std::string orDash(std::int64_t v, std::int64_t unknown) { return v == unknown ? "-" : std::to_string(v); }

// The stored count is of live rows: deleted rows recovered beside them must
// not hide live rows that were lost.
std::int64_t rowsLost(const TableLine& t) {
  // A rowsDeleted of -1 (not shown) counts as 0, so every recovered row is taken as live. Example:
  // 120 recovered, 20 deleted and 110 stored give 100 live and 10 lost.
  const std::int64_t live = t.rowsRecovered - (t.rowsDeleted > 0 ? t.rowsDeleted : 0);
  // Never negative: when more live rows are recovered than the catalog stored, nothing is lost.
  return t.rowsStored > live ? t.rowsStored - live : 0;
}

// Writes the plain-text report: the summary, then one tab-separated line per table, then one per
// damage entry.
void printText(std::ostream& out, const std::string& path, std::int64_t pagesRead, const DamageReport& report,
               const std::vector<TableLine>& tables, const std::map<std::int32_t, std::string>& names) {
  out << "Damage report: " << path << "\n";
  out << "pages read: " << pagesRead << "\n";
  out << "pages with damage:";
  bool any = false;
  // Every damage kind is tried by index, and only kinds with pages are listed; when all counts are
  // zero the line reads "none".
  for (int k = 0; k < kDamageKindCount; ++k) {
    const auto kind = static_cast<DamageKind>(k);
    const std::size_t n = report.pagesWith(kind);
    if (n == 0) continue;
    out << (any ? ", " : " ") << damageKindName(kind) << " " << n;
    any = true;
  }
  out << (any ? "\n" : " none\n");
  out << "records skipped: " << report.recordsSkipped() << "\n";
  out << "values incomplete: " << report.valuesIncomplete() << "\n\n";
  // The optional column is judged from the first table alone; an empty table list never shows it.
  const bool deletedShown = !tables.empty() && tables.front().rowsDeleted >= 0;
  out << "table\trows recovered\trows stored\trows lost\tpages read\tpages skipped"
      << (deletedShown ? "\trows deleted\n" : "\n");
  for (const TableLine& t : tables) {
    out << t.name << "\t" << t.rowsRecovered << "\t" << t.rowsStored << "\t" << rowsLost(t) << "\t" << t.pagesRead
        << "\t" << t.pagesSkipped;
    if (t.rowsDeleted >= 0) out << "\t" << t.rowsDeleted;
    out << "\n";
  }
  out << "\nkind\tfile:page\tslot\ttable\tindex\toffset\tdetail\n";
  for (const DamageEntry& e : report.entries()) {
    auto it = names.find(e.objectId);
    // An entry's table is the name of a walked user table when its id is one, else "-" for object
    // id 0, else the bare id.
    const std::string table = it != names.end() ? it->second : (e.objectId == 0 ? "-" : std::to_string(e.objectId));
    out << damageKindName(e.kind) << "\t" << e.fileId << ":" << e.page << "\t" << orDash(e.slot, -1) << "\t" << table
        << "\t" << orDash(e.indexId, -1) << "\t" << orDash(e.byteOffset, -1) << "\t" << e.detail << "\n";
  }
}

// The same content as printText as one JSON object: values the text shows as "-" become null, and
// rowsDeleted is left out when it is not shown.
void printJson(std::ostream& out, const std::string& path, std::int64_t pagesRead, const DamageReport& report,
               const std::vector<TableLine>& tables, const std::map<std::int32_t, std::string>& names,
               const Provenance& provenance) {
  // pagesWithDamage holds only kinds with pages, so a file without damage gives an empty object.
  out << "{\"file\":" << jsonString(path) << ",\"pagesRead\":" << pagesRead << ",\"pagesWithDamage\":{";
  bool first = true;
  for (int k = 0; k < kDamageKindCount; ++k) {
    const auto kind = static_cast<DamageKind>(k);
    const std::size_t n = report.pagesWith(kind);
    if (n == 0) continue;
    out << (first ? "" : ",") << jsonString(damageKindName(kind)) << ":" << n;
    first = false;
  }
  out << "},\"recordsSkipped\":" << report.recordsSkipped() << ",\"valuesIncomplete\":" << report.valuesIncomplete()
      << ",\"tables\":[";
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TableLine& t = tables[i];
    out << (i ? "," : "") << "{\"name\":" << jsonString(t.name) << ",\"objectId\":" << t.objectId
        << ",\"rowsRecovered\":" << t.rowsRecovered << ",\"rowsStored\":" << t.rowsStored
        << ",\"rowsLost\":" << rowsLost(t) << ",\"pagesRead\":" << t.pagesRead
        << ",\"pagesSkipped\":" << t.pagesSkipped;
    if (t.rowsDeleted >= 0) out << ",\"rowsDeleted\":" << t.rowsDeleted;
    out << "}";
  }
  out << "],\"entries\":[";
  const auto& entries = report.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DamageEntry& e = entries[i];
    auto it = names.find(e.objectId);
    // Here the table is null whenever the id is not a walked table's, while objectId is still
    // given apart from it.
    out << (i ? "," : "") << "{\"kind\":" << jsonString(damageKindName(e.kind)) << ",\"file\":" << e.fileId
        << ",\"page\":" << e.page << ",\"slot\":" << (e.slot < 0 ? "null" : std::to_string(e.slot))
        << ",\"objectId\":" << (e.objectId == 0 ? "null" : std::to_string(e.objectId))
        << ",\"table\":" << (it != names.end() ? jsonString(it->second) : "null")
        << ",\"indexId\":" << (e.indexId < 0 ? "null" : std::to_string(e.indexId))
        << ",\"offset\":" << (e.byteOffset < 0 ? "null" : std::to_string(e.byteOffset))
        << ",\"detail\":" << jsonString(e.detail) << "}";
  }
  out << "],\"provenance\":" << provenance.toJson() << "}\n";
}

}  // namespace

// Writes the report's summary line to the command's output and to the app's output lines; an empty
// summary writes nothing.
void reportDamage(CliContext& ctx, UiPort& ui, const DamageReport& damage) {
  const std::string line = damage.summaryLine();
  if (line.empty()) return;
  ctx.out << line << "\n";
  ctx.app.appendOutputLine(ui, wide::fromUtf8(line));
}

// Returns 2 on a usage error, 1 when the file cannot be opened, and 0 otherwise, even after a stop
// request.
int runReportCommand(CliContext& ctx) {
  std::vector<std::string> words;
  // --json may come from the global options or among the command's words; every other word,
  // option-like or not, counts toward FILE.
  bool json = ctx.options.json;
  for (const std::string& a : ctx.options.args) {
    if (a == "--json")
      json = true;
    else
      words.push_back(a);
  }
  if (words.size() != 1) {
    ctx.err << "vantrelsql-cli: usage: report FILE [--json]\n";
    return 2;
  }
  DamageReport report;
  CatalogCliSession session;
  // The damage report goes along with the open, so what the open records lands in the same report
  // as the walks below.
  if (!session.open(words[0], ctx.app, ctx.err, ctx.options.snapshot, &report)) return 1;
  Catalog& catalog = *session.catalog;

  std::vector<TableLine> tables;
  std::map<std::int32_t, std::string> names;
  std::int64_t pagesRead = 0;
  const std::vector<ObjectEntry> objects = catalog.objects;
  for (const ObjectEntry& object : objects) {
    // A stop request ends the loop; tables walked before it are still printed.
    if (ctx.app.stopRequested.load()) break;
    if (object.typeCode != objtype::kUserTable) continue;
    // This fills catalog.current, which the walk below reads, so it must come first for each
    // table.
    catalog.buildTableDefinition(object);
    TableLine line;
    line.objectId = object.objectId;
    line.name = wide::toUtf8(object.name);
    names[object.objectId] = line.name;
    TablePageWalk walk(*session.file, catalog, catalog.current, ctx.app, nullptr, RowPurpose::TableRows, &report);
    std::int64_t deleted = 0;
    // Only rows whose origin is not Live are counted; the rows themselves are dropped after
    // counting.
    walk.run([&deleted](const PageRef&, std::vector<MaterializedRow>& rows) {
      for (const MaterializedRow& row : rows) deleted += row.origin != RecordOrigin::Live ? 1 : 0;
    });
    line.rowsRecovered = walk.rowsDelivered;
    // Left at -1 unless deleted records are shown, which keeps the column and the JSON key out.
    if (ctx.app.showDeletedRecords != 0) line.rowsDeleted = deleted;
    line.rowsStored = catalog.storedRowCount(object.objectId);
    line.pagesRead = walk.pagesRead();
    pagesRead += line.pagesRead;
    tables.push_back(std::move(line));
  }
  // Skipped pages are looked up per object id in the shared report once every walk has recorded
  // its damage.
  for (TableLine& t : tables) t.pagesSkipped = report.pagesSkippedOf(t.objectId);
  Provenance& provenance = ctx.app.provenance;
  // Finish time and counts go into the provenance before printing, so both formats include them.
  provenance.finished = isoUtcNow();
  provenance.count("tables", static_cast<std::int64_t>(tables.size()));
  provenance.count("pagesRead", pagesRead);
  provenance.count("damageEntries", static_cast<std::int64_t>(report.entries().size()));
  if (json) {
    printJson(ctx.out, words[0], pagesRead, report, tables, names, provenance);
  } else {
    printText(ctx.out, words[0], pagesRead, report, tables, names);
    ctx.out << "\nProvenance:\n" << provenance.toLines("  ");
  }
  return 0;
}
