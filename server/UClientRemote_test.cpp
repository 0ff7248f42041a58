// The remote-administration commands over loopback against the started engine: the field
// readers, the data-folder file commands, "TXD[]" and "EXE[]", the system control words and the
// K5 relay against the simulated recorder, a pseudo-terminal and a text-command listener.
#include "server/UClientRemote.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UCtiPlugin.h"
#include "k5/UK5Inst.h"
#include "k5/UUDPClient.h"
#include "lumo/ULumoCnf.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoRing.h"
#include "platform/ByteLink.h"
#include "platform/Desktop.h"
#include "platform/Socket.h"
#include "platform/UdpEndpoint.h"
#include "server/UAccounts.h"
#include "server/UClientFields.h"
#include "server/UClientSession.h"
#include "server/UK6Registration.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/peers/K5Sim.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerRun.h"
#include "tests/support/EngineRun.h"
#include "tests/support/LumoKit.h"
#include "tests/support/PluginKit.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ClientPeer;

bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// ---- pure field readers ------------------------------------------------------------------------

TEST(ClientFieldsTest, BarFieldsSplitWithTheLastRunningToTheEnd) {
  const struct {
    const char* rest;
    std::size_t count;
    std::vector<std::string> fields;
  } cases[] = {
      {"1|2|3", 3, {"1", "2", "3"}},
      {"1|2|3|4", 3, {"1", "2", "3|4"}},  // the last field keeps its "|"
      {"1", 3, {"1", "", ""}},
      {"", 2, {"", ""}},
      {"|", 2, {"", ""}},
      {"2|host|9|1|300|0|5", 7, {"2", "host", "9", "1", "300", "0", "5"}},
      {"a|b", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(SplitClientFields(c.rest, c.count), c.fields);
  }
  EXPECT_TRUE(ClientFieldFlag("1"));
  for (const char* notOne : {"2", "0", "", "x", "-1"}) EXPECT_FALSE(ClientFieldFlag(notOne));
}

TEST(ClientFieldsTest, MouseAndKeyFieldsMustBeWholeIntegers) {
  const struct {
    const char* line;
    bool ok;
    std::int32_t x, y;
  } mouse[] = {
      {"MOUSE01000050", true, 100, 50},
      {"MOUSE000000000", true, 0, 0},  // characters past 13 are not read
      {"MOUSE   7  -3", true, 7, -3},
      {"MOUSE01", false, 0, 0},  // the Y field is empty
      {"MOUSE", false, 0, 0},
      {"MOUSE0x1z0050", false, 0, 0},
      {"MOUSE01000", true, 100, 0},
      {"MOUSE0100005", true, 100, 5},
  };
  for (const auto& c : mouse) {
    SCOPED_TRACE(c.line);
    const auto f = ParseMouseLine(c.line);
    ASSERT_EQ(f.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(f->X, c.x);
      EXPECT_EQ(f->Y, c.y);
    }
  }
  EXPECT_EQ(ParseKeyLine("KEY13"), 13);
  EXPECT_EQ(ParseKeyLine("KEY000000065"), 65);
  EXPECT_EQ(ParseKeyLine("KEY0000000651"), 65) << "characters 4 to 12 only";
  for (const char* bad : {"KEY", "KEY13x", "KEYx", "KEY 1 3"}) EXPECT_FALSE(ParseKeyLine(bad)) << bad;
}

TEST(ClientFieldsTest, EveryPixelIsReachedFromItsPointerPosition) {
  for (std::int32_t size : {1, 2, 768, 1024, 1080, 1920, 4096}) {
    SCOPED_TRACE(size);
    const float scale = 65535.0f / static_cast<float>(size);
    for (std::int32_t p = 0; p < size; ++p)
      ASSERT_EQ(AbsoluteToPixel(AbsoluteInputValue(p, scale), size), p) << p;
  }
  EXPECT_EQ(AbsoluteInputValue(500, 0.0f), 0) << "before ROZX every event lands at 0";
  EXPECT_EQ(AbsoluteInputValue(-5, 64.0f), 0);
  EXPECT_EQ(AbsoluteInputValue(5000, 64.0f), 65535);
}

TEST(ClientFieldsTest, PlainNamesAndModemLines) {
  for (const char* ok : {"Taryfa.PRX", "a", "x.y.z", "Zażółć.txt"})
    EXPECT_TRUE(IsPlainClientName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "..\\Rejestr.K5P", "../x", "a/b", "a\\b", "c:x", "a..b"})
    EXPECT_FALSE(IsPlainClientName(bad)) << bad;
  EXPECT_FALSE(IsPlainClientName(std::string("a\0b", 3)));
  EXPECT_EQ(ModemLinesText(true, false, true, false), "DCD|CTS");
  EXPECT_EQ(ModemLinesText(true, true, true, true), "DCD|DSR|CTS|RI");
  EXPECT_EQ(ModemLinesText(false, false, false, true), "RI");
  EXPECT_EQ(ModemLinesText(false, false, false, false), "");
}

// ---- the session fixture -----------------------------------------------------------------------

