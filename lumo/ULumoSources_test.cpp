/*
 * Drives the feed, the TCP source and the FTP poller from outside and checks what ends up in the
 * ring, the raw log, the event log and the status texts. The feed tests write to a small ring
 * directly, while the two fixtures wire a source to a feed over a ring, a configuration store and
 * a temporary folder. TCP tests start the source's thread and wait for its effects, whereas FTP
 * tests call one poll at a time in the test's own thread. The FTP server and its root folder are
 * shared by the whole suite, so each of those tests begins by removing the polled file.
 */
#include "lumo/ULumoSources.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/Ansi.h"
#include "tests/support/LumoExchange.h"
#include "tests/support/LumoKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::FakeExchange;
using test::FtpServer;
using test::LogCollector;
using test::TempDir;
using test::WaitUntil;

// Empties the ring: Count sizes the string and the result of Read trims it to what was really
// taken. Tests also call it just to make room.
std::string Take(TLumoRing& ring) {
  std::string s(ring.Count(), '\0');
  s.resize(ring.Read(s.data(), static_cast<std::uint32_t>(s.size())));
  return s;
}

TEST(LumoFeed, OverflowDropsTheRestLogsOncePerEpisodeAndTheRawLogKeepsAll) {
  LogCollector log;
  TempDir dir;
  TLumoRing ring(16);
  TLumoCnfStore cnf;
  TLumoCnf c = cnf.Get();
  c.LogFile = 1;
  c.Port = 9084;
  cnf.Set(c);
  TLumoFeed feed(ring, cnf, dir.path());
  feed.Write("0123456789", 10);
  feed.Write("abcdefghij", 10);  // 6 fit
  feed.Write("KLMNO", 5);        // none fit, same episode
  EXPECT_EQ(Take(ring), "0123456789abcdef");
  // 4 bytes cut from the second block and all 5 of the third make 9.
  EXPECT_EQ(feed.Dropped(), 9u);
  EXPECT_EQ(log.Count("Bufor danych pełny"), 1);
  // Relies on the Take above having emptied the ring, as only a write that fits whole ends an
  // episode.
  feed.Write("xy", 2);  // fits: the episode ends
  EXPECT_EQ(log.Count("znów przyjmuje"), 1);
  // 14 of the 16 bytes are free after "xy", so 6 of these 20 are cut and a second episode begins.
  feed.Write(std::string(20, 'z').data(), 20);
  EXPECT_EQ(log.Count("Bufor danych pełny"), 2);
  const auto raw = test::ReadFile(dir.path() + "Lumo_9084.log");
  // The raw log counts whole blocks, 47 bytes, including those the ring had to cut.
  EXPECT_EQ(raw.size(), 10u + 10 + 5 + 2 + 20);

  // A whole file is stored whole or not at all.
  Take(ring);
  EXPECT_FALSE(feed.WriteWhole(std::string(17, 'f').data(), 17));
  EXPECT_EQ(ring.Count(), 0u);
  // Exactly the ring's size still fits, so the limit lies between 16 and 17 bytes.
  EXPECT_TRUE(feed.WriteWhole(std::string(16, 'f').data(), 16));
  EXPECT_EQ(ring.Count(), 16u);
}

// ---- TCP client source against a small exchange on loopback ----

class LumoTcpSource : public ::testing::Test {
 protected:
  // Zeroes the record first so that fields not set here have a known value. Prot 1 asks for the
  // SMDR login, 0 takes the data as it comes.
  TCnfTcpClient Cnf(std::uint16_t port, std::uint8_t prot) {
    TCnfTcpClient c;
    std::memset(&c, 0, sizeof(c));
    c.Host.Set("127.0.0.1");
    c.Port = port;
    c.Login.Set("smdr");
    c.Pass.Set("pccna");
    c.Prot = prot;
    return c;
  }
  LogCollector log;
  TempDir dir;
  TLumoRing ring;
  TLumoCnfStore cnf;
  // Holds references to ring and cnf and needs the folder's path, so it must stay declared after
  // all three.
  TLumoFeed feed{ring, cnf, dir.path()};
  TLumoTimings t = test::FastTimings();
};

