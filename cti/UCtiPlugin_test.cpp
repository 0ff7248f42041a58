#include "cti/UCtiPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "cti/UPluginName.h"
#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class CtiPluginTest : public ::testing::Test {
 protected:
  void Install(const std::string& name = "TestCti.cti") {
    test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), name);
  }
  test::ScriptWorld world_;
};

TEST_F(CtiPluginTest, BindsTheSixteenEntryPointsOfTheDataFoldersDriver) {
  Install();
  EXPECT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  for (int i = 0; i < kCtiEntryCount; ++i) EXPECT_TRUE(CtiEntryBound(static_cast<CtiEntry>(i)));
  UnloadCtiPlugin();
  for (int i = 0; i < kCtiEntryCount; ++i) EXPECT_FALSE(CtiEntryBound(static_cast<CtiEntry>(i)));
  EXPECT_FALSE(CallCTIConnect().has_value());
}

TEST_F(CtiPluginTest, TheDriverSettingNamesTheFileWhateverItsLetterCase) {
  Install("testcti.cti");
  SetCtiDriver("TestCti");
  // The setting's form without a folder: the data folder is the current folder here.
  EXPECT_EQ(LoadCtiPlugin(), kCtiEntryCount);
}

TEST_F(CtiPluginTest, NamesThatCouldReachElsewhereLoadNothingAndAreJournalled) {
  Install();
  std::filesystem::create_directory(world_ / "sub");
  Install("sub/TestCti.cti");
  struct Case {
    const char* name;
    std::string driver;
  };
  const Case cases[] = {
      {"separator", "sub/TestCti"},
      {"backslash", "sub\\TestCti"},
      {"parent", "../TestCti"},
      {"dots alone", ".."},
      {"control character", std::string("Test\nCti")},
      {"absolute", world_.Folder() + "TestCti"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadCtiPlugin(world_.Folder(), c.driver), 0);
    EXPECT_FALSE(CtiEntryBound(CtiEntry::Connect));
  }
  const std::string journal = test::ReadText(world_ / "Parvo32.OVL");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 6) << journal;
  EXPECT_NE(journal.find("\"Test?Cti\""), std::string::npos) << "control characters are masked";

  // An empty setting means no plug-in, and is no event; a missing file loads nothing.
  EXPECT_EQ(LoadCtiPlugin(world_.Folder(), ""), 0);
  EXPECT_EQ(LoadCtiPlugin(world_.Folder(), "Brak"), 0);
  EXPECT_EQ(test::ReadText(world_ / "Parvo32.OVL"), journal);
}

TEST_F(CtiPluginTest, PlainNames) {
  const std::pair<const char*, bool> cases[] = {
      {"TestCti", true}, {"Panasonic TDA", true}, {"a.b", true}, {"", false}, {".", false},
      {"..", false},     {"a..b", false},         {"a/b", false}, {"a\\b", false},
      {"a\tb", false},   {"a\x7f", false}};
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainPluginName(name), plain) << name;
}

TEST_F(CtiPluginTest, TheExportedNamesAreTheSixteenEntryPoints) {
  std::string out;
  ASSERT_EQ(test::RunCommand("nm -D --defined-only " + test::ShellQuote(ORV_TEST_CTI_PLUGIN), &out), 0);
  std::set<std::string> exported;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) exported.insert(line.substr(line.rfind(' ') + 1));
  for (const char* name : kCtiEntryNames) EXPECT_TRUE(exported.count(name)) << name;
}