// The recorder's write-block command, as the recorder documents it.
constexpr std::uint8_t kWriteBlockCommand = 0x10;

std::uint16_t FreeTcpPort() {
  TcpListener probe;
  EXPECT_EQ(probe.Listen("127.0.0.1", 0), 0);
  return probe.LocalPort();
}

class RemoteCommandsTest : public test::ClientServerSuite {
 protected:
  void SetUp() override {
    ClientServerSuite::SetUp();
    for (const char* d : {"prg/", "wav/"}) std::filesystem::create_directories(Dir() + d);
    SetProgramsDir(Dir() + "prg/");
    SetPromptsDir(Dir() + "wav/");
  }

  std::unique_ptr<ClientPeer> LoggedIn() {
    return ClientServerSuite::LoggedIn({&TKontoD::KonfAdm, &TKontoD::KonfK5, &TKontoD::KonfK6});
  }

  // The session still reads commands: "STATUS" is answered at once.
  static void ExpectServing(ClientPeer& c) {
    c.SendLine("STATUS");
    EXPECT_EQ(c.Line(), "SE");
  }

};

std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed + (i >> 9)) & 0xFF);
  return s;
}

// ---- data-folder files -------------------------------------------------------------------------

TEST_F(RemoteCommandsTest, ReadFileSendsTheFileOrZero) {
  auto c = LoggedIn();
  const std::string body = Pattern(200000, 1);
  test::WriteText(Dir() + "Taryfa.TRF", body);
  c->SendLine("~~POLREADFILETaryfa.TRF");
  EXPECT_EQ(c->Block(), body);
  for (const char* missing : {"Brak.TRF", "..\\Taryfa.TRF", "../program/Taryfa.TRF", "", "."}) {
    SCOPED_TRACE(missing);
    c->SendLine(std::string("~~POLREADFILE") + missing);
    EXPECT_EQ(c->Line(), "0");
  }
  test::WriteText(Dir() + "Pusty.TRF", "");
  c->SendLine("~~POLREADFILEPusty.TRF");
  EXPECT_EQ(c->Line(), "0");
  ExpectServing(*c);
}

TEST_F(RemoteCommandsTest, WriteFileStoresAWholeUploadInMegabytePieces) {
  auto c = LoggedIn();
  // 2,500,000 bytes: two whole pieces and one of 402,848; one "OK" at the end.
  const std::string body = Pattern(2500000, 7);
  test::WriteText(Dir() + "Duzy.bin", "old");
  c->SendLine("~~POLWRITEFILEDuzy.bin");
  c->SendLine(std::to_string(body.size()));
  c->Send(body);
  EXPECT_EQ(c->Line(), "OK");
  ExpectServing(*c);
  EXPECT_EQ(test::ReadText(Dir() + "Duzy.bin"), body);
  EXPECT_TRUE(test::NamesEndingIn(Dir(), ".tmp~").empty()) << "a temporary file is left";
}

TEST_F(RemoteCommandsTest, WriteFileRefusalsReadNoBytes) {
  auto c = LoggedIn();
  const struct {
    const char* name;
    const char* size;
  } cases[] = {{"Zero.bin", "0"}, {"Minus.bin", "-5"}, {"..\\Zle.bin", "3"}, {"a/b", "3"}, {"", "3"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c->SendLine(std::string("~~POLWRITEFILE") + k.name);
    c->SendLine(k.size);
    EXPECT_EQ(c->Line(), "ERROR");
    ExpectServing(*c);
  }
  EXPECT_FALSE(std::filesystem::exists(Dir() + "Zero.bin"));
  EXPECT_FALSE(std::filesystem::exists(Dir() + "Minus.bin"));
}

TEST_F(RemoteCommandsTest, AHalfUploadKeepsTheOldFileAndEndsTheSession) {
  test::WriteText(Dir() + "Stary.cfg", "old content");
  {
    auto c = LoggedIn();
    c->SendLine("~~POLWRITEFILEStary.cfg");
    c->SendLine("2500000");
    c->Send(Pattern(1500000, 3));  // more than one piece arrives, the rest never does
    c->Close();
  }
  ASSERT_TRUE(WaitFor([&] { return ClientSessionCount() == 0; }));
  EXPECT_TRUE(test::NamesEndingIn(Dir(), ".tmp~").empty()) << "a temporary file is left";
  EXPECT_EQ(test::ReadText(Dir() + "Stary.cfg"), "old content");
}

TEST_F(RemoteCommandsTest, FindFileListsMatchesAndDelFileDeletes) {
  for (const char* f : {"Stawki.PRX", "inne.prx", "Stawki.TRF", "Brak.PRX.bak"}) test::WriteText(Dir() + f, "x");
  std::filesystem::create_directories(Dir() + "katalog.PRX");
  auto c = LoggedIn();
  c->SendLine("~~POLFINDFILE*.PRX");
  EXPECT_EQ(c->Line(), "2");
  EXPECT_EQ(c->Line(), "inne.prx");
  EXPECT_EQ(c->Line(), "Stawki.PRX");
  c->SendLine("~~POLFINDFILE../*");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("~~POLDELFILEinne.prx");
  c->SendLine("~~POLDELFILE..\\Stawki.TRF");
  ExpectServing(*c);  // no reply to either
  EXPECT_FALSE(std::filesystem::exists(Dir() + "inne.prx"));
  EXPECT_TRUE(std::filesystem::exists(Dir() + "Stawki.TRF"));
}

// ---- "TXD[]" and "EXE[]" -----------------------------------------------------------------------

TEST_F(RemoteCommandsTest, TxdPlacesFilesByTheirExtension) {
  auto c = LoggedIn();
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {{"Prg1.K6Z", "prg/"}, {"Prg2.k6z", ""}, {"Zapowiedz.WAV", "wav/"}, {"inny.wav", ""}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c->SendLine(std::string("TXD[]") + k.name);
    c->SendLine("5");
    c->Send("abcde");
    EXPECT_EQ(c->Line(), "OK");
    EXPECT_EQ(test::ReadText(Dir() + k.folder + k.name), "abcde");
  }
  c->SendLine("TXD[]Pusty.txt");
  c->SendLine("0");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_FALSE(std::filesystem::exists(Dir() + "Pusty.txt"));
}

TEST_F(RemoteCommandsTest, TxdDropsUploadsItMayNotStore) {
  auto c = LoggedIn();
  c->SendLine("TXD[]..\\poza.txt");
  c->SendLine("5");
  c->Send("abcde");
  EXPECT_EQ(c->Line(), "ERROR");
  ExpectServing(*c);
  SetTxdMaxBytes(10);
  c->SendLine("TXD[]duzy.txt");
  c->SendLine("11");
  c->Send(std::string(11, 'x'));
  EXPECT_EQ(c->Line(), "ERROR");
  ExpectServing(*c);
  SetTxdMaxBytes(kDefaultTxdMaxBytes);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "duzy.txt"));
}

