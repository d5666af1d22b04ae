#include "export/scripts/CreateTableText.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputSet.h"
#include "common/PathText.h"
#include "common/WideText.h"
#include "export/scripts/ScriptTextFile.h"
#include "export/scripts/SqlNames.h"

namespace {

bool dropsFromColumnName(char16_t c) { return c >= 1 && c <= 31; }

bool isComputed(const ColumnDefinition& c) { return c.physicalOrdinal == kComputedOrdinal; }

}  // namespace

std::u16string CleanColumnName(const std::u16string& name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t c : name)
    if (!dropsFromColumnName(c)) out += c;
  return out;
}

std::optional<std::u16string> ColumnNamer::nameFor(std::vector<ColumnDefinition>& columns, std::size_t index) {
  ColumnDefinition& column = columns[index];
  if (isComputed(column) && column.valueText.empty()) return std::nullopt;
  std::u16string name = CleanColumnName(column.name);
  if (name.empty()) name = u"Repaircln" + wide::number(static_cast<std::int64_t>(index));
  for (std::size_t other = 0; other < columns.size(); ++other)
    if (other != index && columns[other].name == column.name) columns[other].name += u"_";
  while (taken_.count(name)) name += u"_";
  taken_.insert(name);
  return name;
}

std::vector<std::u16string> columnNamesAsWritten(std::vector<ColumnDefinition> columns) {
  std::vector<std::u16string> names(columns.size());
  ColumnNamer namer;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (auto name = namer.nameFor(columns, i)) names[i] = *name;
  return names;
}

std::u16string BuildCreateTableText(const std::u16string& tableName, std::vector<ColumnDefinition>& columns,
                                    SqlFlavour flavour, CKelvraTarnwellProjApp& app,
                                    std::vector<std::u16string>* writtenNames) {
  app.identityColumnSeen = false;
  if (writtenNames) writtenNames->assign(columns.size(), std::u16string());
  const bool legacy = app.LegacyLayout != 0;
  std::u16string text = u"Create TABLE  " + bracketed(tableName) + u"(";
  std::size_t written = 0;
  ColumnNamer namer;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (app.stopRequested.load() != 0) break;
    const std::optional<std::u16string> name = namer.nameFor(columns, i);
    if (!name) continue;
    const ColumnDefinition& column = columns[i];
    std::u16string clause;
    if (isComputed(column)) {
      clause = u"AS " + column.valueText;
    } else {
      clause = SqlTypeText(column, flavour, app);
      if (column.isRowGuid) clause += u" ROWGUIDCOL ";
      const bool notNull = column.isPrimaryKey || !column.isNullable;
      // Under the 7.0/2000 layout a key or non-nullable column gets neither
      // its identity nor "not null"; a nullable one keeps its identity.
      if (!notNull || !legacy) {
        if (!column.identityText.empty()) {
          clause += u" " + column.identityText;
          app.identityColumnSeen = true;
        }
        if (notNull) clause += u"  not null ";
      }
    }
    text += bracketed(*name) + u" " + clause + u",";
    if (writtenNames) (*writtenNames)[i] = *name;
    ++written;
  }
  while (!text.empty() && text.back() == u',') text.pop_back();
  text += u")";
  if (flavour == SqlFlavour::Script && app.identityColumnSeen)
    text += u"\r\n GO\r\nSET IDENTITY_INSERT " + bracketed(tableName) + u" ON";
  if (written == 0) return {};
  return text;
}

std::u16string WriteTableScriptFile(const std::u16string& tablesFolder, const std::u16string& fileName,
                                    const std::u16string& tableName, const std::u16string& databaseName,
                                    const std::u16string& createText, OutputSet* output) {
  const std::u16string folder = joinPathText(tablesFolder, fileName);
  const std::u16string path = joinPathText(folder, fileName + u".sql");
  const std::u16string text = u"PRINT  ' Processing Table :" + quotedBody(tableName) + u"' \r\n" + u"use [" +
                              databaseName + u"]\r\n go \r\n" + createText;
  if (output != nullptr) {
    if (output->ensureFolder(pathOf(folder))) scriptfile::create(*output, path, text);
  } else {
    scriptfile::ensureFolder(folder);
    scriptfile::create(path, text);
  }
  return path;
}
