#include "billing/USqlDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "tests/support/SqlServer.h"
#include "tests/support/SqlSession.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::SqlServer;
using Rows = std::vector<std::vector<std::string>>;

TEST(SqlStatements, TextsNameTheDatabaseAndTables) {
  EXPECT_EQ(SqlDatabaseName(), "quelda");
  EXPECT_EQ(SqlDatabaseExistsStatement(), "SHOW DATABASES LIKE 'quelda';");
  EXPECT_EQ(SqlCreateDatabaseStatement(), "CREATE DATABASE IF NOT EXISTS `quelda`;");
  EXPECT_EQ(SqlUseDatabaseStatement(), "USE `quelda`;");
  const char* names[] = {"rozmowy",  "nagrania", "adresy",   "kontakty",  "zadania",
                         "prefiksy", "grupy",    "centrala", "kategorie", "ustawienia"};
  for (int i = 0; i < kSqlTableCount; ++i) {
    EXPECT_EQ(SqlTableName(kSqlTables[i]), names[i]);
    EXPECT_EQ(SqlTableExistsStatement(kSqlTables[i]),
              std::string("SHOW TABLES LIKE '") + names[i] + "';");
    EXPECT_EQ(SqlCreateTableStatement(kSqlTables[i]).rfind(std::string("CREATE TABLE ") + names[i] + " (", 0),
              0u);
  }
}

// The columns of the ten tables as information_schema shows them: name, type, "NOT NULL" and
// auto_increment where the table has them (MariaDB names utf8 utf8mb3 and shows widths).
const std::string kTz = " tinyint(3) unsigned zerofill";
const std::string kSz = " smallint(5) unsigned zerofill";
const std::string kIz = " int(10) unsigned zerofill";
const std::string kId = "id int(10) unsigned NOT NULL auto_increment";
std::string Vb(int n) { return " varbinary(" + std::to_string(n) + ")"; }
std::string Vc(int n) { return " varchar(" + std::to_string(n) + ")"; }

std::vector<std::string> AddressColumns() {
  return {kId,
          "imie" + Vc(32), "dimie" + Vc(32), "nazwisko" + Vc(64), "pseudonim" + Vc(32),
          "kategoria" + Vc(32), "zdjecie mediumblob", "urodziny datetime", "imieniny datetime",
          "funkcja" + Vc(32), "firma" + Vc(255), "asystent" + Vc(32), "asystentid" + kIz,
          "rabat" + Vc(32), "regon" + Vc(32), "nip" + Vc(32), "banknazwa" + Vc(64),
          "bankkonto" + Vc(64), "notatka" + Vc(255), "ulica" + Vc(64), "kod" + Vc(8),
          "poczta" + Vc(32), "wojewodztwo" + Vc(32), "powiat" + Vc(32), "miasto" + Vc(32),
          "kraj" + Vc(32), "gmina" + Vc(32), "email" + Vc(128), "www" + Vc(128),
          "eadr1" + Vc(128), "eadr2" + Vc(128), "telf1" + Vb(32), "telf2" + Vb(32),
          "telf3" + Vb(32), "telf4" + Vb(32), "telk1" + Vb(32), "telk2" + Vb(32),
          "telk3" + Vb(32), "telk4" + Vb(32), "fax1" + Vb(32), "fax2" + Vb(32)};
}

