#pragma once
// The data-access component: makes connections and tells which drivers the
// driver manager knows. The ODBC implementation is OdbcDataAccess; tests use
// a recording one.

#include <memory>
#include <string>
#include <vector>

#include "export/database/Connection.h"

class DataAccess {
 public:
  virtual ~DataAccess() = default;
  // A fresh, closed connection with its own environment.
  virtual std::unique_ptr<Connection> createConnection() = 0;
  // The driver names registered with the driver manager.
  virtual std::vector<std::u16string> installedDrivers() = 0;
};
