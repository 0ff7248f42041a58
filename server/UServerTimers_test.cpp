// The server's first and second timers: the listener kept as the settings say, the deferred
// saves, the alarm and message mails against a real SMTP server on port 25 inside a network
// namespace the test makes, the alarm ring and the status report read by an independent parser.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "platform/Socket.h"
#include "server/UForcedReboot.h"
#include "server/UServer.h"
#include "server/UServerAlarms.h"
#include "server/UServerTimer.h"
#include "server/UStartup.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class ServerTimersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = test::FreeLoopbackPort();
    engine_ = new test::EngineRun([](const std::string& folder) {
      auto users = std::make_unique<TNetUsers>();
      std::memset(users.get(), 0, sizeof *users);
      users->ServerEnabled = 1;
      users->ServerPort = port_;
      ASSERT_TRUE(SafeConfigSave(folder + kNetUsersFile, users.get(), sizeof *users));
    });
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(Server(), nullptr);
    SetNetServerEnabled(1);
    SetNetServerPort(port_);
    Server()->CheckListener();
    ASSERT_TRUE(Server()->ListenerActive());
  }
  void TearDown() override {
    SetNetServerEnabled(1);
    SetNetServerPort(port_);
    Server()->CheckListener();
  }
  static std::string Dir() { return engine_->folder(); }

  static inline std::uint16_t port_ = 0;
  static inline test::EngineRun* engine_ = nullptr;
};

