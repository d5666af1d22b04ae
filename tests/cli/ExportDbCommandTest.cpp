// export-db from the command line: a server where nothing listens ends the
// command with status 1 and a message naming the server; the password is
// never taken from the command line and never printed.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "CliTestSupport.h"
#include "export/database/OdbcDataAccess.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

// A local port nobody listens on: bound to find a free number, then closed.
int deadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

fs::path smallDatabase(const std::string& tag) {
  DatabaseDescription d;
  TableDescription t;
  t.name = u"T";
  ColumnDescription c;
  c.name = u"N";
  t.columns = {c};
  t.rows = {{SqlValue::of(u"1")}};
  d.tables = {t};
  const fs::path folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, tag);
  const fs::path file = folder / "small.mdf";
  testfiles::writeAll(file, DatabaseBuilder(d).build().bytes());
  return file;
}

bool freeTdsInstalled() {
  for (const auto& name : OdbcDataAccess().installedDrivers())
    if (name == u"FreeTDS") return true;
  return false;
}

TEST(ExportDbCommand, ServerThatDoesNotAnswerEndsWithStatusOne) {
  if (!freeTdsInstalled()) GTEST_SKIP() << "the FreeTDS ODBC driver (tdsodbc) is not installed";
  const fs::path file = smallDatabase("cli-export-db-dead");
  const std::string server = "127.0.0.1," + std::to_string(deadPort());
  const std::string password = "Dead-p0rt}pw";
  ::setenv("VANTREL_TEST_DB_PASSWORD", password.c_str(), 1);
  const auto result =
      clitest::run({"export-db", file.string(), "--server", server, "--database", "Target", "--user", "sa",
                    "--password-env", "VANTREL_TEST_DB_PASSWORD", "--driver", "FreeTDS", "--login-timeout", "5"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot connect to server " + server), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("Connection failed with SQLOLEDB ..."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(password), std::string::npos);
  EXPECT_EQ(result.err.find(password), std::string::npos);
}

TEST(ExportDbCommand, PasswordOnTheCommandLineIsRefused) {
  const fs::path file = smallDatabase("cli-export-db-password");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export-db", file.string(), "--server", "s", "--database", "d", "--user", "sa",
                                 "--password", "Visible-pw"},
        std::vector<std::string>{"export-db", file.string(), "--server", "s", "--database", "d", "--user", "sa",
                                 "--password=Visible-pw"}}) {
    const auto result = clitest::run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--password-env"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Visible-pw"), std::string::npos);
  }
}

TEST(ExportDbCommand, MissingServerOrDatabaseIsAUsageError) {
  const fs::path file = smallDatabase("cli-export-db-usage");
  EXPECT_EQ(clitest::run({"export-db", file.string(), "--server", "s"}).status, 2);
  EXPECT_EQ(clitest::run({"export-db", file.string(), "--database", "d"}).status, 2);
  const auto unset = clitest::run({"export-db", file.string(), "--server", "s", "--database", "d", "--user", "sa",
                                   "--password-env", "VANTREL_TEST_UNSET_VARIABLE_X"});
  EXPECT_EQ(unset.status, 2);
  EXPECT_NE(unset.err.find("VANTREL_TEST_UNSET_VARIABLE_X"), std::string::npos);
}

}  // namespace