TEST_F(RemoteCommandsTest, ExeStartsAProgramOfTheDataFolderWithVerbatimArguments) {
  std::filesystem::copy_file(test::SourceDir() + "server/testdata/show_start.sh", Dir() + "pokaz",
                             std::filesystem::copy_options::overwrite_existing);
  ::chmod((Dir() + "pokaz").c_str(), 0755);
  test::WriteText(Dir() + "tekst", "not a program");
  std::filesystem::remove(Dir() + "started.txt");
  auto c = LoggedIn();
  c->SendLine("EXE[]pokaz $HOME ; *");
  EXPECT_EQ(c->Line(), "OK");
  ASSERT_TRUE(WaitFor([&] {
    return std::filesystem::exists(Dir() + "started.txt") &&
           test::ReadText(Dir() + "started.txt").find("*\n") != std::string::npos;
  }));
  const std::string folder = std::filesystem::canonical(Dir()).string();
  EXPECT_EQ(test::ReadText(Dir() + "started.txt"), folder + "\n$HOME\n;\n*\n");
  for (const char* bad : {"EXE[]../pokaz", "EXE[]prg/pokaz", "EXE[]brak", "EXE[]tekst", "EXE[]",
                          "EXE[]prg"}) {
    SCOPED_TRACE(bad);
    c->SendLine(bad);
    EXPECT_EQ(c->Line(), "ERROR");
  }
}

// ---- system control ----------------------------------------------------------------------------

TEST_F(RemoteCommandsTest, StatusNextAndAnAlarmForOneClientOnly) {
  auto a = LoggedIn();
  auto b = LoggedIn();
  a->SendLine("NEXT");
  ExpectServing(*a);
  {
    std::lock_guard l(Server()->AlarmsLock);
    Server()->Alarms[Server()->Alarm_Wr] = "Alarm: brak danych";
    Server()->Alarm_Wr = static_cast<std::uint8_t>((Server()->Alarm_Wr + 1) % kAlarmRingSize);
  }
  a->SendLine("ALARM");
  EXPECT_EQ(a->Line(), "Alarm: brak danych");
  b->SendLine("ALARM");
  EXPECT_EQ(b->Line(), "");
  a->SendLine("ALARM");
  EXPECT_EQ(a->Line(), "");
}

class RecordedButtons final : public SystemButtons {
 public:
  void Press(SystemButton b) override { pressed.push_back(b); }
  std::vector<SystemButton> pressed;
};

TEST_F(RemoteCommandsTest, RunPressesOnlyTheFourButtonWords) {
  RecordedButtons buttons;
  SetSystemButtons(&buttons);
  auto c = LoggedIn();
  for (const char* word : {"START", "start", "STOP", "RESET", "W8RESET", "W8RESET ", "", "SE"}) {
    c->SendLine(std::string("RUN[]") + word);
    EXPECT_EQ(c->Line(), "OK") << word;
  }
  SetSystemButtons(nullptr);
  EXPECT_EQ(buttons.pressed, (std::vector<SystemButton>{SystemButton::Start, SystemButton::Stop,
                                                         SystemButton::Reset,
                                                         SystemButton::W8Reset}));
}