// The layouts of the records, read by Python's ctypes from their description, and one record that
// the plug-in fills read through them.
TEST_F(CtiPluginTest, RecordLayoutsAgreeWithAnOutsideReader) {
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "cti/testdata/cti_records.py",
                                {ORV_TEST_CTI_PLUGIN}, &out),
            0);
  std::map<std::string, std::string> got;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto sp = line.rfind(' ');
    got[line.substr(0, sp)] = line.substr(sp + 1);
  }
  const std::pair<const char*, std::size_t> layout[] = {
      {"AbInfo size", sizeof(TAbInfo)},
      {"AbInfo.ConnId", offsetof(TAbInfo, ConnId)},
      {"AbInfo.Cti_Id", offsetof(TAbInfo, Cti_Id)},
      {"AbInfo.Calls", offsetof(TAbInfo, Calls)},
      {"AbInfo.Future2", offsetof(TAbInfo, Future2)},
      {"AbInfo.OnHook", offsetof(TAbInfo, OnHook)},
      {"AbInfo.OnRing", offsetof(TAbInfo, OnRing)},
      {"AbInfo.OnConn", offsetof(TAbInfo, OnConn)},
      {"AbInfo.Numb", offsetof(TAbInfo, Numb)},
      {"AbInfo.Ddi", offsetof(TAbInfo, Ddi)},
      {"AbInfo.OnTime", offsetof(TAbInfo, OnTime)},
      {"LmInfo size", sizeof(TLmInfo)},
      {"LmInfo.Numb", offsetof(TLmInfo, Numb)},
      {"CnInfo size", sizeof(TCnInfo)},
      {"CnInfo.Start", offsetof(TCnInfo, Start)},
      {"CnInfo.State", offsetof(TCnInfo, State)},
      {"CnInfo.Ext1", offsetof(TCnInfo, Ext1)},
      {"CnInfo.Ext2", offsetof(TCnInfo, Ext2)},
      {"CnInfo.Co1", offsetof(TCnInfo, Co1)},
      {"CnInfo.Co2", offsetof(TCnInfo, Co2)},
  };
  for (const auto& [field, value] : layout) EXPECT_EQ(got[field], std::to_string(value)) << field;
  EXPECT_EQ(got["got result"], "0");
  EXPECT_EQ(got["got AbNr"], "101");
  EXPECT_EQ(got["got ConnId"], "c7");
  EXPECT_EQ(got["got Cti_Id"], "7");
  EXPECT_EQ(got["got Calls"], "2");
  EXPECT_EQ(got["got Flags"], "101");
  EXPECT_EQ(got["got Numb"], "Łódź");
  EXPECT_EQ(got["got Ddi"], "42");
  EXPECT_EQ(got["got OnTime"], "44000.5");
}

TEST_F(CtiPluginTest, CallsPassTheirArgumentsAndResults) {
  Install();
  ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  test::TestCti cti(world_ / "TestCti.cti");
  cti.Command("ext 101 hook=1 ring=1 conn=0 numb=\xa3\xf3\x64\x9f ddi=200 connid=c1 ctiid=9 "
              "calls=3 time=44000.25");
  cti.Command("line CO1 hook=0 ring=1 numb=600");
  cti.Command("conn 2 101 state=2 start=44000 ext1=101:c1 co1=CO1:c1");
  cti.Command("result connect -5");
  cti.Command("result setab 4");
  cti.Command("debug trace \xb9");

  TCtiSetupArgs setup;
  setup.ComPort = 3, setup.DataBits = 8, setup.Parity = 0, setup.StopBits = 1;
  setup.Speed = 19200, setup.TcpHost = "10.0.0.1", setup.TcpPort = 2001;
  setup.Options1 = 5, setup.Options2 = 6;
  setup.Extensions = "100-199", setup.Trunks = "";
  EXPECT_EQ(CallCTISetup(setup), 0);
  EXPECT_EQ(CallCTIConnect(), -5);
  EXPECT_EQ(CallCTIProcess(), 0);

  TAbInfo a{};
  EXPECT_EQ(CallCTIGetAbState("101", a, 0), 0);
  EXPECT_EQ(a.AbNr.Get(), "101");
  EXPECT_EQ(a.Numb.Get(), "Łódź");
  EXPECT_EQ(a.Ddi.Get(), "200");
  EXPECT_EQ(std::int32_t{a.Cti_Id}, 9);  // packed: compared by value
  EXPECT_EQ(a.Calls, 3);
  EXPECT_EQ(a.OnHook, 1);
  EXPECT_EQ(a.OnRing, 1);
  EXPECT_EQ(a.OnConn, 0);
  EXPECT_DOUBLE_EQ(double{a.OnTime}, 44000.25);
  EXPECT_EQ(CallCTIGetAbState("999", a, 0), -2);

  TLmInfo l{};
  EXPECT_EQ(CallCTIGetLmState("CO1", l, 0), 0);
  EXPECT_EQ(l.AbNr.Get(), "CO1");
  EXPECT_EQ(l.Numb.Get(), "600");

  TCnInfo cn{};
  EXPECT_EQ(CallCTIGetCnState("101", cn, 2), 0);
  EXPECT_EQ(cn.State, 2);
  EXPECT_TRUE(CtiPartyPresent(cn.Ext1));
  EXPECT_FALSE(CtiPartyPresent(cn.Ext2));
  EXPECT_TRUE(CtiPartyPresent(cn.Co1));
  EXPECT_EQ(cn.Co1.AbNr.Get(), "CO1");

  EXPECT_EQ(CallCTISetAbState("101", "5551234", 2), 4);

  std::array<TAbInfo, kCtiAbListSlots> slots;
  EXPECT_EQ(CallCTIGetAbList(slots), 1);
  EXPECT_EQ(slots[0].AbNr.Get(), "101");

  std::string debug;
  EXPECT_EQ(CallCTIGetDebug(16384, debug), 7);
  EXPECT_EQ(debug, "trace \xb9");  // the plug-in's bytes as written

  EXPECT_EQ(CallCTIDisconnect(), 0);
  EXPECT_EQ(cti.Log(),
            "CTISetup 3 8 0 1 19200 10.0.0.1 2001 5 6 100-199 -\n"
            "CTIConnect\n"
            "CTIProcess\n"
            "CTIGetAbState 101 0\n"
            "CTIGetAbState 999 0\n"
            "CTIGetLmState CO1 0\n"
            "CTIGetCnState 101 2\n"
            "CTISetAbState 101 5551234 2\n"
            "CTIGetAbList 1023\n"
            "CTIGetDebug 16384 16384\n"
            "CTIDisconnect\n");
}

