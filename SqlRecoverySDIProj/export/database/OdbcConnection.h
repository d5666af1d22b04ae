#pragma once
// Connection over the ODBC driver manager. Each connection owns its own
// environment handle, so connections of different threads share nothing.

#include <sql.h>
#include <sqlext.h>

#include "export/database/Connection.h"

class OdbcConnection : public Connection {
 public:
  // loginTimeoutSeconds bounds the wait for a server that does not answer.
  explicit OdbcConnection(int loginTimeoutSeconds);
  ~OdbcConnection() override;
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  DbError open(const std::u16string& connectionString, const std::u16string& user,
               const std::u16string& password) override;
  DbError execute(const std::u16string& text) override;
  void close() override;
  // The recordset uses this connection and must be closed before it.
  std::unique_ptr<Recordset> createRecordset() override;

  SQLHDBC handle() const { return dbc_; }
  bool isOpen() const { return connected_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};