TEST_F(ServerTimersTest, TheListenerFollowsTheSwitchAndThePortWithinOneTick) {
  test::RecordedMessageBoxes boxes;
  const std::uint16_t other = test::FreeLoopbackPort();
  SetNetServerPort(other);
  Timer1Timer();
  EXPECT_TRUE(Server()->ListenerActive());
  EXPECT_EQ(Server()->ListenerPort(), other);

  SetNetServerEnabled(0);
  Timer1Timer();
  EXPECT_FALSE(Server()->ListenerActive());
  Timer1Timer();  // off and inactive: left alone
  EXPECT_FALSE(Server()->ListenerActive());
  EXPECT_TRUE(boxes.shown.empty());

  // A busy port: the message on every tick until the port is free, then bound.
  TcpListener squatter;
  ASSERT_EQ(squatter.Listen("0.0.0.0", 0), 0);
  SetNetServerPort(squatter.LocalPort());
  SetNetServerEnabled(1);
  Timer1Timer();
  Timer1Timer();
  EXPECT_FALSE(Server()->ListenerActive());
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, kListenerBusyMessage);
  squatter.Close();
  Timer1Timer();
  EXPECT_TRUE(Server()->ListenerActive());
  EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(ServerTimersTest, DeferredSavesRunWhenDueAndKeepTheirTimeWhenTheWriteFails) {
  const TDateTime now = Now();
  struct Case {
    const char* file;
    std::uintmax_t size;
    void (*set)(TDateTime);
    TDateTime (*get)();
  };
  const Case cases[] = {
      {"LoginGrp.K5P", 15872, SetLoginGroupSaveTime, GetLoginGroupSaveTime},
      {"NumerGrp.K5P", 39168, SetNumberGroupSaveTime, GetNumberGroupSaveTime},
      {"UserGrp.K5P", 2012672, SetUserGroupSaveTime, GetUserGroupSaveTime},
      {"RulesGrp.K5P", 5120, SetRulesGroupSaveTime, GetRulesGroupSaveTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(Dir() + c.file);
    c.set(0);  // 0 never saves
    RunDeferredSaves(now);
    EXPECT_FALSE(fs::exists(Dir() + c.file));
    c.set(now + 1.0 / 1440);  // a minute ahead: left for later
    RunDeferredSaves(now);
    EXPECT_FALSE(fs::exists(Dir() + c.file));
    EXPECT_NE(c.get(), 0);
    RunDeferredSaves(now + 2.0 / 1440);
    ASSERT_TRUE(fs::exists(Dir() + c.file));
    EXPECT_EQ(fs::file_size(Dir() + c.file), c.size);
    EXPECT_EQ(c.get(), 0);
  }
  // A write that does not hold: the pending time stays for the next tick.
  fs::remove(Dir() + "RulesGrp.K5P");
  fs::create_directory(Dir() + "RulesGrp.K5P");
  SetRulesGroupSaveTime(now);
  RunDeferredSaves(now);
  EXPECT_EQ(GetRulesGroupSaveTime(), now);
  fs::remove(Dir() + "RulesGrp.K5P");
  RunDeferredSaves(now);
  EXPECT_EQ(GetRulesGroupSaveTime(), 0);
  EXPECT_EQ(fs::file_size(Dir() + "RulesGrp.K5P"), 5120u);
}

// The main loop sleeps until its first due timer, however long, and never spins on one that is
// due; a reboot armed meanwhile tells it so at once.
TEST(MainLoopWait, SleepsUntilTheNextDueTimerOnly) {
  test::ManualClock clock(46000.0, 7'000'000);
  DisarmForcedReboot();
  const struct {
    std::uint32_t timer1, timer2, want;
  } cases[] = {
      {kTimer1LongMs, 60000, kTimer1LongMs},  // idle: the first timer's 10 s, not 100 ms
      {kTimer1ShortMs, 60000, kTimer1ShortMs},
      {kTimer1LongMs, 2500, 2500},  // the second timer is due first
      {0, 60000, kMainLoopMinWaitMs},
      {3, 0, kMainLoopMinWaitMs},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainLoopWaitMs(c.timer1, c.timer2), c.want) << c.timer1 << " " << c.timer2;

  int armed = 0;
  SetForcedRebootArmedHook([&] { ++armed; });
  ArmForcedReboot();
  EXPECT_EQ(armed, 1);
  EXPECT_EQ(MainLoopWaitMs(kTimer1LongMs, 60000), kTimer1LongMs);
  clock.Advance(kForcedRebootDelayMs - 4000);
  EXPECT_EQ(MainLoopWaitMs(kTimer1LongMs, 60000), 4000u);
  clock.Advance(4000);
  EXPECT_EQ(MainLoopWaitMs(kTimer1LongMs, 60000), kMainLoopMinWaitMs);
  SetForcedRebootArmedHook(nullptr);
  DisarmForcedReboot();
}

TEST(AlarmTexts, CompositionFromTheTables) {
  EXPECT_EQ(AlarmCodeText(17, 0, 0, "x=1"), "Program sterujący W8 wykonał nieprawidłowy rozkaz : x=1");
  EXPECT_EQ(AlarmCodeText(19, 3, 1, ""),
            "Karta BRI (2B+D) brak kanału D, rozmowy nie są nagrywane.|Kanały 3 i 4|Kierunek transmisji RX.");
  EXPECT_EQ(MessageCodeText(29, 5, 2, ""),
            "Karta BRI (2B+D) odzyskany kanału D, rozmowy nagrywane.|Kanały 5 i 6|Kierunek transmisji TX.");
  EXPECT_EQ(AlarmCodeText(29, 1, 0, "t"), "Karta PRI (30B+D) brak kanału D, rozmowy nie są nagrywane.|Kanały 1 i 2|");
  EXPECT_EQ(MessageCodeText(26, 0, 0, ""), "System uruchomiony.");
  for (std::uint8_t none : {0, 26, 30, 255}) EXPECT_EQ(AlarmCodeText(none, 0, 0, "t"), "") << int(none);
  for (std::uint8_t none : {0, 17, 27, 28, 30}) EXPECT_EQ(MessageCodeText(none, 0, 0, "t"), "") << int(none);
}

// The alarm settings pointed at the sink; the status block's alarm fields and the ring fresh.
class AlarmScope {
 public:
  AlarmScope(TServer& server, int port, const std::string& folder) : server_(server) {
    TServerMailOptions o;
    o.port = static_cast<std::uint16_t>(port);
    o.connectTimeoutMs = 3000;
    o.readTimeoutMs = 3000;
    SetServerMailOptions(o);
    SetAlarmEmailEnabled(1);
    SetAlarmShowMessage(1);
    SetAlarmRecipient("ops@example.com");
    SetAlarmSubject("Alarm serwera");
    SetAlarmSender("serwer@example.com");
    SetAlarmSmtpHost("127.0.0.1");
    SetAlarmSmtpAuth(0);
    SetAlarmLogFile(folder + "alarmy.txt");
    SetStartupLevel(0);
    Clear();
  }
  ~AlarmScope() {
    Clear();
    SetAlarmEmailEnabled(0);
    SetAlarmLogFile("");
    SetServerMailOptions({});
  }
  void Clear() {
    SetAlarmCode(0);
    SetReportedAlarmCode(0);
    SetPendingMessageCode(0);
    SetAlarmTime(0);
    std::lock_guard l(server_.AlarmsLock);
    server_.Alarm_Rd = server_.Alarm_Wr;
  }
  std::vector<std::string> Ring() {
    std::vector<std::string> out;
    std::lock_guard l(server_.AlarmsLock);
    while (server_.Alarm_Rd != server_.Alarm_Wr) {
      out.push_back(server_.Alarms[server_.Alarm_Rd]);
      server_.Alarm_Rd = static_cast<std::uint8_t>((server_.Alarm_Rd + 1) & 15);
    }
    return out;
  }

 private:
  TServer& server_;
};

std::string Subjectless(const std::map<std::string, std::string>& info) {
  auto it = info.find("body_hex");
  return it == info.end() ? std::string() : it->second;
}

TEST_F(ServerTimersTest, AlarmsAndMessagesReachPort25OfAPrivateNetwork) {
  test::PrivateNetwork net;
  if (!net.ok()) GTEST_SKIP() << "no network namespace here (needs CAP_SYS_ADMIN)";
  test::SmtpSink sink("", "", test::SmtpSink::Tls::None, 25);
  ASSERT_EQ(sink.port(), 25);
  test::ManualClock clock(EncodeDateTime(2026, 3, 4, 10, 20, 30), 1000);
  AlarmScope scope(*Server(), 25, Dir());
  fs::remove(Dir() + "alarmy.txt");

  // Code 4: mailed once while it stays; escalated to 28 after 180 s and mailed again as 28.
  SetAlarmCode(4);
  SetAlarmTime(Now());
  Timer2Timer(Server());
  Timer2Timer(Server());
  auto mails = sink.WaitMessages(1);
  ASSERT_EQ(mails.size(), 1u);
  auto info = test::SmtpSink::Info(mails[0]);
  const std::string title4 = "Alarm 2026-03-04 10:20:30" + AlarmCodeText(4, 0, 0, "");
  EXPECT_EQ(info["subject"], "Alarm serwera");
  EXPECT_NE(info["from"].find("Serwer Quelda"), std::string::npos) << info["from"];
  EXPECT_EQ(info["env_from"], "serwer@example.com");
  EXPECT_NE(Subjectless(info).find(test::Hex(ToAnsi(title4).substr(0, 40))), std::string::npos);
  clock.Advance(181000);
  Timer2Timer(Server());
  EXPECT_EQ(GetAlarmCode(), kAlarmUsbReboot);
  Timer2Timer(Server());
  mails = sink.WaitMessages(2);
  ASSERT_EQ(mails.size(), 2u);
  // Start-up level 1: the code-28 line goes into the ring as a reset line.
  std::vector<std::string> ring = scope.Ring();
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0], "<ALM>" + AlarmCodeText(4, 0, 0, ""));
  EXPECT_EQ(ring[1], "<ALM>" + AlarmCodeText(28, 0, 0, ""));
  SetStartupLevel(1);
  SetAlarmCode(28);
  SetReportedAlarmCode(0);
  Timer2Timer(Server());
  ring = scope.Ring();
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0], "<RST>" + AlarmCodeText(28, 0, 0, ""));
  SetStartupLevel(0);

  // 17 and 27 clear themselves after their mail.
  for (std::uint8_t code : {17, 27}) {
    SetAlarmCode(code);
    SetAlarmTime(Now());
    Timer2Timer(Server());
    EXPECT_EQ(GetAlarmCode(), 0) << int(code);
    EXPECT_EQ(GetAlarmTime(), 0) << int(code);
  }
  mails = sink.WaitMessages(5);
  EXPECT_EQ(mails.size(), 5u);

  // Messages off the ring: the file and the mail still go out.
  scope.Ring();
  SetAlarmShowMessage(0);
  SetPendingMessageCode(26);
  Timer2Timer(Server());
  EXPECT_EQ(GetPendingMessageCode(), 0);
  EXPECT_TRUE(scope.Ring().empty());
  mails = sink.WaitMessages(6);
  ASSERT_EQ(mails.size(), 6u);
  const std::string file = FromAnsi(test::ReadText(Dir() + "alarmy.txt"));
  EXPECT_NE(file.find("Komunikat 2026-03-04 "), std::string::npos);
  EXPECT_NE(file.find("System uruchomiony.\r\n"), std::string::npos);
  EXPECT_NE(file.find(title4 + "\r\n"), std::string::npos);
}

