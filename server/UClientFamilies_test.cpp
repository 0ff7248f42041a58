// The account, channel-login, group, CTI, live-listening and day-file commands over loopback
// against the started engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/UListenSlots.h"
#include "core/ULogConsole.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "cti/UCtiPlugin.h"
#include "k6/UChannelRecording.h"
#include "server/UAccounts.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/K6UnitRun.h"
#include "tests/support/PluginKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ClientPeer;
using Rights = std::vector<std::uint8_t TKontoD::*>;

constexpr char kKeyA[] = "0123456789ABCDEF";
constexpr char kKeyB[] = "1111222233334444";

std::string Wire(const char* keyId) { return test::KeyIdWire(keyId); }
TKontoD MakeAccount(const char* keyId, const char* login, const char* password) {
  return test::RemoteAccount(keyId, login, password);
}

std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

class ClientFamiliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = test::FreeLoopbackPort();
    engine_ = new test::EngineRun(
        [](const std::string& folder) { ASSERT_TRUE(test::EnableClientServer(folder, port_)); });
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(Server(), nullptr);
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
    for (const char* d : {"rec0/", "rec1/", "rec2/"}) {
      std::filesystem::remove_all(Dir() + d);
      std::filesystem::create_directories(Dir() + d);
    }
    SetRecMainDir(Dir() + "rec0/");
    SetRecSpare1Dir(Dir() + "rec1/");
    SetRecSpare2Dir("");
  }
  void TearDown() override {
    for (std::uint16_t c = 1; c <= 256; ++c) {
      SetChannelPabxPairing(c, 0);
      SetChannelNumber(c, "");
    }
    for (std::uint8_t s = 1; s <= kSpySlotCount; ++s) ClearSpySession(s);
  }

  static std::string Dir() { return engine_->folder(); }

  // A session logged in with key kKeyA (or another) holding the rights named (all when none).
  std::unique_ptr<ClientPeer> LoggedIn(Rights rights = {}, const char* key = kKeyA) {
    TKontoD a = MakeAccount(key, key == kKeyA ? "jan" : "ewa", "tajne");
    if (rights.empty())
      rights = {&TKontoD::KonfAdm, &TKontoD::Play, &TKontoD::RozDel, &TKontoD::KonfK6};
    for (auto r : rights) a.*r = 1;
    AddAccount(a);
    auto c = std::make_unique<ClientPeer>(port_);
    EXPECT_TRUE(c->Connected());
    c->SendLine("USER" + Wire(key));
    EXPECT_EQ(c->Line(), "OK");
    return c;
  }

  static inline std::uint16_t port_ = 0;
  static inline test::EngineRun* engine_ = nullptr;
};

// ---- accounts ---------------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, AccountsReadWithoutPasswordsAndAPythonReaderAgrees) {
  TKontoD a = MakeAccount(kKeyB, "ewa", "sekret");
  a.KonfAdm = 1;
  (void)a.Group[0].Set("sprzedaż");
  AddAccount(a);
  {
    TKontoD admin = MakeAccount(kKeyA, "jan", "x");
    admin.KonfAdm = 1;
    AddAccount(admin);
  }
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/family_peer.py",
                                {"accounts", std::to_string(port_), Wire(kKeyA)}, &out),
            0)
      << out;
  EXPECT_EQ(out, "login OK\nsize 3931\nkey " + test::KeyRecordWire(ReadAccount(0).KeyNr) +
                     "\nlogin ewa\nhaslo length 0 bytes 0\nenabled 1 remote 1\nkonfadm 1\n"
                     "group0 sprzedaż group1 \nslot 600 3931 zeros\n");
}

