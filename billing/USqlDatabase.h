#pragma once
// The database of finished calls: the connection operations, the database `quelda` with its ten
// tables, and PrepareDatabase, the timer step that keeps them in existence while a database
// feature is on. Failures are reported as event 72 with the error text, successes as event 73;
// the event log writes only the changes between the two.
//
// The operations take the connection and query they work on, so the CTI engine runs them on
// connections of its own; SqlConnection() and SqlQuery() are the process-wide pair of the
// finished-call output, made by CreateSqlObjects at start-up and freed by FreeSqlObjects at
// shut-down, after the timer that runs PrepareDatabase has stopped.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "billing/USqlConnection.h"

namespace orv {

inline constexpr char kSqlDatabase[] = "quelda";

// The database state byte of the status block.
inline constexpr std::uint8_t kSqlStateDisconnected = 0;
inline constexpr std::uint8_t kSqlStatePreparing = 1;
inline constexpr std::uint8_t kSqlStateReady = 2;
inline constexpr std::uint8_t kSqlStateTableFailed = 200;

// The connection properties every connection is opened with.
inline constexpr char kSqlCodepageProperty[] = "codepage=CP1250";
inline constexpr char kSqlTimeoutProperty[] = "timeout=30";

// The automatic export modes that write to the database.
inline constexpr std::uint8_t kExportSqlCalls = 3;
inline constexpr std::uint8_t kExportSqlCallsAndAudio = 4;

// The ten tables, in the order they are created.
enum class SqlTable : std::uint8_t {
  Rozmowy,
  Nagrania,
  Adresy,
  Kontakty,
  Zadania,
  Prefiksy,
  Grupy,
  Centrala,
  Kategorie,
  Ustawienia,
};
inline constexpr int kSqlTableCount = 10;
inline constexpr std::array<SqlTable, kSqlTableCount> kSqlTables = {
    SqlTable::Rozmowy,  SqlTable::Nagrania, SqlTable::Adresy, SqlTable::Kontakty,
    SqlTable::Zadania,  SqlTable::Prefiksy, SqlTable::Grupy,  SqlTable::Centrala,
    SqlTable::Kategorie, SqlTable::Ustawienia};

std::string_view SqlTableName(SqlTable table);

// The statement texts, with the database name the process uses (SqlDatabaseName()).
std::string SqlDatabaseExistsStatement();
std::string SqlCreateDatabaseStatement();
std::string SqlUseDatabaseStatement();
std::string SqlTableExistsStatement(SqlTable table);
std::string SqlCreateTableStatement(SqlTable table);

// Opens the connection with these parameters and the two properties; keeps it when it is open
// with the same host, port, user and password. protocol: 0 "mysql", 1 "mssql".
[[nodiscard]] bool SqlConnect(TSqlConnection& connection, std::uint8_t protocol,
                              const std::string& host, std::uint16_t port, const std::string& user,
                              const std::string& password);
// Closes and opens the connection again.
[[nodiscard]] bool SqlReconnect(TSqlConnection& connection);
// Drops the query's parameters and rows and sets its text.
void SetQueryText(TSqlQuery& query, std::string_view text);

// Each reconnects a connection that is not open first; an error closes the connection.
[[nodiscard]] bool SqlDatabaseExists(TSqlConnection& connection, TSqlQuery& query);
[[nodiscard]] bool SqlCreateDatabase(TSqlConnection& connection, TSqlQuery& query);
// Selects the database and reopens the connection with it as the connection's database.
[[nodiscard]] bool SqlUseDatabase(TSqlConnection& connection, TSqlQuery& query);
[[nodiscard]] bool SqlTableExists(TSqlConnection& connection, TSqlQuery& query, SqlTable table);
[[nodiscard]] bool SqlCreateTable(TSqlConnection& connection, TSqlQuery& query, SqlTable table);

// One step of the main thread's timer: opens, checks and creates the database and its tables
// while a database feature is on (export mode 3 or 4, caller identification from the database,
// the CTI database link), closes the connection when none is. Keeps the database state and the
// server information text of the status block. Skips the step while DatabaseLock is held.
// Once the database and its ten tables were found or made on the open session, the later steps
// only ping it; they check everything again after a (re)connect or a failed statement.
void PrepareDatabase();

// The process-wide connection and query. database names the database the process works in:
// kSqlDatabase, except in tests, which each use a scratch database of their own.
void CreateSqlObjects(std::string_view database = kSqlDatabase);
void FreeSqlObjects();
// Null outside the span between create and free.
TSqlConnection* SqlConnection();
TSqlQuery* SqlQuery();
// The database the statements name: kSqlDatabase unless CreateSqlObjects was given another.
std::string SqlDatabaseName();

}  // namespace orv
