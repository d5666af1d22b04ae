// vantrelsql-cli schema FILE TABLE: a table's columns with their types, keys
// and references, then its keys, indexes, foreign keys and constraints.

#include "catalog/ObjectTypes.h"
#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"

namespace {

std::string utf8(const std::u16string& s) { return wide::toUtf8(s); }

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

const char* actionText(std::uint8_t action) {
  switch (action) {
    case 1: return "CASCADE";
    case 2: return "SET NULL";
    case 3: return "SET DEFAULT";
    default: return "NO ACTION";
  }
}

}  // namespace

int runSchemaCommand(CliContext& ctx) {
  if (ctx.options.args.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: schema FILE TABLE\n";
    return 2;
  }
  CatalogCliSession session;
  if (!session.open(ctx.options.args[0], ctx.app, ctx.err, ctx.options.snapshot)) return 1;
  Catalog& catalog = *session.catalog;
  const std::u16string name = wide::fromUtf8(ctx.options.args[1]);
  ObjectEntry object = catalog.findObject(name, objtype::kUserTable);
  if (object.objectId == -1) object = catalog.findObject(name, objtype::kSystemTable);
  if (object.objectId == -1) {
    ctx.err << "vantrelsql-cli: no table named " << ctx.options.args[1] << "\n";
    return 1;
  }
  auto columns = catalog.buildTableDefinition(object);
  const auto& def = catalog.current;
  ctx.out << "Table " << utf8(object.name) << " (" << utf8(object.typeCode) << ", object id " << object.objectId
          << ", stored rows " << catalog.storedRowCount(object.objectId) << ", pages " << def.tablePages.size()
          << ")\n";
  ctx.out << "Columns:\n";
  for (const auto& c : columns) {
    ctx.out << "  " << c.columnId << "\t" << utf8(c.name) << "\t" << utf8(c.typeText) << "\t"
            << (c.isNullable ? "NULL" : "NOT NULL");
    if (!c.identityText.empty()) ctx.out << "\t" << utf8(c.identityText);
    std::string marks = columnMarks(c);
    if (!marks.empty()) ctx.out << "\t" << marks;
    ctx.out << "\n";
  }
  for (const auto& idx : catalog.keysAndIndexes) {
    if (idx.tableObjectId != object.objectId) continue;
    const char* kind = idx.isPrimaryKey ? "PRIMARY KEY" : idx.isUniqueConstraint ? "UNIQUE" : "INDEX";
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
      ctx.out << (first ? " INCLUDE (" : ", ") << utf8(k.name);
      first = false;
    }
    ctx.out << (first ? "" : ")") << "\n";
  }
  for (const auto& fk : catalog.foreignKeys) {
    if (fk.referencingObjectId != object.objectId) continue;
    ctx.out << "FOREIGN KEY " << utf8(fk.name) << " (";
    for (std::size_t i = 0; i < fk.columns.size(); ++i) ctx.out << (i ? ", " : "") << utf8(fk.columns[i].referencingColumn);
    ctx.out << ") REFERENCES " << utf8(fk.referencedTable) << " (";
    for (std::size_t i = 0; i < fk.columns.size(); ++i) ctx.out << (i ? ", " : "") << utf8(fk.columns[i].referencedColumn);
    ctx.out << ") ON DELETE " << actionText(fk.deleteAction) << " ON UPDATE " << actionText(fk.updateAction) << "\n";
  }
  for (const auto& c : catalog.constraints) {
    if (c.parentObjectId != object.objectId) continue;
    ctx.out << (c.typeCode == objtype::kCheck ? "CHECK " : "DEFAULT ") << utf8(c.name);
    if (!c.columnName.empty()) ctx.out << " ON " << utf8(c.columnName);
    ctx.out << " " << utf8(catalog.moduleTextOf(c.objectId)) << "\n";
  }
  return 0;
}