TEST_F(ClientFamiliesTest, AccountBlocksAreCheckedBeforeAnythingIsStored) {
  auto c = LoggedIn();
  c->SendLine("~~ACCSSIZE");
  EXPECT_EQ(c->Line(), "1");
  // A wrong size reads no bytes: the next line is a command.
  c->Send("~~ACCSADD\r\n100\r\n~~ACCSSIZE\r\n");
  EXPECT_EQ(c->Line(), "ERROR");
  EXPECT_EQ(c->Line(), "1");

  TKontoD b = MakeAccount(kKeyB, "ewa", "nowe");
  c->Send("~~ACCSADD\r\n3931\r\n" + Bytes(&b, sizeof b));
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(ReadAccount(1).Haslo.Get(), "nowe") << "an add stores what it carries";

  TKontoD zero{};
  c->Send("~~ACCSADD\r\n3931\r\n" + Bytes(&zero, sizeof zero));
  EXPECT_EQ(c->Line(), "ERROR") << "an all-zero key would be a free slot";

  // A blank password keeps the stored one; a slot outside 0-511 stores nothing.
  TKontoD m = MakeAccount(kKeyB, "ewa2", "");
  c->Send("~~ACCSMOD1\r\n3931\r\n" + Bytes(&m, sizeof m));
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(ReadAccount(1).Login.Get(), "ewa2");
  EXPECT_EQ(ReadAccount(1).Haslo.Get(), "nowe");
  for (const char* slot : {"512", "-1", "4294967297"}) {
    c->Send(std::string("~~ACCSMOD") + slot + "\r\n3931\r\n" + Bytes(&m, sizeof m));
    EXPECT_EQ(c->Line(), "ERROR") << slot;
  }
  EXPECT_EQ(ReadAccount(1).Login.Get(), "ewa2") << "4294967297 is not slot 1";

  // A full table.
  for (int i = 2; i < kAccountSlots; ++i) {
    TKontoD f = MakeAccount("2222222222222222", "f", "f");
    f.KeyNr[0] = static_cast<std::uint8_t>(i);
    f.KeyNr[1] = static_cast<std::uint8_t>(i >> 8);
    WriteAccount(static_cast<std::uint16_t>(i), f);
  }
  c->Send("~~ACCSADD\r\n3931\r\n" + Bytes(&b, sizeof b));
  EXPECT_EQ(c->Line(), "ERROR");
  c->SendLine("~~ACCSDEL1");
  EXPECT_EQ(c->Line(), "OK");
  c->SendLine("~~ACCSSIZE");
  EXPECT_EQ(c->Line(), "511");
  // An empty size line ends the session.
  c->Send("~~ACCSMOD0\r\n\r\n");
  EXPECT_TRUE(c->Closed());
}

// ---- channel logins ---------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, LoginRaisesTheEventOfTheKeyChange) {
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 10, 0, 0));
  auto c = LoggedIn();
  const std::string k1 = Wire(kKeyA), k2 = Wire(kKeyB);
  SetLoginGroupSaveTime(0);
  struct Step {
    std::string line, reply;
    std::uint16_t channel;
    std::uint32_t events;
  } steps[] = {
      {"LOGIN00505000" + k1, "OK", 5, kEventCrmLogin},
      {"LOGIN00505000" + k1, "OK", 5, 0},
      {"LOGIN00505000" + k2, "OK", 5, kEventCrmRelog},
      {"LOGIN00505000", "OK", 5, kEventCrmLogout},
      {"LOGOUT007", "OK", 7, kEventCrmLogout},  // no station: still raised
      {"LOGIN256" + k1, "ERROR", 256, 0},
      {"LOGIN000", "ERROR", 0, 0},
      {"LOGIN00970000" + k1, "ERROR", 9, 0},  // no port
      {"LOGIN00905000" + std::string(31, 'A') + "G", "ERROR", 9, 0},  // not a key
      {"LOGOUT256", "ERROR", 256, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    SetScriptEvents(s.channel, 0);
    c->SendLine(s.line);
    EXPECT_EQ(c->Line(), s.reply);
    EXPECT_EQ(GetScriptEvents(s.channel), s.events);
  }
  EXPECT_EQ(GetPeerKey(9), "") << "a refused login stores nothing";
  EXPECT_EQ(GetPeerPrevKey(5), kKeyB);
  EXPECT_EQ(GetLoginGroupSaveTime(), clock.Now() + 3.0 / (24 * 60));
  for (std::uint16_t ch : {5, 7}) SetScriptEvents(ch, 0);
}

