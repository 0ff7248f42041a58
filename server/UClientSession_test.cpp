// The client session over loopback against the started engine: framing, the command index and
// the admission rule, login, the recording and register transfers and the settings blocks.
#include "server/UClientSession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "billing/UDriveSpace.h"
#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USettingsUpgrade.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6Util.h"
#include "server/UAccounts.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ClientPeer;

constexpr char kKeyA[] = "0123456789ABCDEF";
constexpr char kKeyB[] = "1111222233334444";
constexpr char kServiceKey[] = "FEDCBA9876543210";

std::string Wire(const char* keyId) { return test::KeyIdWire(keyId); }
TKontoD MakeAccount(const char* keyId, const char* login, const char* password) {
  return test::RemoteAccount(keyId, login, password);
}

// Two sox-made A-law images one after the other in a day file, as stored: each carries its whole
// length in the RIFF field. The WAV files are made in scratch.
bool WriteSoxDayFile(const std::string& scratch, const std::string& dayFile) {
  std::string day;
  for (int i = 0; i < 2; ++i) {
    const std::string wav = scratch + "tone" + std::to_string(i) + ".wav";
    if (test::RunCommand("sox -n -r 8000 -e a-law -c 1 " + wav + " synth 0." + std::to_string(3 + i) +
                         " sine 440 2>&1") != 0)
      return false;
    std::string image = test::ReadText(wav);
    const std::uint32_t whole = static_cast<std::uint32_t>(image.size());
    std::memcpy(image.data() + 4, &whole, 4);
    day += image;
  }
  test::WriteText(dayFile, day);
  return true;
}

std::uint16_t FreePort() { return test::FreeLoopbackPort(); }

class ClientSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = FreePort();
    engine_ = new test::EngineRun(
        [](const std::string& folder) { ASSERT_TRUE(test::EnableClientServer(folder, port_)); });
    // Failed logins wait only a little here, so the tests stay quick.
    StartClientSessions(test::TestSessionOptions());
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(Server()->ListenerActive());
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
    ASSERT_TRUE(WriteClientSecrets({kServiceKey, "lokalne"}));
    for (const char* d : {"rec0/", "rec1/", "rec2/"}) std::filesystem::create_directories(Dir() + d);
    SetRecMainDir(Dir() + "rec0/");
    SetRecSpare1Dir(Dir() + "rec1/");
    SetRecSpare2Dir(Dir() + "rec2/");
  }

  static std::string Dir() { return engine_->folder(); }

  // A session logged in with an account holding the given rights (all when none are named).
  std::unique_ptr<ClientPeer> LoggedIn(std::vector<std::uint8_t TKontoD::*> rights = {}) {
    TKontoD a = MakeAccount(kKeyA, "jan", "tajne");
    if (rights.empty())
      for (auto r : {&TKontoD::KonfAdm, &TKontoD::Play, &TKontoD::RozImp, &TKontoD::RozArchE,
                     &TKontoD::RozArchI, &TKontoD::RozDel, &TKontoD::KonfK6, &TKontoD::KonfInter,
                     &TKontoD::KonfRozl})
        a.*r = 1;
    for (auto r : rights) a.*r = 1;
    AddAccount(a);
    auto c = std::make_unique<ClientPeer>(port_);
    EXPECT_TRUE(c->Connected());
    c->SendLine("USER" + Wire(kKeyA));
    EXPECT_EQ(c->Line(), "OK");
    return c;
  }

  static inline std::uint16_t port_ = 0;
  static inline test::EngineRun* engine_ = nullptr;
};

// ---- framing ---------------------------------------------------------------------------------

TEST_F(ClientSessionTest, UnknownLinesGetNoReplyAndTheNextLineIsServed) {
  ClientPeer c(port_);
  // "ROZX " is matched by equality only; "konto" is not "KONTO".
  c.Send("ROZX \r\nkonto\r\nXYZ\r\nKONTO\r\n");
  EXPECT_EQ(c.Line(), "") << "the first reply is that of KONTO (no TAB: an empty line)";
  c.SendLine("KONTOx");
  EXPECT_EQ(c.Line(), "");
}

