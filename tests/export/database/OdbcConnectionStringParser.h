#pragma once
// Reads an ODBC connection string the way a driver manager does (key=value
// pairs separated by ";", a value in braces runs to the "}" that is not
// doubled), so tests can see which attributes a built string really holds.

#include <string>
#include <utility>
#include <vector>

namespace odbctest {

inline std::vector<std::pair<std::u16string, std::u16string>> parseConnectionString(const std::u16string& text) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t eq = text.find(u'=', at);
    if (eq == std::u16string::npos) break;
    std::u16string key = text.substr(at, eq - at);
    std::u16string value;
    at = eq + 1;
    if (at < text.size() && text[at] == u'{') {
      ++at;
      while (at < text.size()) {
        if (text[at] == u'}') {
          if (at + 1 < text.size() && text[at + 1] == u'}') {
            value += u'}';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        value += text[at++];
      }
      if (at < text.size() && text[at] == u';') ++at;
    } else {
      const std::size_t semi = text.find(u';', at);
      value = text.substr(at, semi == std::u16string::npos ? std::u16string::npos : semi - at);
      at = semi == std::u16string::npos ? text.size() : semi + 1;
    }
    out.emplace_back(key, value);
  }
  return out;
}

}  // namespace odbctest