TEST_F(ClientFamiliesTest, LogTstGivesKeyIdsOnlyToTheirOwnerOrAnAdministrator) {
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 10, 0, 0));
  SetChannelPabxPairing(11, 2);
  SetChannelNumber(11, "200");  // the same number, a later channel: not taken
  SetChannelPabxPairing(12, 6);
  SetChannelNumber(12, "200");
  SetChannelPabxPairing(10, 1);
  SetChannelNumber(10, "200");  // another pairing mode
  SetChannelPabxPairing(11, 0);
  auto admin = LoggedIn();
  admin->SendLine("LOGIN01205000" + Wire(kKeyB));
  EXPECT_EQ(admin->Line(), "OK");
  admin->SendLine("LOGTST200");
  EXPECT_EQ(admin->Line(), std::string("012;127.0.0.1;5000;") + kKeyB);
  auto owner = LoggedIn({&TKontoD::Play}, kKeyB);
  owner->SendLine("LOGTST200");
  EXPECT_EQ(owner->Line(), std::string("012;127.0.0.1;5000;") + kKeyB);
  TKontoD other = MakeAccount("5555666677778888", "x", "x");
  AddAccount(other);
  ClientPeer c(port_);
  c.SendLine("USER" + Wire("5555666677778888"));
  ASSERT_EQ(c.Line(), "OK");
  c.SendLine("LOGTST200");
  EXPECT_EQ(c.Line(), "012;127.0.0.1;5000;");
  c.SendLine("LOGTST201");
  EXPECT_EQ(c.Line(), "ERROR");
  clock.Advance(6 * 60 * 1000 + 1000);
  c.SendLine("LOGTST200");
  EXPECT_EQ(c.Line(), "012;;0;") << "an expired login is absent";
  SetScriptEvents(12, 0);
  EXPECT_TRUE(PeerLogout(12));
  SetScriptEvents(12, 0);
}

TEST_F(ClientFamiliesTest, DirTstTellsWhetherAFolderExists) {
  auto c = LoggedIn();
  for (const auto& [path, reply] : std::vector<std::pair<std::string, std::string>>{
           {Dir() + "rec0", "OK"}, {Dir() + "none", "ER"}, {"", "ER"},
           {Dir() + "rec0/../rec1", "OK"}}) {
    c->SendLine("DIRTST" + path);
    EXPECT_EQ(c->Line(), reply) << path;
  }
}

// ---- groups -----------------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, GroupCommandsInTurn) {
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 10, 0, 0));
  {
    std::lock_guard g(GroupsLock());
    std::memset(LockedGroups().NumberGroups, 0, sizeof LockedGroups().NumberGroups);
    std::memset(LockedGroups().Rules, 0, sizeof LockedGroups().Rules);
  }
  auto c = LoggedIn();
  const std::pair<std::string, std::vector<std::string>> steps[] = {
      {"GRPADDNUMsales|123", {"OK"}},
      {"GRPFROMNUMsales", {"123"}},
      {"GRPADDNUMsales|123", {"OK"}},  // held: nothing changes
      {"GRPADDNUMsales|124", {"OK"}},
      {"GRPADDNUMsupport|9", {"OK"}},
      {std::string("GRPADDUSE") + kKeyA + "|sales", {"OK"}},
      {std::string("GRPFROMUSE") + kKeyA, {"sales"}},
      {"GRPFROMUSE0000000000000000", {""}},  // an unknown key id
      {"GRPALL", {"4", "123", "124", "9", "sales"}},
      {"GRPDELNUMsupport|9", {"OK"}},  // the last number frees its group
      {"GRPALL", {"3", "123", "124", "sales"}},
      {"GRPCLRNUMsales", {"OK"}},
      {std::string("GRPDELUSE") + kKeyA + "|sales", {"OK"}},
      {"GRPALL", {"0"}},
      {"GRPRULWRr1|261|1|0", {"OK"}},  // 261: the low byte 5
      {"GRPRULRDr1", {"OKr1|5|1|0"}},
      {"GRPRULRDR1", {"ER"}},
      {"GRPRULWRr2|0|0|7", {"OK"}},
      {"GRPRULALL", {"2", "r1", "r2"}},
      {"GRPRULDLr1", {"OK"}},
      {"GRPRULALL", {"1", "r2"}},
      {"GRPADDNUM", {"OK"}},  // an empty line after the word
  };
  for (const auto& [line, replies] : steps) {
    c->SendLine(line);
    for (const std::string& r : replies) EXPECT_EQ(c->Line(), r) << line;
  }
  EXPECT_EQ(ReadRule(0).Reserved, 5) << "a deleted rule keeps its bytes";
  EXPECT_EQ(GetNumberGroupSaveTime(), clock.Now() + 3.0 / (24 * 60));
  EXPECT_EQ(GetUserGroupSaveTime(), clock.Now() + 3.0 / (24 * 60));
  EXPECT_EQ(GetRulesGroupSaveTime(), clock.Now() + 3.0 / (24 * 60));
}

