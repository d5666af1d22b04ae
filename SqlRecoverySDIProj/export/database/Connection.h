#pragma once
// A connection to the target server, with the operations the live export
// needs: open, execute one batch, close, and a recordset for inserting rows.
// A connection belongs to the thread that created it.

#include <memory>
#include <string>

#include "export/database/DbError.h"
#include "export/database/Recordset.h"

class Connection {
 public:
  virtual ~Connection() = default;
  // connectionString names the driver, server and database (built by
  // ConnectionStrings, without credentials). A non-empty user means SQL
  // Server authentication with user and password; the password is used for
  // this call only and never appears in an error text.
  virtual DbError open(const std::u16string& connectionString, const std::u16string& user,
                       const std::u16string& password) = 0;
  // Runs one Transact-SQL batch (no "GO") as text.
  virtual DbError execute(const std::u16string& text) = 0;
  virtual void close() = 0;
  // A new, closed recordset on this connection.
  virtual std::unique_ptr<Recordset> createRecordset() = 0;
};
