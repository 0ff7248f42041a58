#include "core/UChannelState.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/USystemStatus.h"
#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

void SetPackDtmf(bool on) { MutableTextSettings().special_pack_dtmf = on; }

std::vector<unsigned char> Copy() {
  std::vector<unsigned char> b(sizeof(TChannelState));
  ReadChannelStateBlock(b.data());
  return b;
}

class ChannelStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPackDtmf(false);
    ClearChannelState();
  }
  void TearDown() override { SetPackDtmf(false); }
};

std::map<std::string, std::string> Decode(const std::string& script,
                                          const std::vector<unsigned char>& b) {
  test::TempDir dir;
  const std::string file = dir / "block.bin";
  test::WriteFile(file, b.data(), b.size());
  std::string out;
  EXPECT_EQ(test::RunPythonFile(script, {file}, &out), 0) << out;
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

// An independent reader of the client copy: Python's struct module with the published offsets.
std::string ChannelStateReader() {
  return test::SourceDir() + "core/testdata/channel_state_reader.py";
}

TEST_F(ChannelStateTest, ClientCopyDecodesWithAnIndependentReader) {
  SetScriptReturnAddress(1, 0, 17);
  SetScriptReturnAddress(256, 15, -5);
  SetScriptStackDepth(256, 16);
  SetScriptResumeLine(256, 99);
  SetScriptHandlerLine(256, 0, -1);
  SetScriptHandlerLine(256, 31, 1234);
  SetScriptTimer(256, 5, 0xFFFFFFFEu);
  SetScriptStopwatch(256, 1, 42);
  SetScriptBool(256, 9, 1);
  SetScriptVar(1, 0, -100);
  SetScriptVar(256, 9, 2147483647);
  SetScriptStr(256, 9, "zażółć gęślą jaźń");
  SetScriptFloat(256, 9, 1.5f);
  SetScriptFindFlag(256, 1);
  SetScriptDialNumber(256, "123");
  SetScriptCallNumber(256, "0048221234567");
  SetScriptCallSubscriber(256, "201");
  SetScriptCallAccount(256, "KONTO7");
  SetScriptCallDuration(256, 65535);
  SetScriptCallNote(256, "notatka");
  SetScriptEmailTo(256, "a@example.com");
  SetScriptEmailTo3(256, "d@example.com");
  SetScriptEmailSubject(256, "Temat");
  SetScriptEmailUser(256, "smtpuser");
  SetScriptEmailPassword(256, "tajne-haslo");
  SetScriptEmailPassword(1, "inne");
  SetScriptEmailHost(256, "127.0.0.1");
  SetScriptEmailAuth(256, 1);
  SetScriptEmailPort(256, 587);
  SetCtiConType(256, 3);
  SetCtiConExt1(256, "101");
  SetCtiConCo2(256, "CO2");
  SetCtiConTime(256, 300);
  SetCtiConDir(256, 2);
  SetCtiExtNumber(256, "600700800");
  SetCtiExtDdi(256, "22");
  OrScriptEvents(256, 0x10);
  OrScriptEvents(256, 0x800);
  SetScriptResult(256, -1);
  std::uint32_t event = 0;
  ASSERT_TRUE(PeerLogin(255, "192.168.1.20", 50123, 6000, "0123456789ABCDEF", 46000.0, &event));
  ASSERT_TRUE(PeerLogin(255, "192.168.1.20", 50123, 6000, "FEDCBA9876543210", 46000.0, &event));
  SetScriptGlobalBool(99, 1);
  SetScriptGlobalVar(0, -1);
  SetScriptGlobalVar(99, 99);
  SetScriptGlobalStr(99, "globalny");
  SetScriptGlobalDate(99, "25-12-31");
  SetScriptSemaphore(1, 1);
  SetScriptSemaphore(256, 1);
  SetSignalTei(256, 64);
  SetSignalCrv(256, 0x1234);
  SetSignalDChannel(256, 31);
  SetSignalCrvFlag(256, 1);
  SetSignalBChannel(256, 2);
  SetSignalIncoming(256, 1);
  SetSignalCallId(256, "TEI=40 CRV=4660");
  SetSignalCalledNumber(256, "221112233");
  SetSignalCallingNumber(256, "600100200");
  SetSignalConnectedNumber(256, "221112234");
  SetSignalSlotTime(256, 46000.25);
  SetSignalConnected(256, 1);
  SetSignalTime(256, 46000.5);
  SetSignalCallSlot(256, 2 * 32 + 5);
  SetCtiExtConnId(256, "conn-77");
  SetCtiConnId(256, 0xCAFEBABE);
  SetCtiExtCalls(256, 2);

  auto m = Decode(ChannelStateReader(), Copy());
  const std::string zeros256(512, '0'), zeros17(34, '0');
  const std::map<std::string, std::string> expected = {
      {"len", "1683064"}, {"ret1_0", "17"}, {"ret256_15", "-5"}, {"depth", "16"},
      {"resume", "99"}, {"h0", "-1"}, {"h31", "1234"}, {"timer5", "4294967294"},
      {"stopw1", "42"}, {"bool9", "1"}, {"var0", "-100"}, {"var9", "2147483647"},
      {"str9", "zażółć gęślą jaźń"}, {"float9", "1.5"}, {"find", "1"}, {"dial", "123"},
      {"callnum", "0048221234567"}, {"callsub", "201"}, {"callacc", "KONTO7"},
      {"calldur", "65535"}, {"callnote", "notatka"}, {"mailto", "a@example.com"},
      {"mailto3", "d@example.com"}, {"subj", "Temat"}, {"user", "smtpuser"},
      {"pass", zeros256}, {"pass1", zeros256}, {"host", "127.0.0.1"}, {"auth", "1"},
      {"port", "587"}, {"ctitype", "3"}, {"ctiext1", "101"}, {"ctico2", "CO2"},
      {"ctitime", "300"}, {"ctidir", "2"}, {"ctinum", "600700800"}, {"ctiddi", "22"},
      {"events", std::to_string(0x10 | 0x800)}, {"result", "-1"},
      {"ip", "192.168.1.20"}, {"pport", "50123"}, {"popen", "6000"}, {"pkey", zeros17},
      {"pprev", zeros17}, {"gbool99", "1"},
      {"gvar0", "-1"}, {"gvar99", "99"}, {"gstr99", "globalny"}, {"gdate99", "25-12-31"},
      {"sem1", "1"}, {"sem256", "1"}, {"stei", "64"}, {"scrv", "4660"}, {"sdch", "31"},
      {"scrvf", "1"}, {"sbch", "2"}, {"sinc", "1"}, {"scallid", "TEI=40 CRV=4660"},
      {"scalled", "221112233"}, {"scalling", "600100200"}, {"sconn", "221112234"},
      {"sslot", "46000.25"}, {"sconnected", "1"}, {"stime", "46000.5"}, {"scallslot", "69"},
      {"connid256", "conn-77"}, {"ctiid256", std::to_string(0xCAFEBABEu)}, {"calls256", "2"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(m[key], value) << key;
  EXPECT_DOUBLE_EQ(std::stod(m["pexp"]), 46000.0 + kPeerLoginLifetime);
  EXPECT_EQ(m.size(), expected.size() + 1);
}

TEST_F(ChannelStateTest, CredentialsStayInMemoryButNeverReachACopy) {
  SetScriptEmailPassword(7, "tajne");
  ASSERT_TRUE(PeerLogin(7, "10.0.0.1", 1000, 2000, "00112233445566AA", 46000.0));
  ASSERT_TRUE(PeerLogin(7, "10.0.0.1", 1000, 2000, "00112233445566BB", 46000.0));
  const auto b = Copy();
  const std::size_t pass = 6 * 6225 + 3006 + 2560;
  const std::size_t key = 1593600 + 6 * 62 + 20;
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(b[pass + i], 0) << i;
  for (std::size_t i = 0; i < 34; ++i) ASSERT_EQ(b[key + i], 0) << i;
  // The block itself is unchanged.
  EXPECT_EQ(GetScriptEmailPassword(7), "tajne");
  EXPECT_EQ(GetPeerKey(7), "00112233445566BB");
  EXPECT_EQ(GetPeerPrevKey(7), "00112233445566AA");
  TScriptEmail mailBlock;
  ASSERT_TRUE(ReadScriptEmail(7, mailBlock));
  EXPECT_EQ(mailBlock.Password.Get(), "tajne");
}

constexpr TDateTime kNow = 46000.5;
constexpr TDateTime kMinute = 1.0 / (24 * 60);

TEST_F(ChannelStateTest, LoginCases) {
  struct Case {
    const char* name;
    const char* storedKey;  // nullptr: no earlier login
    const char* newKey;
    std::uint32_t event;
    const char* prevKey;
    std::uint16_t openPort;
    TDateTime expiry;  // expected PeerExpiry
  };
  const std::vector<Case> cases = {
      {"first key", nullptr, "AAAAAAAAAAAAAAAA", 0x10, "", 6000, kNow + 6 * kMinute},
      {"same key renews", "AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA", 0, "", 6000,
       kNow + 6 * kMinute},
      {"other key", "AAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBB", 0x40, "AAAAAAAAAAAAAAAA", 6000,
       kNow + 6 * kMinute},
      {"key dropped", "AAAAAAAAAAAAAAAA", "", 0x20, "AAAAAAAAAAAAAAAA", 0,
       kNow - 60 * kMinute + 6 * kMinute},
      {"no key either time", "", "", 0, "", 0, 0},
      {"32 hexadecimal digits compare as stored", "0123456789ABCDEF",
       "0123456789ABCDEF0123456789ABCDEF", 0, "", 6000, kNow + 6 * kMinute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearChannelState();
    if (c.storedKey) {
      ASSERT_TRUE(PeerLogin(5, "10.1.1.1", 1, 2, c.storedKey, kNow - 60 * kMinute));
      SetScriptEvents(5, 0);
    }
    std::uint32_t event = 0xFFFF;
    ASSERT_TRUE(PeerLogin(5, "10.2.2.2", 40000, 6000, c.newKey, kNow, &event));
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(GetScriptEvents(5), c.event);
    EXPECT_EQ(GetPeerIp(5), "10.2.2.2");
    EXPECT_EQ(GetPeerPort(5), 40000);
    EXPECT_EQ(GetPeerOpenPort(5), c.openPort);
    EXPECT_EQ(GetPeerKey(5), std::string(c.newKey).substr(0, 16));
    EXPECT_EQ(GetPeerPrevKey(5), c.prevKey);
    EXPECT_DOUBLE_EQ(GetPeerExpiry(5), c.expiry);
  }
}

TEST_F(ChannelStateTest, LogoutAndChannelRange) {
  ASSERT_TRUE(PeerLogin(255, "10.0.0.9", 1234, 6000, "CCCCCCCCCCCCCCCC", kNow));
  SetScriptEvents(255, 0);
  ASSERT_TRUE(PeerLogout(255));
  EXPECT_EQ(GetPeerIp(255), "");
  EXPECT_EQ(GetPeerPort(255), 0);
  EXPECT_EQ(GetPeerOpenPort(255), 0);
  EXPECT_EQ(GetPeerKey(255), "");
  EXPECT_EQ(GetPeerPrevKey(255), "CCCCCCCCCCCCCCCC");
  EXPECT_EQ(GetPeerExpiry(255), 0.0);
  EXPECT_EQ(GetScriptEvents(255), 0x20u);

  const auto before = Copy();
  for (std::uint16_t c : {0, 256, 999}) {
    EXPECT_FALSE(PeerLogin(c, "10.0.0.1", 1, 2, "DDDDDDDDDDDDDDDD", kNow)) << c;
    EXPECT_FALSE(PeerLogout(c)) << c;
  }
  EXPECT_EQ(Copy(), before);
}

TEST_F(ChannelStateTest, ExpiryCases) {
  struct Case {
    const char* name;
    const char* key;
    TDateTime loginAt;      // the login sets expiry = loginAt + 6 minutes
    bool loggedOut;
  };
  const std::vector<Case> cases = {
      {"not renewed for 6 minutes and more", "EEEEEEEEEEEEEEEE", kNow - 7 * kMinute, true},
      {"renewed 5 minutes ago", "EEEEEEEEEEEEEEEE", kNow - 5 * kMinute, false},
      {"expires exactly now", "EEEEEEEEEEEEEEEE", kNow - 6 * kMinute, false},
      {"no key, nothing to expire", "", kNow - 60 * kMinute, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearChannelState();
    ASSERT_TRUE(PeerLogin(9, "10.0.0.2", 1, 2, c.key, c.loginAt));
    if (std::string(c.key).empty()) SetPeerExpiry(9, kNow - kMinute);  // stale expiry, no key
    SetScriptEvents(9, 0);
    const TDateTime now = c.loginAt == kNow - 6 * kMinute ? GetPeerExpiry(9) : kNow;
    EXPECT_EQ(ExpirePeerLogins(now), c.loggedOut ? 1 : 0);
    EXPECT_EQ(GetScriptEvents(9), c.loggedOut ? kEventCrmTmpLog : 0u);
    EXPECT_EQ(GetPeerKey(9).empty(), c.loggedOut || std::string(c.key).empty());
    if (c.loggedOut) {
      EXPECT_EQ(GetPeerPrevKey(9), c.key);
      EXPECT_EQ(GetPeerExpiry(9), 0.0);
      EXPECT_FALSE(PeerLoginValid(9, now));
    }
  }
  ClearChannelState();
  ASSERT_TRUE(PeerLogin(3, "10.0.0.3", 1, 2, "FFFFFFFFFFFFFFFF", kNow));
  EXPECT_TRUE(PeerLoginValid(3, kNow + 5 * kMinute));
  EXPECT_FALSE(PeerLoginValid(3, kNow + 6 * kMinute));
}

TEST_F(ChannelStateTest, LoginGroupFile) {
  test::TempDir dir;
  const std::string file = dir / kLoginGroupFileName;
  // A missing file leaves the records as they were.
  ASSERT_TRUE(PeerLogin(1, "10.0.0.1", 1, 2, "1111111111111111", kNow));
  EXPECT_FALSE(LoadLoginGroup(file));
  EXPECT_EQ(GetPeerKey(1), "1111111111111111");

  ASSERT_TRUE(PeerLogin(200, "10.0.0.200", 3, 4, "2222222222222222", kNow));
  ASSERT_TRUE(SaveLoginGroup(file));
  const auto bytes = test::ReadFile(file);
  ASSERT_EQ(bytes.size(), 15872u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the operators' key ids
  // The file holds the login records exactly as they sit in the block, keys included.
  std::string key(reinterpret_cast<const char*>(&bytes[199 * 62 + 21]), bytes[199 * 62 + 20]);
  EXPECT_EQ(key, "2222222222222222");

  ClearChannelState();
  ASSERT_TRUE(LoadLoginGroup(file));
  EXPECT_EQ(GetPeerIp(200), "10.0.0.200");
  EXPECT_EQ(GetPeerKey(200), "2222222222222222");
  EXPECT_EQ(GetPeerKey(1), "1111111111111111");
  EXPECT_DOUBLE_EQ(GetPeerExpiry(200), kNow + 6 * kMinute);

  // A file of another length is not taken.
  test::TempDir other;
  const std::string shortFile = other / kLoginGroupFileName;
  test::WriteFile(shortFile, bytes.data(), 15000);
  ClearChannelState();
  EXPECT_FALSE(LoadLoginGroup(shortFile));
  EXPECT_EQ(GetPeerKey(200), "");
}

TEST_F(ChannelStateTest, SignalRecordClearAndRead) {
  SetSignalTei(10, 5);
  SetSignalCallingNumber(10, "123");
  SetSignalTei(11, 7);
  ClearSignalRecord(10);
  TSignalCall rec;
  ASSERT_TRUE(ReadSignalRecord(10, rec));
  const auto* p = reinterpret_cast<const unsigned char*>(&rec);
  for (std::size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GetSignalTei(11), 7);  // the neighbour keeps its record
  EXPECT_FALSE(ReadSignalRecord(0, rec));
  EXPECT_FALSE(ReadSignalRecord(257, rec));

  // A whole record goes in as it is; a channel out of range is refused.
  TSignalCall whole{};
  whole.Tei = 64;
  whole.Crv = 300;
  whole.CalledNumber.Set("2345");
  WriteSignalRecord(10, whole);
  WriteSignalRecord(257, whole);
  EXPECT_EQ(GetSignalTei(10), 64);
  EXPECT_EQ(GetSignalCrv(10), 300);
  EXPECT_EQ(GetSignalCalledNumber(10), "2345");
  EXPECT_EQ(GetSignalTei(11), 7);
}

TEST_F(ChannelStateTest, ScriptCallNumberPackedForm) {
  SetPackDtmf(true);
  SetScriptCallNumber(4, "1*0#5");
  EXPECT_EQ(GetScriptCallNumber(4), "1*0#5");
  const auto b = Copy();
  const std::size_t off = 3 * 6225 + 2905;
  ASSERT_EQ(b[off], 3);
  EXPECT_EQ(b[off + 1], 0x1B);
  EXPECT_EQ(b[off + 2], 0xAC);
  EXPECT_EQ(b[off + 3], 0x50);
  SetPackDtmf(false);
  SetScriptCallNumber(4, std::string(40, '7'));
  EXPECT_EQ(GetScriptCallNumber(4), std::string(31, '7'));
}

TEST_F(ChannelStateTest, IndexesOutOfRangeAreRefused) {
  const auto before = Copy();
  for (std::uint16_t c : {0, 257}) {
    SetScriptVar(c, 0, 1);
    SetScriptStr(c, 0, "x");
    SetScriptEmailPassword(c, "x");
    OrScriptEvents(c, 1);
    SetPeerIp(c, "x");
    SetSignalTei(c, 1);
    SetCtiConnId(c, 1);
    ClearSignalRecord(c);
    EXPECT_EQ(GetScriptEvents(c), 0u);
    EXPECT_EQ(GetScriptStr(c, 0), "");
  }
  SetScriptReturnAddress(1, 16, 1);
  SetScriptHandlerLine(1, 32, 1);
  SetScriptTimer(1, 0, 1);
  SetScriptTimer(1, 6, 1);
  SetScriptStopwatch(1, 0, 1);
  SetScriptBool(1, 10, 1);
  SetScriptVar(1, 10, 1);
  SetScriptStr(1, 10, "x");
  SetScriptFloat(1, 10, 1);
  SetScriptGlobalBool(100, 1);
  SetScriptGlobalVar(100, 1);
  SetScriptGlobalStr(100, "x");
  SetScriptGlobalDate(255, "x");
  SetScriptSemaphore(0, 1);
  SetScriptSemaphore(257, 1);
  EXPECT_EQ(GetScriptTimer(1, 6), 0u);
  EXPECT_EQ(GetScriptSemaphore(0), 0);
  EXPECT_EQ(Copy(), before);
  // The edges themselves are in range.
  SetScriptTimer(1, 5, 3);
  SetScriptHandlerLine(1, 31, 3);
  SetScriptSemaphore(256, 1);
  EXPECT_EQ(GetScriptTimer(1, 5), 3u);
  EXPECT_EQ(GetScriptHandlerLine(1, 31), 3);
  EXPECT_EQ(GetScriptSemaphore(256), 1);
}

// Client sessions and the script engine raise and take event bits on the same channel at once;
// no bit may be lost, and copies and logins taken meanwhile are clean.
TEST(ChannelStateConcurrency, EventBitsAndLoginsLoseNothing) {
  ClearChannelState();
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  std::atomic<bool> stop{false};
  std::thread copier([&] {
    std::vector<unsigned char> b(sizeof(TChannelState));
    while (!stop.load()) {
      ReadChannelStateBlock(b.data());
      ExpirePeerLogins(kNow);
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t] {
      const std::uint32_t bit = 1u << t;
      for (int i = 0; i < kRounds; ++i) {
        OrScriptEvents(1, bit);
        ClearScriptEvents(1, ~bit);
        OrScriptEvents(1, bit << 8);  // stays set
        PeerLogin(static_cast<std::uint16_t>(10 + t), "10.0.0.1", 1, 2,
                  (i & 1) ? "AAAAAAAAAAAAAAAA" : "BBBBBBBBBBBBBBBB", kNow);
        SetScriptVar(static_cast<std::uint16_t>(20 + t), 0, i);
      }
      OrScriptEvents(1, bit);
    });
  }
  for (auto& w : workers) w.join();
  stop = true;
  copier.join();
  EXPECT_EQ(GetScriptEvents(1), 0xFu | 0xF00u);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(GetScriptVar(static_cast<std::uint16_t>(20 + t), 0), kRounds - 1);
    // Every login after the first changed the key: each raised the relog event.
    EXPECT_EQ(GetScriptEvents(static_cast<std::uint16_t>(10 + t)), 0x10u | 0x40u);
  }
}

}  // namespace
}  // namespace orv