// ---- CTI ----------------------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, TapiRunCallsThePluginOnlyForCodesBelow128AndNeverWaitsForIt) {
  auto c = LoggedIn({&TKontoD::ParvoEnter});
  UnloadCtiPlugin();
  c->SendLine("TAPIRUN;101;5;dane");
  EXPECT_EQ(c->Line(), "ER") << "no plug-in";
  test::InstallPlugin(ORV_TEST_CTI_PLUGIN, Dir(), "TestCti.cti");
  ASSERT_GT(LoadCtiPlugin(Dir(), "TestCti"), 0);
  test::TestCti cti(Dir() + "TestCti.cti");
  cti.Command("result setab 0 -3");
  const std::pair<std::string, std::string> steps[] = {
      {"TAPIRUN;101;5;dane;więcej", "OK"},
      {"TAPIRUN;101;5;x", "ER"},     // the plug-in answered -3
      {"TAPIRUN;102;261;p", "OK"},   // the code's low byte: 5
      {"TAPIRUN;103;200;p", "OK"},   // 128-255: nothing is called
      {"TAPIRUN;104;5", "ER"},       // one ";" after the word
      {"TAPIRUN;", "ER"},
  };
  for (const auto& [line, reply] : steps) {
    c->SendLine(line);
    EXPECT_EQ(c->Line(), reply) << line;
  }
  {
    std::lock_guard busy(CtiPluginLock());
    c->SendLine("TAPIRUN;105;1;p");
    EXPECT_EQ(c->Line(), "ER") << "a held lock is not waited for";
  }
  const std::string log = cti.Log();
  EXPECT_NE(log.find("CTISetAbState 101 dane;więcej 5\nCTISetAbState 101 x 5\n"
                     "CTISetAbState 102 p 5\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("CTISetAbState 103"), std::string::npos);
  EXPECT_EQ(log.find("CTISetAbState 105"), std::string::npos);
  UnloadCtiPlugin();
}

TEST_F(ClientFamiliesTest, MessageModeAndEventTextByExtensionNumber) {
  SetChannelPabxPairing(3, 2);
  SetChannelNumber(3, "300");
  SetChannelMessageText(3, "dzwoni 123");
  auto c = LoggedIn({&TKontoD::ParvoEnter});
  c->SendLine("TAPIMSGON300");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(GetChannelMessageMode(3), 1);
  c->SendLine("TAPIMSGGET300");
  EXPECT_EQ(c->Line(), "dzwoni 123");
  c->Send("TAPIMSGGET999\r\nK6RECCAP3\r\n");
  EXPECT_EQ(c->Line(), "0") << "an unknown number gets no reply";
  c->SendLine("TAPIMSGOFF300");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(GetChannelMessageMode(3), 0);
  for (const char* line : {"TAPIMSGON999", "TAPIMSGOFF30"}) {
    c->SendLine(line);
    EXPECT_EQ(c->Line(), "ER") << line;
  }
  SetChannelMessageText(3, "");
}

TEST_F(ClientFamiliesTest, TapiSetAddsRequestsForTheNextCall) {
  ClearNumberRecordRequests();
  ClearAttributeRequests();
  auto c = LoggedIn({&TKontoD::ParvoEnter});
  const std::pair<std::string, std::string> steps[] = {
      {"TAPISET;300;0;1", "OK"}, {"TAPISET;301;1;258", "OK"}, {"TAPISET;302;7;1", "OK"},
      {"TAPISET;303;0", "ER"},   {"TAPISET;303", "ER"},
  };
  for (const auto& [line, reply] : steps) {
    c->SendLine(line);
    EXPECT_EQ(c->Line(), reply) << line;
  }
  EXPECT_EQ(GetNumberRecordRequestNumber(0), "300");
  EXPECT_EQ(GetNumberRecordRequestAction(0), 1);
  EXPECT_EQ(GetNumberRecordRequestNumber(1), "");
  EXPECT_EQ(GetAttributeRequestKey(0), "301");
  EXPECT_EQ(GetAttributeRequestValue(0), 2);
  EXPECT_EQ(GetAttributeRequestKey(1), "");
  ClearNumberRecordRequests();
  ClearAttributeRequests();
}

TEST_F(ClientFamiliesTest, TapiInfoIsTheStationTableAsAPythonReaderSeesIt) {
  auto info = std::make_unique<TTapiInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->ServerTime = EncodeDateTime(2024, 5, 6, 10, 11, 12);
  info->LastChange = EncodeDateTime(2024, 5, 6, 10, 0, 1);
  TTapiStation& st = info->TapiStations[0];
  (void)st.Port.Set("P1");
  st.Type = 2;
  (void)st.Number.Set("301");
  st.MessageMode = 1;
  st.Dir = 2;
  st.Lecturer = 0x01020304;
  st.OnTime = EncodeDateTime(2024, 5, 6, 9, 59, 58);
  st.OnRing = 1;
  st.OnConn = 1;
  (void)info->TapiStations[255].Number.Set("ostatni");
  WriteTapiInfo(*info);
  LoggedIn();
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/family_peer.py",
                                {"tapi", std::to_string(port_), Wire(kKeyA)}, &out),
            0)
      << out;
  EXPECT_EQ(out,
            "login OK\ntest 2024-05-06 10:11:12 2024-05-06 10:00:01\n"
            "info 2024-05-06 10:11:12 2024-05-06 10:00:01\n"
            "station 1 P1 2 301 1 2 16909060 2024-05-06 09:59:58 1 0 1\n"
            "station 256  0 ostatni 0 0 0 1899-12-30 00:00:00 0 0 0\n");
  std::memset(info.get(), 0, sizeof *info);
  WriteTapiInfo(*info);
}