TEST_F(ServerTimersTest, AlarmMailLogsInWhereTheServerWantsIt) {
  test::PrivateNetwork net;
  if (!net.ok()) GTEST_SKIP() << "no network namespace here (needs CAP_SYS_ADMIN)";
  test::SmtpSink sink("alarm", "haslo", test::SmtpSink::Tls::None, 25);
  ASSERT_EQ(sink.port(), 25);
  AlarmScope scope(*Server(), 25, Dir());
  SetAlarmSmtpAuth(1);
  SetAlarmSmtpUser("alarm");
  SetAlarmSmtpPassword("haslo");
  SetAlarmCode(23);
  Timer2Timer(Server());
  const auto mails = sink.WaitMessages(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(test::SmtpSink::Info(mails[0])["env_login"], "alarm");
  SetAlarmSmtpAuth(0);
  SetAlarmSmtpUser("");
  SetAlarmSmtpPassword("");
}

TEST_F(ServerTimersTest, StatusReportSplitsIntoItsGroupsAndStoppedEnginesSendNone) {
  test::ManualClock clock(EncodeDateTime(2026, 3, 4, 8, 0, 0), 1000);
  const std::string file = Dir() + "raport.txt";
  fs::remove(file);
  SetReportFile(file);
  SetReportEmailEnabled(0);
  // Interval 0: nothing, and the report time stays.
  SetReportInterval(0);
  Server()->SetRunTimeTotal(Now());
  const TDateTime before = Server()->GetRunTimeTotal();
  clock.Advance(3600000);
  Timer2Timer(Server());
  EXPECT_EQ(Server()->GetRunTimeTotal(), before);
  // An interval with the engines stopped: the time moves on, no report.
  SetReportInterval(5);
  SetK6Enabled(1);
  Timer2Timer(Server());
  EXPECT_EQ(Server()->GetRunTimeTotal(), Now());
  EXPECT_FALSE(fs::exists(file));
  SetK6Enabled(0);
  SetReportInterval(0);

  SetChannelRecordingActive(3, 1);
  SetChannelRecordingActive(256, 1);
  SetChannelPlaybackActive(7, 1);
  SetChannelPhoneLcd(5, 0, "Łódź 12");
  SetUsbResetCount(9);
  BuildStatusReport("OK = ");
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/status_report.py", {file}, &out), 0)
      << out;
  EXPECT_NE(out.find("groups=17"), std::string::npos) << out;
  EXPECT_NE(out.find("prefix=OK = \n"), std::string::npos) << out;
  EXPECT_NE(out.find("date=2026-03-04\n"), std::string::npos);
  EXPECT_NE(out.find("recording=3,256\n"), std::string::npos) << out;
  EXPECT_NE(out.find("playback=7\n"), std::string::npos) << out;
  EXPECT_NE(out.find("lcd_5=Łódź 12\n"), std::string::npos) << out;
  EXPECT_NE(out.find("usb_resets=9\n"), std::string::npos) << out;
  EXPECT_NE(out.find("script_3=__0\n"), std::string::npos) << out;
  SetChannelRecordingActive(3, 0);
  SetChannelRecordingActive(256, 0);
  SetChannelPlaybackActive(7, 0);
  SetChannelPhoneLcd(5, 0, "");
  SetUsbResetCount(0);
  SetReportFile("");
}

}  // namespace
}  // namespace orv