TEST_F(ClientSessionTest, ALineEndsAtCrLfWhereverTheLookAheadWindowFalls) {
  ClientPeer c(port_);
  // Lines whose CR LF straddles the edge of the first and second 511-byte windows, each sent in
  // one piece together with the next line.
  for (std::size_t len : {505u, 508u, 509u, 510u, 511u, 512u, 1019u, 1020u, 1021u, 1022u}) {
    SCOPED_TRACE(len);
    const std::string longLine = "KONTO" + std::string(len - 5, 'a');
    c.Send(longLine + "\r\nKONTOb\tc\r\n");
    EXPECT_EQ(c.Line(), "") << "the long line alone";
    EXPECT_EQ(c.Line(), "") << "the next line alone";
  }
  // The split also where the client sends CR and LF apart.
  c.Send("KONTO" + std::string(505, 'a') + "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  c.Send("\nKONTO\r\n");
  EXPECT_EQ(c.Line(), "");
  EXPECT_EQ(c.Line(), "");
  EXPECT_FALSE(c.Closed(100));
}

TEST_F(ClientSessionTest, LongLinesAreReadWholeUpTo64KiB) {
  ClientPeer c(port_);
  c.SendLine("KONTO" + std::string(2000, 'x'));
  EXPECT_EQ(c.Line(), "");
  c.SendLine("KONTO" + std::string(65000, 'x'));
  EXPECT_EQ(c.Line(), "");
  ClientPeer big(port_);
  big.SendLine("KONTO" + std::string(70000, 'x'));
  EXPECT_TRUE(big.Closed()) << "a line beyond 64 KiB ends the session";
}

TEST_F(ClientSessionTest, AnEmptyLineEndsTheSession) {
  ClientPeer c(port_);
  c.Send("\r\n");
  EXPECT_TRUE(c.Closed());
}

TEST_F(ClientSessionTest, LinesAndBlocksInOneSegmentAreServedInTurn) {
  auto c = LoggedIn();
  c->Send("~~K6PROT\r\n~~K6PROT\r\n");
  EXPECT_EQ(c->Line(), "26");
  EXPECT_EQ(c->Line(), "26");
  std::string block(kBillingSettingsSize, '\0');
  block[0] = 3;
  c->Send("~~PROFWR\r\n80\r\n" + block + "~~K6PROT\r\n");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(c->Line(), "26");
  EXPECT_EQ(GetRecorderProfile(1), 3);
}

// ---- the index and the admission rule ----------------------------------------------------------

TEST_F(ClientSessionTest, TheIndexHoldsEveryWordInOrder) {
  std::size_t n = 0;
  const TClientCommand* t = ClientCommandTable(n);
  ASSERT_EQ(n, 170u);
  EXPECT_STREQ(t[0].Word, "USER");
  EXPECT_STREQ(t[n - 1].Word, "SHOW");
  // Order decides between words that share a beginning.
  EXPECT_STREQ(MatchClientCommand("GETARCH20240101")->Word, "GETARCH");
  EXPECT_STREQ(MatchClientCommand("GET[1]x")->Word, "GET[");
  EXPECT_STREQ(MatchClientCommand("~~%KONFXRD")->Word, "~~%KONFXRD");
  EXPECT_STREQ(MatchClientCommand("~~KONFXRDabc")->Word, "~~KONFXRD");
  EXPECT_STREQ(MatchClientCommand("~~POLREADFILEx")->Word, "~~POLREADFILE");
  EXPECT_STREQ(MatchClientCommand("~~POLSTART1")->Word, "~~POL");
  EXPECT_STREQ(MatchClientCommand("RRSCR")->Word, "RRSCR");
  EXPECT_STREQ(MatchClientCommand("~\tREBOOT")->Word, "~\tREBOOT");
  EXPECT_EQ(MatchClientCommand("ROZX "), nullptr);
  EXPECT_EQ(MatchClientCommand("screen"), nullptr);
  int beforeLogin = 0;
  for (std::size_t i = 0; i < n; ++i) beforeLogin += t[i].BeforeLogin;
  EXPECT_EQ(beforeLogin, 5);
}

// What a client sends for a word so that its whole request is there.
std::string RequestOf(const TClientCommand& c) {
  std::string word = c.Word;
  switch (c.Shape) {
    case RequestShape::Line:
      return word + "\r\n";
    case RequestShape::NextLine:
      return word + "\r\nKONTO\r\n";  // a line that would answer if it were read as a command
    case RequestShape::CountBlock:
      return word + "\r\n14\r\nKONTO\r\nKONTO\r\n";
    case RequestShape::CountRecords:
      return word + "\r\n1\r\n" + std::string(512, 'K');
    case RequestShape::FieldBytes: {
      std::string fields;
      for (std::uint32_t f = 1; f < c.ShapeArg; ++f) fields += "1|";
      return word + fields + "7|0|0|0\r\nKONTO\r\n";
    }
    case RequestShape::FixedBytes:
      return word + "\r\n" + std::string(c.ShapeArg, 'K');
  }
  return word + "\r\n";
}

TEST_F(ClientSessionTest, BeforeLoginEveryOtherWordDrainsItsRequestAndAnswersError) {
  std::size_t n = 0;
  const TClientCommand* t = ClientCommandTable(n);
  ClientPeer c(port_);
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i].BeforeLogin) continue;
    SCOPED_TRACE(t[i].Word);
    c.Send(RequestOf(t[i]) + "KONTOx\r\n");
    EXPECT_EQ(c.Line(), "ERROR");
    EXPECT_EQ(c.Line(), "") << "the next line is the sentinel's reply, nothing of the request";
  }
}

TEST_F(ClientSessionTest, SqlInfoAnswersOnlyALoggedInSession) {
  SetSqlHost("db.local");
  SetSqlPort(3307);
  SetSqlUser("orv");
  SetSqlPassword("sekret");
  ClientPeer anon(port_);
  anon.SendLine("SQLINFO");
  EXPECT_EQ(anon.Line(), "ERROR");
  auto c = LoggedIn();
  c->SendLine("SQLINFO");
  for (const char* expected : {"db.local", "3307", "orv", "sekret", "", "0", "0"})
    EXPECT_EQ(c->Line(), expected);
}

// ---- login -----------------------------------------------------------------------------------

