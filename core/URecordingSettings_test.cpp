#include "core/URecordingSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "core/USafeConfig.h"
#include "core/USettingsTexts.h"
#include "tests/support/SettingsWriter.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using namespace settings_test;

using Block = std::vector<unsigned char>;

Block ReadBlock() {
  Block b(kRecordingSettingsSize);
  ReadRecordingSettings(b.data());
  return b;
}

// The block is one per process: every test starts from a block of the given byte.
class RecordingSettings : public ::testing::Test {
 protected:
  void SetUp() override { Fill(0); }
  static void Fill(unsigned char byte) {
    const Block b(kRecordingSettingsSize, byte);
    WriteRecordingSettings(b.data());
  }
};

#define N8(F) l.Num(#F, 256, [] { return Get##F(); })
#define N16(F) l.Num(#F, 65536, [] { return Get##F(); })
#define TXT(F) l.Text(#F, [] { return Get##F(); })
#define N8I(F, i) l.Num(Idx(#F, i), 256, [=] { return Get##F(i); })
#define N16I(F, i) l.Num(Idx(#F, i), 65536, [=] { return Get##F(i); })
#define TXTI(F, i) l.Text(Idx(#F, i), [=] { return Get##F(i); })
#define BYTESI(F, i, w) l.Bytes(Idx(#F, i), w, [=](std::uint8_t b) { return Get##F(i, b); })
#define ADDRI(F, i, w) l.Bytes(Idx(#F, i), w, [=](std::uint8_t b) { return Get##F##Byte(i, b); })

