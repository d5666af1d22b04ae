#pragma once
// The data-access component over the ODBC driver manager (unixODBC).

#include "export/database/DataAccess.h"

class OdbcDataAccess : public DataAccess {
 public:
  // Seconds a connection waits for a server before it gives up.
  static constexpr int kDefaultLoginTimeout = 15;

  explicit OdbcDataAccess(int loginTimeoutSeconds = kDefaultLoginTimeout) : loginTimeout_(loginTimeoutSeconds) {}

  std::unique_ptr<Connection> createConnection() override;
  std::vector<std::u16string> installedDrivers() override;

  // The data sources configured in the driver manager (user and system).
  static std::vector<std::u16string> dataSources();

 private:
  int loginTimeout_;
};
