// vantrelsql-cli schema FILE TABLE [--json]: a table's columns with their
// types as T-SQL writes them, keys and references, then its keys, indexes,
// foreign keys and constraints; with --json the same as one JSON object.

#include <ostream>

#include "catalog/ColumnTypeName.h"
#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/JsonText.h"
#include "common/WideText.h"
#include "export/scripts/SqlTypeText.h"

namespace {

std::string utf8(const std::u16string& s) { return wide::toUtf8(s); }

// Space-separated tags in a fixed order, e.g. a key that also references gives "PK FK->T.C"; a
// computed column ends with "AS " and its expression from valueText.
std::string columnMarks(const ColumnDefinition& c) {
  std::string marks;
  auto add = [&](const std::string& m) { marks += (marks.empty() ? "" : " ") + m; };
  if (c.isPrimaryKey) add("PK");
  if (c.isUniqueConstraintKey) add("UQ");
  if (c.isUniqueIndexKey) add("UNIQUE-INDEX");
  if (c.isRowGuid) add("ROWGUIDCOL");
  if (c.isSparse) add("SPARSE");
  if (c.isForeignKey) add("FK->" + utf8(c.referencedTable) + "." + utf8(c.referencedColumn));
  if (c.physicalOrdinal == kComputedOrdinal) add("AS " + utf8(c.valueText));
  return marks;
}

// Codes 1 to 3 name a referential action; any other code, 0 included, prints as NO ACTION.
const char* actionText(std::uint8_t action) {
  switch (action) {
    case 1:
      return "CASCADE";
    case 2:
      return "SET NULL";
    case 3:
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

// A UTF-16 name as a quoted JSON string.
std::string text(const std::u16string& s) { return jsonString(utf8(s)); }
const char* boolean(bool b) { return b ? "true" : "false"; }

// The stored byte length, -1 for max: the column's own, else the one in its
// type text (7.0/2000 catalogs fill only the text).
std::int64_t storedLength(const ColumnDefinition& c) {
  // A stored -1 is nonzero and passes through unchanged as max.
  return c.maxLength != 0 ? c.maxLength : declaredLengthOf(c.typeText).bytes;
}

// "identity(seed,increment)" as {"seed":..,"increment":..}, both as texts
// (a seed may be a decimal of 38 digits); null without identity.
std::string identityJson(const ColumnDefinition& c) {
  const std::u16string& t = c.identityText;
  // The comma is looked for after the '(' and the ')' is the last one. Example: "identity(1,1)"
  // gives '(' at 8, ',' at 10 and ')' at 12, so seed "1" and increment "1".
  const std::size_t open = t.find(u'('), comma = t.find(u',', open), close = t.rfind(u')');
  // Text that does not parse this way goes out whole as {"text":...}; an empty text gives null.
  if (t.empty() || open == std::u16string::npos || comma == std::u16string::npos || close == std::u16string::npos ||
      close < comma)
    return t.empty() ? "null" : "{\"text\":" + text(t) + "}";
  return "{\"seed\":" + text(t.substr(open + 1, comma - open - 1)) +
         ",\"increment\":" + text(t.substr(comma + 1, close - comma - 1)) + "}";
}

// Builds one column's JSON object with fixed keys; computed carries the expression or null, and
// references is null unless the column is a foreign key.
std::string columnJson(const ColumnDefinition& c) {
  const bool computed = c.physicalOrdinal == kComputedOrdinal;
  std::string o = "{\"id\":" + std::to_string(c.columnId) + ",\"name\":" + text(c.name) +
                  ",\"type\":" + text(columnTypeName(c)) + ",\"maxLength\":" + std::to_string(storedLength(c)) +
                  ",\"precision\":" + std::to_string(c.precision) + ",\"scale\":" + std::to_string(c.scale) +
                  ",\"nullable\":" + boolean(c.isNullable) + ",\"identity\":" + identityJson(c) +
                  ",\"computed\":" + (computed ? text(c.valueText) : std::string("null")) +
                  ",\"primaryKey\":" + boolean(c.isPrimaryKey) + ",\"unique\":" + boolean(c.isUniqueConstraintKey) +
                  ",\"uniqueIndex\":" + boolean(c.isUniqueIndexKey) + ",\"rowGuid\":" + boolean(c.isRowGuid) +
                  ",\"sparse\":" + boolean(c.isSparse) + ",\"references\":";
  o += c.isForeignKey ? "{\"table\":" + text(c.referencedTable) + ",\"column\":" + text(c.referencedColumn) + "}"
                      : std::string("null");
  return o + "}";
}

void writeJson(std::ostream& out, const Catalog& catalog, const ObjectEntry& object,
               const std::vector<ColumnDefinition>& columns) {
  // Trailing spaces are cut from the type code; a code of only spaces becomes "", because
  // find_last_not_of gives npos and npos + 1 wraps to 0.
  out << "{\"table\":" << text(object.name) << ",\"objectId\":" << object.objectId
      << ",\"type\":" << jsonString(utf8(object.typeCode).substr(0, utf8(object.typeCode).find_last_not_of(' ') + 1))
      << ",\"storedRows\":" << catalog.storedRowCount(object.objectId)
      << ",\"pages\":" << catalog.current.tablePages.size() << ",\"columns\":[";
  for (std::size_t i = 0; i < columns.size(); ++i) out << (i ? "," : "") << columnJson(columns[i]);
  out << "],\"indexes\":[";
  bool first = true;
  // Only this table's keys and indexes; PRIMARY KEY wins over UNIQUE, which wins over INDEX.
  for (const auto& idx : catalog.keysAndIndexes) {
    if (idx.tableObjectId != object.objectId) continue;
    const char* kind = idx.isPrimaryKey ? "PRIMARY KEY" : idx.isUniqueConstraint ? "UNIQUE" : "INDEX";
    out << (first ? "" : ",") << "{\"name\":" << text(idx.name) << ",\"kind\":\"" << kind
        << "\",\"clustered\":" << boolean(idx.isClustered) << ",\"unique\":" << boolean(idx.isUnique)
        << ",\"columns\":[";
    bool firstKey = true;
    for (const auto& k : idx.columns) {
      // Key and included columns are split by two passes over one list, each keeping the stored
      // order.
      if (k.included) continue;
      out << (firstKey ? "" : ",") << "{\"name\":" << text(k.name) << ",\"descending\":" << boolean(k.descending)
          << "}";
      firstKey = false;
    }
    out << "],\"include\":[";
    firstKey = true;
    for (const auto& k : idx.columns) {
      if (!k.included) continue;
      out << (firstKey ? "" : ",") << text(k.name);
      firstKey = false;
    }
    out << "]}";
    first = false;
  }
  out << "],\"foreignKeys\":[";
  first = true;
  // Both column arrays come from the same pairs, so position i of each belongs to the same link.
  for (const auto& fk : catalog.foreignKeys) {
    if (fk.referencingObjectId != object.objectId) continue;
    out << (first ? "" : ",") << "{\"name\":" << text(fk.name) << ",\"columns\":[";
    for (std::size_t i = 0; i < fk.columns.size(); ++i) out << (i ? "," : "") << text(fk.columns[i].referencingColumn);
    out << "],\"referencedTable\":" << text(fk.referencedTable) << ",\"referencedColumns\":[";
    for (std::size_t i = 0; i < fk.columns.size(); ++i) out << (i ? "," : "") << text(fk.columns[i].referencedColumn);
    out << "],\"onDelete\":\"" << actionText(fk.deleteAction) << "\",\"onUpdate\":\"" << actionText(fk.updateAction)
        << "\"}";
    first = false;
  }
  out << "],\"constraints\":[";
  first = true;
  // Every constraint that is not a check is labelled DEFAULT; its definition is the module text
  // stored under its own object id.
  for (const auto& c : catalog.constraints) {
    if (c.parentObjectId != object.objectId) continue;
    out << (first ? "" : ",") << "{\"kind\":\"" << (c.typeCode == objtype::kCheck ? "CHECK" : "DEFAULT")
        << "\",\"name\":" << text(c.name)
        << ",\"column\":" << (c.columnName.empty() ? std::string("null") : text(c.columnName))
        << ",\"definition\":" << text(catalog.moduleTextOf(c.objectId)) << "}";
    first = false;
  }
  out << "]}\n";
}

}  // namespace

// The words must be exactly FILE and TABLE; JSON output is chosen only by ctx.options.json.
// Returns 2 on usage, 1 when the file or table is not found, and 0 otherwise.
int runSchemaCommand(CliContext& ctx) {
  const std::vector<std::string>& words = ctx.options.args;
  if (words.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: schema FILE TABLE [--json]\n";
    return 2;
  }
  CatalogCliSession session;
  if (!session.open(words[0], ctx.app, ctx.err, ctx.options.snapshot)) return 1;
  Catalog& catalog = *session.catalog;
  const std::u16string name = wide::fromUtf8(words[1]);
  // A user table of that name is looked for first, then a system table; an objectId of -1 means
  // none was found.
  ObjectEntry object = catalog.findObject(name, objtype::kUserTable);
  if (object.objectId == -1) object = catalog.findObject(name, objtype::kSystemTable);
  if (object.objectId == -1) {
    ctx.err << "vantrelsql-cli: no table named " << words[1] << "\n";
    return 1;
  }
  // Returns the columns and leaves the definition in catalog.current, which def reads for the page
  // count.
  auto columns = catalog.buildTableDefinition(object);
  const auto& def = catalog.current;
  if (ctx.options.json) {
    writeJson(ctx.out, catalog, object, columns);
    return 0;
  }
  // The type code prints as stored here, trailing spaces included, while the JSON form trims it.
  ctx.out << "Table " << utf8(object.name) << " (" << utf8(object.typeCode) << ", object id " << object.objectId
          << ", stored rows " << catalog.storedRowCount(object.objectId) << ", pages " << def.tablePages.size()
          << ")\n";
  ctx.out << "Columns:\n";
  for (const auto& c : columns) {
    ctx.out << "  " << c.columnId << "\t" << utf8(c.name) << "\t" << utf8(columnTypeName(c)) << "\t"
            << (c.isNullable ? "NULL" : "NOT NULL");
    if (!c.identityText.empty()) ctx.out << "\t" << utf8(c.identityText);
    std::string marks = columnMarks(c);
    if (!marks.empty()) ctx.out << "\t" << marks;
    ctx.out << "\n";
  }
  for (const auto& idx : catalog.keysAndIndexes) {
    if (idx.tableObjectId != object.objectId) continue;
    const char* kind = idx.isPrimaryKey ? "PRIMARY KEY" : idx.isUniqueConstraint ? "UNIQUE" : "INDEX";
    // UNIQUE is added only to a plain unique index, since a primary key or unique constraint
    // already implies it.
    ctx.out << kind << " " << utf8(idx.name) << (idx.isClustered ? " CLUSTERED" : " NONCLUSTERED")
            << (idx.isUnique && !idx.isPrimaryKey && !idx.isUniqueConstraint ? " UNIQUE" : "") << " (";
    bool first = true;
    for (const auto& k : idx.columns) {
      if (k.included) continue;
      ctx.out << (first ? "" : ", ") << utf8(k.name) << (k.descending ? " DESC" : "");
      first = false;
    }
    ctx.out << ")";
    first = true;
    for (const auto& k : idx.columns) {
      if (!k.included) continue;
      // INCLUDE ( opens with the first included column; when there is none, first stays true and
      // nothing is closed on the next line.
      ctx.out << (first ? " INCLUDE (" : ", ") << utf8(k.name);
      first = false;
    }
    ctx.out << (first ? "" : ")") << "\n";
  }
  for (const auto& fk : catalog.foreignKeys) {
    if (fk.referencingObjectId != object.objectId) continue;
    ctx.out << "FOREIGN KEY " << utf8(fk.name) << " (";
    for (std::size_t i = 0; i < fk.columns.size(); ++i)
      ctx.out << (i ? ", " : "") << utf8(fk.columns[i].referencingColumn);
    ctx.out << ") REFERENCES " << utf8(fk.referencedTable) << " (";
    for (std::size_t i = 0; i < fk.columns.size(); ++i)
      ctx.out << (i ? ", " : "") << utf8(fk.columns[i].referencedColumn);
    ctx.out << ") ON DELETE " << actionText(fk.deleteAction) << " ON UPDATE " << actionText(fk.updateAction) << "\n";
  }
  for (const auto& c : catalog.constraints) {
    if (c.parentObjectId != object.objectId) continue;
    ctx.out << (c.typeCode == objtype::kCheck ? "CHECK " : "DEFAULT ") << utf8(c.name);
    if (!c.columnName.empty()) ctx.out << " ON " << utf8(c.columnName);
    // The definition text follows the name and, when there is one, the column.
    ctx.out << " " << utf8(catalog.moduleTextOf(c.objectId)) << "\n";
  }
  return 0;
}