// ---- live listening ---------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, ListeningSlotsAreLeasedFor2500Ms) {
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 10, 0, 0), 100000);
  auto c = LoggedIn({&TKontoD::Play});
  auto spyRun = [&](const std::string& owner, const std::string& target) {
    c->Send("SPYRUN" + owner + "\r\n" + target + "\r\n");
    return c->Line();
  };
  auto slotOf = [](const std::string& owner) {
    int slot = 0, count = 0;
    for (std::uint8_t s = 1; s <= kSpySlotCount; ++s)
      if (GetSpyOwner(s) == owner) slot = s, ++count;
    return count == 1 ? slot : -count;
  };
  c->SendLine("SPYGETnobody");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(spyRun("a", "~d5"), "OK");
  EXPECT_EQ(GetSpySourceChannel(1), 5);
  EXPECT_EQ(spyRun("a", "~e301"), "OK") << "the second run takes a fresh slot";
  EXPECT_EQ(slotOf("a"), 1);
  EXPECT_EQ(GetSpyMode(1), 1);
  EXPECT_EQ(GetSpyTarget(1), "301");
  EXPECT_EQ(GetSpySourceChannel(1), 0);
  c->SendLine("SPYGETa");
  EXPECT_EQ(c->Line(), "0") << "nothing queued";
  for (const char* bad : {"~x5", "~d300", "~d65537", "~d0", ""}) {
    ASSERT_EQ(spyRun("a", "~c7"), "OK");
    if (*bad == 0) {
      c->Send("SPYRUNa\r\n\r\n");
      EXPECT_TRUE(c->Closed()) << "an empty target line ends the session";
      c = LoggedIn({&TKontoD::Play});
      continue;
    }
    EXPECT_EQ(spyRun("a", bad), "ER") << bad;
    EXPECT_EQ(slotOf("a"), 0) << bad << ": the old slot is cleared";
  }
  c->SendLine("SPYSTPa");
  EXPECT_EQ(c->Line(), "OK") << "the session that ended left its slot";
  // Eight listeners fill the slots; a ninth waits until one misses its SPYGET for 2.5 s.
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(spyRun("o" + std::to_string(i), "~d" + std::to_string(i)), "OK");
  EXPECT_EQ(spyRun("o9", "~d9"), "ER");
  clock.Advance(2000);
  for (int i = 1; i <= 8; ++i)
    if (i != 4) {
      c->SendLine("SPYGETo" + std::to_string(i));
      ASSERT_EQ(c->Line(), "0");
    }
  clock.Advance(500);
  EXPECT_EQ(spyRun("o9", "~d9"), "ER") << "2,500 ms have not passed yet";
  clock.Advance(1);
  EXPECT_EQ(spyRun("o9", "~d9"), "OK");
  EXPECT_EQ(slotOf("o4"), 0);
  // Queued blocks come out whole, oldest first.
  std::string want;
  const int s9 = slotOf("o9");
  ASSERT_GT(s9, 0);
  for (int b = 0; b < 3; ++b) {
    std::uint8_t block[kSpyBlockBytes];
    std::memset(block, 'a' + b, sizeof block);
    ASSERT_TRUE(PutSpyBlock(static_cast<std::uint8_t>(s9), block));
    want += Bytes(block, sizeof block);
  }
  c->SendLine("SPYGETo9");
  EXPECT_EQ(c->Block(), want);
  c->SendLine("SPYGETo9");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("SPYSTPo9");
  EXPECT_EQ(c->Line(), "OK");
  c->SendLine("SPYSTPo9");
  EXPECT_EQ(c->Line(), "ER");
}

