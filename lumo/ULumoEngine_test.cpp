#include "lumo/ULumoEngine.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/Ansi.h"
#include "core/UFolderInfo.h"
#include "core/USafeConfig.h"
#include "tests/support/LumoKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::LogCollector;
using test::LumoClient;
using test::TempDir;
using test::WaitUntil;

// An engine in a scratch folder, listening on a port of its own choice (Port 0), collecting
// from nothing unless a test says so.
class LumoEngineTest : public ::testing::Test {
 protected:
  TLumoCnf BaseCnf() {
    TLumoCnf c;
    LumoCnfDefaults(c, dir.path());
    c.Source = kSourceTcpServer;  // no acquisition
    c.Port = 0;
    return c;
  }
  void Start(const TLumoCnf& c, const std::string& access = "",
             std::vector<std::string> startArgs = {}) {
    ASSERT_TRUE(SaveLumoCnf(dir.path() + "Lumo1.K5P", c));
    if (!access.empty()) test::WriteText(dir.path() + "Lumo1.net", access);
    TLumoEngineOptions o;
    o.programDir = dir.path();
    o.startupDir = dir.path();
    o.startArgs = std::move(startArgs);
    o.timings = timings;
    o.changeFolder = false;
    engine = std::make_unique<TLumoEngine>(ring, o);
    ASSERT_EQ(engine->Start(), 0);
  }
  void TearDown() override { engine.reset(); }
  void Put(const std::string& s) { ASSERT_TRUE(ring.WrDatas(s.data(), s.size(), false)); }

  LogCollector log;
  TempDir dir;
  TBufFifo ring{kLumoRingSize, true};
  TLumoTimings timings = test::FastTimings();
  TLumoCnfStore cnfStore;
  std::unique_ptr<TLumoEngine> engine;
};

TEST_F(LumoEngineTest, DataCountAndGetHandOutTheOldestBytesInOrder) {
  Start(BaseCnf());
  LumoClient c(engine->ListenPort());
  c.Line("DATACNT");
  EXPECT_EQ(c.Reply(), "0");
  Put("abcdefgh");
  c.Line("DATACNT");
  EXPECT_EQ(c.Reply(), "8");
  c.Line("DATAGET3");
  EXPECT_EQ(c.Bytes(3), "abc");
  c.Line("DATAGET 2");
  EXPECT_EQ(c.Bytes(2), "de");
  // More than is queued: only what was there, never padding.
  c.Line("DATAGET10");
  c.Line("DATACNT");
  EXPECT_EQ(c.Bytes(3), "fgh");
  EXPECT_EQ(c.Reply(), "0");
}

TEST_F(LumoEngineTest, LinesThatMatchNothingGetNoReplyAndKeepTheSession) {
  Start(BaseCnf());
  Put("xyz");
  LumoClient c(engine->ListenPort());
  for (const char* line : {"DATAGET0", "DATAGET", "DATAGETabc", "DATAGET-4", "datacnt",
                           " DATACNT", "DATACNT ", "x~~LUMORD", "HELLO"}) {
    c.Line(line);
    c.Line("DATACNT");
    EXPECT_EQ(c.Reply(), "3") << line;
  }
}