TEST_F(ClientSessionTest, UserNeedsExactly32DigitsAndARemoteAccount) {
  TKontoD a = MakeAccount(kKeyA, "jan", "tajne");
  AddAccount(a);
  TKontoD off = MakeAccount(kKeyB, "ewa", "x");
  off.ParvoRemote = 0;
  AddAccount(off);
  ClientPeer c(port_);
  const std::string wire = Wire(kKeyA);
  for (const std::string& bad : {wire.substr(0, 31), wire + "0", Wire(kKeyB)}) {
    c.SendLine("USER" + bad);
    EXPECT_EQ(c.Line(), "ERROR") << bad;
  }
  c.SendLine("USER" + std::string(32, 'Z'));
  EXPECT_EQ(c.Line(), "ERROR") << "a record that is not hexadecimal matches no account";
  c.SendLine("USER" + wire);
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("~~K6PROT");
  EXPECT_EQ(c.Line(), "26");
  c.SendLine("USER" + Wire(kKeyB));
  EXPECT_EQ(c.Line(), "ERROR");
  c.SendLine("~~K6PROT");
  EXPECT_EQ(c.Line(), "ERROR") << "a failed USER ends the login";
}

TEST_F(ClientSessionTest, ModeSendsTheAccountWithoutItsPasswordOrTheLimitedTemplate) {
  AddAccount(MakeAccount(kKeyA, "pierwszy", "haslo1"));
  AddAccount(MakeAccount(kKeyA, "drugi", "haslo2"));
  TKontoD off = MakeAccount(kKeyB, "wylaczony", "x");
  off.Enabled = 0;
  AddAccount(off);
  ClientPeer c(port_);
  auto mode = [&](const std::string& rest) {
    c.SendLine("MODE" + rest);
    const std::string raw = c.Bytes(sizeof(TKontoD));
    TKontoD a{};
    EXPECT_EQ(raw.size(), sizeof a);
    std::memcpy(&a, raw.data(), std::min(raw.size(), sizeof a));
    return a;
  };
  TKontoD a = mode(Wire(kKeyA));
  EXPECT_EQ(a.Login.Get(), "pierwszy") << "the lower slot wins a shared key";
  EXPECT_EQ(a.Haslo.Length(), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a.Haslo), sizeof a.Haslo),
            std::string(sizeof a.Haslo, '\0'));
  EXPECT_EQ(mode(Wire(kKeyB)).Login.Get(), "Ograniczony");
  EXPECT_EQ(mode("123").Login.Get(), "Ograniczony");
  EXPECT_EQ(mode(Wire(kServiceKey)).Login.Get(), "Instalator");
}

TEST_F(ClientSessionTest, KontoComparesLoginAndPasswordExactly) {
  AddAccount(MakeAccount(kKeyA, "Jan", "tajne"));
  TKontoD noRemote = MakeAccount(kKeyB, "ewa", "tajne");
  noRemote.ParvoRemote = 0;
  AddAccount(noRemote);
  TKontoD noPassword = MakeAccount(kServiceKey, "pusty", "");
  AddAccount(noPassword);
  ClientPeer c(port_);
  c.SendLine("KONTOJan\ttajne");
  EXPECT_EQ(c.Line(), kKeyA);
  for (const char* bad : {"KONTOjan\ttajne", "KONTOJan\tTAJNE", "KONTOewa\ttajne", "KONTOpusty\t",
                          "KONTOInstalator\t", "KONTOJan", "KONTO\ttajne"}) {
    c.SendLine(bad);
    EXPECT_EQ(c.Line(), "") << bad;
  }
}

TEST_F(ClientSessionTest, RightsDecideAndTheServiceKeyHasThemAll) {
  AddAccount(MakeAccount(kKeyA, "jan", "x"));
  ClientPeer plain(port_);
  plain.SendLine("USER" + Wire(kKeyA));
  EXPECT_EQ(plain.Line(), "OK");
  plain.Send("ROZX\r\nKONTOx\r\n");
  EXPECT_EQ(plain.Line(), "ERROR") << "no KonfAdm";
  EXPECT_EQ(plain.Line(), "");

  ClientPeer service(port_);
  service.SendLine("USER" + Wire(kServiceKey));
  EXPECT_EQ(service.Line(), "OK");
  service.Send("ROZX\r\nKONTOx\r\n");
  const std::string width = service.Line();
  EXPECT_TRUE(!width.empty() && width != "ERROR") << "admitted: the screen width, " << width;
  EXPECT_EQ(service.Line(), "");
  EXPECT_TRUE(std::filesystem::exists(Dir() + "Parvo32.OVL"));
  const std::string journal = test::ReadText(Dir() + "Parvo32.OVL");
  EXPECT_NE(journal.find("Logowanie zdalne : Instalator"), std::string::npos);
  EXPECT_EQ(journal.find(kServiceKey), std::string::npos) << "no key id is journalled";

  // Without a service key in the settings, the same key logs nobody in.
  ASSERT_TRUE(WriteClientSecrets({"", ""}));
  service.SendLine("~~K6PROT");
  EXPECT_EQ(service.Line(), "ERROR");
}

TEST_F(ClientSessionTest, AccountChangesReachOpenSessions) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  c->SendLine("~~SIPTABRD");
  EXPECT_EQ(c->Block().size(), sizeof(TSipTable));
  TKontoD a = ReadAccount(0);
  a.KonfK6 = 0;
  WriteAccount(0, a);
  c->SendLine("~~SIPTABRD");
  EXPECT_EQ(c->Line(), "ERROR") << "the right was taken away";
  c->SendLine("~~K6PROT");
  EXPECT_EQ(c->Line(), "26");
  a.Enabled = 0;
  WriteAccount(0, a);
  c->SendLine("~~K6PROT");
  EXPECT_EQ(c->Line(), "ERROR") << "a disabled account is logged out";
  a.Enabled = 1;
  WriteAccount(0, a);
  c->SendLine("~~K6PROT");
  EXPECT_EQ(c->Line(), "ERROR") << "and stays out until it logs in again";
}

