#pragma once
// The four provider names the user sees (and the order in which the
// connection test tries them), each mapped to the ODBC driver that stands in
// for it on this platform. This is the one place that mapping lives.

#include <string>
#include <utility>
#include <vector>

// "SQLNCLI", "SQLNCLI10", "SQLNCLI11", "sqloledb", in search order.
const std::vector<std::u16string>& providerNames();

// The name the connection-test lines give a provider ("SQLOLEDB" for
// "sqloledb").
std::u16string providerDisplayName(const std::u16string& provider);

// One ODBC driver with the attributes it needs besides server and database.
struct OdbcDriverChoice {
  std::u16string driver;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  bool isFreeTds() const;
  bool operator==(const OdbcDriverChoice&) const = default;
};

inline const std::u16string kFreeTdsDriver = u"FreeTDS";
inline const std::u16string kMicrosoftDriver18 = u"ODBC Driver 18 for SQL Server";
inline const std::u16string kMicrosoftDriver17 = u"ODBC Driver 17 for SQL Server";
// The highest TDS protocol version FreeTDS speaks (SQL Server 2008 and later).
inline const std::u16string kFreeTdsProtocol = u"7.4";

class ProviderDrivers {
 public:
  // The defaults for the drivers the driver manager lists: Microsoft's
  // drivers 18 and 17 where installed, in that order, stand in for the first
  // providers, FreeTDS (with TDS_Version) for the rest. FreeTDS stays the
  // last choice even when it is not installed, so that the connection test
  // ends with "provider not found" rather than with nothing.
  static ProviderDrivers defaults(const std::vector<std::u16string>& installedDrivers);
  // Every provider on one driver (the command line's --driver).
  static ProviderDrivers single(const std::u16string& driver);

  // The driver of a provider name (any case); FreeTDS for a name that is
  // not one of the four.
  OdbcDriverChoice driverFor(const std::u16string& provider) const;

 private:
  std::vector<std::pair<std::u16string, OdbcDriverChoice>> map_;
};
