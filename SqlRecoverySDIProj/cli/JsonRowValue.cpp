#include "cli/JsonRowValue.h"

#include "cli/TableDump.h"
#include "common/JsonText.h"
#include "common/TypeClass.h"
#include "common/WideText.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The grammar of a JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const std::string& t, bool integerOnly) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size() || !digit(t[i])) return false;
  if (t[i] == '0')
    ++i;
  else
    while (i < t.size() && digit(t[i])) ++i;
  if (integerOnly) return i == t.size();
  if (i < t.size() && t[i] == '.') {
    if (++i >= t.size() || !digit(t[i])) return false;
    while (i < t.size() && digit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !digit(t[i])) return false;
    while (i < t.size() && digit(t[i])) ++i;
  }
  return i == t.size();
}

}  // namespace

std::string jsonValue(const MaterializedColumn& value) {
  if (value.isNull) return "null";
  const std::string t = wide::toUtf8(value.valueText);
  switch (value.column().typeIndex) {
    case tc::kTinyInt:
    case tc::kSmallInt:
    case tc::kInt:
      if (isJsonNumber(t, true)) return t;
      break;
    case tc::kFloat:
    case tc::kReal:
      if (isJsonNumber(t, false)) return t;
      break;
    case tc::kBit:
      if (t == "True" || t == "1") return "true";
      if (t == "False" || t == "0") return "false";
      break;
    default:
      break;
  }
  return jsonString(t);
}

std::string jsonRowObject(const MaterializedRow& row, bool withOrigin) {
  std::string line = "{";
  if (withOrigin) {
    const auto fields = tabledump::originFieldsOf(row);
    for (std::size_t i = 0; i < fields.size(); ++i)
      line += (i ? "," : "") + jsonString(tabledump::kOriginFieldNames[i]) + ":" +
              (i == 2 ? fields[i] : jsonString(fields[i]));
    if (!row.columns.empty()) line += ",";
  }
  for (std::size_t i = 0; i < row.columns.size(); ++i) {
    const MaterializedColumn& c = row.columns[i];
    line += (i ? "," : "") + jsonString(wide::toUtf8(c.column().name)) + ":" + jsonValue(c);
  }
  return line + "}";
}