// A client listens to a channel of a simulated unit that streams a 1 kHz tone: the blocks it
// fetches, under a WAV49 header, play in sox as that tone.
TEST_F(ClientFamiliesTest, ListenedAudioDecodesToTheUnitsTone) {
  test::K6UnitRun unit;
  unit.Sim().SetChannelTone(0, 1000, -10);
  ASSERT_TRUE(unit.Start());
  EXPECT_TRUE(unit.WaitFor([] { return GetModuleState(1) == kK6StateRunning; }));
  ChannelRecOn(1);
  LoggedIn();
  std::string out;
  const int rc = test::RunPythonFile(test::SourceDir() + "server/testdata/family_peer.py",
                                     {"spy", std::to_string(port_), Wire(kKeyA), "1",
                                      Dir() + "spy.wav"},
                                     &out);
  ChannelRecOff(1);
  EXPECT_TRUE(unit.Stop());
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "login OK\nspyrun OK\nwhole blocks True True\nspystp OK\n");
  std::string stat;
  ASSERT_EQ(test::RunCommand("sox " + Dir() + "spy.wav -n stat 2>&1", &stat), 0) << stat;
  const auto at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  const double hz = std::stod(stat.substr(at + 18));
  EXPECT_NEAR(hz, 1000, 50) << stat;
}

// ---- day files --------------------------------------------------------------------------------

TEST_F(ClientFamiliesTest, DaySlicesEqualAPythonReadOfTheFile) {
  std::string day;
  for (int i = 0; i < 3; ++i) {
    const std::string wav = Dir() + "tone" + std::to_string(i) + ".wav";
    ASSERT_EQ(test::RunCommand("sox -n -r 8000 -e a-law -c 1 " + wav + " synth 6 sine " +
                               std::to_string(400 + 100 * i) + " 2>&1"),
              0);
    day += test::ReadText(wav);
  }
  ASSERT_GT(day.size(), 140000u);
  test::WriteText(Dir() + "rec1/Rec_2024_04_04.K6Q", day);
  LoggedIn();
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/family_peer.py",
                                {"slices", std::to_string(port_), Wire(kKeyA),
                                 Dir() + "rec1/Rec_2024_04_04.K6Q", "120240404"},
                                &out),
            0)
      << out;
  const std::string n = std::to_string(day.size());
  EXPECT_EQ(out, "login OK\nslice 0 1 equal 1\nslice 0 " + n + " equal " + n +
                     "\nslice 7 100 equal 100\nslice " + std::to_string(day.size() - 10) +
                     " 10 equal 10\nslice " + std::to_string(day.size() - 10) +
                     " 1000 equal 10\nslice 70000 70000 equal 70000\n");
}

