#include "cti/UScriptIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "cti/UMorvel.h"
#include "cti/UScriptDatabase.h"
#include "cti/UScriptOperand.h"
#include "cti/USmsPlugin.h"
#include "cti/UW8.h"
#include "platform/PortDevice.h"
#include "tests/support/MorvelBox.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/SqlServer.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr std::uint16_t kCh = 12;

class ScriptIoTest : public ::testing::Test {
 protected:
  ScriptIoTest() { SetCurrentScriptChannel(kCh); }
  ~ScriptIoTest() override {
    SetCurrentScriptChannel(0);
    SetScriptDebug(0);
    UnloadSmsPlugin();
  }
  test::ScriptWorld world_;
};

TEST_F(ScriptIoTest, SmsOutBindsThePluginOnceItIsThere) {
  const std::string line = "sms_out(65,'Zażółć','600','Ł')";
  EXPECT_EQ(ScriptSmsOut(line), TStepEnd::Fail);  // no plug-in yet
  test::InstallPlugin(ORV_TEST_SMS_PLUGIN, world_.Folder(), kSmsPluginFileName);
  test::TestSms sms(world_ / kSmsPluginFileName);
  EXPECT_EQ(ScriptSmsOut(line), TStepEnd::Next);
  sms.SetStartResult(-1);  // a refused start skips the send and still ends the line
  EXPECT_EQ(ScriptSmsOut("sms_out(321,'a','b','c')"), TStepEnd::Next);
  struct Case {
    const char* line;
  };
  const Case bad[] = {
      {"sms_out('x','a','b','c')"},  // the port must be an integer
      {"sms_out(1,2,'b','c')"},
      {"sms_out(1,'a','b','c'"},     // no ")"
      {"sms_out(1,'a','b')"},        // three operands
  };
  for (const Case& c : bad) EXPECT_EQ(ScriptSmsOut(c.line), TStepEnd::Fail) << c.line;
  EXPECT_EQ(sms.Log(),
            "SMSStart 65 -2 [005a 0061 017c 00f3 0142 0107]\n"
            "SMSSend [0036 0030 0030] [0141]\n"
            "SMSStart 65 -2 [0061]\n");
}