// ---- transfers --------------------------------------------------------------------------------

// A WAV image of n data bytes as the day files store it: its RIFF field holds the whole length.
std::string WavImage(std::uint32_t dataBytes, char fill) {
  std::string w = "RIFF";
  const std::uint32_t riff = dataBytes + 44;
  w.append(reinterpret_cast<const char*>(&riff), 4);
  w += "WAVEfmt ";
  const std::uint32_t fmtLen = 16;
  w.append(reinterpret_cast<const char*>(&fmtLen), 4);
  const std::uint16_t fmt[] = {1, 1};
  w.append(reinterpret_cast<const char*>(fmt), 4);
  const std::uint32_t rate[] = {8000, 16000};
  w.append(reinterpret_cast<const char*>(rate), 8);
  const std::uint16_t align[] = {2, 16};
  w.append(reinterpret_cast<const char*>(align), 4);
  w += "data";
  w.append(reinterpret_cast<const char*>(&dataBytes), 4);
  w += std::string(dataBytes, fill);
  return w;
}

std::string Hex8(std::uint64_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(v & 0xFFFFFFFFu));
  return b;
}

TEST_F(ClientSessionTest, FileExtractsOneImageFromTheFirstFolderThatHoldsIt) {
  const std::string first = WavImage(100, 'a'), second = WavImage(300, 'b');
  test::WriteText(Dir() + "rec2/Rec_2024_03_05.K6Q", first + second);
  auto c = LoggedIn();
  const std::string at = Hex8(first.size());
  const std::string len = Hex8(second.size());
  c->SendLine("FILE20240305" + at + Hex8(second.size() - 8));
  EXPECT_EQ(c->Line(), "0") << "a length unlike the RIFF field";
  c->SendLine("FILE20240305" + at + len);
  EXPECT_EQ(c->Block(), second) << "28 characters: the low offset";
  c->SendLine("FILE20240305" + at + len + "00000000");
  EXPECT_EQ(c->Block(), second) << "a high part of 0";
  for (const std::string& bad : {"FILE20240305" + at + "00000000", "FILE20240305" + at + len + "FFFFFFFF",
                                 "FILE2024030x" + at + len, "FILE20240305" + at}) {
    c->SendLine(bad);
    EXPECT_EQ(c->Line(), "0") << bad;
  }
  // The same day in the main folder, without the image there, is skipped for lack of it.
  test::WriteText(Dir() + "rec0/Rec_2024_03_05.K6Q", std::string(first.size() + 16, 'z'));
  c->SendLine("FILE20240305" + at + len);
  EXPECT_EQ(c->Block(), second);
}

// The Python client fetches sox-made images from a day file and compares them with its own read;
// the last one plays in sox.
TEST_F(ClientSessionTest, APythonClientFetchesSoxImages) {
  ASSERT_TRUE(WriteSoxDayFile(Dir(), Dir() + "rec1/Rec_2024_04_04.K6Q"));
  TKontoD a = MakeAccount(kKeyA, "jan", "x");
  a.Play = 1;
  AddAccount(a);
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/client_peer.py",
                                {std::to_string(port_), Wire(kKeyA), Dir() + "rec1", "20240404",
                                 Dir() + "slice.wav"},
                                &out),
            0)
      << out;
  EXPECT_EQ(out, "login OK\nimage 0 equal\nimage 1 equal\nstate 1683064\nprotocol 26\n");
  std::string info;
  EXPECT_EQ(test::RunCommand("sox " + Dir() + "slice.wav -n stat 2>&1", &info), 0) << info;
  EXPECT_NE(info.find("Length (seconds):"), std::string::npos) << info;
}

TEST_F(ClientSessionTest, AddRecAppendsAndAnswersTheStartOffset) {
  auto c = LoggedIn();
  c->Send("ADDREC20240101\r\n5\r\nabcde");
  EXPECT_EQ(c->Line(), "0");
  c->Send("ADDREC20240101\r\n3\r\nxyz");
  EXPECT_EQ(c->Line(), "5");
  EXPECT_EQ(test::ReadText(Dir() + "rec0/Rec_2024_01_01.K6Q"), "abcdexyz");
  c->Send("ADDREC20240101\r\n0\r\n");
  EXPECT_EQ(c->Line(), "ERROR");
  c->SendLine("SIZARCH20240101");
  EXPECT_EQ(c->Line(), "8");
  c->SendLine("GETARCH20240101");
  EXPECT_EQ(c->Block(), "abcdexyz");
  c->SendLine("GETARCH20990101");
  EXPECT_EQ(c->Line(), "0");
}

TEST_F(ClientSessionTest, AddArchReplacesTheDayFileAndDelArchDeletesIt) {
  test::WriteText(Dir() + "rec0/Rec_2024_02_02.K6Q", "old contents, longer");
  auto c = LoggedIn();
  c->Send("ADDARCH20240202\r\n4\r\nnew!");
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(test::ReadText(Dir() + "rec0/Rec_2024_02_02.K6Q"), "new!");
  c->SendLine("DELARCH20240202");
  EXPECT_EQ(c->Line(), "OK");
  c->SendLine("DELARCH20240202");
  EXPECT_EQ(c->Line(), "ERROR");
}