TEST_F(LumoTcpSource, LogsInAndCollects) {
  FakeExchange pbx(true, "\r-", "CALL 201 0123\r\n");
  TLumoTcpClient src(Cnf(pbx.Port(), 1), feed, t);
  src.Start();
  // 13 characters and CR LF make 15 bytes. The wait is an ASSERT because the checks below mean
  // nothing until the data is in.
  ASSERT_TRUE(WaitUntil([&] { return ring.Count() == 15; }));
  EXPECT_TRUE(src.CheckConn());
  EXPECT_TRUE(src.CheckLogin());
  EXPECT_EQ(pbx.Credentials(), "smdr/pccna");
  EXPECT_EQ(Take(ring), "CALL 201 0123\r\n");
  EXPECT_EQ(pbx.Accepted(), 1);
}

TEST_F(LumoTcpSource, APromptOffByOneByteNeverLogsInAndRetries) {
  FakeExchange pbx(true, "\r+", "CALL 201 0123\r\n");
  {
    // The inner block ends the source before the last check, since the summary of repeated
    // failures is logged only when the source is destroyed.
    TLumoTcpClient src(Cnf(pbx.Port(), 1), feed, t);
    src.Start();
    // A third connection means that at least two logins have failed, so there is a repeat to keep
    // out of the log.
    EXPECT_TRUE(WaitUntil([&] { return pbx.Accepted() >= 3; }));
    EXPECT_FALSE(src.CheckLogin());
    EXPECT_TRUE(src.Settled());
    EXPECT_EQ(ring.Count(), 0u);
    // A run of failures is one line, not one a retry; what followed is told when the source goes.
    EXPECT_EQ(log.Count("Logowanie do centrali"), 1);
  }
  EXPECT_EQ(log.Count("Nieudane logowania do centrali (127.0.0.1): jeszcze "), 1);
}

TEST_F(LumoTcpSource, RawDataNeedsNoLogin) {
  FakeExchange pbx(false, "", "RAW\r\n");
  TLumoTcpClient src(Cnf(pbx.Port(), 0), feed, t);
  src.Start();
  ASSERT_TRUE(WaitUntil([&] { return ring.Count() == 5; }));
  // With Prot 0 there is no login to wait for, and the source reports itself as logged in.
  EXPECT_TRUE(src.CheckLogin());
}

TEST_F(LumoTcpSource, FailedConnectsBackOff) {
  TcpListener probe;
  // Port 0 lets the system choose a free port; once the probe is closed nobody listens there and
  // connects fail.
  ASSERT_EQ(probe.Listen("127.0.0.1", 0), 0);
  const std::uint16_t port = probe.LocalPort();
  probe.Close();
  // Set before the source is built, because it keeps its own copy of the timings.
  t.connectBackoffMinMs = 40;
  t.connectBackoffMaxMs = 1000;
  TLumoTcpClient src(Cnf(port, 0), feed, t);
  src.Start();
  // With the pause doubling from 40 ms, 600 ms hold at most 4 attempts (0, 40, 120, 280, 600);
  // a retry every cycle would have made dozens. Then the exchange comes up.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(src.CheckConn());
  TcpListener late;
  ASSERT_EQ(late.Listen("127.0.0.1", port), 0);
  int accepted = 0;
  // Up to 40 waits of 50 ms give 2 s, longer than the longest pause of 1000 ms, so a retry must
  // fall inside.
  for (int i = 0; i < 40 && accepted == 0; ++i) accepted += late.Accept(50).Valid();
  EXPECT_EQ(accepted, 1);
  EXPECT_TRUE(WaitUntil([&] { return src.CheckConn(); }));
}

// ---- FTP polling source against a real FTP server on loopback ----