TEST_F(ClientFamiliesTest, DayFileEdges) {
  const std::string data = "0123456789";
  test::WriteText(Dir() + "rec0/Rec_2024_02_29.K6Q", data);
  test::WriteText(Dir() + "rec0/rec_2023_12_31.k6q", "x");  // letter case aside
  test::WriteText(Dir() + "rec0/Rec_2023_1_31.K6Q", "x");   // not a day file
  test::WriteText(Dir() + "rec0/Rec_2023_13_31.K6Qx", "x");
  auto c = LoggedIn();
  auto slice = [](const std::string& day, std::uint64_t offset, std::uint64_t length) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%016llX%016llX", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length));
    return "K6RECGET" + day + hex;
  };
  // A reply line, then for a slice the bytes that follow it.
  struct Step {
    std::string line, reply, bytes;
  } steps[] = {
      {"K6RECLST1", "0", ""},  // spare folder 1 holds none
      {"K6RECLST2", "0", ""},  // spare folder 2 is not set
      {"K6RECLST3", "0", ""},
      {"K6RECSIZ020240229", "10", ""},
      {"K6RECSIZ020240228", "0", ""},   // a day without a file
      {"K6RECSIZ020230229", "0", ""},   // no such date
      {"K6RECSIZ320240229", "0", ""},   // no such folder
      {"K6RECSIZ0202402290", "0", ""},  // ten characters
      {"K6RECSIZ0/../2024", "0", ""},
      {slice("020240229", 2, 3), "3", "234"},
      {slice("020240229", 8, 100), "2", "89"},  // past the end: the bytes up to it
      {slice("020240229", 10, 1), "0", ""},         // the offset is the size
      {slice("020240229", 0, 0), "0", ""},
      {slice("020240229", 0x8000000000000000ull, 1), "0", ""},  // reads negative
      {slice("020240229", 1, 0xFFFFFFFFFFFFFFFFull), "0", ""},  // a length below 0
      {slice("020240229", 5, 0x7FFFFFFFFFFFFFFFull), "0", ""},  // the end overflows
      {slice("020240229", 0, 1).substr(0, 48), "0", ""},        // 40 characters
      {slice("020240229", 0, 1) + "0", "0", ""},                // 42 characters
      {slice("020240228", 0, 1), "0", ""},
      {"K6RECCAP2", "0", ""},  // not set
      {"K6RECCAP9", "0", ""},
      {"K6RECDEL020240228", "ER", ""},
  };
  for (const Step& st : steps) {
    c->SendLine(st.line);
    EXPECT_EQ(c->Line(), st.reply) << st.line;
    EXPECT_EQ(c->Bytes(st.bytes.size()), st.bytes) << st.line;
  }
  c->SendLine("K6RECLST0");
  EXPECT_EQ(c->Line(), "2");
  std::vector<std::string> days = {c->Line(), c->Line()};
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days, (std::vector<std::string>{"20231231", "20240229"}));
  c->SendLine("K6RECCAP0");
  EXPECT_GT(std::stoull(c->Line()), 0u);
  SetRecSpare2Dir(Dir() + "missing/");
  c->SendLine("K6RECCAP2");
  EXPECT_EQ(c->Line(), "0") << "a folder that is missing";
  c->SendLine("K6RECDEL020240229");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_FALSE(std::filesystem::exists(Dir() + "rec0/Rec_2024_02_29.K6Q"));
  // The console switches answer nothing: the next line is served as usual.
  c->Send("DEB_ON\r\nSHOW\r\nK6RECCAP9\r\n");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_TRUE(LogConsoleOn());
  c->Send("DEB_OFF\r\nK6RECCAP9\r\n");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_FALSE(LogConsoleOn());
}

// ---- rights -----------------------------------------------------------------------------------

// Each family without its right: the request is drained and the answer is "ERROR".
TEST_F(ClientFamiliesTest, EachFamilyWithoutItsRightDrainsAndAnswersError) {
  auto c = LoggedIn({&TKontoD::ParvoEnter});
  const std::string block(3931, 'k');
  for (const std::string& request :
       {"~~ACCSADD\r\n3931\r\n" + block, std::string("~~ACCSREAD0\r\n"),
        std::string("DIRTST/\r\n"), std::string("GRPADDNUMa|1\r\n"), std::string("GRPRULDLa\r\n"),
        std::string("SPYRUNme\r\n~d1\r\n"), std::string("SPYGETme\r\n"),
        std::string("K6RECGET020240101") + std::string(32, '0') + "\r\n",
        std::string("K6RECDEL020240101\r\n")}) {
    c->Send(request + "K6RECCAP3\r\n");
    EXPECT_EQ(c->Line(), "ERROR") << request.substr(0, 12);
    EXPECT_EQ(c->Line(), "0") << "the next line is a command";
  }
}

}  // namespace
}  // namespace orv
