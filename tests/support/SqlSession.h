#pragma once
// Opens the product's database connection to the tests' server (header only: the programs that
// include it link the billing library themselves).
#include <string>

#include "billing/USqlConnection.h"
#include "tests/support/SqlServer.h"

namespace orv::test {

enum class SqlPath { Socket, Tcp };

// Sets the connection's parameters for the test account (or user/password given) and database
// db, over the private socket or loopback TCP, with the properties the server uses.
inline void SetSqlSession(TSqlConnection& c, const SqlServer& s, const std::string& db = "",
                          SqlPath path = SqlPath::Tcp, const std::string& user = "",
                          const std::string& password = "") {
  c.SetProtocol(kSqlProtocolMySql);
  if (path == SqlPath::Socket) {
    c.SetHostName("localhost");
    c.SetUnixSocket(s.Socket());
    c.SetPort(0);
  } else {
    c.SetHostName(s.Host());
    c.SetPort(s.Port());
  }
  c.SetUser(user.empty() ? s.User() : user);
  c.SetPassword(user.empty() ? s.Password() : password);
  c.SetDatabase(db);
  c.ClearProperties();
  c.AddProperty("codepage=CP1250");
  c.AddProperty("timeout=30");
}

}  // namespace orv::test
