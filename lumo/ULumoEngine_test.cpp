#include "lumo/ULumoEngine.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Ansi.h"
#include "core/UFolderInfo.h"
#include "core/USafeConfig.h"
#include "tests/support/LumoExchange.h"
#include "tests/support/LumoKit.h"
#include "tests/support/PrivateNetwork.h"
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
  // The FTP source against the test server as its user "lumo", polling at an interval of 1 (a
  // tenth of a second with the test's timings; the dialog sets 1 for its test).
  TLumoCnf FtpCnf(std::uint16_t port, const char* file, const char* pass = "haslo") {
    TLumoCnf c = BaseCnf();
    c.Source = kSourceFtpClient;
    c.CnfFtpClient.Host.Set("127.0.0.1");
    c.CnfFtpClient.Port = port;
    c.CnfFtpClient.Login.Set("lumo");
    c.CnfFtpClient.Pass.Set(pass);
    c.CnfFtpClient.FtpFile.Set(file);
    c.CnfFtpClient.Interval = 1;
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
  void Put(const std::string& s) { ASSERT_TRUE(ring.WriteWhole(s.data(), s.size())); }

  LogCollector log;
  TempDir dir;
  TLumoRing ring;
  TLumoTimings timings = test::FastTimings();
  TLumoCnfStore cnfStore;
  std::unique_ptr<TLumoEngine> engine;
};

// The server's data client asks for at most what DATACNT told it and reads exactly the count it
// asked for: a DATAGET is answered with exactly n bytes or not at all, and takes bytes from the
// ring only when it answers with them.
TEST_F(LumoEngineTest, DataGetAnswersExactlyTheCountAskedFor) {
  Start(BaseCnf());
  LumoClient c(engine->ListenPort());
  c.Line("DATACNT");
  EXPECT_EQ(c.Reply(), "0");
  Put("abcdefgh");
  const std::string kNone = "<none>";
  const std::string mib(kLumoRingSize, '\0');
  struct Case {
    const char* name;
    std::string line;
    std::string reply;  // kNone: nothing at all
    const char* countAfter;
  };
  const Case cases[] = {
      {"below the count", "DATAGET3", "abc", "5"},
      {"a blank before the number", "DATAGET 2", "de", "3"},
      {"above the count: zeros, nothing taken", "DATAGET10", std::string(10, '\0'), "3"},
      {"equal to the count", "DATAGET3", "fgh", "0"},
      {"zero", "DATAGET0", kNone, "0"},
      {"no number", "DATAGET", kNone, "0"},
      {"letters", "DATAGETabc", kNone, "0"},
      {"negative", "DATAGET-4", kNone, "0"},
      {"the ring's size, empty ring", "DATAGET1048576", mib, "0"},
      {"above the ring's size", "DATAGET1048577", kNone, "0"},
      {"the largest number", "DATAGET2147483647", kNone, "0"},
  };
  for (const Case& k : cases) {
    c.Line(k.line);
    if (k.reply != kNone) {
      EXPECT_TRUE(c.Bytes(k.reply.size()) == k.reply) << k.name;
    }
    // Whatever came before the count's line belonged to the reply.
    c.Line("DATACNT");
    EXPECT_EQ(c.Reply(), k.countAfter) << k.name;
  }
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

// Whether the calling thread's network namespace holds a TCP connection from local port `from`
// to remote port `to` (IPv4; /proc gives the ports in hexadecimal after the colon).
bool TcpConnectionExists(std::uint16_t from, std::uint16_t to) {
  std::istringstream in(test::ReadText("/proc/thread-self/net/tcp"));
  std::string line;
  std::getline(in, line);  // the heading
  auto port = [](const std::string& a) {
    return static_cast<std::uint16_t>(std::stoul(a.substr(a.find(':') + 1), nullptr, 16));
  };
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote;
    if (fields >> slot >> local >> remote && port(local) == from && port(remote) == to) return true;
  }
  return false;
}

