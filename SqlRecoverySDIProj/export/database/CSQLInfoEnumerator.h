#pragma once
// The server list of the save dialog: SQL Server instances a browse
// connection of the driver manager reports, followed by the data sources
// configured in the driver manager. Never blocks longer than the browse
// connection's login time-out; an empty list is a normal answer (the user
// types the name).

#include <string>
#include <vector>

// The server names in a browse-connect answer: the text after
// "SERVER:Server=", after its first "{" and before the next "}", split at ","
// with white space trimmed and empty pieces dropped. Empty when any of the
// three marks is missing.
std::vector<std::u16string> serverNamesFromBrowseAnswer(const std::u16string& answer);

class CSQLInfoEnumerator {
 public:
  // Seconds the browse connection may wait for answers from the network.
  static constexpr int kBrowseTimeout = 5;

  CSQLInfoEnumerator();
  ~CSQLInfoEnumerator();
  CSQLInfoEnumerator(const CSQLInfoEnumerator&) = delete;
  CSQLInfoEnumerator& operator=(const CSQLInfoEnumerator&) = delete;

  // Fills names (cleared first): the browsed servers of driver, then the
  // configured data sources not already listed. Always succeeds.
  bool EnumerateServers(std::vector<std::u16string>& names, const std::u16string& driver);

  // The three lists of the enumerator; only the first holds anything.
  std::vector<std::u16string> serverList;
  std::vector<std::u16string> databaseList;
  std::vector<std::u16string> languageList;

 private:
  void browse(const std::u16string& driver);
};
