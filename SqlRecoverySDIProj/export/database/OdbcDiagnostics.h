#pragma once
// Turning the diagnostic records of an ODBC handle into a DbError.

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "export/database/DbError.h"

// The records of handle joined into one message ("; " between records); the
// code comes from the first record whose SQLSTATE names a known kind, else
// Other. secret is scrubbed from the message. A failed call without any
// record gives fallback as the message.
DbError odbcError(SQLSMALLINT handleType, SQLHANDLE handle, const std::u16string& fallback,
                  const std::u16string& secret = {});

inline bool odbcSucceeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// UTF-16 text as the driver manager's wide characters (unixODBC's SQLWCHAR
// is 16 bits wide, the same units as char16_t).
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide character must be UTF-16");
inline SQLWCHAR* odbcWide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }
inline const char16_t* fromOdbcWide(const SQLWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
