#include "export/database/OdbcDataAccess.h"

#include <sql.h>
#include <sqlext.h>

#include "export/database/OdbcConnection.h"
#include "export/database/OdbcDiagnostics.h"

namespace {

// An environment for one listing, freed on every path.
class ListingEnvironment {
 public:
  ListingEnvironment() {
    if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
      env_ = SQL_NULL_HENV;
      return;
    }
    if (!odbcSucceeded(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      env_ = SQL_NULL_HENV;
    }
  }
  ~ListingEnvironment() {
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  ListingEnvironment(const ListingEnvironment&) = delete;
  ListingEnvironment& operator=(const ListingEnvironment&) = delete;
  SQLHENV get() const { return env_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
};

// The driver manager holds a few dozen entries; the bound only guards
// against a manager that never answers SQL_NO_DATA.
constexpr int kMostEntries = 10000;

}  // namespace

std::unique_ptr<Connection> OdbcDataAccess::createConnection() {
  return std::make_unique<OdbcConnection>(loginTimeout_);
}

std::vector<std::u16string> OdbcDataAccess::installedDrivers() {
  std::vector<std::u16string> names;
  ListingEnvironment env;
  if (env.get() == SQL_NULL_HENV) return names;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (int i = 0; i < kMostEntries; ++i) {
    SQLWCHAR name[512] = {};
    SQLWCHAR attributes[4096] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    const SQLRETURN rc = SQLDriversW(env.get(), direction, name, 512, &nameLength, attributes, 4096, &attributesLength);
    if (!odbcSucceeded(rc)) break;
    names.emplace_back(fromOdbcWide(name));
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

std::vector<std::u16string> OdbcDataAccess::dataSources() {
  std::vector<std::u16string> names;
  ListingEnvironment env;
  if (env.get() == SQL_NULL_HENV) return names;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (int i = 0; i < kMostEntries; ++i) {
    SQLWCHAR name[512] = {};
    SQLWCHAR description[1024] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    const SQLRETURN rc =
        SQLDataSourcesW(env.get(), direction, name, 512, &nameLength, description, 1024, &descriptionLength);
    if (!odbcSucceeded(rc)) break;
    names.emplace_back(fromOdbcWide(name));
    direction = SQL_FETCH_NEXT;
  }
  return names;
}