// One server for the suite: starting the interpreter is the slow part.
class LumoFtpSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    server_ = new FtpServer(root_->path());
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it serves.
    delete server_;
    delete root_;
    server_ = nullptr;
    root_ = nullptr;
  }
  // The user selects the server's behaviour: with "keep" a file can be read but not deleted.
  TCnfFtpClient Cnf(const char* user = "lumo") {
    TCnfFtpClient c;
    std::memset(&c, 0, sizeof(c));
    c.Host.Set("127.0.0.1");
    c.Port = server_->Port();
    c.Login.Set(user);
    c.Pass.Set("haslo");
    c.Pasiv = 1;
    c.FtpFile.Set("smdr.txt");
    c.Interval = 1;
    return c;
  }
  std::string Poll(const TCnfFtpClient& c) {
    // The trip through ANSI makes the comparison fail if a status text holds a letter that the
    // conversion loses. The stop function never asks to stop, so the poll runs to its end.
    return FromAnsi(ToAnsi(poller.Poll(c, feed, t, [] { return false; })));
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without a server.
    ASSERT_NE(server_->Port(), 0);
    std::filesystem::remove(File());
    TLumoCnf c = cnf.Get();
    c.LogFile = 1;
    c.Port = 9084;
    cnf.Set(c);
  }
  static std::string File() { return root_->path() + "smdr.txt"; }

  static TempDir* root_;
  static FtpServer* server_;
  LogCollector log;
  TempDir dir;
  TLumoRing ring;
  TLumoCnfStore cnf;
  TLumoFeed feed{ring, cnf, dir.path()};
  // New for each test, so a remembered undeleted file never carries over to the next one.
  TLumoFtpPoller poller;
  TLumoTimings t = test::FastTimings();
};

TempDir* LumoFtpSource::root_ = nullptr;
FtpServer* LumoFtpSource::server_ = nullptr;

TEST_F(LumoFtpSource, FileIsFedOnceAndDeleted) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += "2026-12-17 10:00 " + std::to_string(100 + i) + "\r\n";
  // 300 lines of 22 bytes are 6600, more than one piece of 4096, so joining the pieces is tested
  // too.
  ASSERT_GT(data.size(), kFtpPieceSize);
  test::WriteText(File(), data);
  EXPECT_EQ(Poll(Cnf()), lumo_text::kFtpRead);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(Take(ring) == data);
  const auto raw = test::ReadFile(dir.path() + "Lumo_9084.log");
  EXPECT_TRUE(std::string(raw.begin(), raw.end()) == data);
  EXPECT_EQ(Poll(Cnf()), lumo_text::kFtpNoFile);
}

TEST_F(LumoFtpSource, FileNamesWithBlanks) {
  std::filesystem::create_directories(root_->path() + "dane centrali");
  struct Case {
    const char* ftpFile;  // as the dialog stores it
    const char* onDisk;   // under the server's root
  };
  const Case cases[] = {
      {"smdr dzis.txt", "smdr dzis.txt"},
      {"dane centrali/rejestr 1.txt", "dane centrali/rejestr 1.txt"},
      {"/dane centrali/ dwie  spacje .txt", "dane centrali/ dwie  spacje .txt"},
  };
  for (const Case& c : cases) {
    const std::string data = std::string("CALL ") + c.onDisk + "\r\n";
    test::WriteText(root_->path() + c.onDisk, data);
    TCnfFtpClient cnf = Cnf();
    cnf.FtpFile.Set(c.ftpFile);
    EXPECT_EQ(Poll(cnf), lumo_text::kFtpRead) << c.ftpFile;
    EXPECT_FALSE(std::filesystem::exists(root_->path() + c.onDisk)) << c.ftpFile;
    EXPECT_EQ(Take(ring), data) << c.ftpFile;
  }
}

