#include "export/database/OdbcDiagnostics.h"

#include <vector>

#include "export/database/SecretText.h"

namespace {

const std::u16string kCannotLoadDriver = u"[Driver Manager]Can't open lib";

}  // namespace

DbError odbcError(SQLSMALLINT handleType, SQLHANDLE handle, const std::u16string& fallback,
                  const std::u16string& secret) {
  DbError error;
  error.code = DbErrorCode::Other;
  std::u16string message;
  bool classified = false;
  // A driver lists a handful of records at most; the bound keeps a driver
  // that never answers SQL_NO_DATA from looping.
  for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE && record <= 32; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLWCHAR> text(1024);
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(),
                                  static_cast<SQLSMALLINT>(text.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
      text.resize(static_cast<std::size_t>(length) + 1);
      rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(),
                          static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!odbcSucceeded(rc)) break;
    const std::u16string sqlState(fromOdbcWide(state), 5);
    const std::size_t used = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), text.size() - 1);
    const std::u16string part(fromOdbcWide(text.data()), used);
    if (record == 1) {
      error.sqlState = sqlState;
      error.nativeError = native;
    }
    DbErrorCode code = errorCodeOfSqlState(sqlState);
    // unixODBC reports a driver name it cannot resolve as a general warning
    // about the library it tried to load in its place.
    if (part.find(kCannotLoadDriver) != std::u16string::npos) code = DbErrorCode::ProviderNotFound;
    if (!classified && code != DbErrorCode::Other) {
      error.code = code;
      error.sqlState = sqlState;
      error.nativeError = native;
      classified = true;
    }
    if (!message.empty()) message += u"; ";
    message += part;
  }
  error.message = scrubSecret(message.empty() ? fallback : message, secret);
  return error;
}
