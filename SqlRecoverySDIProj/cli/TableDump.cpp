#include "cli/TableDump.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"
#include "catalog/TableDefinition.h"
#include "cli/SideBySideTables.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputStream.h"
#include "common/Provenance.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "rows/TablePageWalk.h"

namespace tabledump {

std::string stemOf(const std::u16string& name) {
  std::string out;
  for (unsigned char c : wide::toUtf8(name)) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (plain) {
      out.push_back(char(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

namespace {

constexpr bool plainAscii(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'\\'; }

// plainAscii of each of four UTF-16 units packed in a word, the first unit
// lowest.
static_assert(std::endian::native == std::endian::little, "units are packed little-endian");
constexpr bool plainAscii4(std::uint64_t units) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
  if ((units & 0xFF80FF80FF80FF80ULL) != 0) return false;  // a unit of 0x80 or more
  // Every unit is below 0x80 now, so a borrow out of a unit sets its top bit
  // exactly when the unit is below the value subtracted.
  if (((units - 0x20 * kOnes) & kHigh) != 0) return false;  // a control character
  const std::uint64_t backslashes = units ^ (u'\\' * kOnes);
  return ((backslashes - kOnes) & ~backslashes & kHigh) == 0;  // no unit equal to '\\'
}

// UTF-8 as wide::toUtf8 writes it, with the field's escapes.
void appendEscaped(std::string& out, std::u16string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case u'\\':
        escape = "\\\\";
        break;
      case u'\t':
        escape = "\\t";
        break;
      case u'\r':
        escape = "\\r";
        break;
      case u'\n':
        escape = "\\n";
        break;
      default:
        continue;
    }
    wide::appendUtf8(out, text.substr(from, i - from));
    out += escape;
    from = i + 1;
  }
  wide::appendUtf8(out, text.substr(from));
}

}  // namespace

void appendField(std::string& out, std::u16string_view text) {
  // Straight from UTF-16 into the line (no UTF-8 copy per value).
  const std::size_t start = out.size();
  // Most values are printable ASCII without a backslash: one byte a unit.
  // Such a run is found and copied four units at a time.
  std::size_t done = 0;
  out.resize(start + text.size());
  {
    char* q = out.data() + start;
    while (done + 4 <= text.size()) {
      std::uint64_t units;
      std::memcpy(&units, text.data() + done, sizeof units);
      if (!plainAscii4(units)) break;
      for (int k = 0; k < 4; ++k) q[done + k] = static_cast<char>(units >> (16 * k));
      done += 4;
    }
    while (done < text.size() && plainAscii(text[done])) {
      q[done] = static_cast<char>(text[done]);
      ++done;
    }
  }
  if (done == text.size()) return;
  out.resize(start + done);
  appendEscaped(out, text.substr(done));
}

void appendField(std::string& out, const MaterializedColumn& value) {
  if (value.isNull)
    out += "\\N";
  else
    appendField(out, value.valueText);
}

std::string fieldOf(const MaterializedColumn& value) {
  std::string out;
  appendField(out, value);
  return out;
}

std::string fieldOf(std::u16string_view text) {
  std::string out;
  appendField(out, text);
  return out;
}

std::string schemaLineOf(const ColumnDefinition& c) {
  std::string marks;
  auto add = [&](const std::string& m) { marks += (marks.empty() ? "" : " ") + m; };
  if (c.isPrimaryKey) add("PK");
  if (c.isUniqueConstraintKey) add("UQ");
  if (c.isUniqueIndexKey) add("UNIQUE-INDEX");
  if (c.isIdentity) add("IDENTITY");
  if (c.physicalOrdinal == kComputedOrdinal) add("COMPUTED");
  if (c.isForeignKey) add("FK->" + wide::toUtf8(c.referencedTable) + "." + wide::toUtf8(c.referencedColumn));
  std::string line = fieldOf(c.name) + "\t";
  line += fieldOf(c.typeText) + "\t" + (c.isNullable ? "1" : "0") + "\t" + marks;
  return line;
}

const std::vector<std::string> kOriginFieldNames = {"_origin", "_page", "_slot"};

std::vector<std::string> originFieldsOf(const MaterializedRow& row) {
  return {std::string(recordOriginName(row.origin)), pageText(row.page), std::to_string(row.slot)};
}

std::string rowCountText(const TableTotals& totals, bool deletedShown) {
  std::string text = std::to_string(totals.rows) + " rows";
  if (deletedShown) text += " (" + std::to_string(totals.deleted) + " deleted)";
  return text;
}

TableTotals writeRows(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                      const CKelvraTarnwellProjApp& app, std::ostream& out, DamageSink* damage, bool withOrigin,
                      const std::function<void(std::int64_t rows)>& pageDone, bool skipSuspectPages,
                      int formatWorkers) {
  TableTotals totals;
  TablePageWalk walk(file, catalog, table, app, nullptr, RowPurpose::TableRows, damage);
  walk.skipSuspectPages = skipSuspectPages;
  // A page's lines, appended to block.
  const auto format = [withOrigin](const std::vector<MaterializedRow>& rows, std::string& block) {
    for (const MaterializedRow& row : rows) {
      if (withOrigin)
        for (const std::string& f : originFieldsOf(row)) (block += f) += '\t';
      for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i) block.push_back('\t');
        appendField(block, row.columns[i]);
      }
      block.push_back('\n');
    }
  };
  // A page's lines go out in one write.
  const auto write = [&](const std::string& block, const PageTally& tally) {
    ++totals.pages;
    totals.rows += tally.rows;
    totals.deleted += tally.deleted;
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    // An output that fails ends the walk: nothing more can be written.
    if (!out) app.stopRequested = 1;
    if (pageDone) pageDone(totals.rows);
  };
  walk.runText(format, write, formatWorkers);
  return totals;
}