TEST_F(LumoFtpSource, MissingOrEmptyFileStays) {
  EXPECT_EQ(Poll(Cnf()), lumo_text::kFtpNoFile);
  test::WriteText(File(), "");
  // An empty file gets the same status as a missing one, but is left in place.
  EXPECT_EQ(Poll(Cnf()), lumo_text::kFtpNoFile);
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(ring.Count(), 0u);
}

TEST_F(LumoFtpSource, GrowingFileIsTakenOnceItSettles) {
  test::WriteText(File(), "first\r\n");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::ofstream(File(), std::ios::app) << "more " << i << "\r\n";
    }
    done = true;
  });
  // Runs while the writer is still appending; taking the file early would lose some of the "more"
  // lines.
  const std::string status = Poll(Cnf());
  writer.join();
  EXPECT_EQ(status, lumo_text::kFtpRead);
  EXPECT_EQ(Take(ring), "first\r\nmore 0\r\nmore 1\r\nmore 2\r\nmore 3\r\n");
}

TEST_F(LumoFtpSource, FileThatKeepsChangingCountsAsMissing) {
  t.ftpSizePairs = 3;
  // About four appends fall between the two readings of a pair, so none of the 3 pairs should
  // match.
  t.ftpSizeWaitMs = 60;
  test::WriteText(File(), "x");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      std::ofstream(File(), std::ios::app) << "y";
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });
  const std::string status = Poll(Cnf());
  // Set only after the poll, so the file keeps growing through every pair.
  stop = true;
  writer.join();
  EXPECT_EQ(status, lumo_text::kFtpNoFile);
  EXPECT_EQ(ring.Count(), 0u);
}

TEST_F(LumoFtpSource, FileThatDoesNotFitStaysOnTheServer) {
  TLumoRing small(100);
  TLumoFeed smallFeed(small, cnf, dir.path());
  test::WriteText(File(), std::string(150, 'a'));
  // Calls the poller directly because the Poll helper is tied to the fixture's larger ring.
  EXPECT_EQ(poller.Poll(Cnf(), smallFeed, t, [] { return false; }), lumo_text::kFtpNoRoom);
  EXPECT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(small.Count(), 0u);
  EXPECT_EQ(log.Count("nie mieści się"), 1);
}

TEST_F(LumoFtpSource, FileThatCannotBeDeletedIsNotFedTwice) {
  test::WriteText(File(), "CALL\r\n");
  EXPECT_EQ(Poll(Cnf("keep")), lumo_text::kFtpDeleteError);
  // The file matches the remembered length and checksum, so this poll only retries the delete.
  EXPECT_EQ(Poll(Cnf("keep")), lumo_text::kFtpDeleteError);
  EXPECT_EQ(Take(ring), "CALL\r\n");
  // Once the delete works, the file goes without being fed again.
  EXPECT_EQ(Poll(Cnf("lumo")), lumo_text::kFtpRead);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(ring.Count(), 0u);
}

TEST_F(LumoFtpSource, ParametersAndLogin) {
  TCnfFtpClient c = Cnf();
  c.Pass.Clear();
  EXPECT_EQ(Poll(c), lumo_text::kFtpBadParams);
  c = Cnf();
  // CR LF ends an FTP command, so a name containing it is refused as a bad parameter.
  c.FtpFile.Set("smdr.txt\r\nDELE other");
  EXPECT_EQ(Poll(c), lumo_text::kFtpBadParams);
  c = Cnf();
  c.Pass.Set("zle");
  // A rejected password gives the same status as a server that cannot be reached.
  EXPECT_EQ(Poll(c), lumo_text::kFtpNoConnect);
  // Failing at every poll, the server is named once in the log, not once a poll.
  EXPECT_EQ(Poll(c), lumo_text::kFtpNoConnect);
  EXPECT_EQ(log.Count("FTP: 127.0.0.1: "), 1);
  c = Cnf();
  c.Port = 0;
  EXPECT_EQ(Poll(c), lumo_text::kFtpBadParams);
}

}  // namespace
}  // namespace orv
