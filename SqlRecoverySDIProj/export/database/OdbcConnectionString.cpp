#include "export/database/OdbcConnectionString.h"

std::u16string odbcQuoted(const std::u16string& value) {
  std::u16string out;
  out.reserve(value.size() + 2);
  out += u'{';
  for (char16_t c : value) {
    if (c == 0) continue;
    out += c;
    if (c == u'}') out += u'}';
  }
  out += u'}';
  return out;
}

std::u16string odbcAttribute(const std::u16string& key, const std::u16string& value) {
  return key + u"=" + odbcQuoted(value) + u";";
}
