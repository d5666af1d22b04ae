#include "export/sqlite/SqliteTableNames.h"

#include <set>

#include "common/WideText.h"

namespace {

bool startsWithFolded(const std::u16string& name, const std::u16string& prefix) {
  return sqliteFoldedName(name.substr(0, prefix.size())) == prefix;
}

std::u16string allowedName(const std::u16string& name) {
  if (startsWithFolded(name, u"sqlite_") || startsWithFolded(name, u"_vantrelsql_")) return u"t_" + name;
  return name;
}

}  // namespace

std::u16string schemaNameOf(std::int32_t schemaId) {
  switch (schemaId) {
    case 1:
      return u"dbo";
    case 2:
      return u"guest";
    case 3:
      return u"INFORMATION_SCHEMA";
    case 4:
      return u"sys";
    default:
      return u"schema_" + wide::number(schemaId);
  }
}

std::u16string sqliteFoldedName(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

std::map<std::int32_t, std::u16string> sqliteTableNames(const std::vector<ObjectEntry>& tables) {
  std::map<std::u16string, int> count;
  for (const ObjectEntry& t : tables) ++count[sqliteFoldedName(allowedName(t.name))];
  std::map<std::int32_t, std::u16string> names;
  std::set<std::u16string> taken;
  // Plain names first, so a qualified name can never take one of them.
  for (const ObjectEntry& t : tables) {
    const std::u16string name = allowedName(t.name);
    if (count[sqliteFoldedName(name)] == 1) {
      names[t.objectId] = name;
      taken.insert(sqliteFoldedName(name));
    }
  }
  for (const ObjectEntry& t : tables) {
    if (names.count(t.objectId) != 0) continue;
    std::u16string name = schemaNameOf(t.schemaId) + u"." + t.name;
    // Same schema and name up to case: the object id tells them apart.
    if (taken.count(sqliteFoldedName(name)) != 0) name += u"~" + wide::number(t.objectId);
    names[t.objectId] = name;
    taken.insert(sqliteFoldedName(name));
  }
  return names;
}