// Every field of the block, with the first and last element of each table.
FieldList AllRecordingFields() {
  FieldList l;
  N8(Autostart);
  for (int c : {1, 256}) {
    TXTI(ChannelType, c);
    N8I(ChannelControlMode, c);
    N8I(ChannelSilenceOff, c);
    N8I(ChannelTriggerLevel, c);
    N8I(ChannelHoldLevel, c);
    N8I(ChannelPabxPairing, c);
    TXTI(ChannelNumber, c);
    N8I(ChannelMinCallTime, c);
    N8I(ChannelDelayTime, c);
    N8I(ChannelK5Line, c);
    N8I(ChannelIsdnVoipData, c);
    N8I(ChannelCompression, c);
    N8I(ChannelDynamicCompression, c);
    N8I(ChannelTransferTestTime, c);
    TXTI(ChannelCtiLine, c);
    N8I(ChannelAnalogClip, c);
    N8I(ChannelDspFunctions, c);
    N8I(ChannelVoipProtocol, c);
    ADDRI(ChannelVoipCtlMac, c, 6);
    ADDRI(ChannelVoipCtlIp4, c, 4);
    ADDRI(ChannelVoipCtlIp6, c, 16);
    N8I(ChannelVoipCtlCheck, c);
    N16I(ChannelVoipCtlPort1, c);
    N16I(ChannelVoipCtlPort2, c);
    N8I(ChannelVoipCtlTransport, c);
    ADDRI(ChannelVoipAudioMac, c, 6);
    ADDRI(ChannelVoipAudioIp4, c, 4);
    ADDRI(ChannelVoipAudioIp6, c, 16);
    N8I(ChannelVoipAudioCheck, c);
    N8I(ChannelVoipAudioTransport, c);
    TXTI(ChannelVoipId, c);
    N16I(ChannelVoipCtlVlan, c);
    N16I(ChannelVoipAudioVlan, c);
  }
  for (int n : {1, 8}) {
    TXTI(ModulePort, n);
    TXTI(K5ATRecorderId, n);
    N8I(ModuleKind, n);
    N8I(VoipModuleLcdMode, n);
    N8I(VoipModuleLanRx, n);
    N8I(VoipModuleLanTx, n);
    l.Num(Idx("ModuleConfigTotalChan", n), 256, [n] { return ReadModuleConfig(n).TotalChan; });
    l.Num(Idx("ModuleConfigGranul", n), 256, [n] { return ReadModuleConfig(n).Granul; });
    l.Num(Idx("ModuleConfigRoSubProt", n) + "[0]", 256,
          [n] { return ReadModuleConfig(n).roSubProt[0]; });
    l.Num(Idx("ModuleConfigChCardTyp", n) + "[7]", 256,
          [n] { return ReadModuleConfig(n).chCardTyp[7]; });
    for (int t : {1, 256}) {
      l.Text(Idx("ModuleConfigChanType", n) + "[" + std::to_string(t) + "]",
             [n, t] { return ReadModuleConfig(n).ChanType[t - 1].Get(); });
    }
    TXTI(ModuleIdentity, n);
    BYTESI(VoipModuleNetMac, n, 6);
    N8I(VoipModuleNetMode, n);
    BYTESI(VoipModuleNet4IP, n, 4);
    BYTESI(VoipModuleNet4Mask, n, 4);
    BYTESI(VoipModuleNet4Gate, n, 4);
    BYTESI(VoipModuleNet4Dns1, n, 4);
    BYTESI(VoipModuleNet4Dns2, n, 4);
    N8I(VoipModuleNetOption1, n);
    N8I(VoipModuleNetOption2, n);
    N8I(VoipModuleNetOption3, n);
    BYTESI(VoipModuleNet6IP, n, 16);
    BYTESI(VoipModuleNet6Suffix, n, 16);
    BYTESI(VoipModuleNet6Gate, n, 16);
    BYTESI(VoipModuleNet6Dns1, n, 16);
    BYTESI(VoipModuleNet6Dns2, n, 16);
    N16I(VoipModuleNetPort, n);
  }
  TXT(RecBufferDir);
  TXT(PlaybackDir);
  TXT(RecMainDir);
  TXT(RecSpare1Dir);
  TXT(RecSpare2Dir);
  TXT(ExportDir);
  TXT(PromptsDir);
  TXT(ProgramsDir);
  TXT(ShareDir);
  TXT(InfoDir);
  TXT(ArchiveDir);
  N8(ProcessPriority);
  N8(MainThreadPriority);
  N8(K6ThreadPriority);
  N8(K5P7ThreadPriority);
  N8(W8ThreadPriority);
  N8(K6Enabled);
  N8(K5Enabled);
  N8(W8Enabled);
  N8(P7Enabled);
  N8(DeleteExpiredCalls);
  N8(DeleteExpiredRecordings);
  N8(JoinedCallsEnabled);
  N8(BillingDelayTime);
  N8(AutoExportMode);
  N8(AutoDeleteRegistrations);
  N8(DeleteRegistrationsAge);
  N8(DeleteWhenBufferFull);
  N8(RemoteAssistAllowed);
  N8(ConsoleWizard);
  N8(StartupLevel);
  N8I(MultiCardPortEnabled, 0);
  N8I(MultiCardPortEnabled, 15);
  N8(AutoArchive);
  for (int m : {1, 16}) {
    N8I(P7ModuleActive, m);
    N16I(P7ModuleId, m);
    N8I(P7ModuleFirstChannel, m);
    N8I(P7ModulePortCount, m);
    N8I(P7ModuleStatus, m);
  }
  N16(ReportInterval);
  TXT(ReportFile);
  N8(ReportEmailEnabled);
  TXT(ReportSender);
  TXT(ReportSmtpHost);
  TXT(ReportSmtpUser);
  TXT(ReportSmtpPassword);
  N8(ReportSmtpAuth);
  TXT(ReportRecipient);
  TXT(ReportSubject);
  N8(AlarmShowMessage);
  TXT(AlarmLogFile);
  N8(AlarmEmailEnabled);
  TXT(AlarmSender);
  TXT(AlarmSmtpHost);
  TXT(AlarmSmtpUser);
  TXT(AlarmSmtpPassword);
  N8(AlarmSmtpAuth);
  TXT(AlarmRecipient);
  TXT(AlarmSubject);
  N8(AlarmOnDiskFull);
  N8(AlarmOnK6Link);
  N8(AlarmOnK5Link);
  N8(AlarmOnP7Link);
  N8(AlarmOnW8Error);
  N8(AlarmOnPriSync);
  N8(AlarmOnBriSync);
  N16(AlarmNoRecordingMinutes);
  N8(AlarmOnTapiLink);
  N8(AlarmOnDatabaseLink);
  TXT(CtiDriver);
  N8(CtiComPort);
  l.Num("CtiComSpeed", 0xFFFFFFFFull, [] { return GetCtiComSpeed(); });
  N8(CtiComParity);
  N8(CtiComDataBits);
  N8(CtiComStopBits);
  TXT(CtiTcpHost);
  N16(CtiTcpPort);
  N8(CtiOptions1);
  N8(CtiOptions2);
  TXT(CtiExtensionsDef);
  TXT(CtiTrunksDef);
  N8(CtiDatabaseLink);
  N8(RecFilter1Mode);
  N8(RecFilter2Mode);
  for (int i : {1, 8}) {
    TXTI(RecFilter1Mask, i);
    TXTI(RecFilter2Mask, i);
    TXTI(OutgoingNumberRule, i);
    TXTI(IncomingNumberRule, i);
  }
  TXT(SqlHost);
  N16(SqlPort);
  TXT(SqlUser);
  TXT(SqlPassword);
  N8(CallerIdFromDatabase);
  TXT(DChannelTraceDir);
  N8(CallingNumberDigits);
  TXT(DefaultCallingNumber);
  N8(DdiDigits);
  TXT(DefaultDdiNumber);
  TXT(VoipSipLog);
  TXT(VoipRtpLog);
  TXT(VoipLanLog);
  return l;
}

