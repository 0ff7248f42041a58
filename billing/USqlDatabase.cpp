#include "billing/USqlDatabase.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constexpr std::uint8_t kEventSqlError = 72;
constexpr std::uint8_t kEventSqlOk = 73;

void ReportSqlError(const std::string& text) { ReportSystemEvent(kEventSqlError, 0, 0, text); }
void ReportSqlOk() { ReportSystemEvent(kEventSqlOk, 0, 0, ""); }

// The tables' columns and indexes. All but centrala are MyISAM tables in utf8 with the Polish
// collation; centrala takes the database's character set.
constexpr char kTableTail[] = ") ENGINE=MyISAM DEFAULT CHARSET=utf8 COLLATE=utf8_polish_ci;";

constexpr char kRozmowy[] =
    "CREATE TABLE rozmowy ("
    "id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"
    "rozliczenie TINYINT UNSIGNED ZEROFILL,"
    "zaznaczenie TINYINT UNSIGNED ZEROFILL,"
    "atrybut TINYINT UNSIGNED ZEROFILL,"
    "profil TINYINT UNSIGNED ZEROFILL,"
    "tryblinii TINYINT UNSIGNED ZEROFILL,"
    "typrozmowy TINYINT UNSIGNED ZEROFILL,"
    "wlascicielportu TINYINT UNSIGNED ZEROFILL,"
    "numernaglowka TINYINT UNSIGNED ZEROFILL,"
    "dataczasrozmowy DATETIME,"
    "transfer TINYINT UNSIGNED ZEROFILL,"
    "numerabonenta VARBINARY(16),"
    "numerwybrany VARBINARY(32),"
    "kodkonta VARBINARY(16),"
    "numerddi VARBINARY(16),"
    "nazwalinii VARBINARY(16),"
    "numerlinii TINYINT UNSIGNED ZEROFILL,"
    "licznikttx SMALLINT UNSIGNED ZEROFILL,"
    "licznikdzwonkow TINYINT UNSIGNED ZEROFILL,"
    "czastrwania TIME,"
    "notatka VARBINARY(32),"
    "plantaryfa TINYINT UNSIGNED ZEROFILL,"
    "plantaryfb TINYINT UNSIGNED ZEROFILL,"
    "nazwataryfya VARBINARY(16),"
    "numertaryfya TINYINT UNSIGNED ZEROFILL,"
    "numertaryfyb TINYINT UNSIGNED ZEROFILL,"
    "licznikimpa SMALLINT UNSIGNED ZEROFILL,"
    "licznikimpb SMALLINT UNSIGNED ZEROFILL,"
    "vata FLOAT ZEROFILL,"
    "vatb FLOAT ZEROFILL,"
    "cenaa DOUBLE ZEROFILL,"
    "cenab DOUBLE ZEROFILL,"
    "idrozmowcy INT UNSIGNED ZEROFILL,"
    "idnagr VARBINARY(36),"
    "osoba VARBINARY(16),"
    "grupa1 VARBINARY(8),"
    "grupa2 VARBINARY(8),"
    "grupa3 VARBINARY(8),"
    "grupa4 VARBINARY(8),"
    "grupa5 VARBINARY(8),"
    "grupa6 VARBINARY(8),"
    "grupa7 VARBINARY(8),"
    "grupa8 VARBINARY(8),"
    "cti_id INTEGER UNSIGNED ZEROFILL,"
    "cti_cn SMALLINT UNSIGNED ZEROFILL,"
    "kodz TINYINT UNSIGNED ZEROFILL,"
    "INDEX i_atrybut (atrybut),"
    "INDEX i_profil (profil),"
    "INDEX i_typrozmowy (typrozmowy),"
    "INDEX i_datarozmowy (dataczasrozmowy),"
    "INDEX i_numerabonenta (numerabonenta),"
    "INDEX i_numerwybrany (numerwybrany),"
    "INDEX i_kodkonta (kodkonta),"
    "INDEX i_numerddi (numerddi),"
    "INDEX i_nazwalinii (nazwalinii),"
    "INDEX i_numerlinii (numerlinii),"
    "INDEX i_licznikdzwonkow (licznikdzwonkow),"
    "INDEX i_czastrwania (czastrwania),"
    "INDEX i_plantaryfa (plantaryfa),"
    "INDEX i_plantaryfb (plantaryfb),"
    "INDEX i_nazwataryfya (nazwataryfya),"
    "INDEX i_numertaryfya (numertaryfya),"
    "INDEX i_numertaryfyb (numertaryfyb),"
    "INDEX i_licznikimpa (licznikimpa),"
    "INDEX i_licznikimpb (licznikimpb),"
    "INDEX i_vata (vata),"
    "INDEX i_vatb (vatb),"
    "INDEX i_cenaa (cenaa),"
    "INDEX i_cenab (cenab),"
    "INDEX i_idrozmowcy (idrozmowcy),"
    "INDEX i_osoba (osoba),"
    "INDEX i_grupa1 (grupa1),"
    "INDEX i_grupa2 (grupa2),"
    "INDEX i_grupa3 (grupa3),"
    "INDEX i_grupa4 (grupa4),"
    "INDEX i_grupa5 (grupa5),"
    "INDEX i_grupa6 (grupa6),"
    "INDEX i_grupa7 (grupa7),"
    "INDEX i_grupa8 (grupa8),"
    "INDEX i_cti_id (cti_id),"
    "INDEX i_kodz (kodz)";

