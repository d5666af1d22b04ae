#pragma once
// The SQLite ODBC driver as a real driver for the data-access tests: its
// registered name when the driver manager lists it, else its library path
// (the driver manager loads a driver named by path without any odbcinst.ini).
// Plus a small reader for checking what a test wrote.

#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/PathText.h"
#include "export/database/OdbcConnectionString.h"
#include "export/database/OdbcDataAccess.h"

namespace odbctest {

inline std::optional<std::u16string> sqliteDriver() {
  OdbcDataAccess access;
  for (const std::u16string& name : access.installedDrivers())
    if (name == u"SQLite3") return name;
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                           "/usr/lib/odbc/libsqlite3odbc.so"})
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
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(query.data()),
                                     static_cast<SQLINTEGER>(query.size())))) {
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

}  // namespace odbctest