std::map<std::string, std::vector<std::string>> ExpectedColumns() {
  std::map<std::string, std::vector<std::string>> t;
  t["rozmowy"] = {kId, "rozliczenie" + kTz, "zaznaczenie" + kTz, "atrybut" + kTz, "profil" + kTz,
                  "tryblinii" + kTz, "typrozmowy" + kTz, "wlascicielportu" + kTz,
                  "numernaglowka" + kTz, "dataczasrozmowy datetime", "transfer" + kTz,
                  "numerabonenta" + Vb(16), "numerwybrany" + Vb(32), "kodkonta" + Vb(16),
                  "numerddi" + Vb(16), "nazwalinii" + Vb(16), "numerlinii" + kTz,
                  "licznikttx" + kSz, "licznikdzwonkow" + kTz, "czastrwania time",
                  "notatka" + Vb(32), "plantaryfa" + kTz, "plantaryfb" + kTz,
                  "nazwataryfya" + Vb(16), "numertaryfya" + kTz, "numertaryfyb" + kTz,
                  "licznikimpa" + kSz, "licznikimpb" + kSz, "vata float unsigned zerofill",
                  "vatb float unsigned zerofill", "cenaa double unsigned zerofill",
                  "cenab double unsigned zerofill", "idrozmowcy" + kIz, "idnagr" + Vb(36),
                  "osoba" + Vb(16)};
  for (int g = 1; g <= 8; ++g) t["rozmowy"].push_back("grupa" + std::to_string(g) + Vb(8));
  for (const char* c : {"cti_id int(10) unsigned zerofill", "cti_cn smallint(5) unsigned zerofill",
                        "kodz tinyint(3) unsigned zerofill"})
    t["rozmowy"].push_back(c);
  t["nagrania"] = {"idnagr varbinary(36) NOT NULL", "nagranie longblob"};
  t["adresy"] = AddressColumns();
  t["kontakty"] = AddressColumns();
  t["kontakty"].push_back("user" + Vc(16));
  for (const char* c : {"privat", "lf1", "lf2", "lf3", "lf4", "lk1", "lk2", "lk3", "lk4", "lx1", "lx2"})
    t["kontakty"].push_back(c + kTz);
  t["zadania"] = {kId, "timecreate timestamp", "podpis" + Vb(16), "idrozmowa int(10) unsigned",
                  "idkontakt int(10) unsigned", "notatka text", "start datetime", "stop datetime",
                  "alarm datetime"};
  t["prefiksy"] = {kId, "linia" + Vc(16)};
  t["grupy"] = {"numer" + Vc(8), "login" + kTz, "rozm datetime", "nrgrupy" + Vc(71),
                "konto" + Vc(16)};
  t["centrala"] = {"port" + Vc(8), "numer" + Vc(16), "mess" + kTz, "dir" + kTz,
                   "lecturer int(11)", "ontime datetime", "onring" + kTz, "onhook" + kTz,
                   "onconn" + kTz, "grupa1" + kTz, "grupa2" + kTz, "grupa3" + kTz,
                   "grupa4" + kTz, "cti_id" + kIz, "calls" + kTz};
  t["kategorie"] = {kId, "kategoria" + Vc(32), "rozmowa tinyint(3) unsigned NOT NULL",
                    "zdjecie mediumblob"};
  t["ustawienia"] = {kId, "typ varchar(16) NOT NULL", "nazwa" + Vc(128),
                     "x int(10) unsigned NOT NULL", "y int(10) unsigned NOT NULL",
                     "h int(10) unsigned NOT NULL", "w int(10) unsigned NOT NULL",
                     "qwery_state text", "qwery_on text", "qwery_off text", "qwery_data text",
                     "podpowiedz" + Vc(128)};
  return t;
}

// Indexes as "name(column)" in name order; the primary keys apart.
std::map<std::string, std::vector<std::string>> ExpectedIndexes() {
  std::map<std::string, std::vector<std::string>> t;
  std::vector<std::string> rozmowy = {"i_datarozmowy(dataczasrozmowy)"};
  for (const char* c :
       {"atrybut", "profil", "typrozmowy", "numerabonenta", "numerwybrany", "kodkonta", "numerddi",
        "nazwalinii", "numerlinii", "licznikdzwonkow", "czastrwania", "plantaryfa", "plantaryfb",
        "nazwataryfya", "numertaryfya", "numertaryfyb", "licznikimpa", "licznikimpb", "vata",
        "vatb", "cenaa", "cenab", "idrozmowcy", "osoba", "grupa1", "grupa2", "grupa3", "grupa4",
        "grupa5", "grupa6", "grupa7", "grupa8", "cti_id", "kodz"})
    rozmowy.push_back(std::string("i_") + c + "(" + c + ")");
  std::vector<std::string> address;
  for (const char* c : {"telf1", "telf2", "telf3", "telf4", "telk1", "telk2", "telk3", "telk4",
                        "fax1", "fax2", "imie", "nazwisko", "kategoria", "funkcja", "firma", "nip",
                        "ulica", "kod", "miasto", "email", "www"})
    address.push_back(std::string("i_") + c + "(" + c + ")");
  t["rozmowy"] = rozmowy;
  t["nagrania"] = {"i_idnagr(idnagr)"};
  t["adresy"] = address;
  t["kontakty"] = address;
  t["zadania"] = {"i_podpis(podpis)", "i_idrozmowa(idrozmowa)", "i_idkontakt(idkontakt)"};
  for (auto& [table, list] : t) std::sort(list.begin(), list.end());
  return t;
}

