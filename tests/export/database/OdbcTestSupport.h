#pragma once
// The SQLite ODBC driver as a real driver for the data-access tests: its
// registered name when the driver manager lists it, else its library path
// (the driver manager loads a driver named by path without any odbcinst.ini).
// Plus a small reader for checking what a test wrote.

#include <sql.h>
#include <sqlext.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/PathText.h"
#include "export/database/OdbcConnectionString.h"
#include "export/database/OdbcDataAccess.h"

namespace odbctest {

// unixODBC hands the statement text of the W functions to a driver without
// them (the SQLite driver is one) in the character set of the process's
// LC_CTYPE; under the "C" locale every character outside ASCII is cut to its
// low byte, so "表" reaches SQLite as "h". A test that names tables or
// columns outside ASCII runs under UTF-8, as a desktop session does, and
// puts the locale back when it ends.
class Utf8CharacterSet {
 public:
  Utf8CharacterSet() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  ~Utf8CharacterSet() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  Utf8CharacterSet(const Utf8CharacterSet&) = delete;
  Utf8CharacterSet& operator=(const Utf8CharacterSet&) = delete;

 private:
  std::string saved_;
};

inline std::optional<std::u16string> sqliteDriver() {
  OdbcDataAccess access;
  for (const std::u16string& name : access.installedDrivers())
    if (name == u"SQLite3") return name;
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                           "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so"})
    if (std::filesystem::exists(path)) return pathText(path);
  return std::nullopt;
}

// The SQLite driver reads its own attributes without the braces of ODBC
// quoting, so the file path goes in bare (test folders hold no ";").
inline std::u16string sqliteConnectionString(const std::u16string& driver, const std::filesystem::path& file) {
  return odbcAttribute(u"Driver", driver) + u"Database=" + pathText(file) + u";";
}

// One column of every row of a query, as wide text (binary columns as raw
// bytes, each byte one unit); nullopt for NULL.
inline std::vector<std::optional<std::u16string>> column(const std::u16string& connectionString, std::u16string query,
                                                         bool binary = false) {
  std::vector<std::optional<std::u16string>> out;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::u16string cs = connectionString;
  if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()),
                                      static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (SQL_SUCCEEDED(
            SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(query.data()), static_cast<SQLINTEGER>(query.size())))) {
      while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        std::vector<unsigned char> buffer(1 << 20);
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, 1, binary ? SQL_C_BINARY : SQL_C_WCHAR, buffer.data(),
                                        static_cast<SQLLEN>(buffer.size()), &length);
        if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) {
          out.emplace_back(std::nullopt);
          continue;
        }
        std::u16string value;
        if (binary) {
          for (SQLLEN i = 0; i < length; ++i) value += static_cast<char16_t>(buffer[static_cast<std::size_t>(i)]);
        } else {
          value.assign(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(length) / 2);
        }
        out.emplace_back(value);
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

// The SQLite driver writes every statement it prepares, and the parameters
// bound to it, to the file its Tracefile attribute names
// ("-- sqlite3_prepare_v2: TEXT", then "-- parameter N: 'VALUE'", a binary
// one as "[BLOB]"): what a test sent, as the driver received it.
inline std::u16string withTrace(const std::u16string& connectionString, const std::filesystem::path& trace) {
  return connectionString + u"Tracefile=" + pathText(trace) + u";";
}

struct TracedStatement {
  std::string text;
  std::vector<std::string> parameters;  // as traced, quotes included
  bool operator==(const TracedStatement&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TracedStatement& s) {
  out << s.text << " <-";
  for (const std::string& p : s.parameters) out << " " << p;
  return out;
}

// The traced statements that begin with prefix, in the order they ran, each
// with its parameters (values of one line each).
inline std::vector<TracedStatement> tracedStatements(const std::filesystem::path& trace, const std::string& prefix) {
  const std::string statementMark = "-- sqlite3_prepare_v2: ";
  const std::string parameterMark = "-- parameter ";
  std::vector<TracedStatement> out;
  std::ifstream in(trace, std::ios::binary);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(statementMark, 0) == 0) {
      const std::string text = line.substr(statementMark.size());
      inside = text.rfind(prefix, 0) == 0;
      if (inside) out.push_back({text, {}});
    } else if (inside && line.rfind(parameterMark, 0) == 0) {
      const std::size_t colon = line.find(": ");
      out.back().parameters.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
  }
  return out;
}

}  // namespace odbctest
