#pragma once
// The outcome of one data-access call: success, or an error with the kind the
// export tells apart, the driver's SQLSTATE and its message.

#include <cstdint>
#include <string>

enum class DbErrorCode {
  None,
  // The statement text was refused (syntax, an object that already exists).
  CommandText,
  // The driver of the chosen provider is not installed.
  ProviderNotFound,
  // A row broke a key or constraint.
  IntegrityViolation,
  // Anything else: the server did not answer, the login failed, ...
  Other,
};

struct DbError {
  DbErrorCode code = DbErrorCode::None;
  std::u16string sqlState;
  std::int32_t nativeError = 0;
  // The driver's description, never holding the password of the connection.
  std::u16string message;

  bool failed() const { return code != DbErrorCode::None; }
  static DbError ok() { return {}; }
  static DbError of(DbErrorCode code, std::u16string message, std::u16string sqlState = {}) {
    return {code, std::move(sqlState), 0, std::move(message)};
  }
};

// The kind of a SQLSTATE: 42xxx and 37000 command text, IM002 and IM003
// provider not found, 23xxx integrity violation, the rest Other.
DbErrorCode errorCodeOfSqlState(const std::u16string& sqlState);