TEST_F(RemoteCommandsTest, TheStandInStartButtonShowsTheWindowsRefusal) {
  test::RecordedMessageBoxes boxes;
  const std::string main = GetRecMainDir();
  SetRecMainDir("");
  auto c = LoggedIn();
  c->SendLine("RUN[]START");
  EXPECT_EQ(c->Line(), "OK");
  SetRecMainDir(main);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Błąd");
  EXPECT_EQ(boxes.shown[0].flags, kMbIconError);
}

TEST_F(RemoteCommandsTest, TheStandInResetLooksForK6UnitsAgain) {
  const TK6DiscoveryOptions saved = GetK6DiscoveryOptions();
  TK6DiscoveryOptions o = saved;
  std::filesystem::create_directories(Dir() + "sys/class/tty");
  o.usbSysRoot = Dir() + "sys/";
  o.readK5Versions = [](std::uint8_t, std::string&, std::string&) { return -1; };
  SetK6DiscoveryOptions(o);
  std::atomic<std::uint64_t> pausedMs{0};
  SetLinkWaitHook([&pausedMs](int fd, std::uint32_t ms) {
    if (fd < 0) pausedMs += ms;
    return 0;
  });
  const std::uint8_t stopped = GetSystemStopped();
  SetSystemStopped(1);
  SetChannelType(200, "K6 old");
  test::RecordedMessageBoxes boxes;

  auto c = LoggedIn();
  c->SendLine("RUN[]RESET");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(pausedMs.load(), 25000u) << "the direct enumeration's ten tries";
  EXPECT_EQ(GetChannelType(200), "");
  EXPECT_TRUE(boxes.shown.empty()) << "no unit is no error";

  SetSystemStopped(stopped);
  SetLinkWaitHook(nullptr);
  SetK6DiscoveryOptions(saved);
}

// ---- the K5 relay ------------------------------------------------------------------------------

TEST_F(RemoteCommandsTest, TheInstanceTableTravelsWhole) {
  const std::vector<std::uint8_t> before = ReadK5InstTableBytes();
  const std::string table(before.begin(), before.end());
  auto c = LoggedIn();
  c->SendLine("~~REJRD");
  EXPECT_EQ(c->Block(), table);
  c->SendLine("~~%REJRD");
  EXPECT_EQ(c->InflatedBlock(kK5InstTableSize), table);

  c->SendLine("~~REJWR");
  c->SendLine("1000");
  EXPECT_EQ(c->Line(), "ERROR");
  ExpectServing(*c);  // no bytes were read

  std::string changed = table;
  changed[kK5InstRecSize + 100] = '\x5A';
  c->SendLine("~~REJWR");
  c->SendLine(std::to_string(changed.size()));
  c->Send(changed);
  EXPECT_EQ(c->Line(), "OK");
  ExpectServing(*c);
  const std::vector<std::uint8_t> after = ReadK5InstTableBytes();
  EXPECT_EQ(std::string(after.begin(), after.end()), changed);
  ASSERT_TRUE(WriteK5InstTableBytes(before.data(), before.size()));
}

class K5RelayTest : public RemoteCommandsTest {
 protected:
  void SetUp() override {
    RemoteCommandsTest::SetUp();
    ASSERT_TRUE(sim_.StartTcp());
    ASSERT_TRUE(UpdateK5InstRec(1, [&](TK5InstRec& r) {
      r.LinkKind = kLinkNetwork;
      r.NetAddress.SetRaw(" 127.0.0.1 ");
      r.NetPort = sim_.TcpPort();
    }));
    // Instance 2 leads to a port where nothing listens: a recorder that does not answer.
    ASSERT_TRUE(UpdateK5InstRec(2, [&](TK5InstRec& r) {
      r.LinkKind = kLinkNetwork;
      r.NetAddress.SetRaw("127.0.0.1");
      r.NetPort = FreeTcpPort();
    }));
  }
  void TearDown() override {
    if (c_) c_->SendLine("~~K5ATCLOSE1");
    if (c_) (void)c_->Line();
    sim_.Stop();
  }
  ClientPeer& Client() {
    if (!c_) c_ = LoggedIn();
    return *c_;
  }

  peers::K5Sim sim_;
  std::unique_ptr<ClientPeer> c_;
};

TEST_F(K5RelayTest, ConfigReadsGiveTheImageOrABlockAndZerosFromASilentRecorder) {
  std::vector<std::uint8_t> image(4608);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  sim_.Recorder().SetImage(image);
  ClientPeer& c = Client();
  c.SendLine("~~K5CONFRD1|255");
  EXPECT_EQ(c.Block(), std::string(image.begin(), image.end()));
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5CONFRD1|7");
  EXPECT_EQ(c.Block(), std::string(image.begin() + 7 * 32, image.begin() + 8 * 32));
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5CONFRD2|255");
  EXPECT_EQ(c.Block(), std::string(4608, '\0'));
  EXPECT_EQ(c.Line(), "ERROR");
  c.SendLine("~~K5HARD2");
  EXPECT_EQ(c.Block(), std::string(32, '\0'));
  EXPECT_EQ(c.Line(), "ERROR");
}

