#include "export/database/OdbcConnection.h"

#include "export/database/OdbcConnectionString.h"
#include "export/database/OdbcDiagnostics.h"
#include "export/database/OdbcRecordset.h"
#include "export/database/SecretText.h"

namespace {

const std::u16string kNoDriverManager = u"The ODBC driver manager could not be initialised.";
const std::u16string kNotOpen = u"The connection is not open.";

}  // namespace

OdbcConnection::OdbcConnection(int loginTimeoutSeconds) {
  if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
    env_ = SQL_NULL_HENV;
    return;
  }
  if (!odbcSucceeded(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !odbcSucceeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
    dbc_ = SQL_NULL_HDBC;
    return;
  }
  // Without it a server that drops the packets keeps the caller waiting for
  // the driver's own default, which may be forever.
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
}

OdbcConnection::~OdbcConnection() {
  close();
  if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

DbError OdbcConnection::open(const std::u16string& connectionString, const std::u16string& user,
                             const std::u16string& password) {
  if (dbc_ == SQL_NULL_HDBC) return DbError::of(DbErrorCode::Other, kNoDriverManager);
  if (connected_) close();
  std::u16string full = connectionString;
  if (!user.empty()) full += odbcAttribute(u"UID", user) + odbcAttribute(u"PWD", password);
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, odbcWide(full), static_cast<SQLSMALLINT>(full.size()), nullptr,
                                         0, &outLength, SQL_DRIVER_NOPROMPT);
  wipeSecret(full);
  if (!odbcSucceeded(rc)) return odbcError(SQL_HANDLE_DBC, dbc_, u"The connection could not be opened.", password);
  connected_ = true;
  return DbError::ok();
}

DbError OdbcConnection::execute(const std::u16string& text) {
  if (!connected_) return DbError::of(DbErrorCode::Other, kNotOpen);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)))
    return odbcError(SQL_HANDLE_DBC, dbc_, u"No statement could be allocated.");
  std::u16string statement = text;
  SQLRETURN rc = SQLExecDirectW(stmt, odbcWide(statement), static_cast<SQLINTEGER>(statement.size()));
  DbError result;
  if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) {
    result = odbcError(SQL_HANDLE_STMT, stmt, u"The statement failed.");
  } else {
    // A batch reports the errors of its later statements only as the
    // results are walked; an unread error would pass for success.
    for (int guard = 0; guard < 100000; ++guard) {
      rc = SQLMoreResults(stmt);
      if (rc == SQL_NO_DATA) break;
      if (!odbcSucceeded(rc)) {
        result = odbcError(SQL_HANDLE_STMT, stmt, u"The statement failed.");
        break;
      }
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return result;
}

void OdbcConnection::close() {
  if (!connected_) return;
  SQLDisconnect(dbc_);
  connected_ = false;
}

std::unique_ptr<Recordset> OdbcConnection::createRecordset() { return std::make_unique<OdbcRecordset>(*this); }