TEST_F(LumoEngineTest, FixedReplies) {
  Start(BaseCnf());
  LumoClient c(engine->ListenPort());
  const std::pair<const char*, const char*> cases[] = {
      {"DATACNF", "0;0;0;0"}, {"DATASET 1;2;3", "OK"}, {"~~LUMOTTS", "OK"},
      {"~~LUMOCTS", ""},      {"~~LUMOTFS", "OK"},     {"~~LUMOCFS", ""},
  };
  for (const auto& [line, reply] : cases) {
    c.Line(line);
    EXPECT_EQ(c.Reply(), reply) << line;
  }
  // A request whose CR LF comes in a later segment is served normally.
  c.Send("DATA");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  c.Send("CNT\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  c.Send("\n");
  EXPECT_EQ(c.Reply(), "0");
}

TEST_F(LumoEngineTest, EmptyLineAndIdleTimeEndTheSession) {
  timings.sessionIdleMs = 150;
  Start(BaseCnf());
  LumoClient a(engine->ListenPort());
  a.Line("");
  EXPECT_TRUE(a.Closed());
  LumoClient b(engine->ListenPort());
  EXPECT_TRUE(b.Closed(2000));
  EXPECT_TRUE(WaitUntil([&] { return engine->OpenSessions() == 0; }));
}

TEST_F(LumoEngineTest, ConfigurationReadGivesTheRecord) {
  TLumoCnf c0 = BaseCnf();
  c0.CnfTcpClient.Host.Set("centrala");
  Start(c0);
  LumoClient c(engine->ListenPort());
  c.Line("~~LUMORDanything");
  EXPECT_EQ(c.Reply(), "818");
  const std::string rec = c.Bytes(818);
  ASSERT_EQ(rec.size(), 818u);
  EXPECT_EQ(std::memcmp(rec.data(), &c0, 818), 0);
  const auto file = test::ReadFile(engine->CnfFileName());
  EXPECT_EQ(std::memcmp(file.data(), rec.data(), 818), 0);
}

TEST_F(LumoEngineTest, ConfigurationWriteStoresSavesAndRestarts) {
  Start(BaseCnf());
  ASSERT_TRUE(WaitUntil([&] { return engine->Restarts() == 1; }));
  TLumoCnf n = BaseCnf();
  n.Size = 818;
  n.LogFile = 1;
  n.CnfFtpClient.Pass.Set("tajne");
  const std::string rec(reinterpret_cast<const char*>(&n), sizeof(n));
  LumoClient c(engine->ListenPort());
  c.Line("~~LUMOWR");
  c.Line("818");
  c.Send(rec);
  EXPECT_EQ(c.Reply(), "OK");
  // The file is written just after the answer.
  EXPECT_TRUE(WaitUntil([&] {
    const auto file = test::ReadFile(engine->CnfFileName());
    return file.size() == 818u && std::memcmp(file.data(), rec.data(), 818) == 0;
  }));
  EXPECT_FALSE(ListStoreBackups(engine->CnfFileName()).empty());
  EXPECT_EQ(+engine->Cnf().LogFile, 1);
  EXPECT_TRUE(WaitUntil([&] { return engine->Restarts() == 2; }));
  EXPECT_EQ(log.Count("~~LUMOWR) od 127.0.0.1"), 1);
  EXPECT_EQ(log.Count("tajne"), 0);
}

TEST_F(LumoEngineTest, ConfigurationWriteRefusals) {
  Start(BaseCnf());
  const TLumoCnf before = engine->Cnf();
  {
    // A wrong length: ERROR, and what follows is read as requests again.
    LumoClient c(engine->ListenPort());
    c.Line("~~LUMOWR");
    c.Line("817");
    EXPECT_EQ(c.Reply(), "ERROR");
    c.Line("DATACNT");
    EXPECT_EQ(c.Reply(), "0");
  }
  {
    // A record cut short: ERROR after the wait, the configuration unchanged.
    LumoClient c(engine->ListenPort());
    c.Line("~~LUMOWR");
    c.Line("818");
    c.Send(std::string(500, '\x01'));
    EXPECT_EQ(c.Reply(), "ERROR");
  }
  {
    // No length line at all ends the session without a reply.
    LumoClient c(engine->ListenPort());
    c.Line("~~LUMOWR");
    c.Line("");
    EXPECT_TRUE(c.Closed());
  }
  const TLumoCnf after = engine->Cnf();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(LumoEngineTest, ClientsOutsideTheAllowListAreRefused) {
  Start(BaseCnf(), "ListenAddress=127.0.0.1\nAllowedClients=10.0.0.0/8, 192.168.1.7\n");
  LumoClient c(engine->ListenPort());
  c.Line("DATACNT");
  EXPECT_TRUE(c.Closed());
  EXPECT_EQ(log.Count("spoza listy"), 1);
}

TEST_F(LumoEngineTest, SessionsAreCapped) {
  Start(BaseCnf(), "MaxSessions=1\n");
  LumoClient a(engine->ListenPort());
  a.Line("DATACNT");
  EXPECT_EQ(a.Reply(), "0");
  LumoClient b(engine->ListenPort());
  EXPECT_TRUE(b.Closed());
  a.Line("DATACNT");
  EXPECT_EQ(a.Reply(), "0");
}

TEST_F(LumoEngineTest, TakenPortIsReportedAndTheEngineRunsOn) {
  TcpListener taken;
  ASSERT_EQ(taken.Listen("0.0.0.0", 0), 0);
  TLumoCnf c = BaseCnf();
  c.Port = taken.LocalPort();
  Start(c);
  EXPECT_EQ(engine->ListenPort(), 0);
  EXPECT_EQ(log.Count("Błąd uruchomienia serwera TCP, zajęty port."), 1);
  EXPECT_TRUE(WaitUntil([&] { return engine->Restarts() == 1; }));
}

TEST_F(LumoEngineTest, StartArgumentSetsThePortAndIsSaved) {
  TcpListener probe;
  ASSERT_EQ(probe.Listen("127.0.0.1", 0), 0);
  const std::uint16_t port = probe.LocalPort();
  probe.Close();
  Start(BaseCnf(), "", {std::to_string(port)});
  EXPECT_EQ(engine->ListenPort(), port);
  TLumoCnf saved;
  ASSERT_TRUE(LoadLumoCnf(engine->CnfFileName(), dir.path(), saved));
  EXPECT_EQ(+saved.Port, port);
}

// ---- serial source over a pseudo-terminal ----

TEST_F(LumoEngineTest, SerialBytesReachTheRingAndTheRawLog) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  test::WriteText(dir.path() + "ports.map", std::string("3=") + name + "\n");
  TLumoCnf c = BaseCnf();
  c.Source = kSourceSerial;
  c.CnfSerClient.Port = 2;  // COM3
  c.LogFile = 1;
  Start(c);
  LumoClient cl(engine->ListenPort());
  const std::string open = ToAnsi("Port został otwarty prawidłowo.");
  EXPECT_EQ(cl.TestStatus("~~LUMOTSC", "~~LUMOCSC", open), open);

  const std::string data = "2026-12-17 10:01 201 0123456789\r\n";
  ASSERT_EQ(::write(master, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ASSERT_TRUE(WaitUntil([&] { return ring.Count() == data.size(); }));
  cl.Line("DATAGET" + std::to_string(data.size()));
  EXPECT_EQ(cl.Bytes(data.size()), data);
  const auto raw = test::ReadFile(dir.path() + "Lumo_0.log");
  EXPECT_EQ(std::string(raw.begin(), raw.end()), data);
  engine.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(LumoEngineTest, MissingSerialPortIsReported) {
  test::WriteText(dir.path() + "ports.map", "1=" + dir.path() + "no-such-tty\n");
  TLumoCnf c = BaseCnf();
  c.Source = kSourceSerial;
  Start(c);
  ASSERT_TRUE(WaitUntil([&] { return engine->Restarts() == 1; }));
  LumoClient cl(engine->ListenPort());
  cl.Line("~~LUMOTSC");
  EXPECT_EQ(cl.Reply(), "OK");
  std::string status;
  ASSERT_TRUE(WaitUntil([&] {
    cl.Line("~~LUMOCSC");
    status = cl.Reply();
    return !status.empty();
  }));
  EXPECT_EQ(status, ToAnsi("Błąd : port jest niedostępny."));
  // The TCP client source does not run: its test says there is nothing to test.
  cl.Line("~~LUMOTTC");
  EXPECT_EQ(cl.Reply(), "OK");
  ASSERT_TRUE(WaitUntil([&] {
    cl.Line("~~LUMOCTC");
    status = cl.Reply();
    return !status.empty();
  }));
  EXPECT_EQ(status, ToAnsi("Błąd : nie utworzono obiektu obsługi połączenia."));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(LumoEngineTest, HugeDataGetIsCappedAndTakesWhatIsThere) {
  Start(BaseCnf());
  Put("abc");
  LumoClient c(engine->ListenPort());
  c.Line("DATAGET2147483647");
  EXPECT_EQ(c.Bytes(3), "abc");
  c.Line("DATACNT");
  EXPECT_EQ(c.Reply(), "0");
}

TEST_F(LumoEngineTest, FtpSourcePollsAtItsIntervalAndReportsToTheTest) {
  TempDir root;
  test::FtpServer server(root.path());
  ASSERT_NE(server.Port(), 0);
  TLumoCnf c = BaseCnf();
  c.Source = kSourceFtpClient;
  c.CnfFtpClient.Host.Set("127.0.0.1");
  c.CnfFtpClient.Port = server.Port();
  c.CnfFtpClient.Login.Set("lumo");
  c.CnfFtpClient.Pass.Set("haslo");
  c.CnfFtpClient.FtpFile.Set("smdr.txt");
  c.CnfFtpClient.Interval = 1;  // one tenth of a second with the test's timings
  Start(c);
  LumoClient cl(engine->ListenPort());
  cl.Line("~~LUMOTFC");
  EXPECT_EQ(cl.Reply(), "OK");
  std::string status;
  ASSERT_TRUE(WaitUntil([&] {
    cl.Line("~~LUMOCFC");
    status = cl.Reply();
    return !status.empty();
  }));
  EXPECT_EQ(status, ToAnsi("Ostrzeżenie : brak wskazanego pliku na serwerze FTP."));
  test::WriteText(root.path() + "smdr.txt", "CALL 7\r\n");
  ASSERT_TRUE(WaitUntil([&] { return ring.Count() == 8; }, 5000));
  cl.Line("DATAGET8");
  EXPECT_EQ(cl.Bytes(8), "CALL 7\r\n");
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(root.path() + "smdr.txt"); }));
}

TEST_F(LumoEngineTest, NewConfigurationSwitchesTheSource) {
  Start(BaseCnf());
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  test::WriteText(dir.path() + "ports.map", std::string("1=") + name + "\n");
  TLumoCnf n = BaseCnf();
  n.Source = kSourceSerial;
  LumoClient cl(engine->ListenPort());
  cl.Line("~~LUMOWR");
  cl.Line("818");
  cl.Send(std::string(reinterpret_cast<const char*>(&n), sizeof(n)));
  EXPECT_EQ(cl.Reply(), "OK");
  const std::string open = ToAnsi("Port został otwarty prawidłowo.");
  EXPECT_EQ(cl.TestStatus("~~LUMOTSC", "~~LUMOCSC", open), open);
  ASSERT_EQ(::write(master, "Z", 1), 1);
  EXPECT_TRUE(WaitUntil([&] { return ring.Count() == 1; }));
  engine.reset();
  ::close(master);
  ::close(slave);
}

// Two data clients drain the ring while a source fills it: every byte reaches exactly one of
// them, in order within each reply.
TEST_F(LumoEngineTest, ConcurrencyTwoClientsShareTheStream) {
  Start(BaseCnf());
  constexpr int kBytes = 20000;
  TLumoFeed feed(ring, cnfStore, dir.path());
  std::thread writer([&] {
    std::string chunk(100, '\0');
    for (int i = 0; i < kBytes; i += 100) {
      for (int k = 0; k < 100; ++k) chunk[k] = static_cast<char>((i + k) % 251);
      feed.Write(chunk.data(), chunk.size());
    }
  });
  std::atomic<int> got{0};
  std::vector<int> seen(251, 0);
  std::mutex seenLock;
  auto reader = [&] {
    LumoClient c(engine->ListenPort());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.load() < kBytes && std::chrono::steady_clock::now() < end) {
      c.Line("DATACNT");
      const int n = std::atoi(c.Reply().c_str());
      if (n == 0) continue;
      c.Line("DATAGET" + std::to_string(std::min(n, 256)));
      // Another client may have taken some: read what comes within a short wait.
      const std::string b = c.BytesUpTo(std::min(n, 256), 2000, 100);
      got += static_cast<int>(b.size());
      std::lock_guard lock(seenLock);
      for (unsigned char ch : b) seen[ch]++;
    }
  };
  std::thread r1(reader), r2(reader);
  writer.join();
  r1.join();
  r2.join();
  EXPECT_EQ(got.load(), kBytes);
  EXPECT_EQ(feed.Dropped(), 0u);
  int total = 0;
  for (int v : seen) total += v;
  EXPECT_EQ(total, kBytes);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(LumoEngineTest, WorkFolderThatCannotBeEnteredStopsTheStart) {
  const TFolderInfo info = MakeFolderInfo(dir.path(), dir.path() + "missing");
  ASSERT_TRUE(WriteFolderInfo(dir.path() + kLumoFolderInfoFile, info));
  TLumoEngineOptions o;
  o.programDir = dir.path();
  o.startupDir = dir.path();
  o.timings = timings;
  TLumoEngine e(ring, o);
  EXPECT_EQ(e.Start(), -EIO);
  EXPECT_EQ(e.WorkDir(), dir.path() + "missing/");
}

}  // namespace
}  // namespace orv
