#include "core/USystemStatus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

void SetPackDtmf(bool on) { MutableTextSettings().special_pack_dtmf = on; }

std::vector<unsigned char> Copy() {
  std::vector<unsigned char> b(sizeof(TSystemStatus));
  ReadSystemStatus(b.data());
  return b;
}

class SystemStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPackDtmf(false);
    InitSystemStatus();
  }
  void TearDown() override { SetPackDtmf(false); }
};

// Offsets here are the published layout written out by hand, not taken from the struct.
TEST_F(SystemStatusTest, StartUpStateIsZeroExceptStoppedPhonesAndK5Link) {
  const auto b = Copy();
  for (std::size_t i = 0; i < b.size(); ++i) {
    unsigned expected = 0;
    if (i == 5) expected = 1;                                  // SystemStopped
    else if (i >= 13385 && i < 13385 + 256) expected = 255;    // PhoneModel
    else if (i >= 13641 && i < 52041) expected = (i - 13641) % 25 == 0 ? 24 : ' ';  // PhoneLcd
    else if (i >= 165195 && i < 165199) expected = 0xFF - (i == 165195 ? 3 : 0);     // -4
    ASSERT_EQ(b[i], expected) << "byte " << i;
  }
  // In memory the header is 0 until a copy is prepared for a client.
  EXPECT_EQ(b[0], 0);
}

// The whole-block copy decoded by an independent reader: Python's struct module with the
// published offsets.
std::string StatusReader() { return test::SourceDir() + "core/testdata/system_status_reader.py"; }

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