TEST_F(K5RelayTest, AChangedOnlyWriteOfEqualImagesWritesNothing) {
  const std::vector<std::uint8_t> image = sim_.Recorder().Image();
  const std::string bytes(image.begin(), image.end());
  ClientPeer& c = Client();
  c.SendLine("~~K5ATCONFWR1|1");
  c.Send(bytes + bytes);
  EXPECT_EQ(c.Line(), "OK");
  EXPECT_EQ(sim_.Recorder().CountCommand(kWriteBlockCommand), 0);
  // One block changed: only it goes to the recorder.
  std::string fresh = bytes;
  fresh[5 * 32] = '\x11';
  c.SendLine("~~K5ATCONFWR1|1");
  c.Send(fresh + bytes);
  EXPECT_EQ(c.Line(), "OK");
  // (a retried frame is the same block again)
  const auto requests = sim_.Recorder().Requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& r : requests)
    if (r[2] == kWriteBlockCommand) {
      EXPECT_EQ(r[1], 5) << "only the changed block is written";
    }
  EXPECT_EQ(sim_.Recorder().Image()[5 * 32], 0x11);
}

TEST_F(K5RelayTest, ACommandFrameCarriesTheRequestAndReturnsTheReplyData) {
  std::vector<std::uint8_t> image(4608);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i ^ 0x5C);
  sim_.Recorder().SetImage(image);
  ClientPeer& c = Client();
  // The client opens the link first, as its setup page does.
  c.SendLine("~~K5ATTEST1|0");
  EXPECT_EQ(c.Block().size(), 290u);
  EXPECT_EQ(c.Line(), "OK");
  // A recorder met anew answers with its own sequence: a read with retries settles it, since a
  // single command frame has no retry of its own.
  c.SendLine("~~K5CONFRD1|0");
  (void)c.Block();
  EXPECT_EQ(c.Line(), "OK");
  // Read block 3: command 0x20, frame byte 1 = 3, no request bytes, 32 reply bytes.
  c.SendLine("~~K5ATCOM1|32|3|0|32|0|0");
  EXPECT_EQ(c.Bytes(32), std::string(image.begin() + 96, image.begin() + 128));
  EXPECT_EQ(c.Line(), "OK");
  // Write block 4 with 32 request bytes.
  const std::string block = Pattern(32, 9);
  c.SendLine("~~K5ATCOM1|16|4|32|0|0|0");
  c.Send(block);
  EXPECT_EQ(c.Line(), "OK");
  const auto now = sim_.Recorder().Image();
  EXPECT_EQ(std::string(now.begin() + 128, now.begin() + 160), block);
  // Lengths above 32 are refused before anything is read.
  c.SendLine("~~K5ATCOM1|16|4|40|0|0|0");
  EXPECT_EQ(c.Line(), "ERROR");
  c.SendLine("~~K5ATCOM1|32|4|0|33|0|0");
  EXPECT_EQ(c.Line(), "ERROR");
  ExpectServing(c);
}

TEST_F(K5RelayTest, ACommandWhoseRequestFallsShortSendsNoFrame) {
  {
    auto c = LoggedIn();
    c->SendLine("~~K5ATCOM1|16|4|32|0|0|0");
    c->Send("only ten b");
    c->Close();
  }
  // The session sees the end of the stream, answers and ends; the recorder heard nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sim_.Recorder().CountCommand(kWriteBlockCommand), 0);
  EXPECT_TRUE(sim_.Recorder().Requests().empty());
}

TEST_F(K5RelayTest, StatusAndOutcomeLines) {
  ClientPeer& c = Client();
  c.SendLine("~~K5STATUS1");
  const std::string line = c.Line();
  EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 5) << line;
  EXPECT_EQ(line.substr(0, 5), "8000|") << line;
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5BEEP1|1");
  EXPECT_EQ(c.Line(), "OK");
  EXPECT_TRUE(sim_.Recorder().Beeper());
  c.SendLine("~~K5BEEP2|1");
  EXPECT_EQ(c.Line(), "ERROR");
  c.SendLine("~~K5PORTS1");
  EXPECT_EQ(c.Block().size(), 64u);
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5GETLAST9");
  EXPECT_EQ(c.Line(), "-1") << "an instance outside the table";
}

// The network recorder's text commands against a listener written apart from the product.
TEST_F(K5RelayTest, TextCommandsGoToTheNetworkRecorderAndReturnItsAnswer) {
  const std::string cmd = "python3 -u " + test::SourceDir() + "server/testdata/text_command_listener.py 3";
  FILE* py = ::popen(cmd.c_str(), "r");
  ASSERT_NE(py, nullptr);
  char buf[256];
  ASSERT_NE(std::fgets(buf, sizeof buf, py), nullptr);
  const std::string port = std::to_string(std::stoi(buf));
  ClientPeer& c = Client();
  c.SendLine("~~K5VSET2|127.0.0.1|" + port + "|1|300|0|5");
  EXPECT_EQ(c.Line(), "ANSWER DATASET1;300;0;5");
  c.SendLine("~~K5VCNT2|127.0.0.1|" + port);
  EXPECT_EQ(c.Line(), "ANSWER DATACNT");
  c.SendLine("~~K5VCNF2|127.0.0.1|" + port);
  EXPECT_EQ(c.Line(), "ANSWER DATACNF");
  std::string heard;
  while (std::fgets(buf, sizeof buf, py) != nullptr) heard += buf;
  EXPECT_EQ(::pclose(py), 0);
  EXPECT_EQ(heard, "DATASET1;300;0;5\nDATACNT\nDATACNF\n");
}