TEST_F(RecordingSettings, BlockFromIndependentWriterReadsBack) {
  test::TempDir dir;
  const std::string path = dir / kRecordingSettingsFile;
  const FieldList list = AllRecordingFields();
  WriteWithPython("recording", path, list.fields());
  ASSERT_EQ(test::ReadFile(path).size(), kRecordingSettingsSize);
  ASSERT_TRUE(LoadRecordingSettings(path));
  for (const auto& f : list.fields()) EXPECT_EQ(f.read(), f.value) << f.name;
}

TEST_F(RecordingSettings, RandomBlockRoundTripsByteForByte) {
  test::TempDir dir;
  std::mt19937 rng(20261217);
  Block random(kRecordingSettingsSize);
  for (auto& b : random) b = static_cast<unsigned char>(rng());
  test::WriteFile(dir / "in.K5P", random.data(), random.size());

  ASSERT_TRUE(LoadRecordingSettings(dir / "in.K5P"));
  EXPECT_EQ(ReadBlock(), random);
  ASSERT_TRUE(SaveRecordingSettings(dir / kRecordingSettingsFile));
  EXPECT_EQ(test::ReadFile(dir / kRecordingSettingsFile), random);

  // And through the whole-block copies a client session uses.
  Fill(0);
  WriteRecordingSettings(random.data());
  EXPECT_EQ(ReadBlock(), random);
  ASSERT_TRUE(SaveRecordingSettings(dir / kRecordingSettingsFile));
  Fill(0);
  ASSERT_TRUE(LoadRecordingSettings(dir / kRecordingSettingsFile));
  EXPECT_EQ(ReadBlock(), random);
}

TEST_F(RecordingSettings, LongerFileReadsItsFirstBytesShorterFileIsRefused) {
  test::TempDir dir;
  Block longer(kRecordingSettingsSize + 10, 0x11);
  longer[21350] = 3;  // RecBufferDir "\x11\x11\x11"
  test::WriteFile(dir / "long.K5P", longer.data(), longer.size());
  ASSERT_TRUE(LoadRecordingSettings(dir / "long.K5P"));
  EXPECT_EQ(GetRecBufferDir().size(), 3u);
  EXPECT_EQ(GetAutostart(), 0x11);

  const Block shorter(kRecordingSettingsSize - 1, 0x22);
  test::WriteFile(dir / "short.K5P", shorter.data(), shorter.size());
  EXPECT_FALSE(LoadRecordingSettings(dir / "short.K5P"));
}

TEST_F(RecordingSettings, MissingFileLeavesAnEmptyBlock) {
  test::TempDir dir;
  Fill(0x33);
  EXPECT_FALSE(LoadRecordingSettings(dir / kRecordingSettingsFile));
  EXPECT_EQ(ReadBlock(), Block(kRecordingSettingsSize, 0));
  EXPECT_EQ(GetRecMainDir(), "");
  EXPECT_EQ(GetAutostart(), 0);
  EXPECT_EQ(GetChannelControlMode(1), 0);
}

TEST_F(RecordingSettings, FilesHoldingPasswordsAreOwnerOnly) {
  test::TempDir dir;
  SetSqlPassword("sekret");
  SetReportSmtpPassword("haslo");
  const std::string path = dir / kRecordingSettingsFile;
  ASSERT_TRUE(SaveRecordingSettings(path));
  std::vector<std::string> files = ListStoreBackups(path);
  ASSERT_FALSE(files.empty());
  files.push_back(path);
  for (const auto& f : files) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
}

