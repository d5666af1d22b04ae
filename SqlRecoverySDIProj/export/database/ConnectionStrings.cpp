#include "export/database/ConnectionStrings.h"

#include "export/database/OdbcConnectionString.h"

ServerAddress splitServerAddress(const std::u16string& server) {
  ServerAddress address;
  std::u16string text = server;
  if (text.size() > 4 && (text.compare(0, 4, u"tcp:") == 0 || text.compare(0, 4, u"TCP:") == 0)) text.erase(0, 4);
  const std::size_t comma = text.rfind(u',');
  if (comma != std::u16string::npos && comma + 1 < text.size() &&
      text.find_first_not_of(u"0123456789", comma + 1) == std::u16string::npos) {
    address.host = text.substr(0, comma);
    address.port = text.substr(comma + 1);
    return address;
  }
  address.host = server;
  return address;
}

std::u16string odbcConnectionString(const OdbcDriverChoice& driver, ConnectionUse use, const ConnectionTarget& target) {
  std::u16string text = odbcAttribute(u"Driver", driver.driver);
  if (driver.isFreeTds()) {
    // FreeTDS takes the port as an attribute of its own; Microsoft's
    // drivers read SQL Server's "host,port" themselves.
    const ServerAddress address = splitServerAddress(target.server);
    text += odbcAttribute(u"Server", address.host);
    if (!address.port.empty()) text += odbcAttribute(u"Port", address.port);
  } else {
    text += odbcAttribute(u"Server", target.server);
  }
  if (use != ConnectionUse::ServerLevel) text += odbcAttribute(u"Database", target.database);
  if (!target.sqlServerAuthentication) text += odbcAttribute(u"Trusted_Connection", u"yes");
  for (const auto& [key, value] : driver.attributes) text += odbcAttribute(key, value);
  return text;
}
