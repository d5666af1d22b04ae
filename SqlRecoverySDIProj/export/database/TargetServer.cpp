#include "export/database/TargetServer.h"

#include "common/UiPort.h"
#include "export/database/SecretText.h"
#include "export/scripts/SqlNames.h"

namespace {

const std::u16string kKerberosHint =
    u" (Windows authentication through the FreeTDS driver needs a Kerberos ticket of a domain account: run kinit "
    u"first, or use SQL Server authentication.)";

}  // namespace

TargetServer::TargetServer(DataAccess& access, const ProviderDrivers& drivers, ServerLogin login, UiPort& ui)
    : access_(access), driver_(drivers.driverFor(login.provider)), login_(std::move(login)), ui_(ui) {}

std::u16string TargetServer::scrubbed(const std::u16string& text) const { return scrubSecret(text, login_.password); }

std::u16string TargetServer::connectionString(ConnectionUse use) const {
  return odbcConnectionString(driver_, use, {login_.server, login_.database, sqlServerAuthentication()});
}

std::u16string TargetServer::describe(const DbError& error) const {
  std::u16string text = scrubbed(error.message);
  if (!sqlServerAuthentication() && driver_.isFreeTds() && error.code == DbErrorCode::Other) text += kKerberosHint;
  return text;
}

void TargetServer::addError(const MessageSink& messages, const DbError& error) const {
  messages(describe(error) + u"\r\n");
}

std::unique_ptr<Connection> TargetServer::connect(ConnectionUse use, DbError& error) {
  std::unique_ptr<Connection> connection = access_.createConnection();
  // Windows authentication passes no user and no password: a user name
  // alone decides which authentication a connection uses.
  const bool sql = sqlServerAuthentication();
  error = connection->open(connectionString(use), sql ? login_.user : std::u16string(),
                           sql ? login_.password : std::u16string());
  if (error.failed()) {
    error.message = describe(error);
    return nullptr;
  }
  return connection;
}

DbError TargetServer::executeOnce(ConnectionUse use, const std::u16string& statement) {
  DbError error;
  std::unique_ptr<Connection> connection = connect(use, error);
  if (!connection) return error;
  error = connection->execute(statement);
  error.message = scrubbed(error.message);
  connection->close();
  return error;
}

bool TargetServer::ExecuteInDatabase(const std::u16string& statement) {
  return !executeOnce(ConnectionUse::SingleStatement, statement).failed();
}

bool TargetServer::TestConnection(const MessageSink& messages, bool useExisting) {
  std::unique_ptr<Connection> connection = access_.createConnection();
  messages(sqlServerAuthentication() ? u"Opening Connection using SqlServer authentication ...."
                                     : u"Opening Connection using windows authentication....");
  const bool sql = sqlServerAuthentication();
  const DbError opened =
      connection->open(connectionString(ConnectionUse::ServerLevel), sql ? login_.user : std::u16string(),
                       sql ? login_.password : std::u16string());
  if (opened.failed()) {
    ui_.errorBox(u"Connection is Failed");
    messages(u"Connection is Failed");
    addError(messages, opened);
    return false;
  }
  messages(u"Connection is successful");
  const std::u16string D = bracketed(login_.database);
  auto run = [&](const std::u16string& statement) {
    const DbError error = connection->execute(statement);
    if (error.failed()) {
      addError(messages, error);
      connection->close();
      return false;
    }
    return true;
  };
  if (useExisting) {
    messages(u"Opening Existing Database.....");
    if (!run(u"use " + D)) return false;
    messages(u"Existing Database Open successfully.");
    messages(u"Connection is successful");
  } else {
    messages(u"creating Database.....");
    if (!run(u"create database " + D)) return false;
    messages(u"Database created.");
    messages(u"Deleting Created Database.....");
    if (!run(u"DROP database " + D)) return false;
    messages(u"Database deleted..");
    messages(u"Connection is successful");
  }
  messages(u"Closing Connection.....");
  connection->close();
  messages(u"Connection Closed.");
  return true;
}

bool TargetServer::CreateTargetDatabase(const MessageSink& messages, bool useExisting) {
  std::unique_ptr<Connection> connection = access_.createConnection();
  messages(sqlServerAuthentication() ? u"Opening Connection using sql server authentication...."
                                     : u"Opening Connection using windows authentication....");
  auto reportError = [&](const DbError& error) {
    addError(messages, error);
    std::u16string box = describe(error);
    if (error.code == DbErrorCode::ProviderNotFound) box += kProviderHint;
    ui_.exportError(box);
  };
  const bool sql = sqlServerAuthentication();
  const DbError opened =
      connection->open(connectionString(ConnectionUse::ServerLevel), sql ? login_.user : std::u16string(),
                       sql ? login_.password : std::u16string());
  if (opened.failed()) {
    messages(u"Connection is not successful");
    reportError(opened);
    return false;
  }
  messages(u"Connection is successful");
  const std::u16string D = bracketed(login_.database);
  const std::u16string statement = useExisting ? u"use " + D : u"create database " + D;
  messages(useExisting ? u"Opening Existing Database....." : u"creating Database.....");
  const DbError error = connection->execute(statement);
  if (error.failed()) {
    if (error.code == DbErrorCode::CommandText) {
      // Most often the database exists already: the export writes into it.
      addError(messages, error);
      connection->close();
      return true;
    }
    reportError(error);
    connection->close();
    return false;
  }
  messages(useExisting ? u"Existing Database Open successfully." : u"Database created.");
  messages(u"Closing Connection.....");
  connection->close();
  messages(u"Connection Closed.");
  return true;
}