std::vector<std::string> Column0(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.empty() ? "" : r[0]);
  return out;
}

// Runs PrepareDatabase against a scratch database on the test server with the settings it reads,
// and an event log of its own; restores the settings, the state and the log at the end.
class PrepareDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = SqlServer::Get();
    if (!server_) GTEST_SKIP() << SqlServer::MissingMessage();
    savedText_ = TextSettings();
    saved_ = {GetAutoExportMode(), GetCallerIdFromDatabase(), GetCtiDatabaseLink()};
    savedHost_ = GetSqlHost();
    savedPort_ = GetSqlPort();
    savedUser_ = GetSqlUser();
    savedPassword_ = GetSqlPassword();
    savedState_ = GetSqlState();
    savedInfo_ = GetSqlServerInfo();

    SetTextSettingDefaults(MutableTextSettings(), dir_.path());
    StartSystemLog({.PaceMs = 60000, .MailTimeoutMs = 1000});
    db_ = std::make_unique<test::ScratchDatabase>(*server_, false);
    CreateSqlObjects(db_->Name());
    SetAutoExportMode(kExportSqlCalls);
    SetCallerIdFromDatabase(0);
    SetCtiDatabaseLink(0);
    UseAccount(server_->User(), server_->Password());
    SetSqlState(kSqlStateDisconnected);
    SetSqlServerInfo("");
  }
  void TearDown() override {
    if (!server_) return;
    FreeSqlObjects();
    StopSystemLog();
    db_.reset();
    MutableTextSettings() = savedText_;
    SetAutoExportMode(saved_[0]);
    SetCallerIdFromDatabase(saved_[1]);
    SetCtiDatabaseLink(saved_[2]);
    SetSqlHost(savedHost_);
    SetSqlPort(savedPort_);
    SetSqlUser(savedUser_);
    SetSqlPassword(savedPassword_);
    SetSqlState(savedState_);
    SetSqlServerInfo(savedInfo_);
  }

  void UseAccount(const std::string& user, const std::string& password,
                  std::uint16_t port = 0) {
    SetSqlHost(server_->Host());
    SetSqlPort(port ? port : server_->Port());
    SetSqlUser(user);
    SetSqlPassword(password);
  }

  Rows Query(const std::string& sql) const {
    Rows rows;
    EXPECT_TRUE(server_->Run(sql, "", &rows)) << sql;
    return rows;
  }
  std::vector<std::string> Tables() const {
    return Column0(Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                         db_->Name() + "' ORDER BY TABLE_NAME"));
  }

  // The database events the log wrote (72 with its text, 73), after stopping the log. The log
  // writes changes only: a 73 before any 72 is not written.
  std::vector<std::string> Events() {
    StopSystemLog();
    log_ = FromAnsi(test::ReadText(dir_ / "System.log"));
    const std::string lost = SystemEventText(72, 0, 0, "");
    const std::string lostPrefix = lost.substr(0, lost.find('{') + 2);
    const std::string restored = SystemEventText(73, 0, 0, "");
    std::vector<std::string> out;
    std::istringstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t tab = line.find('\t', line.find('\t') + 1);
      const std::string text = tab == std::string::npos ? line : line.substr(tab + 1);
      if (text == restored) out.push_back("73");
      else if (text.rfind(lostPrefix, 0) == 0)
        out.push_back("72 " + text.substr(lostPrefix.size(), text.size() - lostPrefix.size() - 3));
    }
    return out;
  }
  static bool Is72(const std::string& e, const std::string& part) {
    return e.rfind("72 ", 0) == 0 && e.find(part) != std::string::npos;
  }

  const SqlServer* server_ = nullptr;
  test::TempDir dir_;
  std::unique_ptr<test::ScratchDatabase> db_;
  std::string log_;

 private:
  TTextSettings savedText_;
  std::array<std::uint8_t, 3> saved_{};
  std::string savedHost_, savedUser_, savedPassword_, savedInfo_;
  std::uint16_t savedPort_ = 0;
  std::uint8_t savedState_ = 0;
};

