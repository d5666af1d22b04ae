#include "cli/TableDump.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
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

std::string fieldOf(const MaterializedColumn& value) {
  if (value.isNull) return "\\N";
  std::string out;
  for (char c : wide::toUtf8(value.valueText)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out.push_back(c);
    }
  }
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
  MaterializedColumn name(c);
  name.valueText = c.name;
  std::string line = fieldOf(name) + "\t";
  name.valueText = c.typeText;
  line += fieldOf(name) + "\t" + (c.isNullable ? "1" : "0") + "\t" + marks;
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

TableTotals writeRows(const DatabaseFile& file, const Catalog& catalog, const CKelvraTarnwellProjApp& app,
                      std::ostream& out, DamageSink* damage, bool withOrigin,
                      const std::function<void(std::int64_t rows)>& pageDone, bool skipSuspectPages) {
  TableTotals totals;
  TablePageWalk walk(file, catalog, catalog.current, app, nullptr, RowPurpose::TableRows, damage);
  walk.skipSuspectPages = skipSuspectPages;
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    ++totals.pages;
    for (const MaterializedRow& row : rows) {
      std::string line;
      if (withOrigin)
        for (const std::string& f : originFieldsOf(row)) line += f + "\t";
      for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i) line.push_back('\t');
        line += fieldOf(row.columns[i]);
      }
      line.push_back('\n');
      out << line;
      ++totals.rows;
      if (row.origin != RecordOrigin::Live) ++totals.deleted;
    }
    if (pageDone) pageDone(totals.rows);
  });
  return totals;
}

bool dumpDatabase(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
                  const std::filesystem::path& folder, std::ostream& err, DamageReport* damage, bool withOrigin,
                  const DumpProgress& progress, bool skipSuspectPages) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream list(folder / "tables.tsv", std::ios::binary | std::ios::trunc);
  if (!list) {
    err << "vantrelsql-cli: cannot write " << (folder / "tables.tsv").string() << "\n";
    return false;
  }
  const bool deletedShown = app.showDeletedRecords != 0;
  list << "object_id\tname\tfile\trows\tpages" << (deletedShown ? "\tdeleted\n" : "\n");
  std::set<std::string> stems;
  const std::vector<ObjectEntry> objects = catalog.objects;
  const int tablesTotal = static_cast<int>(std::count_if(
      objects.begin(), objects.end(), [](const ObjectEntry& o) { return o.typeCode == objtype::kUserTable; }));
  int tablesDone = 0;
  std::int64_t rowsBefore = 0;
  auto tell = [&](std::int64_t rowsOfTable) {
    if (progress) progress(tablesDone, tablesTotal, rowsBefore + rowsOfTable);
  };
  tell(0);
  for (const ObjectEntry& object : objects) {
    if (app.stopRequested.load()) break;
    if (object.typeCode != objtype::kUserTable) continue;
    std::string stem = stemOf(object.name);
    if (!stems.insert(stem).second) {
      stem += "~" + std::to_string(object.objectId);
      stems.insert(stem);
    }
    catalog.buildTableDefinition(object);
    std::ofstream schema(folder / (stem + ".schema.tsv"), std::ios::binary | std::ios::trunc);
    std::ofstream rows(folder / (stem + ".rows.tsv"), std::ios::binary | std::ios::trunc);
    if (!schema || !rows) {
      err << "vantrelsql-cli: cannot write the files of " << stem << " in " << folder.string() << "\n";
      return false;
    }
    for (const ColumnDefinition& c : catalog.current.columns) schema << schemaLineOf(c) << "\n";
    const TableTotals totals = writeRows(file, catalog, app, rows, damage, withOrigin, tell, skipSuspectPages);
    ++tablesDone;
    rowsBefore += totals.rows;
    tell(0);
    MaterializedColumn name;
    name.valueText = object.name;
    list << object.objectId << "\t" << fieldOf(name) << "\t" << stem << "\t" << totals.rows << "\t" << totals.pages;
    if (deletedShown) list << "\t" << totals.deleted;
    list << "\n";
  }
  if (damage != nullptr) {
    std::ofstream report(folder / "damage.tsv", std::ios::binary | std::ios::trunc);
    report << damage->toTsv();
    if (!report) {
      err << "vantrelsql-cli: cannot write " << (folder / "damage.tsv").string() << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace tabledump