TEST_F(SystemStatusTest, ClientCopyDecodesWithAnIndependentReader) {
  SetSystemStopped(0);
  AddK6BytesReceived(0x1'2345'6789ull);
  AddK6BytesSent(77);
  SetK6RateTick(0xFFFFFFF0u);
  AddK6WindowBytesReceived(1234);
  AddK6WindowBytesSent(4321);
  SetK6SendRate(11);
  SetK6ReceiveRate(22);
  IncRecordingsTotal();
  IncCallsTotal();
  IncCallsTotal();
  IncRegistrationsTotal();
  SetModuleState(3, 4);
  SetModuleLinkQuality(3, MakeLinkQuality(5, 291));
  OrModuleErrorFlags(3, 0x1);
  OrModuleErrorFlags(3, 0x20000);
  IncModuleSyncCount(3);
  IncModuleBufferFullCount(3);
  IncModuleWatchdogCount(3);
  IncModuleWatchdog2Count(3);
  IncModuleWatchdog2Count(3);
  SetModuleLinkState(3, 0x83);
  SetModuleTxSyncState(8, 1);
  SetChannelRecordingActive(1, 1);
  SetChannelRecordingActive(256, 1);
  SetChannelRecordedSamples(256, 80000);
  SetChannelRecPaused(2, 1);
  AddChannelLevel(256, 300);
  AddChannelLevel(256, 500);
  AddChannelLevel(256, 100);
  SetChannelPlaybackActive(9, 1);
  AddChannelPlayedSamples(9, 160);
  SetListenChannel(12);
  SetIsdnTraceChannel(300);
  SetChannelIsdnTei(7, 64);
  SetChannelIsdnCrv(7, 0xFFFF);
  SetChannelPlayAutoStop(7, 1);
  SetChannelPhoneModel(256, 3);
  SetChannelPhoneLcd(256, 5, "Połączenie 12");
  SetChannelPhoneState(17, 1, 0x24);
  SetChannelPhoneRing(5, 255);
  AppendChannelDtmf(256, "12*#");
  SetChannelClip(3, "0221234567");
  IncK6LoopCount();
  IncK5LoopCount();
  IncK5LoopCount();
  IncP7LoopCount();
  SetW8LoopCount(9);
  IncServerTimerEntered();
  IncServerTimerFinished();
  IncClientLinesReceived();
  IncClientSessionPasses();
  SetModulePriCard(8, 1);
  SetModulePriConfigFlag(1, 1);
  SetChannelRingCount(256, 3);
  SetStatusAlarmLine("Alarm: brak nagrań");
  SetPendingMessageCode(2);
  SetAlarmCode(17);
  SetReportedAlarmCode(4);
  SetAlarmTime(46000.5);
  SetLastBillingTime(46001.25);
  SetLastRecordingTime(46002.75);
  SetCrmNumber(256, "600700800");
  SetCrmDirection(4, 2);
  SetCrmActive(4, 1);
  SetCrmRinging(4, 1);
  SetCrmConnected(4, 1);
  SetCrmStateTime(256, 46003.125);
  SetCrmLecturer(256, -2);
  std::uint8_t lines[256] = {};
  lines[0] = 7;
  lines[255] = 9;
  WriteK5LineStates(lines);
  SetScriptProgramCounter(256, 1234567);
  SetScriptRunning(256, 1);
  SetScriptError(256, 1);
  SetScriptDebugPause(256, 1);
  SetScriptMessage(256, "Nierozpoznany rozkaz !!!");
  SetScriptInfo(256, "ostatni kanał");
  SetScriptInfo(1, std::string(70, 'x'));
  SetScriptDebug(1);
  SetP7ReplyTick(0xDEADBEEF);
  SetP7LineState(256, 0x90);
  SetP7ModuleTimeout(16, 40000);
  SetK5LinkState(-13);
  SetCtiResult(-7);
  SetSqlState(200);
  SetSqlServerInfo("MariaDB 10.11 – żółć");
  SetRecordingSlotsUsed(0);
  AddRecordingSlotsUsed(5);
  SetPendingCallSlotsUsed(0);
  AddPendingCallSlotsUsed(6);
  SetFinishedCallSlotsUsed(7);
  SetSystemTraceChannel(200);
  SetSystemStatusTime(46004.5);
  SetSystemStatusHeaderId(26);
  SetSystemStatusHeaderSize(165475);

  auto m = Decode(StatusReader(), Copy());
  const std::map<std::string, std::string> expected = {
      {"len", "165475"}, {"kind", "26"}, {"size", "165475"}, {"stopped", "0"},
      {"rx", std::to_string(0x1'2345'6789ull)}, {"tx", "77"}, {"tick", "4294967280"},
      {"wrx", "1234"}, {"srate", "11"}, {"wtx", "4321"}, {"rrate", "22"}, {"recs", "1"},
      {"calls", "2"}, {"regs", "1"}, {"m3state", "4"}, {"m3lq", std::to_string(0x05000123)},
      {"m3err", std::to_string(0x20001)}, {"m3sync", "1"}, {"m3full", "1"}, {"m3wd", "1"},
      {"m3wd2", "2"}, {"m3link", "131"}, {"m8tx", "1"}, {"act1", "1"}, {"act256", "1"},
      {"samples256", "80000"}, {"paused2", "1"}, {"level256", "100"}, {"lmax256", "500"},
      {"lcount256", "3"}, {"lsum256", "900"}, {"play9", "1"}, {"played9", "160"},
      {"listen", "12"}, {"trace", "300"}, {"tei7", "64"}, {"crv7", "65535"}, {"autostop7", "1"},
      {"model256", "3"}, {"lcd256_5", "Połączenie 12"}, {"lcd1_0", std::string(24, ' ')},
      {"pstate17_1", "36"}, {"ring5", "255"}, {"dtmf256", "12*#"}, {"clip3", "0221234567"},
      {"k6loop", "1"}, {"k5loop", "2"}, {"p7loop", "1"}, {"w8loop", "9"}, {"tent", "1"},
      {"tfin", "1"}, {"lines", "1"}, {"passes", "1"}, {"pri8", "1"}, {"pricfg1", "1"},
      {"rings256", "3"}, {"alarmline", "Alarm: brak nagrań"}, {"msg", "2"}, {"alarm", "17"},
      {"repalarm", "4"}, {"alarmtime", "46000.5"}, {"billtime", "46001.25"},
      {"rectime", "46002.75"}, {"crm256", "600700800"}, {"crmdir4", "2"}, {"crmact4", "1"},
      {"crmring4", "1"}, {"crmconn4", "1"}, {"crmtime256", "46003.125"}, {"lect256", "-2"},
      {"k5line0", "7"}, {"k5line255", "9"}, {"pc256", "1234567"}, {"run256", "1"},
      {"err256", "1"}, {"dbg256", "1"}, {"smsg256", "Nierozpoznany rozkaz !!!"},
      {"info256", "ostatni kanał"}, {"info1", std::string(64, 'x')}, {"sdebug", "1"},
      {"p7tick", std::to_string(0xDEADBEEFu)}, {"p7line256", "144"}, {"p7to16", "40000"},
      {"k5link", "-13"}, {"cti", "-7"}, {"sql", "200"}, {"sqlinfo", "MariaDB 10.11 – żółć"},
      {"recslots", "5"}, {"pendslots", "6"}, {"finslots", "7"}, {"systrace", "200"},
      {"stattime", "46004.5"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(m[key], value) << key;
  EXPECT_EQ(m.size(), expected.size());

  // The getters read back what the copy shows.
  EXPECT_EQ(GetChannelPhoneLcd(256, 5), "Połączenie 12");
  EXPECT_EQ(GetSqlServerInfo(), "MariaDB 10.11 – żółć");
  EXPECT_EQ(GetCrmStateTime(256), 46003.125);
  EXPECT_EQ(GetK5LineState(255), 9);
  EXPECT_EQ(GetModuleErrorFlags(3), 0x20001u);
}

struct DigitCase {
  const char* name;
  bool packed;
  std::vector<std::string> appends;
  std::string shown;       // what GetChannelDtmf returns
  std::string storedHex;   // the field's bytes after its length, hexadecimal
};

std::string Hex(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::string StoredDtmf(std::uint16_t channel) {
  const auto b = Copy();
  const std::size_t off = 54601 + (channel - 1u) * 33;
  return Hex(&b[off + 1], b[off]);
}

TEST_F(SystemStatusTest, DtmfAppendAndPackCases) {
  const std::string d32 = "12345678901234567890123456789012";
  const std::string d64 = d32 + d32;
  const std::vector<DigitCase> cases = {
      {"first digits", false, {"12"}, "12", "3132"},
      {"appends accumulate", false, {"1", "2", "#"}, "12#", "313223"},
      {"full field keeps its digits", false, {d32, "5"}, d32, Hex(
           reinterpret_cast<const unsigned char*>(d32.data()), 32)},
      {"overflow keeps the oldest", false, {"99", d32}, "99" + d32.substr(0, 30), ""},
      {"packed reads back as digits", true, {"1*0#5"}, "1*0#5", "1BAC50"},
      {"packed append after odd count", true, {"1", "2", "3"}, "123", "1230"},
      {"packed holds 64 digits", true, {d64, "7"}, d64, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InitSystemStatus();
    SetPackDtmf(c.packed);
    for (const auto& a : c.appends) AppendChannelDtmf(200, a);
    EXPECT_EQ(GetChannelDtmf(200), c.shown);
    if (!c.storedHex.empty()) {
      EXPECT_EQ(StoredDtmf(200), c.storedHex);
    }
  }
}

TEST_F(SystemStatusTest, DigitStringsSetAndPackedForms) {
  struct Case {
    const char* name;
    bool packed;
    std::string text, shownDtmf, shownCrm;
  };
  const std::string d40 = "1234567890123456789012345678901234567890";
  const std::vector<Case> cases = {
      {"plain", false, "0601#", "0601#", "0601#"},
      {"plain cut to capacity", false, d40, d40.substr(0, 32), d40.substr(0, 31)},
      {"packed", true, "0601#", "0601#", "0601#"},
      {"packed fits twice the digits", true, d40, d40, d40},
      {"packed empty", true, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InitSystemStatus();
    SetPackDtmf(c.packed);
    SetChannelDtmf(1, c.text);
    SetCrmNumber(1, c.text);
    EXPECT_EQ(GetChannelDtmf(1), c.shownDtmf);
    EXPECT_EQ(GetCrmNumber(1), c.shownCrm);
  }
  EXPECT_EQ(BCDToNumber(std::string("\x12\x03\x45", 3)), "12");  // stops at a zero nibble
  EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(NumberToBCD("1*0#5").data()), 3), "1BAC50");
}

TEST_F(SystemStatusTest, ThroughputWindowCases) {
  struct Case {
    const char* name;
    std::uint32_t start, now, rx, tx;
    bool closes;
    std::uint32_t rxRate, txRate;
  };
  const std::vector<Case> cases = {
      {"under a second", 1000, 1999, 5000, 6000, false, 0, 0},
      {"exactly a second", 1000, 2000, 5000, 6000, false, 0, 0},
      {"just over a second", 1000, 2001, 5005, 10010, true, 5, 10},
      {"long window", 0, 4000, 8000, 4000, true, 2, 1},
      {"across the 32-bit wrap", 0xFFFFFE00u, 0x1E9u, 2002, 1001, true, 2, 1},
      {"short window before the wrap", 0xFFFFFE00u, 0xFFFFFF00u, 5000, 5000, false, 0, 0},
      {"short window after the wrap", 0xFFFFFF00u, 0x100u, 5000, 5000, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InitSystemStatus();
    SetK6RateTick(c.start);
    SetK6ReceiveRate(0);
    SetK6SendRate(0);
    AddK6BytesReceivedAll(c.rx);
    AddK6BytesSentAll(c.tx);
    EXPECT_EQ(CloseK6RateWindow(c.now), c.closes);
    EXPECT_EQ(GetK6ReceiveRate(), c.rxRate);
    EXPECT_EQ(GetK6SendRate(), c.txRate);
    EXPECT_EQ(GetK6RateTick(), c.closes ? c.now : c.start);
    EXPECT_EQ(GetK6WindowBytesReceived(), c.closes ? 0 : c.rx);
    EXPECT_EQ(GetK6WindowBytesSent(), c.closes ? 0 : c.tx);
    EXPECT_EQ(GetK6BytesReceived(), c.rx);  // the totals are never cleared by a window
  }
}

TEST_F(SystemStatusTest, EachClientCopyTakesOneAlarmLine) {
  // The alarm ring of the server, as the copy sees it: 16 lines and two indexes.
  std::array<std::string, 16> ring{"Alarm 1", "Alarm 2", "Alarm 3"};
  int wr = 3, rd = 0;
  TStatusCopySources src;
  src.tick = 5000;
  src.now = 46000.0;
  src.recordingSlotsUsed = 3;
  src.takeAlarmLine = [&](std::string& line) {
    if (rd == wr) return false;
    line = ring[rd];
    rd = (rd + 1) % 16;
    return true;
  };
  src.moduleLinkQuality = [](std::uint8_t m, std::uint32_t& q) {
    if (m != 2) return false;  // only module 2 has a live link
    q = MakeLinkQuality(5, 291);
    return true;
  };
  SetModuleLinkQuality(4, 0x01000010);
  std::vector<unsigned char> b(sizeof(TSystemStatus));
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    PrepareSystemStatusCopy(src, b.data());
    lines.emplace_back(reinterpret_cast<const char*>(&b[67818]), b[67817]);
    EXPECT_EQ(b[0], 26);
    std::uint32_t size;
    std::memcpy(&size, &b[1], 4);
    EXPECT_EQ(size, 165475u);
    std::uint16_t slots;
    std::memcpy(&slots, &b[165460], 2);
    EXPECT_EQ(slots, 3);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Alarm 1", "Alarm 2", "Alarm 3", ""}));
  EXPECT_EQ(GetModuleLinkQuality(2), 0x05000123u);
  EXPECT_EQ(GetModuleLinkQuality(2) >> 24, 5u);
  EXPECT_EQ(GetModuleLinkQuality(2) & 0xFFFFFF, 291u);
  EXPECT_EQ(GetModuleLinkQuality(4), 0x01000010u);  // no link object: keeps its last value
}

TEST_F(SystemStatusTest, NumbersOutOfRangeAreRefused) {
  const auto before = Copy();
  for (std::uint16_t c : {0, 257, 65535}) {
    SetChannelRecordingActive(c, 1);
    SetChannelRecordedSamples(c, 1);
    AddChannelLevel(c, 9);
    SetChannelPhoneLcd(c, 0, "x");
    SetChannelDtmf(c, "1");
    AppendChannelDtmf(c, "1");
    SetCrmNumber(c, "1");
    SetCrmStateTime(c, 1.0);
    SetScriptMessage(c, "x");
    SetScriptProgramCounter(c, 5);
    SetP7LineState(c, 1);
    EXPECT_EQ(GetChannelPhoneModel(c), 0);
    EXPECT_EQ(GetChannelPhoneLcd(c, 0), "");
    EXPECT_EQ(GetChannelDtmf(c), "");
  }
  for (std::uint8_t m : {0, 9, 255}) {
    SetModuleState(m, 1);
    IncModuleSyncCount(m);
    OrModuleErrorFlags(m, 1);
    SetModulePriCard(m, 1);
    EXPECT_EQ(GetModulePriStatusByte(m, 0), 0);
  }
  SetP7ModuleTimeout(0, 1);
  SetP7ModuleTimeout(17, 1);
  SetChannelPhoneLcd(1, 6, "x");
  SetChannelPhoneState(1, 2, 1);
  EXPECT_EQ(GetChannelPhoneKey(1, 0), 0);
  EXPECT_EQ(GetChannelPhoneKey(1, 25), 0);
  EXPECT_EQ(GetModulePriStatusByte(1, 14), 0);
  EXPECT_EQ(GetChannelPhoneLcd(1, 6), "");
  EXPECT_EQ(Copy(), before);
}

TEST_F(SystemStatusTest, TextsAreCutToTheirFields) {
  SetChannelPhoneLcd(1, 0, std::string(30, 'a'));
  EXPECT_EQ(GetChannelPhoneLcd(1, 0), std::string(24, 'a'));
  SetChannelClip(1, "12345678901234567890");
  EXPECT_EQ(GetChannelClip(1), "1234567890123456");
  SetScriptMessage(1, std::string(300, 'm'));
  EXPECT_EQ(GetScriptMessage(1).size(), 255u);
}

// Several threads update the same counters at once; no count and no bit may be lost, and a
// client copy taken meanwhile is a clean read.
TEST(SystemStatusConcurrency, CountersLoseNothing) {
  InitSystemStatus();
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::atomic<bool> stop{false};
  double readSink = 0;
  std::thread reader([&] {
    std::vector<unsigned char> b(sizeof(TSystemStatus));
    while (!stop.load()) {
      ReadSystemStatus(b.data());
      CloseK6RateWindow(static_cast<std::uint32_t>(TickMs()));
      // Date-times and texts are read under the lock while other threads write them.
      readSink += GetAlarmTime() + GetLastBillingTime() + GetCrmStateTime(5);
      readSink += static_cast<double>(GetChannelPhoneLcd(5, 0).size());
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < kRounds; ++i) {
        IncCallsTotal();
        AddK6BytesReceivedAll(3);
        AddK6BytesSent(2);
        IncModuleSyncCount(1);
        OrModuleErrorFlags(2, 1u << t);
        AddChannelLevel(256, static_cast<std::uint16_t>(i % 1000));
        AddChannelRecordedSamples(10, 160);
        IncK6LoopCount();
        if (i % 5000 == 0) AppendChannelDtmf(1, "1");
        if (i % 64 == 0) {
          SetAlarmTime(i);
          SetLastBillingTime(i);
          SetCrmStateTime(5, i);
          SetChannelPhoneLcd(5, 0, t % 2 ? "abc" : "defghi");
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  stop = true;
  reader.join();
  const std::uint32_t n = kThreads * kRounds;
  EXPECT_EQ(GetCallsTotal(), n);
  EXPECT_EQ(GetK6BytesReceived(), 3ull * n);
  EXPECT_EQ(GetK6BytesSent(), 2ull * n);
  EXPECT_EQ(GetModuleSyncCount(1), n);
  EXPECT_EQ(GetModuleErrorFlags(2), (1u << kThreads) - 1);
  EXPECT_EQ(GetChannelLevelCount(256), n);
  EXPECT_EQ(GetChannelLevelSum(256), kThreads * (kRounds / 1000) * (999u * 1000 / 2));
  EXPECT_EQ(GetChannelLevelMax(256), 999);
  EXPECT_EQ(GetChannelRecordedSamples(10), 160u * n);
  EXPECT_EQ(GetK6LoopCount(), n);
  EXPECT_EQ(GetChannelDtmf(1), std::string(kThreads * (kRounds / 5000), '1'));
}

}  // namespace
}  // namespace orv
