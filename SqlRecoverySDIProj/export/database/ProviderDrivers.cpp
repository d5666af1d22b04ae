#include "export/database/ProviderDrivers.h"

#include <algorithm>

namespace {

std::u16string lowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

OdbcDriverChoice choiceOf(const std::u16string& driver) {
  OdbcDriverChoice choice;
  choice.driver = driver;
  if (lowerAscii(driver).find(u"freetds") != std::u16string::npos)
    choice.attributes.emplace_back(u"TDS_Version", kFreeTdsProtocol);
  return choice;
}

}  // namespace

const std::vector<std::u16string>& providerNames() {
  static const std::vector<std::u16string> names = {u"SQLNCLI", u"SQLNCLI10", u"SQLNCLI11", u"sqloledb"};
  return names;
}

std::u16string providerDisplayName(const std::u16string& provider) {
  return lowerAscii(provider) == u"sqloledb" ? u"SQLOLEDB" : provider;
}

bool OdbcDriverChoice::isFreeTds() const { return lowerAscii(driver).find(u"freetds") != std::u16string::npos; }

ProviderDrivers ProviderDrivers::defaults(const std::vector<std::u16string>& installedDrivers) {
  std::vector<std::u16string> preferred;
  for (const std::u16string& driver : {kMicrosoftDriver18, kMicrosoftDriver17})
    if (std::find(installedDrivers.begin(), installedDrivers.end(), driver) != installedDrivers.end())
      preferred.push_back(driver);
  preferred.push_back(kFreeTdsDriver);
  ProviderDrivers drivers;
  const auto& names = providerNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last provider (the fallback of a failed test) is always FreeTDS.
    const std::size_t pick = i + 1 == names.size() ? preferred.size() - 1 : std::min(i, preferred.size() - 1);
    drivers.map_.emplace_back(names[i], choiceOf(preferred[pick]));
  }
  return drivers;
}

ProviderDrivers ProviderDrivers::single(const std::u16string& driver) {
  ProviderDrivers drivers;
  for (const std::u16string& name : providerNames()) drivers.map_.emplace_back(name, choiceOf(driver));
  return drivers;
}

OdbcDriverChoice ProviderDrivers::driverFor(const std::u16string& provider) const {
  const std::u16string wanted = lowerAscii(provider);
  for (const auto& [name, choice] : map_)
    if (lowerAscii(name) == wanted) return choice;
  return choiceOf(kFreeTdsDriver);
}