// An upload beyond the free room of the drive is received and dropped: the day file stays as it
// was, no temporary file is left, and the next command is read in step.
TEST_F(ClientSessionTest, UploadsBeyondTheFreeRoomAreReceivedAndDropped) {
  struct SixBytesFree {
    SixBytesFree() {
      SetDriveSpaceQuery([](const std::string&, TDriveSpace& out) {
        out = {};
        out.FreeBytes = 6;
        out.TotalBytes = 1000;
        return true;
      });
    }
    ~SixBytesFree() { SetDriveSpaceQuery(nullptr); }
  } drive;
  const std::string day = Dir() + "rec0/Rec_2024_02_04.K6Q";
  test::WriteText(day, "keep");
  auto c = LoggedIn();
  c->Send("ADDREC20240204\r\n7\r\n1234567");
  EXPECT_EQ(c->Line(), "-1");
  c->Send("ADDARCH20240204\r\n7\r\n1234567");
  EXPECT_EQ(c->Line(), "ERROR");
  EXPECT_EQ(test::ReadText(day), "keep");
  EXPECT_TRUE(test::NamesEndingIn(Dir() + "rec0/", ".tmp~").empty()) << "a temporary file is left";
  c->Send("ADDREC20240204\r\n6\r\n123456");
  EXPECT_EQ(c->Line(), "4");
  EXPECT_EQ(test::ReadText(day), "keep123456");
}

TEST_F(ClientSessionTest, AnUploadThatFallsShortKeepsTheOldDayFile) {
  test::WriteText(Dir() + "rec0/Rec_2024_02_03.K6Q", "keep");
  auto c = LoggedIn();
  c->Send("ADDARCH20240203\r\n10\r\nabc");
  c->Close();
  for (int i = 0; i < 200 && ClientSessionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::ReadText(Dir() + "rec0/Rec_2024_02_03.K6Q"), "keep");
  EXPECT_FALSE(std::filesystem::exists(Dir() + "rec0/Rec_2024_02_03.K6Q.upload"));
}

TEST_F(ClientSessionTest, RegisterHandOverDeletesOnlyAfterOk) {
  SetNetUserName(3, "biuro");
  SetNetUserPassword(3, "pass3");
  test::WriteText(Dir() + "biuro.XR6", std::string(1024, 'r'));
  ClientPeer c(port_);
  c.Send("REMROZ=nikt\r\nKONTOx\r\n");
  EXPECT_EQ(c.Line(), "ERROR");
  EXPECT_EQ(c.Line(), "") << "no password line was read for an unknown name";
  c.SendLine("REMROZ=biuro");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("zle");
  EXPECT_EQ(c.Line(), "ERROR");
  c.SendLine("REMROZ=biuro");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("pass3");
  EXPECT_EQ(c.Block(), std::string(1024, 'r'));
  c.SendLine("NIE");
  EXPECT_TRUE(std::filesystem::exists(Dir() + "biuro.XR6")) << "no OK keeps the file";
  c.SendLine("REMTRC=biuro");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("pass3");
  EXPECT_EQ(c.Line(), "0");
  c.SendLine("cokolwiek");
  c.SendLine("REMROZ=biuro");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("pass3");
  EXPECT_EQ(c.Block().size(), 1024u);
  c.SendLine("OK");
  c.SendLine("KONTOx");
  EXPECT_EQ(c.Line(), "");
  EXPECT_FALSE(std::filesystem::exists(Dir() + "biuro.XR6"));

  // The local register with its password from the settings file; without one it is refused.
  test::WriteText(Dir() + "Local.XR6", std::string(512, 'l'));
  c.SendLine("REMROZ=local");
  EXPECT_EQ(c.Line(), "OK");
  c.SendLine("lokalne");
  EXPECT_EQ(c.Block().size(), 512u);
  c.SendLine("NIE");
  ASSERT_TRUE(WriteClientSecrets({kServiceKey, ""}));
  c.SendLine("REMROZ=local");
  EXPECT_EQ(c.Line(), "ERROR");
  SetNetUserName(3, "");
}

// ---- blocks -----------------------------------------------------------------------------------

TEST_F(ClientSessionTest, AWrongBlockSizeIsRefusedAndItsBytesAreServedAsLines) {
  auto c = LoggedIn();
  c->Send("~~KONFXWR\r\n125618\r\n~~K6PROT\r\n");
  EXPECT_EQ(c->Line(), "ERROR");
  EXPECT_EQ(c->Line(), "26");
}

