#include "export/database/DbError.h"

DbErrorCode errorCodeOfSqlState(const std::u16string& sqlState) {
  if (sqlState.size() != 5) return DbErrorCode::Other;
  // IM002: no data source or driver of that name; IM003: the driver's
  // library is listed but cannot be loaded. Either way the provider is not
  // usable as installed.
  if (sqlState == u"IM002" || sqlState == u"IM003") return DbErrorCode::ProviderNotFound;
  // ODBC 2 drivers report syntax errors as 37000, ODBC 3 ones as 42000; the
  // rest of class 42 (42S01 object exists, 42S02 not found, ...) is the same
  // kind of error in the statement text.
  if (sqlState == u"37000" || sqlState.compare(0, 2, u"42") == 0) return DbErrorCode::CommandText;
  if (sqlState.compare(0, 2, u"23") == 0) return DbErrorCode::IntegrityViolation;
  return DbErrorCode::Other;
}
