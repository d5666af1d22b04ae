#pragma once
// The ODBC connection strings of the live export. Each names the driver, the
// server and (except at server level) the target database, and the
// authentication: Trusted_Connection for Windows authentication; for SQL
// Server authentication the user and password are added by
// Connection::open, so a string built here never holds a password. Every
// value is braced (odbcQuoted), so no name can add an attribute.
//
// The OLE DB strings the export was designed around carry a few more
// attributes (Persist Security Info, DataTypeCompatibility, Mars
// Connection); none changes what the export's statements do, and ODBC has no
// counterpart for them.

#include <string>

#include "export/database/ProviderDrivers.h"

enum class ConnectionUse {
  ServerLevel,      // connection test, database creation: no database
  TableCreation,    // CREATE TABLE and row insertion
  SingleStatement,  // user types, constraints, indexes
  KeysAndModules,   // legacy primary keys, foreign keys, modules
};

struct ConnectionTarget {
  std::u16string server;
  std::u16string database;
  // SQL Server authentication (a user name was given); else Windows
  // authentication.
  bool sqlServerAuthentication = false;
};

std::u16string odbcConnectionString(const OdbcDriverChoice& driver, ConnectionUse use, const ConnectionTarget& target);

// The host and port of a server typed as "host,port" (SQL Server's own
// notation, with an optional "tcp:" prefix); port is empty otherwise.
struct ServerAddress {
  std::u16string host;
  std::u16string port;
};
ServerAddress splitServerAddress(const std::u16string& server);