TEST_F(ScriptIoTest, LogInfoAndDebugPrint) {
  SetScriptVar(kCh, 1, 7);
  SetScriptFloat(kCh, 2, 1.5f);
  SetScriptStr(kCh, 3, "Łódź");
  SetScriptProgramCounter(kCh, 4);
  EXPECT_EQ(ScriptLogPrint("logprint(var1)"), TStepEnd::Next);
  EXPECT_EQ(ScriptLogPrint("logprint(float2)"), TStepEnd::Next);
  EXPECT_EQ(ScriptLogPrint("logprint(str3)"), TStepEnd::Next);
  EXPECT_EQ(ScriptLogPrint("logprint(nosuchname)"), TStepEnd::Fail);
  EXPECT_EQ(test::ReadText(world_ / "TT9.Log"),
            "Kana\xb3=12,PrgCnt=4,var1=7\r\n"
            "Kana\xb3=12,PrgCnt=4,float2=1.5\r\n"
            "Kana\xb3=12,PrgCnt=4,str3=\xa3\xf3\x64\x9f\r\n");

  EXPECT_EQ(ScriptInfo("info(str3)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptInfo(kCh), "Łódź");
  EXPECT_EQ(ScriptInfo("info(var1)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptInfo(kCh), "7");

  // Off: nothing is evaluated, so even a bad operand passes.
  SetScriptDebug(0);
  EXPECT_EQ(ScriptDebugPrint("debugprint(nosuchname)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptDebugPause(kCh), 0);
  EXPECT_EQ(GetScriptMessage(kCh), "");
  SetScriptDebug(1);
  EXPECT_EQ(ScriptDebugPrint("debugprint(nosuchname)"), TStepEnd::Fail);
  EXPECT_EQ(ScriptDebugPrint("debugprint(float2)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptDebugPause(kCh), 1);
  EXPECT_EQ(GetScriptMessage(kCh), "Debug info :\r\nKanał=12\r\nPrgCnt=4\r\nfloat2=1.5");
}

TEST_F(ScriptIoTest, IoControlWritesOneByteToTheParallelPort) {
  TPortDeviceOptions sim;
  sim.Simulated = true;
  SetPortDeviceOverride(sim);
  RemovePortDevice();
  ClearPortDeviceRequests();
  EXPECT_EQ(ScriptIoControl("iocontrol1($a5)"), TStepEnd::Next);
  const auto r = PortDeviceRequests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Code, 0x9C402414u);
  EXPECT_EQ(r[0].Input, (std::array<std::uint8_t, 3>{0x78, 0x03, 0xA5}));
  for (const char* bad : {"iocontrol1($a)", "iocontrol1($0ff)", "iocontrol1($zz)", "iocontrol1($a5",
                          "iocontrol1($a5))"})
    EXPECT_EQ(ScriptIoControl(bad), TStepEnd::Fail) << bad;
  EXPECT_EQ(PortDeviceRequests().size(), 1u);

  // A driver that cannot be started fails the line and is removed again.
  RemovePortDevice();
  sim.SimulationStarts = false;
  SetPortDeviceOverride(sim);
  EXPECT_EQ(ScriptIoControl("iocontrol1($01)"), TStepEnd::Fail);
  EXPECT_FALSE(PortDeviceInstalled());
  sim.SimulationStarts = true;
  SetPortDeviceOverride(sim);
  EXPECT_EQ(ScriptIoControl("iocontrol1($01)"), TStepEnd::Next);
  EXPECT_EQ(PortDeviceRequests().size(), 2u);
  ClearPortDeviceRequests();
  RemovePortDevice();
  SetPortDeviceOverride(std::nullopt);
}

TEST_F(ScriptIoTest, MorvelQueuesTheCommand) {
  test::MorvelBox box;
  TMorvelTimeouts t;
  t.ReplyMs = 200, t.IdleMs = 5;
  MorvelInit(t);
  const std::string line = "morvel('127.0.0.1'," + std::to_string(box.Port()) + ",'abc','12',90)";
  EXPECT_EQ(ScriptMorvel(line), TStepEnd::Next);
  EXPECT_EQ(ScriptMorvel("morvel('127.0.0.1','x','abc','12',90)"), TStepEnd::Fail);
  EXPECT_EQ(ScriptMorvel("morvel('127.0.0.1',1,'abc','12')"), TStepEnd::Fail);
  const auto log = box.WaitLog(2);
  MorvelDone();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "frame 1 D5100DC8B56C305A3132000000000000");
}

TEST_F(ScriptIoTest, FileStatementsStayInsideTheConfiguredFolders) {
  test::TempDir outside;
  test::WriteText(outside / "secret.txt", "tajne\r\n");
  std::filesystem::create_directory(world_ / "sub");
  std::filesystem::create_symlink(outside.path(), world_ / "link");
  std::filesystem::create_symlink(outside / "secret.txt", world_ / "secret.txt");

  EXPECT_EQ(ScriptSaveStr("save_str('a.txt','Zażółć')"), TStepEnd::Next);
  EXPECT_EQ(test::ReadText(world_ / "a.txt"), "Za\xbf\xf3\xb3\xe6\r\n");
  EXPECT_EQ(ScriptSaveStr("save_str('" + world_ / "sub/b.txt" + "','x')"), TStepEnd::Next);
  EXPECT_EQ(ScriptSaveStr("save_str('sub\\c.txt','y')"), TStepEnd::Next);  // a Windows separator
  EXPECT_EQ(test::ReadText(world_ / "sub/c.txt"), "y\r\n");

  EXPECT_EQ(ScriptLoadStr("load_str('a.txt',str4)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptStr(kCh, 4), "Zażółć");
  SetScriptStr(kCh, 5, "old");
  EXPECT_EQ(ScriptLoadStr("load_str('missing.txt',str5)"), TStepEnd::Next);
  EXPECT_EQ(GetScriptStr(kCh, 5), "");
  EXPECT_EQ(ScriptLoadStr("load_str('a.txt',var1)"), TStepEnd::Fail);
  EXPECT_EQ(ScriptLoadStr("load_str('a.txt',str)"), TStepEnd::Fail);

  // Outside the folders: an absolute path, a way up, a link that leads out (also when the path
  // names the folder absolutely).
  const std::string refused[] = {outside / "secret.txt", "../secret.txt", "link/secret.txt",
                                 "sub/../../x.txt", "/etc/passwd", world_ / "link/secret.txt"};
  SetScriptStr(kCh, 6, "old");
  for (const std::string& p : refused) {
    SCOPED_TRACE(p);
    EXPECT_EQ(ScriptLoadStr("load_str('" + p + "',str6)"), TStepEnd::Fail);
    EXPECT_EQ(ScriptSaveStr("save_str('" + p + "','x')"), TStepEnd::Fail);
    EXPECT_EQ(ScriptFileDelete("file_delete('" + p + "')"), TStepEnd::Fail);
  }
  // A link at the end is neither read nor written through; deleting it removes the link alone.
  for (const std::string& p : {std::string("secret.txt"), world_ / "secret.txt"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(ScriptLoadStr("load_str('" + p + "',str6)"), TStepEnd::Fail);
    EXPECT_EQ(ScriptSaveStr("save_str('" + p + "','x')"), TStepEnd::Fail);
  }
  EXPECT_EQ(ScriptFileDelete("file_delete('secret.txt')"), TStepEnd::Next);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(world_ / "secret.txt")));
  EXPECT_EQ(GetScriptStr(kCh, 6), "old");
  EXPECT_EQ(test::ReadText(outside / "secret.txt"), "tajne\r\n");

  EXPECT_EQ(ScriptFileDelete("file_delete('a.txt')"), TStepEnd::Next);
  EXPECT_FALSE(std::filesystem::exists(world_ / "a.txt"));
  EXPECT_EQ(ScriptFileDelete("file_delete('a.txt')"), TStepEnd::Next);  // whatever the outcome
  EXPECT_EQ(ScriptFileDelete("file_delete(7)"), TStepEnd::Fail);
}

// ---- the database statements, on the tests' server --------------------------------------------

class ScriptIoSqlTest : public ScriptIoTest {
 protected:
  void SetUp() override {
    server_ = test::SqlServer::Get();
    if (!server_) GTEST_SKIP() << test::SqlServer::MissingMessage();
    ASSERT_TRUE(server_->Run("CREATE DATABASE IF NOT EXISTS quelda"));
    SetSqlHost(server_->Host());
    SetSqlPort(server_->Port());
    SetSqlUser(server_->User());
    SetSqlPassword(server_->Password());
    // A table of this test's own in the scripts' fixed database.
    table_ = "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_);
    ASSERT_TRUE(server_->Run("CREATE TABLE " + table_ + " (id INT, v VARBINARY(64))", "quelda"));
  }
  void TearDown() override {
    (void)FreeScriptDatabase(kCh, 10000);
    if (server_) (void)server_->Run("DROP TABLE IF EXISTS " + table_, "quelda");
  }
  // Runs an asynchronous statement to its end.
  TStepEnd Query(const std::string& line) {
    TStepEnd e = ScriptSql(line);
    for (int i = 0; i < 1000 && e == TStepEnd::Stay; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      e = ScriptSql(line);
    }
    return e;
  }
  std::string Field(int f) {
    std::string op = "sql_field_str{" + std::to_string(f) + "}";
    std::int32_t i;
    float x;
    (void)EvalOperand(op, i, x, kCh);
    return op;
  }
  const test::SqlServer* server_ = nullptr;
  std::string table_;
  static inline int counter_ = 0;
};

TEST_F(ScriptIoSqlTest, ConnectQueryAndMove) {
  EXPECT_EQ(ScriptSql("sql_first"), TStepEnd::FailDatabase);  // no connection
  EXPECT_EQ(ScriptDatabaseError(kCh), "");
  EXPECT_EQ(ScriptSql("sql_connect"), TStepEnd::Next);
  EXPECT_EQ(ScriptSql("sql_first"), TStepEnd::FailDatabase);  // no data set yet
  EXPECT_EQ(ScriptSql("sql_quwery:select 1"), TStepEnd::FailDatabase);
  EXPECT_EQ(ScriptSql("sql_select_db('x')"), TStepEnd::Next);
  EXPECT_EQ(ScriptSql("sql_bogus"), TStepEnd::Fail);

  EXPECT_EQ(ScriptSql("sql_query:insert into " + table_ + " values (1,'a'),(2,'b'),(3,'c')"),
            TStepEnd::Stay);
  EXPECT_EQ(Query("sql_query:insert into " + table_ + " values (1,'a'),(2,'b'),(3,'c')"),
            TStepEnd::Next);
  // An executed statement keeps no rows: moving in them is a database error.
  EXPECT_EQ(ScriptSql("sql_first"), TStepEnd::FailDatabase);
  EXPECT_NE(ScriptDatabaseError(kCh), "");
  EXPECT_TRUE(GetScriptEvents(kCh) & 0x4);
  ClearScriptEvents(kCh, 0x4);

  // "Select" in any letter case opens the statement.
  EXPECT_EQ(Query("sql_query:Select id, v FROM " + table_ + " ORDER BY id"), TStepEnd::Next);
  struct Step {
    const char* line;
    const char* id;
  };
  const Step steps[] = {{"sql_first", "1"}, {"sql_next", "2"}, {"sql_next", "3"},
                        {"sql_next", "3"},  {"sql_prior", "2"}, {"sql_last", "3"},
                        {"sql_first", "1"}, {"sql_prior", "1"}};
  for (const Step& s : steps) {
    EXPECT_EQ(ScriptSql(s.line), TStepEnd::Next) << s.line;
    EXPECT_EQ(Field(0), s.id) << s.line;
  }
  // The synchronous form on the data set that is there now.
  EXPECT_EQ(ScriptSql("sql_quwery:SELECT v FROM " + table_ + " WHERE id = 2"), TStepEnd::Next);
  EXPECT_EQ(Field(0), "b");
  EXPECT_EQ(ScriptSql("sql_quwery:SELECT nosuchcolumn FROM " + table_), TStepEnd::FailDatabase);
  EXPECT_NE(ScriptDatabaseError(kCh).find("nosuchcolumn"), std::string::npos);
  EXPECT_TRUE(GetScriptEvents(kCh) & 0x4);

  EXPECT_EQ(ScriptSql("sql_close"), TStepEnd::Next);
  EXPECT_EQ(ScriptSql("sql_first"), TStepEnd::FailDatabase);
  EXPECT_EQ(ScriptSql("sql_close"), TStepEnd::Next);
}

TEST_F(ScriptIoSqlTest, AFailedConnectionTakesTheDatabasePathWithoutThePassword) {
  SetSqlPassword("wrong-secret-password");
  EXPECT_EQ(ScriptSql("sql_connect"), TStepEnd::FailDatabase);
  EXPECT_TRUE(GetScriptEvents(kCh) & 0x4);
  EXPECT_NE(ScriptDatabaseError(kCh), "");
  EXPECT_EQ(ScriptDatabaseError(kCh).find("wrong-secret-password"), std::string::npos);
  EXPECT_EQ(ScriptSql("sql_query:select 1"), TStepEnd::Stay);  // the worker reports it
  EXPECT_EQ(Query("sql_query:select 1"), TStepEnd::FailDatabase);
}

TEST_F(ScriptIoSqlTest, SubstitutedValuesAreWrittenAsTheServerReadsThem) {
  ASSERT_EQ(ScriptSql("sql_connect"), TStepEnd::Next);
  ASSERT_EQ(Query("sql_query:select 1"), TStepEnd::Next);
  const std::string nasty("a'b\\c\0d\re\nf\"g", 13);
  SetScriptStr(kCh, 1, nasty);
  SetScriptFloat(kCh, 2, 1.5f);
  SetScriptVar(kCh, 3, -7);
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(ScriptSql(std::string("sql_quwery:SET SESSION sql_mode='") + mode + "'"),
              TStepEnd::Next);
    ASSERT_EQ(ScriptSql("sql_quwery:DELETE FROM " + table_), TStepEnd::Next);
    ASSERT_EQ(ScriptSql("sql_quwery:INSERT INTO " + table_ + " VALUES ({var3}, '{str1}')"),
              TStepEnd::Next)
        << ScriptDatabaseError(kCh);
    EXPECT_EQ(server_->Value("SELECT HEX(v) FROM " + table_, "quelda"),
              "6127625C6300640D650A662267");
    EXPECT_EQ(server_->Value("SELECT id FROM " + table_, "quelda"), "-7");
    ASSERT_EQ(ScriptSql("sql_quwery:SELECT {float2} * 2, '{float2}'"), TStepEnd::Next);
    EXPECT_EQ(Field(0), "3.0");
    EXPECT_EQ(Field(1), "1.5");
  }
  // A "{" without its "}", or an operand that does not evaluate, fails on the general path.
  for (const char* bad : {"sql_quwery:SELECT {var3", "sql_quwery:SELECT }{var3}",
                          "sql_quwery:SELECT {nosuchname}"})
    EXPECT_EQ(ScriptSql(bad), TStepEnd::Fail) << bad;
}

TEST_F(ScriptIoSqlTest, CreateAndDropTakeOnlyPlainNames) {
  const std::string name = "orv_s" + std::to_string(::getpid());
  EXPECT_EQ(ScriptSql("sql_create_db('" + name + "')"), TStepEnd::FailDatabase);  // no connection
  ASSERT_EQ(ScriptSql("sql_connect"), TStepEnd::Next);
  ASSERT_EQ(Query("sql_query:select 1"), TStepEnd::Next);
  EXPECT_EQ(ScriptSql("sql_create_db('" + name + "')"), TStepEnd::Next);
  EXPECT_EQ(server_->Value("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='" +
                           name + "'"),
            "1");
  EXPECT_EQ(ScriptSql("sql_create_db('" + name + "')"), TStepEnd::FailDatabase);  // exists
  EXPECT_EQ(ScriptSql("sql_drop_db('" + name + "')"), TStepEnd::Next);
  EXPECT_EQ(server_->Value("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='" +
                           name + "'"),
            "0");
  for (const char* bad : {"sql_create_db('')", "sql_create_db('a`b')", "sql_create_db('a;b')",
                          "sql_drop_db('quelda; drop database x')", "sql_drop_db('x'",
                          "sql_create_db('a b')", "sql_drop_db(')"})
    EXPECT_EQ(ScriptSql(bad), TStepEnd::Fail) << bad;
}

}  // namespace
}  // namespace orv