TEST_F(RecordingSettings, HeaderBytesForAClient) {
  SetRecordingSettingsHeaderId(26);
  SetRecordingSettingsHeaderSize(125619);
  const Block b = ReadBlock();
  EXPECT_EQ(Hex(b.data(), 5), "1ab3ea0100");
}

// Numbers that reach the accessors from clients: each case sets a value out of range and reads
// it back; the block must stay untouched and the getter give nothing, even over a full block.
TEST_F(RecordingSettings, IndexOutOfRangeIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<std::string()> get;
  };
  const std::uint8_t addr[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  const std::vector<Case> cases = {
      {"channel 0 byte", [] { SetChannelControlMode(0, 5); },
       [] { return std::to_string(GetChannelControlMode(0)); }},
      {"channel 257 byte", [] { SetChannelControlMode(257, 5); },
       [] { return std::to_string(GetChannelControlMode(257)); }},
      {"channel 65535 16-bit", [] { SetChannelVoipCtlVlan(65535, 5); },
       [] { return std::to_string(GetChannelVoipCtlVlan(65535)); }},
      {"channel 257 VLAN past the end", [] { SetChannelVoipAudioVlan(257, 5); },
       [] { return std::to_string(GetChannelVoipAudioVlan(257)); }},
      {"channel 0 text", [] { SetChannelType(0, "x"); }, [] { return GetChannelType(0); }},
      {"channel 257 text", [] { SetChannelNumber(257, "x"); },
       [] { return GetChannelNumber(257); }},
      {"channel 257 address", [&] { (void)WriteChannelVoipCtlIp6(addr, 257); },
       [] {
         std::uint8_t d[16];
         std::memset(d, 7, sizeof d);
         const bool ok = ReadChannelVoipCtlIp6(257, d);
         return std::string(ok ? "read " : "") + Hex(d, 16);
       }},
      {"channel 0 address", [&] { (void)WriteChannelVoipAudioMac(addr, 0); },
       [] {
         std::uint8_t d[6];
         return std::to_string(ReadChannelVoipAudioMac(0, d));
       }},
      {"MAC byte 6", [] { SetChannelVoipCtlMacByte(1, 6, 5); },
       [] { return std::to_string(GetChannelVoipCtlMacByte(1, 6)); }},
      {"IPv4 byte 4", [] { SetChannelVoipAudioIp4Byte(256, 4, 5); },
       [] { return std::to_string(GetChannelVoipAudioIp4Byte(256, 4)); }},
      {"IPv6 byte 16", [] { SetChannelVoipCtlIp6Byte(256, 16, 5); },
       [] { return std::to_string(GetChannelVoipCtlIp6Byte(256, 16)); }},
      {"module 0", [] { SetModuleKind(0, 'R'); }, [] { return std::to_string(GetModuleKind(0)); }},
      {"module 9", [] { SetModuleIdentity(9, "x"); }, [] { return GetModuleIdentity(9); }},
      {"module 9 net byte", [] { SetVoipModuleNet6Dns2(9, 0, 5); },
       [] { return std::to_string(GetVoipModuleNet6Dns2(9, 0)); }},
      {"module 8 net byte 16", [] { SetVoipModuleNet6Dns2(8, 16, 5); },
       [] { return std::to_string(GetVoipModuleNet6Dns2(8, 16)); }},
      {"module 9 port", [] { SetVoipModuleNetPort(9, 5); },
       [] { return std::to_string(GetVoipModuleNetPort(9)); }},
      {"module 9 configuration",
       [] {
         TInstConf c{};
         c.TotalChan = 5;
         WriteModuleConfig(9, c);
       },
       [] { return std::to_string(ReadModuleConfig(9).TotalChan); }},
      {"recorder 9", [] { SetK5ATRecorderId(9, "x"); }, [] { return GetK5ATRecorderId(9); }},
      {"P7 slot 0", [] { SetP7ModuleId(0, 5); }, [] { return std::to_string(GetP7ModuleId(0)); }},
      {"P7 slot 17", [] { SetP7ModuleStatus(17, 5); },
       [] { return std::to_string(GetP7ModuleStatus(17)); }},
      {"card port 16", [] { SetMultiCardPortEnabled(16, 1); },
       [] { return std::to_string(GetMultiCardPortEnabled(16)); }},
      {"mask 0", [] { SetRecFilter1Mask(0, "x"); }, [] { return GetRecFilter1Mask(0); }},
      {"mask 9", [] { SetRecFilter2Mask(9, "x"); }, [] { return GetRecFilter2Mask(9); }},
      {"rule 9", [] { SetIncomingNumberRule(9, "x"); }, [] { return GetIncomingNumberRule(9); }},
      {"rule 0", [] { SetOutgoingNumberRule(0, "x"); }, [] { return GetOutgoingNumberRule(0); }},
  };
  for (const auto& c : cases) {
    Fill(0x41);
    const Block before = ReadBlock();
    c.set();
    EXPECT_EQ(ReadBlock(), before) << c.name;
    const std::string got = c.get();
    EXPECT_TRUE(got.empty() || got.find_first_not_of('0') == std::string::npos)
        << c.name << ": " << got;
  }
}