TEST_F(ClientSessionTest, PasswordsLeaveTheServerBlankAndABlankWriteKeepsThem) {
  SetSqlPassword("sql-tajne");
  SetReportSmtpPassword("smtp-tajne");
  SetNetUserName(1, "a");
  SetNetUserPassword(1, "np1");
  auto c = LoggedIn();
  c->SendLine("~~KONFXRD");
  std::string konf = c->Block();
  ASSERT_EQ(konf.size(), sizeof(TRecordingSettings));
  EXPECT_EQ(konf.find("sql-tajne"), std::string::npos);
  EXPECT_EQ(konf.find("smtp-tajne"), std::string::npos);
  EXPECT_EQ(static_cast<std::uint8_t>(konf[0]), 26);
  c->SendLine("~~%KONFXRD");
  EXPECT_EQ(c->InflatedBlock(sizeof(TRecordingSettings)), konf);
  c->Send("~~KONFXWR\r\n" + std::to_string(konf.size()) + "\r\n" + konf);
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(GetSqlPassword(), "sql-tajne") << "read-edit-write changes no password";
  EXPECT_EQ(GetReportSmtpPassword(), "smtp-tajne");

  c->SendLine("~~NETUSERSRD");
  std::string users = c->Block();
  ASSERT_EQ(users.size(), kNetUsersSize);
  EXPECT_EQ(users.find("np1"), std::string::npos);
  // A typed password takes effect.
  const std::size_t pw = offsetof(TNetUsers, Users) + offsetof(TNetUser, Password);
  users[pw] = 3;
  users.replace(pw + 1, 3, "xyz");
  c->Send("~~NETUSERSWR\r\n" + std::to_string(users.size()) + "\r\n" + users);
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(GetNetUserPassword(1), "xyz");
  c->SendLine("~~INTERD");
  const std::string legacy = c->Block();
  EXPECT_EQ(legacy.size(), kNetUsersLegacySize);
  EXPECT_EQ(legacy.find("xyz"), std::string::npos);
  SetNetUserName(1, "");
  SetNetUserPassword(1, "");
}

TEST_F(ClientSessionTest, IntewrKeepsUsers17To32) {
  SetNetUserName(20, "dwudziesty");
  SetNetUserName(2, "drugi");
  auto c = LoggedIn();
  c->SendLine("~~INTERD");
  std::string legacy = c->Block();
  ASSERT_EQ(legacy.size(), kNetUsersLegacySize);
  c->Send("~~INTEWR\r\n" + std::to_string(legacy.size()) + "\r\n" + legacy);
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(GetNetUserName(2), "drugi");
  EXPECT_EQ(GetNetUserName(20), "dwudziesty");
  SetNetUserName(20, "");
  SetNetUserName(2, "");
}

TEST_F(ClientSessionTest, ChannelStateIsSentWithoutCredentialsUnlessTheAccountAdministers) {
  SetPeerKey(7, "ABCDEF0123456789");
  auto plain = LoggedIn({&TKontoD::Play});
  plain->SendLine("~~%STEXRD");
  const std::string block = plain->InflatedBlock(sizeof(TChannelState));
  ASSERT_EQ(block.size(), sizeof(TChannelState));
  EXPECT_EQ(block.find("ABCDEF0123456789"), std::string::npos);
  for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
  auto admin = LoggedIn({&TKontoD::KonfAdm});
  admin->SendLine("~~STEXRD");
  const std::string full = admin->Block();
  ASSERT_EQ(full.size(), sizeof(TChannelState));
  EXPECT_NE(full.find("ABCDEF0123456789"), std::string::npos);
  SetPeerKey(7, "");
}

TEST_F(ClientSessionTest, EachStatusReadTakesOneAlarmLine) {
  {
    std::lock_guard l(Server()->AlarmsLock);
    Server()->Alarms[Server()->Alarm_Wr] = "Alarm testowy";
    Server()->Alarm_Wr = static_cast<std::uint8_t>((Server()->Alarm_Wr + 1) % kAlarmRingSize);
  }
  auto c = LoggedIn();
  const std::size_t at = offsetof(TSystemStatus, ClientAlarmLine);
  c->SendLine("~~STATXRD");
  const std::string first = c->Block();
  ASSERT_EQ(first.size(), sizeof(TSystemStatus));
  EXPECT_EQ(first.substr(at + 1, static_cast<std::uint8_t>(first[at])), "Alarm testowy");
  c->SendLine("~~%STATXRD");
  const std::string second = c->InflatedBlock(sizeof(TSystemStatus));
  ASSERT_EQ(second.size(), sizeof(TSystemStatus));
  EXPECT_EQ(second[at], 0);
}

// A module configured as a unit with a link gets its link's quality word (no datagrams yet: 0);
// one without a link, or of another kind, keeps the word it had.
TEST_F(ClientSessionTest, StatusCopyCarriesTheLinkQualityOfUnitsWithALink) {
  std::array<std::uint8_t, 3> kinds{};
  for (std::uint8_t m = 2; m <= 4; ++m) kinds[m - 2] = GetModuleKind(m);
  SetModuleKind(2, kModuleKindUnit);
  SetModuleKind(3, kModuleKindUnit);
  SetModuleKind(4, kModuleKindLocal);
  TK6Comm link;
  SetModuleComm(2, &link);
  SetModuleComm(4, &link);
  constexpr std::uint32_t kEarlier = 0x11000022;
  for (std::uint8_t m = 2; m <= 4; ++m) SetModuleLinkQuality(m, kEarlier);
  auto c = LoggedIn();
  c->SendLine("~~STATXRD");
  const std::string block = c->Block();
  SetModuleComm(2, nullptr);
  SetModuleComm(4, nullptr);
  for (std::uint8_t m = 2; m <= 4; ++m) SetModuleKind(m, kinds[m - 2]);
  ASSERT_EQ(block.size(), sizeof(TSystemStatus));
  auto quality = [&](int m) {
    std::uint32_t q = 0;
    std::memcpy(&q, block.data() + offsetof(TSystemStatus, Modules) + (m - 1) * sizeof(TK6ModuleStatus) +
                        offsetof(TK6ModuleStatus, LinkQuality), sizeof q);
    return q;
  };
  EXPECT_EQ(quality(2), 0u);
  EXPECT_EQ(quality(3), kEarlier);
  EXPECT_EQ(quality(4), kEarlier);
}

