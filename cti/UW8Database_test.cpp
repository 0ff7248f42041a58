// The W8 engine against the test MariaDB server: the centrala rows it makes at start and keeps up
// to date (read back with the mariadb client), and the caller lookups in kontakty.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "billing/USqlDatabase.h"
#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "cti/UW8.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptOpsRecorder.h"
#include "tests/support/SqlServer.h"

namespace orv {
namespace {

class W8DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = test::SqlServer::Get();
    if (!server_) GTEST_SKIP() << test::SqlServer::MissingMessage();
    db_ = std::make_unique<test::ScratchDatabase>(*server_);
    CreateSqlObjects(db_->Name());
    SetSqlHost(server_->Host());
    SetSqlPort(server_->Port());
    SetSqlUser(server_->User());
    SetSqlPassword(server_->Password());
    test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), "TestCti.cti");
    cti_ = std::make_unique<test::TestCti>(world_ / "TestCti.cti");
    cti_->Command("reset");
    SetCtiDriver("TestCti");
    SetCtiDatabaseLink(3);  // callers identified, exchange state in the database
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) SetChannelPabxPairing(c, 0);
    SetCtiResult(0);
    w8_.SetSleep([this](std::uint32_t) {
      if (waitReal_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    });
  }
  void TearDown() override {
    if (started_) w8_.EndEngine();
    SetCtiDriver("");
    SetCtiDatabaseLink(0);
    if (server_) FreeSqlObjects();
  }
  void Sql(const std::string& statement) {
    std::string error;
    ASSERT_TRUE(server_->Run(statement, db_->Name(), nullptr, &error)) << error;
  }
  std::string Value(const std::string& sql) { return server_->Value(sql, db_->Name()); }

  const test::SqlServer* server_ = nullptr;
  test::ScriptWorld world_;
  test::ScriptOpsRecorder ops_;
  std::unique_ptr<test::ScratchDatabase> db_;
  std::unique_ptr<test::TestCti> cti_;
  TW8 w8_;
  bool started_ = false;
  bool waitReal_ = false;
};

TEST_F(W8DatabaseTest, CentralaRowsAndUpdates) {
  Sql(SqlCreateTableStatement(SqlTable::Centrala));
  Sql("INSERT INTO centrala (port, numer) VALUES ('102''q', 'old')");
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "DISA0101");
  SetChannelPabxPairing(4, 2);
  SetChannelNumber(4, "102'q");
  cti_->Command("ext DISA0101 hook=0 ring=0 conn=0");
  cti_->Command("ext 102'q hook=0 ring=0 conn=0");
  w8_.StartEngine();
  started_ = true;
  EXPECT_EQ(Value("SELECT GROUP_CONCAT(port ORDER BY port SEPARATOR ',') FROM centrala"),
            "102'q,DISA101")
      << "a row per extension port, the quote intact, none twice";
  world_.Clock().Set(45000.5);
  w8_.RunPass();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM centrala WHERE numer = '' AND cti_id = 0"), "2")
      << "the first pass writes every published station";
  Sql("UPDATE centrala SET numer = 'manual'");
  w8_.RunPass();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM centrala WHERE numer = 'manual'"), "2")
      << "nothing changed: nothing written";
  cti_->Command("ext DISA0101 hook=1 ring=1 conn=0 numb=555 ctiid=4000000000 calls=3 time=45000.5");
  cti_->Command("queue ext DISA0101");
  w8_.RunPass();
  EXPECT_EQ(Value("SELECT CONCAT_WS(',', numer, dir+0, onring+0, onhook+0, onconn+0, cti_id+0, "
                  "calls+0, ontime) FROM centrala WHERE port = 'DISA101'"),
            "555,2,1,1,0,4000000000,3,2023-03-15 12:00:00");
  EXPECT_EQ(Value("SELECT numer FROM centrala WHERE port = '102''q'"), "manual");

  // A failed update stays pending until it holds.
  Sql("DROP TABLE centrala");
  cti_->Command("ext 102'q hook=1 ring=0 conn=1 numb=777");
  cti_->Command("queue ext 102'q");
  const auto before = ops_.EventsOf(72).size();
  w8_.RunPass();
  EXPECT_GT(ops_.EventsOf(72).size(), before);
  Sql(SqlCreateTableStatement(SqlTable::Centrala));
  Sql("INSERT INTO centrala (port) VALUES ('102''q')");
  w8_.RunPass();
  EXPECT_EQ(Value("SELECT numer FROM centrala WHERE port = '102''q'"), "777");
}

TEST_F(W8DatabaseTest, RowsStartUpCouldNotMakeComeLater) {
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "101");
  cti_->Command("ext 101 hook=0 ring=0 conn=0");
  w8_.StartEngine();  // no table yet
  started_ = true;
  EXPECT_FALSE(ops_.EventsOf(72).empty());
  Sql(SqlCreateTableStatement(SqlTable::Centrala));
  w8_.RunPass();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM centrala WHERE port = '101'"), "1");
}

TEST_F(W8DatabaseTest, CallerLookups) {
  Sql(SqlCreateTableStatement(SqlTable::Kontakty));
  Sql("INSERT INTO kontakty (id, telf1) VALUES (7, '101'), (8, '1010')");
  Sql("INSERT INTO kontakty (id, telk2) VALUES (9, '+48600700800')");
  SetCtiDatabaseLink(1);  // callers only
  struct Case {
    const char* number;
    std::int32_t contact;
  };
  const Case cases[] = {{"101", 7}, {"10", 0}, {"0600700800", 9}, {"999999", 0}};
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "200");
  w8_.StartEngine();
  started_ = true;
  waitReal_ = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    cti_->Command(std::string("ext 200 hook=0 ring=1 conn=0 numb=") + c.number);
    cti_->Command("queue ext 200");
    ops_.events.clear();
    w8_.RunPass();  // the change asks for a lookup, which starts in the same pass
    EXPECT_EQ(GetCrmLecturer(3), -2);
    for (int i = 0; i < 400 && GetCrmLecturer(3) == -2; ++i) w8_.RunPass();
    EXPECT_EQ(GetCrmLecturer(3), c.contact);
    EXPECT_EQ(ops_.EventsOf(72).size(), 0u) << "no error while the lookup runs";
    EXPECT_EQ(ops_.EventsOf(73).size(), 1u) << "the outcome once";
    cti_->Command("ext 200 hook=0 ring=0 conn=0 numb=-");
    cti_->Command("queue ext 200");
    w8_.RunPass();
  }
}

}  // namespace
}  // namespace orv