TEST_F(RecordingSettings, FieldsAtTheEdgesOfTheLayout) {
  SetChannelType(256, "ABC");
  SetChannelControlMode(1, 0x17);
  SetChannelVoipProtocol(1, 1);
  SetIncomingNumberRule(8, std::string(255, 'r'));
  SetChannelVoipAudioVlan(256, 0xBEEF);
  SetRecFilter2Mask(8, std::string(255, 'm'));
  const Block b = ReadBlock();
  EXPECT_EQ(b[10461], 3);
  EXPECT_EQ(b[10462], 'A');
  EXPECT_EQ(b[10502], 0x17);
  EXPECT_EQ(b[35119], 'r');
  EXPECT_EQ(b[35120], 1);
  EXPECT_EQ(b[30204], 255);
  EXPECT_EQ(b[30459], 'm');
  EXPECT_EQ(b[30460], 0);
  EXPECT_EQ(b[125617], 0xEF);
  EXPECT_EQ(b[125618], 0xBE);
}

TEST_F(RecordingSettings, ModuleConfigurationsAndIdentitiesAdjoin) {
  TInstConf c{};
  c.TotalChan = 32;
  c.ChanType[255].Set(std::string(31, 'o') + "y");
  WriteModuleConfig(8, c);
  SetModuleIdentity(1, "K6-0042 --10.0.0.5:9000");
  const Block b = ReadBlock();
  EXPECT_EQ(b[55499 + 7 * 8492 + 42], 32);
  EXPECT_EQ(b[123434 - 32], 32);  // the length byte of the last type text of slot 8
  EXPECT_EQ(b[123434], 'y');
  EXPECT_EQ(b[123435], 23);
  EXPECT_EQ(ReadModuleConfig(8).ChanType[255].Get(), std::string(31, 'o') + "y");
}

TEST_F(RecordingSettings, TextsAreCutToTheirCapacity) {
  struct Case {
    const char* name;
    std::size_t given, kept;
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
  };
  const std::vector<Case> cases = {
      {"folder", 300, 255, [](auto& s) { SetRecMainDir(s); }, [] { return GetRecMainDir(); }},
      {"database host", 40, 32, [](auto& s) { SetSqlHost(s); }, [] { return GetSqlHost(); }},
      {"subject", 150, 127, [](auto& s) { SetAlarmSubject(s); }, [] { return GetAlarmSubject(); }},
      {"SMTP password", 70, 63, [](auto& s) { SetReportSmtpPassword(s); },
       [] { return GetReportSmtpPassword(); }},
      {"module identity whole", 20, 20, [](auto& s) { SetModuleIdentity(3, s); },
       [] { return GetModuleIdentity(3); }},
      {"module identity", 40, 32, [](auto& s) { SetModuleIdentity(3, s); },
       [] { return GetModuleIdentity(3); }},
      {"type text", 45, 40, [](auto& s) { SetChannelType(17, s); },
       [] { return GetChannelType(17); }},
      {"CTI line", 12, 8, [](auto& s) { SetChannelCtiLine(256, s); },
       [] { return GetChannelCtiLine(256); }},
      {"trace path", 200, 128, [](auto& s) { SetVoipLanLog(s); }, [] { return GetVoipLanLog(); }},
      {"mask", 256, 255, [](auto& s) { SetRecFilter1Mask(8, s); },
       [] { return GetRecFilter1Mask(8); }},
  };
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.given; ++i) text += static_cast<char>('a' + i % 26);
    c.set(text);
    EXPECT_EQ(c.get(), text.substr(0, c.kept)) << c.name;
  }
  // Polish letters take one byte each in the stored form, so 16 of them fit a number field.
  SetChannelNumber(5, "żółćżółćżółćżółćżółć");
  EXPECT_EQ(GetChannelNumber(5), "żółćżółćżółćżółć");
  // A character the code page lacks is stored as '?'.
  SetCtiDriver("drv日");
  EXPECT_EQ(GetCtiDriver(), "drv?");
}