// A client that vanishes without closing (its machine switched off; here the loopback of a
// network namespace of the test's own goes down, so neither a FIN nor a reset gets through): the
// idle rule ends its session, and its connection goes with it at once, not left retrying a close
// to nobody.
TEST_F(LumoEngineTest, AVanishedClientsConnectionEndsWithItsSession) {
  test::PrivateNetwork net;
  if (!net.ok()) GTEST_SKIP() << "needs root: a network namespace of the test's own";
  timings.sessionIdleMs = 300;
  Start(BaseCnf());
  LumoClient c(engine->ListenPort());
  c.Line("DATACNT");
  ASSERT_EQ(c.Reply(), "0");
  const std::uint16_t server = engine->ListenPort(), client = c.socket().LocalPort();
  ASSERT_TRUE(TcpConnectionExists(server, client));
  ASSERT_TRUE(net.SetLoopback(false));
  EXPECT_TRUE(WaitUntil([&] { return engine->OpenSessions() == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return !TcpConnectionExists(server, client); }))
      << "the connection outlived its session";
  // The stop wakes the accept loop through the loopback.
  ASSERT_TRUE(net.SetLoopback(true));
  engine.reset();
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
  // In force and saved by the time the answer comes.
  const auto file = test::ReadFile(engine->CnfFileName());
  ASSERT_EQ(file.size(), 818u);
  EXPECT_EQ(std::memcmp(file.data(), rec.data(), 818), 0);
  EXPECT_FALSE(ListStoreBackups(engine->CnfFileName()).empty());
  EXPECT_EQ(+engine->Cnf().LogFile, 1);
  EXPECT_TRUE(WaitUntil([&] { return engine->Restarts() == 2; }));
  EXPECT_EQ(log.Count("~~LUMOWR) od 127.0.0.1"), 1);
  EXPECT_EQ(log.Count("tajne"), 0);
}

