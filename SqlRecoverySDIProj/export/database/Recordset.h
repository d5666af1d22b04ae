#pragma once
// The insertion side of a recordset: opened over one table, each addNew
// inserts one row at once.

#include <string>
#include <vector>

#include "export/database/DbError.h"
#include "export/database/DbValue.h"

class Recordset {
 public:
  virtual ~Recordset() = default;
  // Opens the rows of the table (the bare name; the implementation brackets
  // it). Fails when the table does not exist.
  virtual DbError open(const std::u16string& tableName) = 0;
  // Inserts one row: fields and values have equal length; an Empty value
  // leaves its column out of this row.
  virtual DbError addNew(const std::vector<std::u16string>& fields, const std::vector<DbValue>& values) = 0;
  // Discards the pending new row after a failed addNew.
  virtual void cancelUpdate() = 0;
  virtual void close() = 0;
};
