#include "export/database/OdbcRecordset.h"

#include "export/database/OdbcConnection.h"
#include "export/database/OdbcDiagnostics.h"
#include "export/scripts/SqlNames.h"

namespace {

// Above these lengths SQL Server wants the (max) types for a parameter.
constexpr std::size_t kLongestWideParameter = 4000;
constexpr std::size_t kLongestBinaryParameter = 8000;

const std::u16string kNotOpen = u"The recordset is not open.";

// The part of a row that goes into the INSERT: the fields with a value, the
// cast of each (empty: none) and the values to bind.
struct GivenRow {
  std::vector<std::u16string> fields;
  std::vector<std::u16string> casts;
  std::vector<const DbValue*> values;
};

GivenRow givenRow(const std::vector<std::u16string>& fields, const std::vector<DbValue>& values) {
  GivenRow row;
  for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    if (values[i].isEmpty()) continue;
    row.fields.push_back(fields[i]);
    row.casts.push_back(values[i].castType);
    row.values.push_back(&values[i]);
  }
  return row;
}

}  // namespace

OdbcRecordset::~OdbcRecordset() { close(); }

std::u16string OdbcRecordset::insertText(const std::u16string& tableName, const std::vector<std::u16string>& fields,
                                         const std::vector<std::u16string>& castTypes) {
  if (fields.empty()) return u"INSERT INTO " + bracketed(tableName) + u" DEFAULT VALUES";
  std::u16string names;
  std::u16string marks;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      names += u", ";
      marks += u", ";
    }
    names += bracketed(fields[i]);
    const bool cast = i < castTypes.size() && !castTypes[i].empty();
    marks += cast ? u"CAST(? AS " + castTypes[i] + u")" : u"?";
  }
  return u"INSERT INTO " + bracketed(tableName) + u" (" + names + u") VALUES (" + marks + u")";
}

std::u16string OdbcRecordset::statementFor(const std::u16string& tableName, const std::vector<std::u16string>& fields,
                                           const std::vector<DbValue>& values) {
  const GivenRow row = givenRow(fields, values);
  return insertText(tableName, row.fields, row.casts);
}

DbError OdbcRecordset::open(const std::u16string& tableName) {
  close();
  if (!connection_.isOpen()) return DbError::of(DbErrorCode::Other, kNotOpen);
  // The select proves the table is there before the first row is tried.
  const DbError probe = connection_.execute(u"select * from " + bracketed(tableName) + u" where 1=0");
  if (probe.failed()) return probe;
  table_ = tableName;
  open_ = true;
  return DbError::ok();
}

void OdbcRecordset::freeStatement() {
  if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  stmt_ = SQL_NULL_HSTMT;
  prepared_ = false;
  preparedFields_.clear();
  preparedCasts_.clear();
}

DbError OdbcRecordset::addNew(const std::vector<std::u16string>& fields, const std::vector<DbValue>& values) {
  if (!open_ || !connection_.isOpen()) return DbError::of(DbErrorCode::Other, kNotOpen);
  GivenRow given = givenRow(fields, values);
  const std::vector<const DbValue*>& bound = given.values;
  if (!prepared_ || given.fields != preparedFields_ || given.casts != preparedCasts_) {
    freeStatement();
    if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_.handle(), &stmt_))) {
      stmt_ = SQL_NULL_HSTMT;
      return odbcError(SQL_HANDLE_DBC, connection_.handle(), u"No statement could be allocated.");
    }
    std::u16string text = insertText(table_, given.fields, given.casts);
    if (!odbcSucceeded(SQLPrepareW(stmt_, odbcWide(text), static_cast<SQLINTEGER>(text.size())))) {
      DbError error = odbcError(SQL_HANDLE_STMT, stmt_, u"The insert could not be prepared.");
      freeStatement();
      return error;
    }
    preparedFields_ = std::move(given.fields);
    preparedCasts_ = std::move(given.casts);
    prepared_ = true;
  }
  SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
  // Lengths must live until SQLExecute has read them.
  std::vector<SQLLEN> lengths(bound.size());
  static char16_t emptyText[1] = {0};
  static unsigned char emptyBytes[1] = {0};
  for (std::size_t i = 0; i < bound.size(); ++i) {
    const DbValue& value = *bound[i];
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc;
    if (value.kind == DbValue::Kind::Bytes) {
      const std::size_t size = value.bytes.size();
      lengths[i] = static_cast<SQLLEN>(size);
      void* data = size == 0 ? static_cast<void*>(emptyBytes) : const_cast<std::uint8_t*>(value.bytes.data());
      rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_BINARY,
                            size > kLongestBinaryParameter ? SQL_LONGVARBINARY : SQL_VARBINARY, size == 0 ? 1 : size, 0,
                            data, static_cast<SQLLEN>(size), &lengths[i]);
    } else {
      const std::size_t units = value.text.size();
      lengths[i] = static_cast<SQLLEN>(units * sizeof(char16_t));
      void* data = units == 0 ? static_cast<void*>(emptyText) : const_cast<char16_t*>(value.text.data());
      rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                            units > kLongestWideParameter ? SQL_WLONGVARCHAR : SQL_WVARCHAR, units == 0 ? 1 : units, 0,
                            data, lengths[i], &lengths[i]);
    }
    if (!odbcSucceeded(rc)) return odbcError(SQL_HANDLE_STMT, stmt_, u"A value could not be bound.");
  }
  const SQLRETURN rc = SQLExecute(stmt_);
  if (!odbcSucceeded(rc) && rc != SQL_NO_DATA) return odbcError(SQL_HANDLE_STMT, stmt_, u"The row was not inserted.");
  SQLFreeStmt(stmt_, SQL_CLOSE);
  return DbError::ok();
}

void OdbcRecordset::cancelUpdate() {
  // The failed row was never committed; what is left to drop is the
  // statement's pending state, so the next row starts clean.
  if (stmt_ == SQL_NULL_HSTMT) return;
  SQLFreeStmt(stmt_, SQL_CLOSE);
  SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
}

void OdbcRecordset::close() {
  freeStatement();
  open_ = false;
}
