#include "export/database/CSQLInfoEnumerator.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "export/database/OdbcConnectionString.h"
#include "export/database/OdbcDataAccess.h"
#include "export/database/OdbcDiagnostics.h"

namespace {

// The answer buffer of the browse connection, in wide characters.
constexpr SQLSMALLINT kAnswerLength = 4824;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::vector<std::u16string> serverNamesFromBrowseAnswer(const std::u16string& answer) {
  std::vector<std::u16string> names;
  const std::u16string text = answer.substr(0, answer.find(u'\0'));
  const std::u16string mark = u"SERVER:Server=";
  const std::size_t at = text.find(mark);
  if (at == std::u16string::npos) return names;
  std::u16string rest = text.substr(at + mark.size());
  const std::size_t open = rest.find(u'{');
  if (open == std::u16string::npos) return names;
  rest = rest.substr(open + 1);
  const std::size_t close = rest.find(u'}');
  if (close == std::u16string::npos) return names;
  rest = rest.substr(0, close);
  if (rest.empty() || rest.back() != u',') rest += u',';
  std::size_t start = 0;
  for (std::size_t comma = rest.find(u','); comma != std::u16string::npos; comma = rest.find(u',', start)) {
    const std::u16string name = trimmed(rest.substr(start, comma - start));
    if (!name.empty()) names.push_back(name);
    start = comma + 1;
  }
  return names;
}

CSQLInfoEnumerator::CSQLInfoEnumerator() {
  databaseList.clear();
  languageList.clear();
}

CSQLInfoEnumerator::~CSQLInfoEnumerator() {
  databaseList.clear();
  languageList.clear();
}

void CSQLInfoEnumerator::browse(const std::u16string& driver) {
  SQLHENV env = SQL_NULL_HENV;
  if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (odbcSucceeded(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
      odbcSucceeded(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    // Browsing asks the network; the dialog must not wait on it for long.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kBrowseTimeout)),
                      0);
    std::u16string request = u"Driver=" + odbcQuoted(driver);
    std::u16string answer(static_cast<std::size_t>(kAnswerLength), u'\0');
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLBrowseConnectW(dbc, odbcWide(request), static_cast<SQLSMALLINT>(request.size()),
                                           odbcWide(answer), kAnswerLength, &length);
    if (odbcSucceeded(rc) || rc == SQL_NEED_DATA) {
      serverList = serverNamesFromBrowseAnswer(answer);
      SQLDisconnect(dbc);
    }
  }
  if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

bool CSQLInfoEnumerator::EnumerateServers(std::vector<std::u16string>& names, const std::u16string& driver) {
  serverList.clear();
  if (!driver.empty()) browse(driver);
  for (const std::u16string& source : OdbcDataAccess::dataSources())
    if (std::find(serverList.begin(), serverList.end(), source) == serverList.end()) serverList.push_back(source);
  names = serverList;
  return true;
}
