#pragma once
// The tests' database server: the private MariaDB server that scripts/services.d/mariadb.sh
// starts for the test command (never the machine's own), found through the ORV_MARIADB_*
// variables of build/services/services.env. Tests and benchmarks get its parameters here, run
// statements through the `mariadb` command-line client (an independent reader of what the
// product wrote), and make scratch databases and accounts that are dropped again at their end.
//
// Without the variables (a test program run by hand, without the service) Get() is null and the
// test skips with MissingMessage(). With them, the server must answer: a test that cannot reach
// it fails.
#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

class SqlServer {
 public:
  // The server named by the environment, or null when the environment names none.
  static const SqlServer* Get();
  // Why Get() is null and how to run the test with the server.
  static std::string MissingMessage();

  const std::string& Socket() const { return socket_; }
  const std::string& Host() const { return host_; }  // loopback address of the TCP port
  std::uint16_t Port() const { return port_; }
  // The test account, which may do everything (create databases and accounts).
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }

  // Runs statements with the command-line client as the test account, in database db (none when
  // empty). The rows come back split at tabs (NULL reads "NULL"; the client escapes tabs, line
  // ends and backslashes inside values, so binary values are best read through HEX()). True when
  // the client succeeded; its error text goes to error.
  bool Run(const std::string& sql, const std::string& db = "",
           std::vector<std::vector<std::string>>* rows = nullptr,
           std::string* error = nullptr) const;
  // The first column of the first row, or "" (and a failed expectation is the caller's).
  std::string Value(const std::string& sql, const std::string& db = "") const;

 private:
  std::string socket_, host_, user_, password_, clientConfig_;
  std::uint16_t port_ = 0;
};

// A database of its own for one test (a name of letters and digits, unique in the process and
// among processes), created at once and dropped with everything in it at the end.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const SqlServer& server, bool create = true);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;
  const std::string& Name() const { return name_; }

 private:
  const SqlServer& server_;
  std::string name_;
};

// An account of its own for one test, reachable over the socket and over loopback TCP, with no
// rights until granted; dropped at the end.
class ScratchAccount {
 public:
  ScratchAccount(const SqlServer& server, const std::string& password);
  ~ScratchAccount();
  ScratchAccount(const ScratchAccount&) = delete;
  ScratchAccount& operator=(const ScratchAccount&) = delete;
  const std::string& Name() const { return name_; }
  // GRANT privileges ON object TO the account ("SELECT", "`db`.*").
  bool Grant(const std::string& privileges, const std::string& object) const;
  bool SetPassword(const std::string& password) const;

 private:
  bool ForBothHosts(const std::string& statementHead, const std::string& statementTail) const;
  const SqlServer& server_;
  std::string name_;
};

}  // namespace orv::test