TEST_F(LumoEngineTest, ConfigurationWriteRefusals) {
  Start(BaseCnf());
  const TLumoCnf before = engine->Cnf();
  const auto fileBefore = test::ReadFile(engine->CnfFileName());
  const std::string record817(817, 'x');
  {
    // A length of 817: ERROR, and the record the client sends anyway is read as requests.
    LumoClient c(engine->ListenPort());
    c.Line("~~LUMOWR");
    c.Line("817");
    EXPECT_EQ(c.Reply(), "ERROR");
    c.Line(record817);
    c.Line("DATACNT");
    EXPECT_EQ(c.Reply(), "0");
  }
  {
    // 817 bytes where 818 were announced: ERROR once the wait runs out.
    LumoClient c(engine->ListenPort());
    c.Line("~~LUMOWR");
    c.Line("818");
    c.Send(record817);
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
  EXPECT_EQ(test::ReadFile(engine->CnfFileName()), fileBefore);
  EXPECT_EQ(engine->Restarts(), 1u);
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
  // The raw log is written beside the ring, not before it: give it its moment.
  std::string raw;
  EXPECT_TRUE(WaitUntil([&] {
    const auto bytes = test::ReadFile(dir.path() + "Lumo_0.log");
    raw.assign(bytes.begin(), bytes.end());
    return raw == data;
  }));
  EXPECT_EQ(raw, data);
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

TEST_F(LumoEngineTest, FtpSourcePollsAtItsIntervalAndReportsToTheTest) {
  TempDir root;
  test::FtpServer server(root.path());
  ASSERT_NE(server.Port(), 0);
  Start(FtpCnf(server.Port(), "smdr.txt"));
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

// Two data clients drain the ring while a source fills it, each with the server's pattern
// (DATACNT, then DATAGET of at most that and 256). Every byte reaches exactly one of them; a get
// that the other client beat is answered with zeros only, never with part of the data.
TEST_F(LumoEngineTest, ConcurrencyTwoClientsShareTheStream) {
  Start(BaseCnf());
  constexpr int kBytes = 20000;
  auto value = [](int i) { return static_cast<unsigned char>(i % 251 + 1); };  // never zero
  TLumoFeed feed(ring, cnfStore, dir.path());
  std::thread writer([&] {
    std::string chunk(100, '\0');
    for (int i = 0; i < kBytes; i += 100) {
      for (int k = 0; k < 100; ++k) chunk[k] = static_cast<char>(value(i + k));
      feed.Write(chunk.data(), chunk.size());
    }
  });
  std::atomic<int> got{0};
  std::vector<int> seen(256, 0);
  std::atomic<int> mixed{0}, zeroReplies{0};
  std::mutex seenLock;
  auto reader = [&] {
    LumoClient c(engine->ListenPort());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.load() < kBytes && std::chrono::steady_clock::now() < end) {
      c.Line("DATACNT");
      const int n = std::min(std::atoi(c.Reply().c_str()), 256);
      if (n == 0) continue;
      c.Line("DATAGET" + std::to_string(n));
      const std::string b = c.Bytes(static_cast<std::size_t>(n));
      ASSERT_EQ(b.size(), static_cast<std::size_t>(n));
      const auto zeros = std::count(b.begin(), b.end(), '\0');
      if (zeros == n) {
        zeroReplies++;
        continue;
      }
      if (zeros != 0) mixed++;
      got += n;
      std::lock_guard lock(seenLock);
      for (unsigned char ch : b) seen[ch]++;
    }
  };
  std::thread r1(reader), r2(reader);
  writer.join();
  r1.join();
  r2.join();
  EXPECT_EQ(got.load(), kBytes);
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(feed.Dropped(), 0u);
  std::vector<int> expected(256, 0);
  for (int i = 0; i < kBytes; ++i) expected[value(i)]++;
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ring.Count(), 0u);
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

namespace orv {
namespace {

// A connection from a chosen loopback address; with a receive buffer this small the kernel
// cannot take a large reply for the client before it reads it.
TcpSocket ConnectFrom(const char* source, std::uint16_t port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(fd, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(int));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << source;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << source;
  return TcpSocket(fd);
}

// Whether the engine serves the connection: a DATACNT gets its line.
bool Served(TcpSocket& s) {
  if (!s.SendText("DATACNT\r\n", 1000)) return false;
  char reply[16];
  return s.Recv(reply, sizeof(reply), 2000) > 0;
}

TEST_F(LumoEngineTest, AClientGoneMidReplyLosesNothing) {
  Start(BaseCnf());
  std::string data(kLumoRingSize, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  Put(data);
  {
    TcpSocket s = ConnectFrom("127.0.0.1", engine->ListenPort(), 4096);
    ASSERT_TRUE(s.SendText("DATAGET1048576\r\n", 1000));
    std::string first(10000, '\0');
    ASSERT_EQ(s.RecvExact(first.data(), first.size(), 2000), first.size());
    EXPECT_TRUE(first == data.substr(0, first.size()));
    // Closed with the reply half read: the kernel resets the connection, as for a killed client.
  }
  // The session gives the bytes back and then logs: wait for both.
  ASSERT_TRUE(WaitUntil([&] {
    return ring.InFlight() == 0 && log.Count("nie została wysłana w całości") > 0;
  }, 10000));
  EXPECT_EQ(ring.Count(), kLumoRingSize);
  EXPECT_EQ(log.Count("nie została wysłana w całości"), 1);
  LumoClient c(engine->ListenPort());
  c.Line("DATAGET1048576");
  EXPECT_TRUE(c.Bytes(kLumoRingSize) == data);
  c.Line("DATACNT");
  EXPECT_EQ(c.Reply(), "0");
}

TEST_F(LumoEngineTest, SessionSlotsPerAddressAndInAll) {
  Start(BaseCnf(), "MaxSessions=3\nMaxSessionsPerAddress=2\n");
  const std::uint16_t port = engine->ListenPort();
  TcpSocket a1 = ConnectFrom("127.0.0.1", port), a2 = ConnectFrom("127.0.0.1", port);
  EXPECT_TRUE(Served(a1));
  EXPECT_TRUE(Served(a2));
  // The third from one address is closed at once; another address still gets a slot.
  TcpSocket a3 = ConnectFrom("127.0.0.1", port);
  EXPECT_FALSE(Served(a3));
  TcpSocket b1 = ConnectFrom("127.0.0.2", port);
  EXPECT_TRUE(Served(b1));
  // Three in all: a third address finds no slot until one is given back.
  TcpSocket c1 = ConnectFrom("127.0.0.3", port);
  EXPECT_FALSE(Served(c1));
  a1.Close();
  ASSERT_TRUE(WaitUntil([&] { return engine->OpenSessions() == 2; }));
  TcpSocket c2 = ConnectFrom("127.0.0.3", port);
  EXPECT_TRUE(Served(c2));
  EXPECT_EQ(log.Count("(MaxSessionsPerAddress)"), 1);
  EXPECT_EQ(log.Count("(MaxSessions)"), 1);
}

TEST_F(LumoEngineTest, DefaultSlotsLeaveRoomForOtherAddresses) {
  Start(BaseCnf());
  const std::uint16_t port = engine->ListenPort();
  std::vector<TcpSocket> held;
  for (int i = 0; i < kLumoDefaultSessionsPerAddress; ++i) {
    held.push_back(ConnectFrom("127.0.0.9", port));
    EXPECT_TRUE(Served(held.back())) << i;
  }
  TcpSocket more = ConnectFrom("127.0.0.9", port);
  EXPECT_FALSE(Served(more));
  // The server's own clients, from their own address, are still served.
  TcpSocket server = ConnectFrom("127.0.0.1", port);
  EXPECT_TRUE(Served(server));
}

TEST_F(LumoEngineTest, RefusalsAreLoggedOncePerEpisode) {
  Start(BaseCnf(), "AllowedClients=10.0.0.0/8\n");
  for (int i = 0; i < 50; ++i) {
    LumoClient c(engine->ListenPort());
    EXPECT_TRUE(c.Closed());
  }
  EXPECT_EQ(log.Count("Odrzucono połączenie z 127.0.0.1"), 1);
  // The rest is told in one line: a minute on, or when the service stops.
  engine.reset();
  EXPECT_EQ(log.Count("Odrzucone połączenia (127.0.0.1): jeszcze 49"), 1);
}

// The byte ranges of the four password fields, from the record's layout.
constexpr std::pair<std::size_t, std::size_t> kPasswordFields[] = {
    {15 + 100, 33}, {149 + 35, 33}, {218 + 100, 33}, {484 + 37, 33}};

TEST_F(LumoEngineTest, ConfigurationReadHidesPasswordsAndAWriteKeepsBlankOnes) {
  TLumoCnf c0 = BaseCnf();
  c0.CnfTcpClient.Host.Set("centrala");
  c0.CnfTcpClient.Pass.Set("pbx-tajne");
  c0.CnfTcpServer.Pass.Set("srv-tajne");
  c0.CnfFtpClient.Pass.Set("ftp-tajne");
  c0.CnfFtpServer.Pass.Set("ftps-tajne");
  Start(c0);
  LumoClient c(engine->ListenPort());
  c.Line("~~LUMORD");
  EXPECT_EQ(c.Reply(), "818");
  std::string rec = c.Bytes(818);
  ASSERT_EQ(rec.size(), 818u);
  std::string want(reinterpret_cast<const char*>(&c0), sizeof(c0));
  for (const auto& [offset, size] : kPasswordFields) want.replace(offset, size, size, '\0');
  EXPECT_TRUE(rec == want);
  EXPECT_EQ(rec.find("tajne"), std::string::npos);

  // Read, edit, write: no password changes.
  rec.replace(15 + 1, 8, "centrum2");
  c.Line("~~LUMOWR");
  c.Line("818");
  c.Send(rec);
  EXPECT_EQ(c.Reply(), "OK");
  TLumoCnf now = engine->Cnf();
  EXPECT_EQ(now.CnfTcpClient.Host.Get(), "centrum2");
  EXPECT_EQ(now.CnfTcpClient.Pass.Get(), "pbx-tajne");
  EXPECT_EQ(now.CnfTcpServer.Pass.Get(), "srv-tajne");
  EXPECT_EQ(now.CnfFtpClient.Pass.Get(), "ftp-tajne");
  EXPECT_EQ(now.CnfFtpServer.Pass.Get(), "ftps-tajne");
  TLumoCnf saved;
  ASSERT_TRUE(LoadLumoCnf(engine->CnfFileName(), dir.path(), saved));
  EXPECT_EQ(std::memcmp(&saved, &now, sizeof(now)), 0);

  // A typed password takes effect; the others stay.
  const std::string typed = "\x05nowe1";
  rec.replace(218 + 100, typed.size(), typed);
  c.Line("~~LUMOWR");
  c.Line("818");
  c.Send(rec);
  EXPECT_EQ(c.Reply(), "OK");
  now = engine->Cnf();
  EXPECT_EQ(now.CnfFtpClient.Pass.Get(), "nowe1");
  EXPECT_EQ(now.CnfTcpClient.Pass.Get(), "pbx-tajne");
}

// The server's "Sprawdź" writes the record and starts the test at once: the first status the
// test gives must be that of the record just written, never of the one before it.
class LumoStatusAfterWrite : public LumoEngineTest {
 protected:
  struct Step {
    TLumoCnf cnf;
    const char* status;
  };
  void Expect(const std::vector<Step>& steps, const char* test, const char* check) {
    LumoClient c(engine->ListenPort());
    for (int round = 0; round < 3; ++round) {
      for (const Step& step : steps) {
        c.Line("~~LUMOWR");
        c.Line("818");
        c.Send(std::string(reinterpret_cast<const char*>(&step.cnf), sizeof(step.cnf)));
        ASSERT_EQ(c.Reply(), "OK");
        c.Line(test);
        ASSERT_EQ(c.Reply(), "OK");
        // An empty status means the test has not finished yet: ask again.
        std::string status;
        WaitUntil([&] {
          c.Line(check);
          status = c.Reply(5000);
          return !status.empty();
        }, 20000);
        EXPECT_EQ(status, ToAnsi(step.status)) << "round " << round;
      }
    }
  }
};

TEST_F(LumoStatusAfterWrite, SerialPort) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  test::WriteText(dir.path() + "ports.map",
                  std::string("1=") + name + "\n2=" + dir.path() + "no-such-tty\n");
  TLumoCnf works = BaseCnf(), fails = BaseCnf();
  works.Source = fails.Source = kSourceSerial;
  works.CnfSerClient.Port = 0;
  fails.CnfSerClient.Port = 1;
  Start(works);
  Expect({{fails, lumo_text::kPortClosed}, {works, lumo_text::kPortOpen}}, "~~LUMOTSC",
         "~~LUMOCSC");
  engine.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(LumoStatusAfterWrite, TcpClient) {
  test::FakeExchange raw(false, "", "");
  test::FakeExchange spoiled(true, "\r+", "");
  TcpListener probe;
  ASSERT_EQ(probe.Listen("127.0.0.1", 0), 0);
  const std::uint16_t closedPort = probe.LocalPort();
  probe.Close();
  TLumoCnf works = BaseCnf(), fails = BaseCnf(), noLogin = BaseCnf();
  for (TLumoCnf* c : {&works, &fails, &noLogin}) {
    c->Source = kSourceTcpClient;
    c->CnfTcpClient.Host.Set("127.0.0.1");
    c->CnfTcpClient.Login.Set("smdr");
    c->CnfTcpClient.Pass.Set("pccna");
  }
  works.CnfTcpClient.Port = raw.Port();
  fails.CnfTcpClient.Port = closedPort;
  noLogin.CnfTcpClient.Port = spoiled.Port();
  noLogin.CnfTcpClient.Prot = 1;
  Start(works);
  Expect({{fails, lumo_text::kTcpNoConn},
          {works, lumo_text::kTcpLoggedIn},
          {noLogin, lumo_text::kTcpNoLogin}},
         "~~LUMOTTC", "~~LUMOCTC");
}

TEST_F(LumoStatusAfterWrite, FtpClient) {
  TempDir root;
  test::FtpServer server(root.path());
  ASSERT_NE(server.Port(), 0);
  const TLumoCnf works = FtpCnf(server.Port(), "smdr.txt");
  const TLumoCnf fails = FtpCnf(server.Port(), "smdr.txt", "zle");
  Start(works);
  // Logged in, no file yet: the connection works.
  Expect({{fails, lumo_text::kFtpNoConnect}, {works, lumo_text::kFtpNoFile}}, "~~LUMOTFC",
         "~~LUMOCFC");
}

// A poll of the old record may be under way when the new one comes (the exchange is still
// writing its file, so the poll keeps reading its size): it gives way at once, and its result,
// which belongs to the old record, never reaches the test.
TEST_F(LumoStatusAfterWrite, FtpPollUnderWayWhenTheRecordChanges) {
  timings.ftpSizePairs = 20;  // a poll of the growing file takes 2 s
  TempDir root;
  test::FtpServer server(root.path());
  ASSERT_NE(server.Port(), 0);
  std::atomic<bool> stop{false};
  std::thread exchange([&] {
    for (int i = 0; !stop; ++i) {
      std::ofstream(root.path() + "rosnie.txt", std::ios::app) << "CALL " << i << "\r\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const TLumoCnf busy = FtpCnf(server.Port(), "rosnie.txt");
  const TLumoCnf fails = FtpCnf(server.Port(), "rosnie.txt", "zle");
  Start(busy);
  LumoClient c(engine->ListenPort());
  auto write = [&](const TLumoCnf& cnf) {
    c.Line("~~LUMOWR");
    c.Line("818");
    c.Send(std::string(reinterpret_cast<const char*>(&cnf), sizeof(cnf)));
    ASSERT_EQ(c.Reply(), "OK");
  };
  for (int round = 0; round < 3; ++round) {
    // Not a time-out: the first poll starts 100 ms after the restart and runs for 2 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    write(fails);
    c.Line("~~LUMOTFC");
    ASSERT_EQ(c.Reply(), "OK");
    c.Line("~~LUMOCFC");
    EXPECT_EQ(c.Reply(5000), ToAnsi(lumo_text::kFtpNoConnect)) << "round " << round;
    write(busy);
  }
  stop = true;
  exchange.join();
}

}  // namespace
}  // namespace orv