constexpr char kNagrania[] =
    "CREATE TABLE nagrania ("
    "idnagr VARBINARY(36) NOT NULL DEFAULT '',"
    "nagranie LONGBLOB,"
    "INDEX i_idnagr (idnagr)";

// The address columns, shared by adresy and kontakty.
#define ORV_ADDRESS_COLUMNS                       \
  "id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"   \
  "imie VARCHAR(32),"                             \
  "dimie VARCHAR(32),"                            \
  "nazwisko VARCHAR(64),"                         \
  "pseudonim VARCHAR(32),"                        \
  "kategoria VARCHAR(32),"                        \
  "zdjecie MEDIUMBLOB,"                           \
  "urodziny DATETIME,"                            \
  "imieniny DATETIME,"                            \
  "funkcja VARCHAR(32),"                          \
  "firma VARCHAR(255),"                           \
  "asystent VARCHAR(32),"                         \
  "asystentid INT UNSIGNED ZEROFILL,"             \
  "rabat VARCHAR(32),"                            \
  "regon VARCHAR(32),"                            \
  "nip VARCHAR(32),"                              \
  "banknazwa VARCHAR(64),"                        \
  "bankkonto VARCHAR(64),"                        \
  "notatka VARCHAR(255),"                         \
  "ulica VARCHAR(64),"                            \
  "kod VARCHAR(8),"                               \
  "poczta VARCHAR(32),"                           \
  "wojewodztwo VARCHAR(32),"                      \
  "powiat VARCHAR(32),"                           \
  "miasto VARCHAR(32),"                           \
  "kraj VARCHAR(32),"                             \
  "gmina VARCHAR(32),"                            \
  "email VARCHAR(128),"                           \
  "www VARCHAR(128),"                             \
  "eadr1 VARCHAR(128),"                           \
  "eadr2 VARCHAR(128),"                           \
  "telf1 VARBINARY(32),"                          \
  "telf2 VARBINARY(32),"                          \
  "telf3 VARBINARY(32),"                          \
  "telf4 VARBINARY(32),"                          \
  "telk1 VARBINARY(32),"                          \
  "telk2 VARBINARY(32),"                          \
  "telk3 VARBINARY(32),"                          \
  "telk4 VARBINARY(32),"                          \
  "fax1 VARBINARY(32),"                           \
  "fax2 VARBINARY(32),"

#define ORV_ADDRESS_INDEXES                       \
  "INDEX i_telf1 (telf1),"                        \
  "INDEX i_telf2 (telf2),"                        \
  "INDEX i_telf3 (telf3),"                        \
  "INDEX i_telf4 (telf4),"                        \
  "INDEX i_telk1 (telk1),"                        \
  "INDEX i_telk2 (telk2),"                        \
  "INDEX i_telk3 (telk3),"                        \
  "INDEX i_telk4 (telk4),"                        \
  "INDEX i_fax1 (fax1),"                          \
  "INDEX i_fax2 (fax2),"                          \
  "INDEX i_imie (imie),"                          \
  "INDEX i_nazwisko (nazwisko),"                  \
  "INDEX i_kategoria (kategoria),"                \
  "INDEX i_funkcja (funkcja),"                    \
  "INDEX i_firma (firma),"                        \
  "INDEX i_nip (nip),"                            \
  "INDEX i_ulica (ulica),"                        \
  "INDEX i_kod (kod),"                            \
  "INDEX i_miasto (miasto),"                      \
  "INDEX i_email (email),"                        \
  "INDEX i_www (www)"