int formatWorkersFor(int workers) {
  const int threads = workers > 0 ? workers : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
  // One thread reads and decodes alone: a worker beside it would only wait.
  return threads >= 2 ? threads : 0;
}

bool dumpDatabase(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
                  const std::filesystem::path& folder, std::ostream& err, DamageReport* damage, bool withOrigin,
                  const DumpProgress& progress, bool skipSuspectPages, int workers, DumpOutcome* outcome) {
  DumpOutcome local;
  DumpOutcome& result = outcome != nullptr ? *outcome : local;
  result = DumpOutcome();
  const auto failed = [&](const OutputError& error) {
    if (!result.error) {
      result.error = error;
      err << "vantrelsql-cli: " << error.path << ": " << error.reason << "\n";
    }
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec))
    return failed(OutputError{folder.string(), systemErrorText(ec ? ec.value() : ENOTDIR), ec.value()});
  // The list and the damage report are written last: a folder that holds
  // tables.tsv is a finished dump, so one left by an earlier run goes now.
  std::filesystem::remove(folder / "tables.tsv", ec);
  std::filesystem::remove(folder / "damage.tsv", ec);
  std::filesystem::remove(folder / "recovery.json", ec);
  const bool deletedShown = app.showDeletedRecords != 0;
  std::string list = std::string("object_id\tname\tfile\trows\tpages") + (deletedShown ? "\tdeleted\n" : "\n");

  // A table's definition is built as a worker takes it up, in table order,
  // and dropped once its rows are written: the definitions of large tables
  // list every page, so holding them all would grow with the file.
  struct Table {
    ObjectEntry object;
    std::string stem;
    TableDefinition definition;
    TableTotals totals;
    std::optional<OutputError> error;
  };
  std::vector<Table> tables;
  std::set<std::string> stems;
  for (const ObjectEntry& object : std::vector<ObjectEntry>(catalog.objects)) {
    if (object.typeCode != objtype::kUserTable) continue;
    Table& t = tables.emplace_back();
    t.object = object;
    t.stem = stemOf(object.name);
    if (!stems.insert(t.stem).second) {
      t.stem += "~" + std::to_string(object.objectId);
      stems.insert(t.stem);
    }
  }
  const int tablesTotal = static_cast<int>(tables.size());
  result.tablesTotal = tables.size();

  // One table at a time, on a thread of its own while this one reports
  // progress; its pages are decoded and formatted on the workers. A table
  // takes both processors however the rows are spread over the tables (a
  // database is often one large table and many small ones).
  const int formatWorkers = formatWorkersFor(workers);
  SideBySideTables run;
  // Under the run's lock: the catalog builds each definition into its one
  // current table (the walks read only their own copy).
  run.prepare = [&](std::size_t index) {
    catalog.buildTableDefinition(tables[index].object);
    tables[index].definition = std::move(catalog.current);
    catalog.current = TableDefinition();
  };
  // A table's two files are renamed to their names only once its rows are
  // all written; a stop or a failure leaves neither.
  run.read = [&](std::size_t index, DamageSink* tableDamage, std::atomic<std::int64_t>& rowsSoFar) {
    Table& t = tables[index];
    OutputFile schema;
    OutputFile rows;
    if (!schema.open(folder / (t.stem + ".schema.tsv"))) {
      t.error = schema.error();
      return false;
    }
    if (!rows.open(folder / (t.stem + ".rows.tsv"))) {
      t.error = rows.error();
      return false;
    }
    for (const ColumnDefinition& c : t.definition.columns) schema.write(schemaLineOf(c) + "\n");
    OutputStream rowsOut(rows);
    t.totals = writeRows(
        file, catalog, t.definition, app, rowsOut, tableDamage, withOrigin,
        [&rowsSoFar](std::int64_t n) { rowsSoFar.store(n, std::memory_order_relaxed); }, skipSuspectPages,
        formatWorkers);
    rowsSoFar.store(t.totals.rows, std::memory_order_relaxed);
    t.definition = TableDefinition();
    rowsOut.flush();
    if (!rows.ok() || !schema.ok()) {
      t.error = rows.ok() ? schema.error() : rows.error();
      return false;
    }
    if (app.stopRequested.load() != 0) return false;
    if (!schema.commit()) {
      t.error = schema.error();
      return false;
    }
    if (!rows.commit()) {
      t.error = rows.error();
      std::error_code removed;
      std::filesystem::remove(folder / (t.stem + ".schema.tsv"), removed);
      return false;
    }
    return true;
  };
  run.finish = [&](std::size_t index, bool written) {
    const Table& t = tables[index];
    if (!written) {
      if (t.error) failed(*t.error);
      return false;
    }
    list += std::to_string(t.object.objectId) + "\t" + fieldOf(t.object.name) + "\t" + t.stem + "\t" +
            std::to_string(t.totals.rows) + "\t" + std::to_string(t.totals.pages);
    if (deletedShown) list += "\t" + std::to_string(t.totals.deleted);
    list += "\n";
    result.completed.push_back(wide::toUtf8(t.object.name));
    return true;
  };
  if (progress) {
    progress(0, tablesTotal, 0);
    run.progress = [&](std::size_t done, std::int64_t rows) { progress(static_cast<int>(done), tablesTotal, rows); };
  }
  run.run(tables.size(), 1, app.stopRequested, damage);
  if (result.error) return false;
  if (app.stopRequested.load() != 0) {
    result.stopped = true;
    return false;
  }
  // Where the dump came from, with what it counted.
  Provenance provenance = app.provenance;
  provenance.finished = isoUtcNow();
  provenance.count("tables", static_cast<std::int64_t>(result.completed.size()));
  std::int64_t rowsTotal = 0;
  for (const Table& t : tables) rowsTotal += t.totals.rows;
  provenance.count("rows", rowsTotal);
  if (damage != nullptr) provenance.count("damageEntries", static_cast<std::int64_t>(damage->entries().size()));
  OutputFile origin;
  if (!origin.open(folder / "recovery.json") || !origin.write(provenance.toJson() + "\n") || !origin.commit())
    return failed(*origin.error());
  if (damage != nullptr) {
    OutputFile report;
    if (!report.open(folder / "damage.tsv") || !report.write(provenance.toLines("# ") + damage->toTsv()) ||
        !report.commit())
      return failed(*report.error());
  }
  OutputFile listFile;
  if (!listFile.open(folder / "tables.tsv") || !listFile.write(list) || !listFile.commit())
    return failed(*listFile.error());
  return true;
}

}  // namespace tabledump
