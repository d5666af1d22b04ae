#include "export/database/ProviderSearch.h"

#include <map>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"

namespace {

const std::u16string kMissingFields =
    u"Please Select Sql Server or give Database name or select Provider name to create Database, all fields are "
    u"mandatory ";

struct Attempt {
  bool connected = false;
  std::vector<std::u16string> lines;
};

}  // namespace

ProviderSearchResult FindProvider(const ProviderSearchRequest& request, DataAccess& access,
                                  const ProviderDrivers& drivers, const MessageSink& testLog,
                                  CKelvraTarnwellProjApp& app, UiPort& ui) {
  ProviderSearchResult result;
  if (request.server.empty() || request.database.empty()) {
    ui.infoBox(kMissingFields);
    return result;
  }
  result.ran = true;
  app.processRunning = 1;
  const bool useExisting = app.exportOptions.useExistingDatabase;
  // Providers that stand on the same driver give the same answer: a server
  // that does not answer costs one login time-out, not one per provider. The
  // lines of the first attempt are shown again for the others.
  std::map<std::u16string, Attempt> byDriver;
  for (const std::u16string& provider : request.providers) {
    result.provider = provider;
    const std::u16string shown = providerDisplayName(provider);
    const OdbcDriverChoice choice = drivers.driverFor(provider);
    std::u16string key = choice.driver;
    for (const auto& [k, v] : choice.attributes) key += u";" + k + u"=" + v;
    auto known = byDriver.find(key);
    if (known == byDriver.end()) {
      Attempt attempt;
      TargetServer server(access, drivers, {request.server, request.database, request.user, request.password, provider},
                          ui);
      attempt.connected = server.TestConnection(
          [&](const std::u16string& line) {
            attempt.lines.push_back(line);
            testLog(line);
          },
          useExisting);
      known = byDriver.emplace(key, std::move(attempt)).first;
    } else {
      for (const std::u16string& line : known->second.lines) {
        if (line == u"Connection is Failed") ui.errorBox(line);
        testLog(line);
      }
    }
    if (!known->second.lines.empty()) {
      const std::u16string& last = known->second.lines.back();
      if (!known->second.connected) result.lastError = last;
    }
    if (known->second.connected) {
      testLog(u"Connection Established with " + shown + u" Provider.");
      result.connected = true;
      result.message = u"Database connection established successfully with " + shown +
                       u" Provider, click \"OK\" button to continue the saving process.";
      break;
    }
    testLog(u"Connection failed with " + shown + u" ...");
  }
  if (!result.connected) {
    result.message = u"Connection could not be Established. Contact support team at " + kSupportAddress + u" .";
    testLog(result.message);
  }
  ui.infoBox(result.message);
  app.exportOptions.provider = result.provider;
  app.processRunning = 0;
  return result;
}