constexpr char kAdresy[] = "CREATE TABLE adresy (" ORV_ADDRESS_COLUMNS ORV_ADDRESS_INDEXES;

constexpr char kKontakty[] =
    "CREATE TABLE kontakty (" ORV_ADDRESS_COLUMNS
    "user VARCHAR(16),"
    "privat TINYINT UNSIGNED ZEROFILL,"
    "lf1 TINYINT UNSIGNED ZEROFILL,"
    "lf2 TINYINT UNSIGNED ZEROFILL,"
    "lf3 TINYINT UNSIGNED ZEROFILL,"
    "lf4 TINYINT UNSIGNED ZEROFILL,"
    "lk1 TINYINT UNSIGNED ZEROFILL,"
    "lk2 TINYINT UNSIGNED ZEROFILL,"
    "lk3 TINYINT UNSIGNED ZEROFILL,"
    "lk4 TINYINT UNSIGNED ZEROFILL,"
    "lx1 TINYINT UNSIGNED ZEROFILL,"
    "lx2 TINYINT UNSIGNED ZEROFILL," ORV_ADDRESS_INDEXES;

#undef ORV_ADDRESS_COLUMNS
#undef ORV_ADDRESS_INDEXES

constexpr char kZadania[] =
    "CREATE TABLE zadania ("
    "id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"
    "timecreate TIMESTAMP,"
    "podpis VARBINARY(16),"
    "idrozmowa INT UNSIGNED,"
    "idkontakt INT UNSIGNED,"
    "notatka TEXT,"
    "start DATETIME,"
    "stop DATETIME,"
    "alarm DATETIME,"
    "INDEX i_podpis (podpis),"
    "INDEX i_idrozmowa (idrozmowa),"
    "INDEX i_idkontakt (idkontakt)";

constexpr char kPrefiksy[] =
    "CREATE TABLE prefiksy ("
    "id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"
    "linia VARCHAR(16)";

constexpr char kGrupy[] =
    "CREATE TABLE grupy ("
    "numer VARCHAR(8),"
    "login TINYINT UNSIGNED ZEROFILL,"
    "rozm DATETIME,"
    "nrgrupy VARCHAR(71),"
    "konto VARCHAR(16)";

constexpr char kCentrala[] =
    "CREATE TABLE centrala ("
    "port VARCHAR(8),"
    "numer VARCHAR(16),"
    "mess TINYINT UNSIGNED ZEROFILL,"
    "dir TINYINT UNSIGNED ZEROFILL,"
    "lecturer INT,"
    "ontime DATETIME,"
    "onring TINYINT UNSIGNED ZEROFILL,"
    "onhook TINYINT UNSIGNED ZEROFILL,"
    "onconn TINYINT UNSIGNED ZEROFILL,"
    "grupa1 TINYINT UNSIGNED ZEROFILL,"
    "grupa2 TINYINT UNSIGNED ZEROFILL,"
    "grupa3 TINYINT UNSIGNED ZEROFILL,"
    "grupa4 TINYINT UNSIGNED ZEROFILL,"
    "cti_id INTEGER UNSIGNED ZEROFILL,"
    "calls TINYINT UNSIGNED ZEROFILL"
    ") ENGINE=MyISAM;";

constexpr char kKategorie[] =
    "CREATE TABLE kategorie ("
    "id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY,"
    "kategoria VARCHAR(32),"
    "rozmowa TINYINT UNSIGNED NOT NULL,"
    "zdjecie MEDIUMBLOB";

constexpr char kUstawienia[] =
    "CREATE TABLE ustawienia ("
    "id INTEGER UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    "typ VARCHAR(16) NOT NULL,"
    "nazwa VARCHAR(128) DEFAULT NULL,"
    "x INTEGER UNSIGNED NOT NULL,"
    "y INTEGER UNSIGNED NOT NULL,"
    "h INTEGER UNSIGNED NOT NULL,"
    "w INTEGER UNSIGNED NOT NULL,"
    "qwery_state TEXT,"
    "qwery_on TEXT,"
    "qwery_off TEXT,"
    "qwery_data TEXT,"
    "podpowiedz VARCHAR(128) DEFAULT NULL";