TEST_F(PrepareDatabaseTest, OneTickOnAnEmptyServerCreatesTheDatabaseAndTheSchema) {
  PrepareDatabase();
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  EXPECT_EQ(GetSqlServerInfo(), "mysql " + server_->Value("SELECT VERSION()"));
  ASSERT_TRUE(SqlConnection()->Connected());
  EXPECT_EQ(SqlConnection()->Database(), db_->Name());

  std::vector<std::string> names;
  for (SqlTable t : kSqlTables) names.emplace_back(SqlTableName(t));
  std::sort(names.begin(), names.end());
  ASSERT_EQ(Tables(), names);

  const std::string schema = db_->Name();
  const std::string where = " WHERE TABLE_SCHEMA = '" + schema + "'";
  const std::string dbCollation = server_->Value(
      "SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
      schema + "'");
  // Everything of the ten tables in four reads, grouped by table.
  std::map<std::string, std::vector<std::string>> tables, columns, charsets, indexes;
  for (const auto& r : Query("SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM "
                             "information_schema.TABLES" + where))
    tables[r[0]] = {r[1], r[2]};
  for (const auto& r : Query(
           "SELECT TABLE_NAME, CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE, IF(IS_NULLABLE = 'NO', "
           "' NOT NULL', ''), IF(EXTRA = '', '', CONCAT(' ', EXTRA))) FROM "
           "information_schema.COLUMNS" + where + " ORDER BY TABLE_NAME, ORDINAL_POSITION"))
    columns[r[0]].push_back(r[1]);
  for (const auto& r : Query("SELECT DISTINCT TABLE_NAME, CHARACTER_SET_NAME FROM "
                             "information_schema.COLUMNS" + where +
                             " AND DATA_TYPE IN ('varchar', 'text')"))
    charsets[r[0]].push_back(r[1]);
  for (const auto& r : Query("SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME FROM "
                             "information_schema.STATISTICS" + where +
                             " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"))
    indexes[r[0]].push_back(r[1] + "(" + r[2] + ")");

  ASSERT_EQ(charsets["adresy"], std::vector<std::string>{"utf8mb3"});
  const auto wantColumns = ExpectedColumns();
  const auto wantIndexes = ExpectedIndexes();
  for (const auto& [table, expected] : wantColumns) {
    SCOPED_TRACE(table);
    const bool own = table != "centrala";  // centrala has no character set of its own
    EXPECT_EQ(tables[table], (std::vector<std::string>{
                                 "MyISAM", own ? "utf8mb3_polish_ci" : dbCollation}));
    EXPECT_EQ(columns[table], expected);
    for (const auto& cs : charsets[table])
      EXPECT_EQ(cs, own ? "utf8mb3" : dbCollation.substr(0, dbCollation.find('_')));
    std::vector<std::string> want;
    if (expected[0] == kId) want.push_back("PRIMARY(id)");
    const auto it = wantIndexes.find(table);
    if (it != wantIndexes.end()) want.insert(want.end(), it->second.begin(), it->second.end());
    std::sort(want.begin(), want.end());
    std::sort(indexes[table].begin(), indexes[table].end());
    EXPECT_EQ(indexes[table], want);
  }
  EXPECT_EQ(server_->Value("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                           "TABLE_SCHEMA = '" + schema + "' AND TABLE_NAME = 'nagrania' AND "
                           "COLUMN_NAME = 'idnagr'"),
            "''");

  // A second tick finds everything and stays ready; nothing failed.
  PrepareDatabase();
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(PrepareDatabaseTest, FeatureSwitchesKeepOrCloseTheConnection) {
  struct Case {
    const char* name;
    std::uint8_t exportMode, callerId, ctiLink;
    bool open;
  };
  const Case cases[] = {
      {"export to the database", kExportSqlCalls, 0, 0, true},
      {"export with the audio", kExportSqlCallsAndAudio, 0, 0, true},
      {"caller identification", 0, 1, 0, true},
      {"CTI database link", 2, 0, 3, true},
      {"all off", 0, 0, 0, false},
      {"text exports only", 2, 0, 0, false},
      {"WAV export only", 5, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From a ready connection each time.
    SetAutoExportMode(kExportSqlCalls);
    SetCallerIdFromDatabase(0);
    SetCtiDatabaseLink(0);
    PrepareDatabase();
    ASSERT_EQ(GetSqlState(), kSqlStateReady);
    SetAutoExportMode(c.exportMode);
    SetCallerIdFromDatabase(c.callerId);
    SetCtiDatabaseLink(c.ctiLink);
    PrepareDatabase();
    EXPECT_EQ(SqlConnection()->Connected(), c.open);
    EXPECT_EQ(GetSqlState(), c.open ? kSqlStateReady : kSqlStateDisconnected);
  }
}

TEST_F(PrepareDatabaseTest, AHeldLockSkipsTheTick) {
  {
    std::lock_guard<std::mutex> g(DatabaseLock());
    PrepareDatabase();
  }
  EXPECT_FALSE(SqlConnection()->Connected());
  EXPECT_EQ(GetSqlState(), kSqlStateDisconnected);
  EXPECT_EQ(Tables(), std::vector<std::string>{});
}

TEST_F(PrepareDatabaseTest, SameParametersKeepTheSessionAChangedPasswordReconnects) {
  const std::string first = "Pierwsze-Haslo-4417", second = "Drugie-Haslo-9025";
  test::ScratchAccount account(*server_, first);
  ASSERT_TRUE(server_->Run("CREATE DATABASE `" + db_->Name() + "`;"));
  ASSERT_TRUE(account.Grant("ALL", "`" + db_->Name() + "`.*"));

  // SqlConnect itself: the same parameters keep the session, a new password opens another.
  TSqlConnection c;
  ASSERT_TRUE(SqlConnect(c, 0, server_->Host(), server_->Port(), account.Name(), first));
  const auto session = c.ThreadId();
  EXPECT_EQ(c.Properties(), (std::vector<std::string>{"codepage=CP1250", "timeout=30"}));
  ASSERT_TRUE(SqlConnect(c, 0, server_->Host(), server_->Port(), account.Name(), first));
  EXPECT_EQ(c.ThreadId(), session);
  ASSERT_TRUE(account.SetPassword(second));
  EXPECT_FALSE(SqlConnect(c, 0, server_->Host(), server_->Port(), account.Name(), "wrong"));
  EXPECT_FALSE(c.Connected());
  ASSERT_TRUE(SqlConnect(c, 0, server_->Host(), server_->Port(), account.Name(), second));
  EXPECT_NE(c.ThreadId(), session);
  ASSERT_TRUE(account.SetPassword(first));

  // Through the timer: the server's password changes first, the setting after it.
  UseAccount(account.Name(), first);
  PrepareDatabase();
  ASSERT_EQ(GetSqlState(), kSqlStateReady);
  const auto opened = SqlConnection()->ThreadId();
  ASSERT_TRUE(account.SetPassword(second));
  PrepareDatabase();  // the open session still stands: kept
  EXPECT_TRUE(SqlConnection()->Connected());
  EXPECT_EQ(SqlConnection()->ThreadId(), opened);
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  SetSqlPassword("Trzecie-Haslo-0001");  // a setting the server refuses: the tick fails
  PrepareDatabase();
  EXPECT_FALSE(SqlConnection()->Connected());
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  SetSqlPassword(second);
  PrepareDatabase();
  EXPECT_TRUE(SqlConnection()->Connected());
  EXPECT_NE(SqlConnection()->ThreadId(), opened);
  EXPECT_EQ(GetSqlState(), kSqlStateReady);

  const auto events = Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(Is72(events[0], "Access denied")) << events[0];  // the wrong password
  EXPECT_EQ(events[1], "73");
  EXPECT_TRUE(Is72(events[2], "Access denied")) << events[2];  // the refused setting
  EXPECT_EQ(events[3], "73");
  for (const std::string& p : {first, second}) EXPECT_EQ(log_.find(p), std::string::npos);
}

TEST_F(PrepareDatabaseTest, ARefusedTableEndsInState200WithTheEarlierTablesMade) {
  test::ScratchAccount account(*server_, "Konto-Bez-Praw-1");
  const std::string db = "`" + db_->Name() + "`";
  ASSERT_TRUE(server_->Run("CREATE DATABASE " + db + ";"));
  ASSERT_TRUE(account.Grant("SELECT", db + ".*"));
  for (const char* t : {"rozmowy", "nagrania", "adresy"})
    ASSERT_TRUE(account.Grant("CREATE", db + "." + t));
  UseAccount(account.Name(), "Konto-Bez-Praw-1");

  PrepareDatabase();
  EXPECT_EQ(GetSqlState(), kSqlStateTableFailed);
  EXPECT_EQ(Tables(), (std::vector<std::string>{"adresy", "nagrania", "rozmowy"}));
  // The next tick tries again and fails the same way.
  PrepareDatabase();
  EXPECT_EQ(GetSqlState(), kSqlStateTableFailed);
  const auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(Is72(events[0], "CREATE command denied")) << events[0];
  EXPECT_TRUE(Is72(events[0], "kontakty")) << events[0];
  EXPECT_EQ(events[1], "73");
  EXPECT_EQ(events[2], events[0]);
}

// A ready database is only pinged: ticks keep the session and ask for no table, so a table
// dropped behind the server's back stays missing until something fails; a failed statement
// (which closes the session, as the call output does) makes the next tick check and recreate.
TEST_F(PrepareDatabaseTest, AReadySessionIsPingedAndCheckedAgainOnlyAfterAFailure) {
  PrepareDatabase();
  ASSERT_EQ(GetSqlState(), kSqlStateReady);
  TSqlConnection& c = *SqlConnection();
  const auto session = c.SessionNumber();
  const auto thread = c.ThreadId();
  ASSERT_NE(session, 0u);
  const std::string table = "`" + db_->Name() + "`.kontakty";
  ASSERT_TRUE(server_->Run("DROP TABLE " + table + ";"));
  for (int i = 0; i < 20; ++i) PrepareDatabase();
  EXPECT_EQ(c.SessionNumber(), session);
  EXPECT_EQ(c.ThreadId(), thread);
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  EXPECT_EQ(Tables().size(), static_cast<std::size_t>(kSqlTableCount - 1)) << "no table asked for";

  c.Disconnect();  // a statement failed
  PrepareDatabase();
  EXPECT_TRUE(c.Connected());
  EXPECT_NE(c.SessionNumber(), session);
  EXPECT_EQ(Tables().size(), static_cast<std::size_t>(kSqlTableCount));
  EXPECT_EQ(GetSqlState(), kSqlStateReady);

  // A session the server ended: the ping fails, and the same tick opens a new one and checks.
  const auto second = c.SessionNumber();
  ASSERT_TRUE(server_->Run("DROP TABLE " + table + ";"));
  ASSERT_TRUE(server_->Run("KILL " + std::to_string(c.ThreadId()) + ";"));
  PrepareDatabase();
  EXPECT_TRUE(c.Connected());
  EXPECT_NE(c.SessionNumber(), second);
  EXPECT_EQ(Tables().size(), static_cast<std::size_t>(kSqlTableCount));
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("72 ", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "73");
}

TEST_F(PrepareDatabaseTest, ALostServerIsReportedAndFoundAgainAtALaterTick) {
  test::TcpRelay relay(server_->Host(), server_->Port());
  ASSERT_TRUE(relay.Start());
  UseAccount(server_->User(), server_->Password(), relay.Port());
  PrepareDatabase();
  ASSERT_EQ(GetSqlState(), kSqlStateReady);

  relay.Stop();  // the server is gone
  PrepareDatabase();
  EXPECT_FALSE(SqlConnection()->Connected());
  EXPECT_EQ(GetSqlState(), kSqlStateReady);  // the state stays as the last good tick left it
  PrepareDatabase();
  EXPECT_FALSE(SqlConnection()->Connected());

  ASSERT_TRUE(relay.Start());  // back on the same port
  PrepareDatabase();
  EXPECT_TRUE(SqlConnection()->Connected());
  EXPECT_EQ(GetSqlState(), kSqlStateReady);
  EXPECT_EQ(Tables().size(), static_cast<std::size_t>(kSqlTableCount));

  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(Is72(events[0], "Lost connection")) << events[0];
  EXPECT_EQ(events[1], "73");
  EXPECT_EQ(log_.find(server_->Password()), std::string::npos);
}

}  // namespace
}  // namespace orv