TEST_F(RecordingSettings, ShorterTextKeepsTheBytesPastItsLength) {
  SetDefaultDdiNumber("ABCDEFGH");
  SetDefaultDdiNumber("xy");
  const Block b = ReadBlock();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[33055]), 9), "\x02xyCDEFGH");
  EXPECT_EQ(GetDefaultDdiNumber(), "xy");
}

TEST_F(RecordingSettings, LengthByteAboveCapacityIsClamped) {
  Block b(kRecordingSettingsSize, 'Z');
  b[17926 + 9 * 255] = 200;  // CTI line of channel 256: capacity 8, the last table of its group
  b[23910] = 255;           // archive folder: capacity 255, always in range
  b[30529] = 99;            // database password: capacity 32
  WriteRecordingSettings(b.data());
  EXPECT_EQ(GetChannelCtiLine(256), std::string(8, 'Z'));
  EXPECT_EQ(GetArchiveDir(), std::string(255, 'Z'));
  EXPECT_EQ(GetSqlPassword(), std::string(32, 'Z'));
}

TEST_F(RecordingSettings, AddressCopiesTakeTheFieldWidthOnly) {
  const std::uint8_t src[16] = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_TRUE(WriteChannelVoipCtlIp4(src, 7));
  std::uint8_t ip6[16];
  ASSERT_TRUE(ReadChannelVoipCtlIp6(7, ip6));
  EXPECT_EQ(Hex(ip6, 16), std::string(32, '0'));  // the next table is untouched
  std::uint8_t ip4[4];
  ASSERT_TRUE(ReadChannelVoipCtlIp4(7, ip4));
  EXPECT_EQ(Hex(ip4, 4), "0a010203");
  EXPECT_EQ(GetChannelVoipCtlIp4Byte(8, 0), 0);  // nor the next channel
  EXPECT_EQ(GetChannelVoipCtlIp4Byte(7, 3), 3);
  SetChannelVoipAudioMacByte(2, 5, 0xAB);
  std::uint8_t mac[6];
  ASSERT_TRUE(ReadChannelVoipAudioMac(2, mac));
  EXPECT_EQ(Hex(mac, 6), "0000000000ab");
}

TEST_F(RecordingSettings, FolderDefaults) {
  test::TempDir data;
  test::TempDir spare;
  // Empty block: every needed folder becomes the data folder, the others stay empty.
  ApplyRecordingFolderDefaults(data.path());
  EXPECT_EQ(GetRecBufferDir(), data.path());
  EXPECT_EQ(GetPromptsDir(), data.path());
  EXPECT_EQ(GetProgramsDir(), data.path());
  EXPECT_EQ(GetRecMainDir(), data.path());
  EXPECT_EQ(GetPlaybackDir(), "");
  EXPECT_EQ(GetExportDir(), "");

  // An existing folder stays; a missing one is replaced; a spare recordings folder that exists is
  // enough to keep the main folder as it is.
  Fill(0);
  SetRecBufferDir(spare.path());
  SetPromptsDir(spare.path() + "gone/");
  SetRecMainDir("/nonexistent/rec/");
  SetRecSpare2Dir(spare.path());
  ApplyRecordingFolderDefaults(data.path());
  EXPECT_EQ(GetRecBufferDir(), spare.path());
  EXPECT_EQ(GetPromptsDir(), data.path());
  EXPECT_EQ(GetRecMainDir(), "/nonexistent/rec/");
}

