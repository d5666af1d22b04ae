#pragma once
// The insertion recordset over ODBC: open checks that the table answers a
// select; addNew runs a prepared "INSERT INTO [t] ([c1], ...) VALUES (?, ...)"
// over the columns the row gives a value, with strings bound as wide text
// and byte arrays as binary. A sql_variant value's marker is
// "CAST(? AS <its base type>)", so the server stores the variant with the
// type the source held, not as the parameter's nvarchar. The statement is
// prepared again only when the set of given columns or the cast types change
// from one row to the next.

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
  // "]" doubled; DEFAULT VALUES when no field is given). castTypes, when not
  // empty, parallels fields: a non-empty entry makes that field's marker
  // "CAST(? AS <type>)".
  static std::u16string insertText(const std::u16string& tableName, const std::vector<std::u16string>& fields,
                                   const std::vector<std::u16string>& castTypes = {});
  // The statement addNew prepares for a row: the fields whose value is not
  // Empty, each marker cast to its value's castType where it has one.
  static std::u16string statementFor(const std::u16string& tableName, const std::vector<std::u16string>& fields,
                                     const std::vector<DbValue>& values);

 private:
  void freeStatement();

  OdbcConnection& connection_;
  std::u16string table_;
  bool open_ = false;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::vector<std::u16string> preparedFields_;
  std::vector<std::u16string> preparedCasts_;
  bool prepared_ = false;
};