TEST_F(ClientSessionTest, SmallBlocksAndTheRecordingState) {
  auto c = LoggedIn();
  c->SendLine("~~K6STAT");
  EXPECT_EQ(c->Line(), GetSystemStopped() ? "0" : "1");
  c->SendLine("~~VERUPG");
  EXPECT_EQ(c->Block(), std::string(64, '\0'));
  c->SendLine("~~ROZLRD");
  EXPECT_EQ(c->Block().size(), kProfilesSize);
  c->SendLine("~~PROFRD");
  EXPECT_EQ(c->Block().size(), kBillingSettingsSize);
  c->SendLine("~~%SIPTABRD");
  EXPECT_EQ(c->InflatedBlock(sizeof(TSipTable)).size(), sizeof(TSipTable));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ClientSessionTest, ASilentClientIsDisconnected) {
  TClientSessionOptions quick = test::TestSessionOptions();
  quick.IdleMs = 200;
  StartClientSessions(quick);
  ClientPeer c(port_);
  EXPECT_TRUE(c.Closed(5000));
  StartClientSessions(test::TestSessionOptions());
}

TEST_F(ClientSessionTest, SwitchingTheListenerOffEndsOpenSessionsAfterTheirCommand) {
  ClientPeer c(port_);
  c.SendLine("KONTO");
  EXPECT_EQ(c.Line(), "");
  Server()->DeactivateListener();
  // The session may already have seen the switch at the end of its last pass; at the latest it
  // ends after the next command.
  c.SendLine("KONTO");
  const std::string reply = c.Line();
  EXPECT_TRUE(reply == "" || reply == "<closed>") << reply;
  EXPECT_TRUE(c.Closed());
  ASSERT_TRUE(Server()->BindListener());
}

TEST_F(ClientSessionTest, FailedLoginsOfAPeerWaitLongerEachTime) {
  StartClientSessions(test::TestSessionOptions(40));
  ClientPeer c(port_);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    c.SendLine("KONTOnikt\tzle");
    EXPECT_EQ(c.Line(), "");
  }
  // 40 + 80 + 160 ms at least.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(280));
  AddAccount(MakeAccount(kKeyA, "jan", "tajne"));
  c.SendLine("KONTOjan\ttajne");
  EXPECT_EQ(c.Line(), kKeyA) << "a success ends the delays";
  StartClientSessions(test::TestSessionOptions());
}

// An ended session's thread waits for the next connection and serves it; beyond the cache size
// (2 here) a thread whose session ends does not stay.
TEST_F(ClientSessionTest, ConcurrencyEndedSessionThreadsAreReusedAndTheIdleCacheIsBounded) {
  StopClientSessions();
  ASSERT_EQ(ClientSessionThreadCount(), 0);
  TClientSessionOptions twoIdle = test::TestSessionOptions();
  twoIdle.IdleThreads = 2;
  StartClientSessions(twoIdle);
  const auto settles = [](int sessions, int threads, int idle) {
    for (int i = 0; i < 500; ++i) {
      if (ClientSessionCount() == sessions && ClientSessionThreadCount() == threads &&
          IdleClientSessionThreadCount() == idle)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << ClientSessionCount() << " sessions, " << ClientSessionThreadCount()
                  << " threads, " << IdleClientSessionThreadCount() << " idle";
    return false;
  };
  const auto served = [](ClientPeer& c) {
    c.SendLine("KONTO");
    return c.Line() == "";
  };
  {
    ClientPeer first(port_);
    ASSERT_TRUE(served(first));
    EXPECT_TRUE(settles(1, 1, 0));
  }
  EXPECT_TRUE(settles(0, 1, 1));
  {
    ClientPeer second(port_);
    ASSERT_TRUE(served(second));
    EXPECT_TRUE(settles(1, 1, 0)) << "the idle thread serves the next connection";
    std::vector<std::unique_ptr<ClientPeer>> more;
    for (int i = 0; i < 4; ++i) {
      more.push_back(std::make_unique<ClientPeer>(port_));
      ASSERT_TRUE(served(*more.back()));
    }
    EXPECT_TRUE(settles(5, 5, 0));
  }
  EXPECT_TRUE(settles(0, 2, 2));
  StopClientSessions();
  EXPECT_EQ(ClientSessionThreadCount(), 0);
  EXPECT_EQ(IdleClientSessionThreadCount(), 0);
  StartClientSessions(test::TestSessionOptions());
}

// Several sessions at once read the status block (and its alarm ring), the channel state and
// write settings blocks; each alarm line is delivered once.
TEST_F(ClientSessionTest, ConcurrencySessionsShareTheBlocksAndTheAlarmRing) {
  constexpr int kAlarms = 10;
  {
    std::lock_guard l(Server()->AlarmsLock);
    for (int i = 0; i < kAlarms; ++i) {
      Server()->Alarms[Server()->Alarm_Wr] = "A" + std::to_string(i);
      Server()->Alarm_Wr = static_cast<std::uint8_t>((Server()->Alarm_Wr + 1) % kAlarmRingSize);
    }
  }
  AddAccount([] {
    TKontoD a = MakeAccount(kKeyA, "jan", "x");
    a.KonfRozl = 1;
    return a;
  }());
  std::atomic<int> alarms{0}, failures{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&, t] {
      ClientPeer c(port_);
      c.SendLine("USER" + Wire(kKeyA));
      if (c.Line() != "OK") ++failures;
      for (int i = 0; i < 5; ++i) {
        c.SendLine("~~STATXRD");
        const std::string b = c.Block();
        if (b.size() != sizeof(TSystemStatus)) ++failures;
        else if (b[offsetof(TSystemStatus, ClientAlarmLine)] != 0) ++alarms;
        std::string prof(kBillingSettingsSize, static_cast<char>(t));
        c.Send("~~PROFWR\r\n80\r\n" + prof);
        if (c.Line() != "OK") ++failures;
      }
    });
  }
  for (auto& th : clients) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(alarms.load(), kAlarms);
}

}  // namespace