struct TableDef {
  SqlTable table;
  const char* name;
  const char* create;
};
constexpr TableDef kTableDefs[kSqlTableCount] = {
    {SqlTable::Rozmowy, "rozmowy", kRozmowy},       {SqlTable::Nagrania, "nagrania", kNagrania},
    {SqlTable::Adresy, "adresy", kAdresy},          {SqlTable::Kontakty, "kontakty", kKontakty},
    {SqlTable::Zadania, "zadania", kZadania},       {SqlTable::Prefiksy, "prefiksy", kPrefiksy},
    {SqlTable::Grupy, "grupy", kGrupy},             {SqlTable::Centrala, "centrala", kCentrala},
    {SqlTable::Kategorie, "kategorie", kKategorie}, {SqlTable::Ustawienia, "ustawienia", kUstawienia},
};

const TableDef& Def(SqlTable table) {
  const auto i = static_cast<std::size_t>(table);
  return kTableDefs[i < kSqlTableCount ? i : 0];
}

// The process-wide objects. The database name is read by the CTI engine's threads as well, so
// it sits apart under a lock of its own.
struct SqlObjects {
  TSqlConnection connection;
  TSqlQuery query{&connection};
};
SqlObjects* g_objects = nullptr;
// The session of the process-wide connection on which the database and all ten tables were last
// found or made; 0 for none. A failed statement closes the session and a reconnect opens a new
// one, so while it stands nothing has been seen to go wrong. Main thread, under DatabaseLock.
std::uint64_t g_preparedSession = 0;
constinit Mutex g_nameMutex{lock_ranks::kSqlNames};
constexpr std::size_t kMaxDatabaseName = 64;
char g_databaseName[kMaxDatabaseName + 1] GUARDED_BY(g_nameMutex) = "quelda";

// The common start of the statement operations: a connection that is not open is reopened.
bool EnsureConnected(TSqlConnection& connection) {
  return connection.Connected() || SqlReconnect(connection);
}

// An error of a statement operation: the connection is closed and the error reported.
bool StatementFailed(TSqlConnection& connection, const std::string& error) {
  connection.Disconnect();
  ReportSqlError(error);
  return false;
}

// Opens the query and tells whether it returned a row.
bool ExistsCheck(TSqlConnection& connection, TSqlQuery& query, const std::string& statement) {
  if (!EnsureConnected(connection)) return false;
  SetQueryText(query, statement);
  if (!query.Open()) return StatementFailed(connection, query.LastError());
  const bool found = query.RecordCount() > 0;
  query.Close();
  if (found) ReportSqlOk();
  return found;
}

bool Execute(TSqlConnection& connection, TSqlQuery& query, const std::string& statement) {
  if (!EnsureConnected(connection)) return false;
  SetQueryText(query, statement);
  if (!query.ExecSQL()) return StatementFailed(connection, query.LastError());
  ReportSqlOk();
  return true;
}

bool DatabaseFeatureOn() {
  const std::uint8_t mode = GetAutoExportMode();
  return mode == kExportSqlCalls || mode == kExportSqlCallsAndAudio ||
         GetCallerIdFromDatabase() != 0 || GetCtiDatabaseLink() != 0;
}

}  // namespace

std::string_view SqlTableName(SqlTable table) { return Def(table).name; }

std::string SqlDatabaseExistsStatement() {
  return "SHOW DATABASES LIKE '" + SqlDatabaseName() + "';";
}
std::string SqlCreateDatabaseStatement() {
  return "CREATE DATABASE IF NOT EXISTS `" + SqlDatabaseName() + "`;";
}
std::string SqlUseDatabaseStatement() { return "USE `" + SqlDatabaseName() + "`;"; }
std::string SqlTableExistsStatement(SqlTable table) {
  return "SHOW TABLES LIKE '" + std::string(SqlTableName(table)) + "';";
}
std::string SqlCreateTableStatement(SqlTable table) {
  const char* create = Def(table).create;
  // centrala carries its own ending (no character set).
  return table == SqlTable::Centrala ? std::string(create) : std::string(create) + kTableTail;
}

bool SqlConnect(TSqlConnection& connection, std::uint8_t protocol, const std::string& host,
                std::uint16_t port, const std::string& user, const std::string& password) {
  if (connection.Connected() && connection.HostName() == host && connection.Port() == port &&
      connection.User() == user && connection.PasswordEquals(password))
    return true;
  connection.Disconnect();
  connection.SetDatabase("");
  connection.SetProtocol(protocol == 1 ? kSqlProtocolMsSql : kSqlProtocolMySql);
  connection.SetHostName(host);
  connection.SetPort(port);
  connection.SetUser(user);
  connection.SetPassword(password);
  connection.ClearProperties();
  connection.AddProperty(kSqlCodepageProperty);
  connection.AddProperty(kSqlTimeoutProperty);
  if (!connection.Connect()) {
    ReportSqlError(connection.LastError());
    return false;
  }
  ReportSqlOk();
  return true;
}