TEST_F(CtiPluginTest, ChangeQueuesDeliverInOrderAndAskAgain) {
  Install();
  ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  test::TestCti cti(world_ / "TestCti.cti");
  cti.Command("ext 101 hook=1");
  cti.Command("queue ext 101");
  cti.Command("queue ext again");
  cti.Command("ext 102 ring=1");
  cti.Command("queue ext 102");
  std::vector<std::pair<int, std::string>> got;
  for (int i = 0; i < 10; ++i) {
    TAbInfo a{};
    const auto r = CallCTIGetAbState("", a, 1);
    ASSERT_TRUE(r.has_value());
    got.emplace_back(*r, *r == 0 ? a.AbNr.Get() : std::string());
    if (*r < 0) break;
  }
  const std::vector<std::pair<int, std::string>> want = {{0, "101"}, {1, ""}, {0, "102"}, {-1, ""}};
  EXPECT_EQ(got, want);
}

TEST_F(CtiPluginTest, CallRecordsAndTheCollectorsTryWhileTheLockIsBusy) {
  Install();
  ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  test::TestCti cti(world_ / "TestCti.cti");
  cti.Command("roz 7");
  cti.Command("smdr 9");
  std::uint8_t rec[kCtiCallRecordSize] = {};
  bool busy = true;
  EXPECT_EQ(TryCallCTIGetNewRoz(rec, &busy), 0);
  EXPECT_FALSE(busy);
  EXPECT_EQ(rec[0], 7);
  EXPECT_EQ(rec[511], 7);
  EXPECT_EQ(CallCTIGetNewSmdr(rec), 0);
  EXPECT_EQ(rec[300], 9);
  EXPECT_EQ(CallCTIGetNewRoz(rec), -1);
  {
    std::lock_guard g(CtiPluginLock());
    std::optional<std::int32_t> r;
    std::thread t([&] { r = TryCallCTIGetNewSmdr(rec, &busy); });
    t.join();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(r.has_value());
  }
  // Without a plug-in nothing is called and the lock is not busy.
  UnloadCtiPlugin();
  EXPECT_FALSE(TryCallCTIProcess(&busy).has_value());
  EXPECT_FALSE(busy);
}

// A plug-in that lacks entry points: those stay empty and callers skip them.
TEST_F(CtiPluginTest, AMissingEntryPointStaysEmpty) {
  test::InstallPlugin(ORV_TEST_SMS_PLUGIN, world_.Folder(), "Sms.cti");
  EXPECT_EQ(LoadCtiPlugin(world_.Folder(), "Sms"), 0);
  EXPECT_FALSE(CallCTIProcess().has_value());
}

// Client threads call the plug-in while the engine thread loads and unloads it: no call ever runs
// on a library that is being freed.
TEST_F(CtiPluginTest, ConcurrencyCallsWhileTheBindingChanges) {
  Install();
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t)
    callers.emplace_back([&] {
      while (!stop.load()) {
        TAbInfo a{};
        if (CallCTIGetAbState("101", a, 0)) answered.fetch_add(1);
      }
    });
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
    std::this_thread::yield();
    UnloadCtiPlugin();
  }
  stop.store(true);
  for (auto& t : callers) t.join();
  SUCCEED() << answered.load() << " calls answered";
}

}  // namespace
}  // namespace orv
