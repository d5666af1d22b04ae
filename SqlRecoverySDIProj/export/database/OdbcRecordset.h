#pragma once
// The insertion recordset over ODBC: open checks that the table answers a
// select; addNew runs a prepared "INSERT INTO [t] ([c1], ...) VALUES (?, ...)"
// over the columns the row gives a value, with strings bound as wide text
// and byte arrays as binary. The statement is prepared again only when the
// set of given columns changes from one row to the next.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "export/database/Recordset.h"

class OdbcConnection;

class OdbcRecordset : public Recordset {
 public:
  explicit OdbcRecordset(OdbcConnection& connection) : connection_(connection) {}
  ~OdbcRecordset() override;
  OdbcRecordset(const OdbcRecordset&) = delete;
  OdbcRecordset& operator=(const OdbcRecordset&) = delete;

  DbError open(const std::u16string& tableName) override;
  DbError addNew(const std::vector<std::u16string>& fields, const std::vector<DbValue>& values) override;
  void cancelUpdate() override;
  void close() override;

  // The INSERT text for the given fields of the table (bracketed names with
  // "]" doubled; DEFAULT VALUES when no field is given).
  static std::u16string insertText(const std::u16string& tableName, const std::vector<std::u16string>& fields);

 private:
  void freeStatement();

  OdbcConnection& connection_;
  std::u16string table_;
  bool open_ = false;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::vector<std::u16string> preparedFields_;
  bool prepared_ = false;
};