// The same three commands against a running Lumo service of this tree: the pair of our own programs.
TEST_F(K5RelayTest, TextCommandsReachARunningLumo) {
  test::LogCollector log;
  test::TempDir lumoDir;
  TLumoCnf cnf;
  LumoCnfDefaults(cnf, lumoDir.path());
  cnf.Source = kSourceTcpServer;  // nothing collects: the test fills the ring itself
  cnf.Port = 0;
  ASSERT_TRUE(SaveLumoCnf(lumoDir.path() + "Lumo1.K5P", cnf));
  TLumoRing ring;
  TLumoEngineOptions o;
  o.programDir = lumoDir.path();
  o.startupDir = lumoDir.path();
  o.timings = test::FastTimings();
  o.changeFolder = false;
  TLumoEngine lumo(ring, o);
  ASSERT_EQ(lumo.Start(), 0);
  const std::string data = "CALL 1 0221234567\r\nCALL 2 0227654321\r\n";
  ASSERT_TRUE(ring.WriteWhole(data.data(), static_cast<std::uint32_t>(data.size())));
  const std::string at = "4|127.0.0.1|" + std::to_string(lumo.ListenPort());
  ClientPeer& c = Client();
  c.SendLine("~~K5VCNT" + at);
  EXPECT_EQ(c.Line(), std::to_string(data.size()));
  c.SendLine("~~K5VSET" + at + "|1|300|0|5");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5VCNF" + at);
  EXPECT_EQ(c.Line(), "0;0;0;0");
  c.SendLine("~~K5ATCLOSE4");
  EXPECT_EQ(c.Line(), "OK");
}

TEST_F(K5RelayTest, SerialPortCommandsOverAPseudoTerminal) {
  test::PseudoTerminal pty;
  ASSERT_FALSE(pty.path.empty());
  test::WriteText(Dir() + "ports.map", "4=" + pty.path + "\n9=/dev/orv-no-such-port\n");
  ClientPeer& c = Client();
  c.SendLine("~~K5TESTRS3|9");
  EXPECT_EQ(c.Line(), "NO");
  c.SendLine("~~K5TESTRS3|4");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K5STARS3");
  EXPECT_EQ(c.Line(), "") << "a pseudo-terminal has no modem line on";
  c.SendLine("~~K5SETRS3|41");
  EXPECT_EQ(c.Line(), "OK");
  char got = 0;
  ASSERT_EQ(::read(pty.master, &got, 1), 1);
  EXPECT_EQ(got, 'A');
  ASSERT_EQ(::write(pty.master, "AT\r", 3), 3);
  std::string waiting;
  for (int i = 0; i < 50 && waiting.size() < 3; ++i) {
    c.SendLine("~~K5GETRS3");
    waiting += c.Block();
  }
  EXPECT_EQ(waiting, "AT\r");
  c.SendLine("~~K5CLOSERS3");
  EXPECT_EQ(c.Line(), "OK");
}

TEST_F(K5RelayTest, BroadcastsNeedTheClientAndStayWithinADatagram) {
  ClientPeer& c = Client();
  c.SendLine("~~K5UDPCLOSE");
  (void)c.Line();
  c.SendLine("~~K5UDPBRO9084|5");
  c.Send("hello");
  const std::string before = c.Line();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before[0], '-') << before;
  c.SendLine("~~K5UDPBRO9084|70000");
  c.Send(std::string(70000, 'x'));
  EXPECT_EQ(c.Line(), "-4");
  ExpectServing(c);
}