TEST(ClientSessionEvents, ConnectionsAndConfigurationChangesAreLogged) {
  const std::uint16_t port = FreePort();
  std::uint16_t local = 0;
  std::vector<std::string> lines;
  {
    test::EngineRun engine(
        [&](const std::string& folder) { ASSERT_TRUE(test::EnableClientServer(folder, port)); });
    ASSERT_TRUE(WriteClientSecrets({kServiceKey, ""}));
    {
      ClientPeer c(port);
      local = c.LocalPort();
      c.SendLine("USER" + Wire(kServiceKey));
      EXPECT_EQ(c.Line(), "OK");
      std::vector<std::uint8_t> konf(sizeof(TRecordingSettings));
      ReadRecordingSettings(konf.data());
      c.Send("~~KONFXWR\r\n" + std::to_string(konf.size()) + "\r\n" +
             std::string(konf.begin(), konf.end()));
      EXPECT_EQ(c.Line(), "OK");
      const TSipTable sip = ReadSipTable();
      c.Send("~~SIPTABWR\r\n" + std::to_string(sizeof sip) + "\r\n" +
             std::string(reinterpret_cast<const char*>(&sip), sizeof sip));
      EXPECT_EQ(c.Line(), "OK");
      c.Send("\r\n");
      EXPECT_TRUE(c.Closed());
    }
    for (int i = 0; i < 500 && ClientSessionCount() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.Shutdown();
    lines = engine.LogLines();
  }
  const std::uint32_t ip = 0x7F000001;
  auto count = [&](std::uint8_t no) {
    const std::string text = SystemEventText(no, ip, local, "");
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count(kEventRemoteConnect), 1);
  EXPECT_EQ(count(kEventConfigChange), 1) << "the recording settings only, not the SIP table";
  EXPECT_EQ(count(kEventRemoteEnd), 1);
}

namespace {

// The real server program on loopback: a copy started in a folder of its own (its program and
// data folder) with the client server switched on and one account, stopped by SIGTERM. The
// Python client logs in, fetches the sox images of a day file and inflates a settings block.
TEST(ClientServerProgram, APythonClientLogsInAndFetchesImagesFromTheRunningProgram) {
  const std::string built = std::string(ORV_BINARY_DIR) + "/apps/Orvanta_Prg";
  if (!std::filesystem::exists(built)) GTEST_SKIP() << "the server program is not built here";
  test::TempDir dir;
  const std::string folder = dir.path() + "/";
  const std::string prog = folder + "Orvanta_Prg";
  std::filesystem::copy_file(built, prog);
  const std::uint16_t port = FreePort();
  {
    auto users = std::make_unique<TNetUsers>();
    std::memset(users.get(), 0, sizeof *users);
    users->ServerEnabled = 1;
    users->ServerPort = port;
    ASSERT_TRUE(SafeConfigSave(folder + kNetUsersFile, users.get(), sizeof *users));
    // The program gets this one account, whatever an earlier test left in the table.
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
    TKontoD a = MakeAccount(kKeyA, "jan", "x");
    a.Play = 1;
    AddAccount(a);
    const bool saved = SaveAccounts(folder);
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
    ASSERT_TRUE(saved);
  }
  // Without recording settings the recordings folder is the data folder.
  ASSERT_TRUE(WriteSoxDayFile(folder, folder + "Rec_2024_04_04.K6Q"));

  const pid_t pid = test::SpawnProgram(prog, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(pid, 0);
  bool up = false;
  for (int i = 0; i < 400 && !up; ++i) {
    TcpSocket probe;
    up = probe.Connect("127.0.0.1", port, 100) == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string out;
  const int rc = up ? test::RunPythonFile(test::SourceDir() + "server/testdata/client_peer.py",
                                          {std::to_string(port), Wire(kKeyA), dir.path(),
                                           "20240404", folder + "slice.wav"},
                                          &out)
                    : -1;
  kill(pid, SIGTERM);
  const int status = test::WaitChild(pid, 20000);
  const bool ended = status != -1;
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(up) << "the program's client server did not come up";
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "login OK\nimage 0 equal\nimage 1 equal\nstate 1683064\nprotocol 26\n");
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string info;
  EXPECT_EQ(test::RunCommand("sox " + folder + "slice.wav -n stat 2>&1", &info), 0) << info;
}

}  // namespace
}  // namespace orv
