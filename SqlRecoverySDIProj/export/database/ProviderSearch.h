#pragma once
// FindProvider: the body of the "Test Database Connection" button. Tries
// the connection test with each provider in turn until one works, writes
// the lines of every attempt to the Test Log, shows the outcome in a box and
// stores the provider in the export options.

#include <string>
#include <vector>

#include "export/database/DataAccess.h"
#include "export/database/ProviderDrivers.h"
#include "export/database/TargetServer.h"

class CKelvraTarnwellProjApp;
class UiPort;

// Where the maker's support is reached, named in the final failure text.
inline const std::u16string kSupportAddress = u"support@vantrelsql.example";

struct ProviderSearchResult {
  // False also when the search did not run (server or database missing).
  bool connected = false;
  bool ran = false;
  std::u16string provider;
  std::u16string message;
  // The description of the last failure (scrubbed), for the command line.
  std::u16string lastError;
};

struct ProviderSearchRequest {
  std::u16string server;
  std::u16string database;
  std::u16string user;
  std::u16string password;
  // The providers to try, in order (all four by default).
  std::vector<std::u16string> providers = providerNames();
};

// The search. testLog receives the Test Log lines (the caller clears the list
// first). Sets and clears app.processRunning; stores the provider in
// app.exportOptions.provider.
ProviderSearchResult FindProvider(const ProviderSearchRequest& request, DataAccess& access,
                                  const ProviderDrivers& drivers, const MessageSink& testLog,
                                  CKelvraTarnwellProjApp& app, UiPort& ui);