// A module on loopback hears the broadcast and answers the sender; the read collects the answer.
TEST_F(K5RelayTest, ABroadcastIsHeardAndTheAnswerRead) {
  const int module = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(module, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(module, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const timeval wait{5, 0};
  ASSERT_EQ(::setsockopt(module, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);
  socklen_t len = sizeof at;
  ASSERT_EQ(::getsockname(module, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const std::uint16_t port = ntohs(at.sin_port);
  const std::string target = K5UdpBroadcastAddress();
  const std::uint16_t targetPort = K5UdpBroadcastPort();
  SetK5UdpBroadcastTarget("127.0.0.1", port);

  ClientPeer& c = Client();
  c.SendLine("~~K5UDPOPEN");
  EXPECT_EQ(c.Line(), "0");
  c.SendLine("~~K5UDPBRO" + std::to_string(port) + "|5");
  c.Send("FIND?");
  EXPECT_EQ(c.Line(), "5");
  char got[64];
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  const ssize_t n = ::recvfrom(module, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "FIND?");
  ASSERT_EQ(::sendto(module, "K5 IP 1.2", 9, 0, reinterpret_cast<sockaddr*>(&from), fromLen), 9);
  // More asked for than a datagram holds: the length is capped, the answer comes whole.
  c.SendLine("~~K5UDPREAD100000|100000|300");
  EXPECT_EQ(c.Block(), "K5 IP 1.2");
  c.SendLine("~~K5UDPCLOSE");
  EXPECT_EQ(c.Line(), "0");
  ::close(module);
  SetK5UdpBroadcastTarget(target, targetPort);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// ---- the CTI test page ---------------------------------------------------------------------

TEST_F(RemoteCommandsTest, CtiCommandsAnswerMinusOneWithoutAPlugin) {
  UnloadCtiPlugin();
  auto c = LoggedIn();
  c->SendLine("~~POLCTIGAS101");
  EXPECT_EQ(c->Line(), "");
  EXPECT_EQ(c->Line(), "-1");
  c->SendLine("~~POLCTISAS101");
  c->SendLine("005Zajęty");
  EXPECT_EQ(c->Line(), "-1");
  c->SendLine("~~POLCTIGLS7");
  EXPECT_EQ(c->Line(), "");
  EXPECT_EQ(c->Line(), "-1");
  c->SendLine("~~POLCTIPRO");
  EXPECT_EQ(c->Line(), "-1");
  c->SendLine("~~POLCTIGCS101");
  c->SendLine("0");
  EXPECT_EQ(c->Line(), "");
  EXPECT_EQ(c->Line(), "-1");
  c->SendLine("~~POLCTIDBG");
  EXPECT_EQ(c->Line(), "-1");
  ExpectServing(*c);
}

TEST_F(RemoteCommandsTest, CtiCommandsPassThroughToThePlugin) {
  test::InstallPlugin(ORV_TEST_CTI_PLUGIN, Dir(), "TestCti.cti");
  ASSERT_GT(LoadCtiPlugin(Dir(), "TestCti"), 0);
  test::TestCti cti(Dir() + "TestCti.cti");
  cti.Command("reset");
  cti.Command("ext 101 hook=1 numb=555 ddi=22");
  cti.Command("line 7 ring=1 numb=600");
  cti.Command("conn 1 101 state=2 start=1 ext1=101:A ext2=102:B");
  cti.Command("result process 7");
  cti.Command("result setab 3");
  // The plug-in writes its debug text in Windows-1250.
  cti.Command("debug " + ToAnsi("Śledzenie: połączono"));
  std::filesystem::create_directories(Dir() + "wavcti/");
  SetPromptsDir(Dir() + "wavcti/");
  for (const char* f : {"Powitanie.wav", "KONIEC.WAV", "notatka.txt"}) test::WriteText(Dir() + "wavcti/" + f, "x");
  auto c = LoggedIn();
  c->SendLine("~~POLLISTCTI");
  EXPECT_EQ(c->Line(), "1");
  EXPECT_EQ(c->Line(), "TestCti");
  c->SendLine("~~POLLISTWAV");
  EXPECT_EQ(c->Line(), "2");
  EXPECT_EQ(c->Line(), "KONIEC");
  EXPECT_EQ(c->Line(), "Powitanie");
  c->SendLine("~~POLCTIGAS101");
  EXPECT_EQ(c->Line(), "H     555 22 ");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("~~POLCTIGAS999");
  EXPECT_EQ(c->Line(), std::string(8, ' ')) << "the marks and separators of an empty record";
  EXPECT_EQ(c->Line(), "-2");
  c->SendLine("~~POLCTIGLS7");
  EXPECT_EQ(c->Line(), "  R   600 ");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("~~POLCTISAS101");
  c->SendLine("005Zajęty");
  EXPECT_EQ(c->Line(), "3");
  c->SendLine("~~POLCTIPRO");
  EXPECT_EQ(c->Line(), "7");
  c->SendLine("~~POLCTIGCS101");
  c->SendLine("0");
  EXPECT_EQ(c->Line(), "Ext101<->Ext102");
  EXPECT_EQ(c->Line(), "0");
  c->SendLine("~~POLCTIDBG");
  EXPECT_EQ(c->Block(), ToAnsi("Śledzenie: połączono"));
  EXPECT_NE(cti.Log().find("CTISetAbState 101 Zajęty 5"), std::string::npos) << cti.Log();
  UnloadCtiPlugin();
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// ---- a command frame over a serial cable -------------------------------------------------------

// A socat pseudo-terminal pair: the server's COM port on one end, a Python recorder on the other.
class SocatPair {
 public:
  explicit SocatPair(const std::string& dir) : a_(dir + "com5"), b_(dir + "recorder") {
    FILE* out = ::popen(("socat pty,raw,echo=0,link=" + a_ + " pty,raw,echo=0,link=" + b_ +
                         " >/dev/null 2>&1 & echo $!")
                            .c_str(),
                        "r");
    char line[32] = {};
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) pid_ = std::atoi(line);
    if (out != nullptr) ::pclose(out);
    ok_ = pid_ > 0 && WaitFor([&] {
            return std::filesystem::exists(a_) && std::filesystem::exists(b_);
          });
  }
  ~SocatPair() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    (void)WaitFor([&] { return ::kill(pid_, 0) != 0; });
  }
  bool Ok() const { return ok_; }
  const std::string& ServerEnd() const { return a_; }
  const std::string& RecorderEnd() const { return b_; }

 private:
  std::string a_, b_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

TEST_F(RemoteCommandsTest, ACommandFrameGoesOutWholeOverTheSerialCable) {
  test::TempDir dir;
  SocatPair pair(dir.path() + "/");
  ASSERT_TRUE(pair.Ok());
  test::WriteText(Dir() + "ports.map", "5=" + pair.ServerEnd() + "\n");
  ASSERT_TRUE(UpdateK5InstRec(3, [](TK5InstRec& r) {
    r.LinkKind = kLinkSerial;
    r.ComNr = 5;
  }));
  const std::string cmd = "python3 -u " + test::SourceDir() +
                          "server/testdata/k5_frame_recorder.py " + pair.RecorderEnd() + " 1 32";
  FILE* py = ::popen(cmd.c_str(), "r");
  ASSERT_NE(py, nullptr);
  char buf[256] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, py), nullptr);
  ASSERT_STREQ(buf, "READY\n");
  auto c = LoggedIn();
  // The client opens the link first, as its setup page does; a cable link opens its port.
  c->SendLine("~~K5ATTEST3|0");
  EXPECT_EQ(c->Block().size(), 290u);
  EXPECT_EQ(c->Line(), "OK");
  c->SendLine("~~K5ATCOM3|32|4|3|32|0|0");
  c->Send("abc");
  std::string want;
  for (int i = 0; i < 32; ++i) want += static_cast<char>(3 * i + 1);
  EXPECT_EQ(c->Bytes(32), want);
  EXPECT_EQ(c->Line(), "OK");
  const std::string frame = std::fgets(buf, sizeof buf, py) != nullptr ? buf : "";
  EXPECT_EQ(::pclose(py), 0);
  // Frame byte 1 = 4, command 0x20, three data bytes "abc", then the sequence byte and a good sum.
  EXPECT_EQ(frame.substr(0, 20), "FRAME 4 32 3 616263 ") << frame;
  EXPECT_NE(frame.find(" OK"), std::string::npos) << frame;
  c->SendLine("~~K5ATCLOSE3");
  EXPECT_EQ(c->Line(), "OK");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// ---- several clients at once ---------------------------------------------------------------------

class RemoteConcurrencyTest : public RemoteCommandsTest {};

TEST_F(RemoteConcurrencyTest, EachAlarmGoesToOneClientOnly) {
  constexpr int kAlarms = 12, kClients = 4;
  std::vector<std::unique_ptr<ClientPeer>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(LoggedIn());
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (int a = 0; a < kAlarms; ++a) {
      std::lock_guard l(Server()->AlarmsLock);
      Server()->Alarms[Server()->Alarm_Wr] = "Alarm " + std::to_string(a);
      Server()->Alarm_Wr = static_cast<std::uint8_t>((Server()->Alarm_Wr + 1) % kAlarmRingSize);
    }
    written = true;
  });
  std::mutex lock;
  std::vector<std::string> got;
  std::vector<std::thread> readers;
  for (auto& c : clients)
    readers.emplace_back([&, peer = c.get()] {
      for (int round = 0; round < 200; ++round) {
        peer->SendLine("ALARM");
        const std::string line = peer->Line();
        if (line == "<closed>") return;
        if (!line.empty()) {
          std::lock_guard l(lock);
          got.push_back(line);
        } else if (written) {
          std::lock_guard l(lock);
          if (got.size() == kAlarms) return;
        }
      }
    });
  writer.join();
  for (auto& r : readers) r.join();
  std::sort(got.begin(), got.end());
  std::vector<std::string> want;
  for (int a = 0; a < kAlarms; ++a) want.push_back("Alarm " + std::to_string(a));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST_F(RemoteConcurrencyTest, TableCopiesAreNeverHalfReplaced) {
  const std::vector<std::uint8_t> before = ReadK5InstTableBytes();
  auto writer = LoggedIn();
  auto reader = LoggedIn();
  std::atomic<bool> done{false};
  std::thread w([&] {
    for (int i = 0; i < 6; ++i) {
      const std::string table(kK5InstTableSize, static_cast<char>(i % 2 ? 0x11 : 0x22));
      writer->SendLine("~~REJWR");
      writer->SendLine(std::to_string(table.size()));
      writer->Send(table);
      EXPECT_EQ(writer->Line(), "OK");
    }
    done = true;
  });
  int reads = 0;
  while (!done || reads < 3) {
    reader->SendLine("~~REJRD");
    const std::string t = reader->Block();
    ASSERT_EQ(t.size(), kK5InstTableSize);
    const auto mixed = t.find_first_not_of(t[0]);
    // Before the first replacement the table is the engine's own; after it, one byte throughout.
    if (t[0] == 0x11 || t[0] == 0x22) {
      EXPECT_EQ(mixed, std::string::npos) << "a table half replaced";
    }
    ++reads;
  }
  w.join();
  ASSERT_TRUE(WriteK5InstTableBytes(before.data(), before.size()));
}

}  // namespace
}  // namespace orv