TEST_F(RecordingSettings, P7ModulesTakeTheFirstFreeSlot) {
  for (std::uint16_t id = 1; id <= 12; ++id) EXPECT_EQ(FindOrTakeP7ModuleSlot(0x100 + id), id);
  SetP7ModuleActive(13, 1);
  SetP7ModulePortCount(13, 9);
  EXPECT_EQ(FindOrTakeP7ModuleSlot(0x200), 13);
  EXPECT_EQ(GetP7ModuleId(13), 0x200);
  EXPECT_EQ(GetP7ModuleActive(13), 0);
  EXPECT_EQ(GetP7ModulePortCount(13), 0);
  EXPECT_EQ(FindOrTakeP7ModuleSlot(0x105), 5);  // a known module keeps its slot
  for (std::uint16_t id = 0x201; id <= 0x203; ++id) EXPECT_NE(FindOrTakeP7ModuleSlot(id), 0);
  EXPECT_EQ(FindOrTakeP7ModuleSlot(0x300), 0);  // the 17th finds no slot
  EXPECT_EQ(FindOrTakeP7ModuleSlot(0), 0);
}

TEST(SettingsTexts, CodesShowTheirTextsAndUnknownCodesShowNothing) {
  EXPECT_EQ(CodeText(kChannelControlModeTexts, 0), "Kanał wyłączony");
  EXPECT_EQ(CodeText(kChannelControlModeTexts, 23), "Kontrola ISDN Ch_B");
  EXPECT_EQ(CodeText(kChannelControlModeTexts, 24), "");
  EXPECT_EQ(CodeText(kChannelPabxPairingTexts, 9), "Zgodność z numerem wybranym lub clip VoIP");
  EXPECT_EQ(CodeText(kRecFilterModeTexts, 10), "Formuła filtrowania");
  EXPECT_EQ(CodeText(kRecFilterModeTexts, 11), "");
  EXPECT_EQ(CodeText(kThreadPriorityTexts, 7), "");
  EXPECT_EQ(CodeText(kDeleteRegistrationsAgeTexts, 8), "Rok");
  EXPECT_EQ(CodeText(kRecorderProfileTexts, 8), "SMDR z TAPI + Plugin \"Rej.dll\"");
  EXPECT_EQ(CodeText(kPlanTexts, 15), "Plan P");
  EXPECT_EQ(CtiOptions1Text(1 | 4 | 64), "Miejskie+SMDR_z_TAPI+Logowanie");
  EXPECT_EQ(CtiOptions1Text(0), "");
  EXPECT_EQ(CtiOptions1Text(0x80 | 8), "Śledzenie");
  EXPECT_EQ(ModuleKindText('N', "K6 USBb V1.2"), "NORM baza");
  EXPECT_EQ(ModuleKindText('V', "K6 USBm V2.0"), "K6_V4mini");
  EXPECT_EQ(ModuleKindText('O', ""), "OLD  ");
  EXPECT_EQ(ModuleKindText('R', "USBb"), "");
}

// Readers on other threads while a writer changes texts, numbers and the whole block: every text
// read is one of the texts written, never a mix.
TEST(RecordingSettingsConcurrency, ReadersNeverSeeATornText) {
  const std::string a(200, 'a');
  const std::string b(90, 'b');
  Block whole(kRecordingSettingsSize, 0);
  {
    ShortString<255> s{};
    s.SetRaw(a);
    std::memcpy(&whole[21862], &s, sizeof s);  // the main recordings folder
  }
  WriteRecordingSettings(whole.data());
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> reads{0};  // the writer goes on until the readers really ran beside it
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      Block copy(kRecordingSettingsSize);
      while (!stop.load()) {
        const std::string dir = GetRecMainDir();
        if (dir != a && dir != b) ++bad;
        const std::uint16_t port = GetChannelVoipCtlPort1(256);
        if (port != 0 && port != 0xA5A5) ++bad;
        (void)GetChannelVoipCtlIp6Byte(128, 15);
        ReadRecordingSettings(copy.data());
        if (copy[21862] != 200 && copy[21862] != 90) ++bad;
        ++reads;
      }
    });
  }
  for (int i = 0; i < 2000 || reads.load() < 300; ++i) {
    SetRecMainDir(i % 2 ? b : a);
    SetChannelVoipCtlPort1(256, i % 2 ? 0xA5A5 : 0);
    SetChannelVoipCtlIp6Byte(128, 15, static_cast<std::uint8_t>(i));
    if (i % 100 == 0) WriteRecordingSettings(whole.data());
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace orv
