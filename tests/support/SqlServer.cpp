/*
 * Finds the test server once from the environment and sends SQL to it by running the command-line
 * client in a shell. The scratch databases and accounts are built on that same call: each takes a
 * unique name, creates its object in the constructor and drops it in the destructor. They keep a
 * reference to the server object, which is never deleted and so outlives them.
 */
#include "tests/support/SqlServer.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace orv::test {

namespace {

// A variable that is set but empty counts as unset.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Names unique in this process and among the processes that share the server.
std::string UniqueName(const char* prefix) {
  // The "n" keeps process id and counter apart: without it, process 12 with count 3 and process 1
  // with count 23 would both end in 123.
  static std::atomic<unsigned> counter{0};
  return std::string(prefix) + std::to_string(::getpid()) + "n" + std::to_string(++counter);
}

}  // namespace

const SqlServer* SqlServer::Get() {
  // The environment is read on the first call only, and a null result is remembered as well; later
  // changes to the variables have no effect.
  static const SqlServer* server = [] () -> const SqlServer* {
    const char* socket = Env("ORV_MARIADB_SOCKET");
    const char* host = Env("ORV_MARIADB_HOST");
    const char* port = Env("ORV_MARIADB_PORT");
    const char* user = Env("ORV_MARIADB_USER");
    const char* password = Env("ORV_MARIADB_PASSWORD");
    const char* cnf = Env("ORV_MARIADB_CNF");
    // All six variables are required, so a partly filled environment counts as having no server.
    if (!socket || !host || !port || !user || !password || !cnf) return nullptr;
    auto* s = new SqlServer;
    s->socket_ = socket;
    s->host_ = host;
    s->port_ = static_cast<std::uint16_t>(std::atoi(port));
    s->user_ = user;
    s->password_ = password;
    s->clientConfig_ = cnf;
    return s;
  }();
  return server;
}

std::string SqlServer::MissingMessage() {
  return "no test database server: the ORV_MARIADB_* variables are not set. Run through "
         "scripts/test.sh, or start the services by hand: bash scripts/services.sh start "
         "build/services && set -a && . build/services/services.env && set +a";
}

bool SqlServer::Run(const std::string& sql, const std::string& db,
                    std::vector<std::vector<std::string>>* rows, std::string* error) const {
  TempDir dir;
  // The statements reach the client as its standard input, so the SQL itself needs no shell
  // quoting. The folder and its files last only for this call.
  WriteText(dir / "in.sql", sql);
  // --defaults-file keeps the password off the command line and ignores every other option file.
  std::string cmd = "mariadb --defaults-file=" + ShellQuote(clientConfig_) +
                    " --batch --skip-column-names --default-character-set=utf8mb4";
  if (!db.empty()) cmd += " --database=" + ShellQuote(db);
  cmd += " < " + ShellQuote(dir / "in.sql") + " 2> " + ShellQuote(dir / "err.txt");
  std::string out;
  const int status = RunCommand(cmd, &out);
  // Filled on success too, so text here does not by itself mean failure; the return value decides.
  if (error) *error = ReadText(dir / "err.txt");
  if (rows) {
    // Old rows are dropped whatever the status, and after a failure the list may hold output of
    // statements that ran before the failing one.
    rows->clear();
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> row;
      std::size_t start = 0;
      for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Empty columns are kept: "a", tab, tab, "b" splits into "a", "" and "b", and an empty
        // line becomes a row with one empty column.
        row.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      rows->push_back(std::move(row));
    }
  }
  return status == 0;
}

std::string SqlServer::Value(const std::string& sql, const std::string& db) const {
  std::vector<std::vector<std::string>> rows;
  // A failed statement, a result without rows and an empty value all give ""; use Run() where the
  // difference matters.
  if (!Run(sql, db, &rows) || rows.empty() || rows[0].empty()) return "";
  return rows[0][0];
}

ScratchDatabase::ScratchDatabase(const SqlServer& server, bool create)
    : server_(server), name_(UniqueName("orvt")) {
  // With create false only the name is reserved, and the test may create the database itself; the
  // destructor's IF EXISTS covers both cases.
  if (create) server_.Run("CREATE DATABASE `" + name_ + "`;");
}

ScratchDatabase::~ScratchDatabase() { server_.Run("DROP DATABASE IF EXISTS `" + name_ + "`;"); }

ScratchAccount::ScratchAccount(const SqlServer& server, const std::string& password)
    : server_(server), name_(UniqueName("orvu")) {
  ForBothHosts("CREATE USER ", " IDENTIFIED BY '" + password + "'");
}

ScratchAccount::~ScratchAccount() { ForBothHosts("DROP USER IF EXISTS ", ""); }

bool ScratchAccount::Grant(const std::string& privileges, const std::string& object) const {
  return ForBothHosts("GRANT " + privileges + " ON " + object + " TO ", "");
}

bool ScratchAccount::SetPassword(const std::string& password) const {
  return ForBothHosts("ALTER USER ", " IDENTIFIED BY '" + password + "'");
}

// MariaDB treats the same user name at two hosts as two accounts, one matched over the socket and
// one over loopback TCP. Each change is therefore sent for both, with the account between head and
// tail: GRANT SELECT ON `db`.* TO 'orvu12n3'@'localhost'; and the same for 127.0.0.1.
bool ScratchAccount::ForBothHosts(const std::string& head, const std::string& tail) const {
  return server_.Run(head + "'" + name_ + "'@'localhost'" + tail + ";\n" + head + "'" + name_ +
                     "'@'127.0.0.1'" + tail + ";");
}

}  // namespace orv::test
