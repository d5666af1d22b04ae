#pragma once
// The connection steps of the live export against one server: the
// connection test, the creation of the target database, and the helpers
// that open a connection of the right kind, run one statement and close it.
// Every step opens a connection of its own and closes it before it returns.
// Error texts that reach a list, a line or a box are scrubbed of the
// password.

#include <functional>
#include <memory>
#include <string>

#include "export/database/ConnectionStrings.h"
#include "export/database/DataAccess.h"
#include "export/database/ProviderDrivers.h"

class UiPort;

// Where the lines of a step go: the save dialog's "Test Log" list during
// the connection test, the output pane during the export.
using MessageSink = std::function<void(const std::u16string&)>;

struct ServerLogin {
  std::u16string server;
  std::u16string database;
  // Empty: Windows authentication.
  std::u16string user;
  std::u16string password;
  std::u16string provider;
};

// The hint added to a "provider not found" error in the export's error box.
inline const std::u16string kProviderHint =
    u"\r\n whether install it properly or select another provider from Provider: Combobox";

class TargetServer {
 public:
  TargetServer(DataAccess& access, const ProviderDrivers& drivers, ServerLogin login, UiPort& ui);

  const ServerLogin& login() const { return login_; }
  bool sqlServerAuthentication() const { return !login_.user.empty(); }

  // Opens at server level and proves the rights the export needs: uses the
  // database (useExisting) or creates and drops it. Lines go to messages.
  bool TestConnection(const MessageSink& messages, bool useExisting);
  // The first step of the export: uses or creates the database. A database
  // that already exists is no failure. Errors also go to the error box.
  bool CreateTargetDatabase(const MessageSink& messages, bool useExisting);

  // Opens a connection of the given kind; on failure returns null with the
  // (scrubbed) error.
  std::unique_ptr<Connection> connect(ConnectionUse use, DbError& error);
  // Opens a connection of the given kind, runs the statement, closes.
  DbError executeOnce(ConnectionUse use, const std::u16string& statement);
  // The single-statement helper for user types, constraints and indexes.
  bool ExecuteInDatabase(const std::u16string& statement);

  // text with the password masked.
  std::u16string scrubbed(const std::u16string& text) const;

  // The connection string of a use (no credentials in it).
  std::u16string connectionString(ConnectionUse use) const;

 private:
  // Adds the error's description and a line break to messages.
  void addError(const MessageSink& messages, const DbError& error) const;
  // The description, with a word on Kerberos where FreeTDS could not log in
  // with Windows authentication.
  std::u16string describe(const DbError& error) const;

  DataAccess& access_;
  OdbcDriverChoice driver_;
  ServerLogin login_;
  UiPort& ui_;
};