bool SqlReconnect(TSqlConnection& connection) {
  connection.Disconnect();
  if (!connection.Connect()) {
    ReportSqlError(connection.LastError());
    return false;
  }
  ReportSqlOk();
  return true;
}

void SetQueryText(TSqlQuery& query, std::string_view text) { query.SetSql(text); }

bool SqlDatabaseExists(TSqlConnection& connection, TSqlQuery& query) {
  return ExistsCheck(connection, query, SqlDatabaseExistsStatement());
}

bool SqlCreateDatabase(TSqlConnection& connection, TSqlQuery& query) {
  return Execute(connection, query, SqlCreateDatabaseStatement());
}

bool SqlUseDatabase(TSqlConnection& connection, TSqlQuery& query) {
  if (!EnsureConnected(connection)) return false;
  SetQueryText(query, SqlUseDatabaseStatement());
  if (!query.ExecSQL()) return StatementFailed(connection, query.LastError());
  connection.Disconnect();
  connection.SetDatabase(SqlDatabaseName());
  if (!connection.Connect()) return StatementFailed(connection, connection.LastError());
  ReportSqlOk();
  return true;
}

bool SqlTableExists(TSqlConnection& connection, TSqlQuery& query, SqlTable table) {
  return ExistsCheck(connection, query, SqlTableExistsStatement(table));
}

bool SqlCreateTable(TSqlConnection& connection, TSqlQuery& query, SqlTable table) {
  return Execute(connection, query, SqlCreateTableStatement(table));
}

void PrepareDatabase() {
  if (!DatabaseLock().try_lock()) return;
  MutexLock lock(DatabaseLock(), kAdoptLock);
  if (!g_objects) return;
  TSqlConnection& c = g_objects->connection;
  TSqlQuery& q = g_objects->query;

  if (!DatabaseFeatureOn()) {
    if (c.Connected()) c.Disconnect();
    SetSqlState(kSqlStateDisconnected);
    return;
  }
  if (!SqlConnect(c, 0, GetSqlHost(), GetSqlPort(), GetSqlUser(), GetSqlPassword())) return;
  // Prepared on this very session and nothing failed since: one ping tells the session still
  // stands, instead of selecting the database again (which reopens the session) and asking for
  // the ten tables on every tick. A ping that fails is a failed statement, and the checks below
  // reopen the session and look at everything again, as after any other failure.
  if (g_preparedSession != 0 && c.SessionNumber() == g_preparedSession &&
      GetSqlState() == kSqlStateReady) {
    if (c.Ping()) {
      ReportSqlOk();
      return;
    }
    (void)StatementFailed(c, c.LastError());
  }
  g_preparedSession = 0;
  if (GetSqlState() != kSqlStateReady) SetSqlState(kSqlStatePreparing);
  if (!SqlDatabaseExists(c, q) && !SqlCreateDatabase(c, q)) return;
  if (!SqlUseDatabase(c, q)) return;
  SetSqlState(kSqlStateReady);
  SetSqlServerInfo(c.Protocol() + " " + c.ServerVersion());
  for (SqlTable t : kSqlTables) {
    if (!SqlTableExists(c, q, t) && !SqlCreateTable(c, q, t)) {
      SetSqlState(kSqlStateTableFailed);
      return;
    }
  }
  g_preparedSession = c.SessionNumber();
}

void CreateSqlObjects(std::string_view database) {
  {
    MutexLock g(g_nameMutex);
    const std::size_t n = database.size() < kMaxDatabaseName ? database.size() : kMaxDatabaseName;
    std::memcpy(g_databaseName, database.data(), n);
    g_databaseName[n] = '\0';
  }
  delete g_objects;
  g_objects = new SqlObjects;
  g_preparedSession = 0;
}

void FreeSqlObjects() {
  delete g_objects;
  g_objects = nullptr;
  g_preparedSession = 0;
  MutexLock g(g_nameMutex);
  std::strcpy(g_databaseName, kSqlDatabase);
}

TSqlConnection* SqlConnection() { return g_objects ? &g_objects->connection : nullptr; }
TSqlQuery* SqlQuery() { return g_objects ? &g_objects->query : nullptr; }

std::string SqlDatabaseName() {
  MutexLock g(g_nameMutex);
  return g_databaseName;
}

}  // namespace orv
