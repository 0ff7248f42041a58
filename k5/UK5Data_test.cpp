// The data stream and the text commands: the recorder's stream commands over the simulated USB
// driver, the ASCII registration while recording runs, a source file, and the line protocol
// against the simulated recorder's Lumo side and a scripted network recorder on loopback.
#include "k5/UK5Data.h"
#include "k5/UK5LinkKinds.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <thread>

#include "core/USystemStatus.h"
#include "tests/support/K5LinkFixture.h"
#include "k5/UK5Config.h"
#include "platform/Socket.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 4;

// A network recorder that answers request lines from a script and records them. One connection
// at a time; an unknown line gets no answer.
class ScriptedLinePeer {
 public:
  explicit ScriptedLinePeer(std::map<std::string, std::string> script)
      : script_(std::move(script)) {
    EXPECT_EQ(listener_.Listen("127.0.0.1", 0), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedLinePeer() {
    stop_ = true;
    thread_.join();
  }
  std::string Port() const { return std::to_string(listener_.LocalPort()); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> l(mutex_);
    return lines_;
  }

 private:
  void Run() {
    while (!stop_) {
      TcpSocket s = listener_.Accept(20);
      if (!s.Valid()) continue;
      std::string pending;
      while (!stop_) {
        char buf[256];
        const ssize_t n = s.Recv(buf, sizeof buf, 20);
        if (n == -ETIMEDOUT) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t at; (at = pending.find("\r\n")) != std::string::npos;) {
          const std::string line = pending.substr(0, at);
          pending.erase(0, at + 2);
          {
            std::lock_guard<std::mutex> l(mutex_);
            lines_.push_back(line);
          }
          const auto it = script_.find(line);
          if (it != script_.end()) (void)s.SendText(it->second, 1000);
        }
      }
    }
  }

  std::map<std::string, std::string> script_;
  TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

ShortString<255> S(const std::string& s) {
  ShortString<255> out;
  out.SetRaw(s);
  return out;
}

class K5Data : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    SetSystemStopped(1);
  }
  void TearDown() override {
    if (Rej(kInst).SmdrFile >= 0) ::close(Rej(kInst).SmdrFile);
    K5LinkFixture::TearDown();
  }
  void UseLumo() {
    ASSERT_TRUE(sim_.StartTcp());
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkFile;
      r.FileMode = kFileModeLumo;
      r.LumoHost.SetRaw(" 127.0. 0.1 ");
      r.LumoPort = sim_.TcpPort();
    }));
  }
  void UseSourceFile(const std::string& path) {
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkFile;
      r.FileMode = kFileModeFile;
      r.SourceFile.Set(path);
    }));
  }
  peers::K5SimRecorder& Rec() { return sim_.Recorder(); }
};

TEST_F(K5Data, RecorderStreamWhileRecordingIsStopped) {
  UseUsb(kInst);
  UseManualTime();
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 1);
  EXPECT_TRUE(Rec().Streaming());
  EXPECT_EQ(Rec().CountCommand(kK5CmdStreamOn), 1);
  // While it streams, the commands that would disturb it are refused without a frame.
  Rec().ClearRequests();
  EXPECT_FALSE(K5SetBeep(kInst, true));
  std::uint8_t image[4608];
  EXPECT_FALSE(K5ReadConfig(kInst, image, 0));
  EXPECT_TRUE(Rec().Requests().empty());
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  EXPECT_FALSE(Rec().Streaming());
  EXPECT_EQ(Rec().CountCommand(kK5CmdStreamOff), 1);

  // A recorder that does not answer: false after every try, the mode unchanged.
  Rec().SetFault(peers::K5SimFault::Drop, K5CommandTries);
  EXPECT_FALSE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  EXPECT_EQ(Rec().CountCommand(kK5CmdStreamOn), K5CommandTries);  // counted since the clear
}

TEST_F(K5Data, AsciiRegistrationWhileRecordingRuns) {
  UseUsb(kInst);
  UseManualTime();
  SetSystemStopped(0);
  ASSERT_TRUE(K5SetRecAscii(kInst, 0));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 2);
  EXPECT_EQ(K5GetRecAscii(kInst), 1);
  EXPECT_EQ(Rec().CountCommand(kK5CmdWriteConfig), 1);
  EXPECT_NE(Rec().Image()[4127] & 0x40, 0);  // the recorder got the flag in block 128
  EXPECT_EQ(Rec().CountCommand(kK5CmdStreamOn), 0);

  // The collector's data frames are handed out and emptied, as much as the buffer takes.
  const std::string text = "0123456789";
  ASSERT_EQ(AppendK5SmdrData(kInst, reinterpret_cast<const std::uint8_t*>(text.data()), 10), 10u);
  std::uint8_t buf[16] = {};
  EXPECT_EQ(K5ReadData(kInst, buf, 3), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "0123");
  EXPECT_EQ(K5ReadData(kInst, buf, 15), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "456789");
  EXPECT_EQ(K5ReadData(kInst, buf, 15), 0u);

  ASSERT_EQ(AppendK5SmdrData(kInst, buf, 5), 5u);
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  EXPECT_EQ(K5GetRecAscii(kInst), 0);
  EXPECT_EQ(Rec().Image()[4127] & 0x40, 0);
  EXPECT_EQ(Rec().CountCommand(kK5CmdWriteConfig), 2);
  EXPECT_EQ(GetK5SmdrCnt(kInst), 0u);

  // Already on in the recorder: mode 3, and nothing is written either way.
  ASSERT_TRUE(K5SetRecAscii(kInst, 1));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 3);
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_EQ(K5GetRecAscii(kInst), 1);
  EXPECT_EQ(Rec().CountCommand(kK5CmdWriteConfig), 2);
}

TEST_F(K5Data, SourceFile) {
  const std::string path = dir_ / "smdr.txt";
  WriteText(path, "ABCDEFGHIJKL");
  UseSourceFile(path);
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 1);
  std::uint8_t buf[2048];
  EXPECT_EQ(K5ReadData(kInst, buf, sizeof buf - 1), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), "ABCDEFGH");
  EXPECT_EQ(K5ReadData(kInst, buf, 2), 3u);  // never more than the buffer holds
  EXPECT_EQ(K5ReadData(kInst, buf, sizeof buf - 1), 1u);
  EXPECT_EQ(K5ReadData(kInst, buf, sizeof buf - 1), 0u);
  // Off closes the source even when its file has gone meanwhile.
  std::filesystem::remove(path);
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_EQ(Rej(kInst).SmdrFile, -1);
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  // A missing source cannot be switched on.
  EXPECT_FALSE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  // Nor can another file mode.
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.FileMode = kFileModeFolder; }));
  EXPECT_FALSE(K5SetDataMode(kInst, true));
}

TEST_F(K5Data, SourceFileThatCannotBeOpenedLeavesTheStreamOff) {
  const std::string path = dir_ / "smdr.txt";
  WriteText(path, "ABC");
  UseSourceFile(path);
  // The sanitizers' first check of a call on the link object needs a descriptor of its own, so
  // the same calls are made once while there are descriptors to spare.
  ASSERT_NE(K5InstanceLink(kInst), nullptr);
  (void)K5SetDataMode(kInst, false);
  // No descriptor left to open it with (root included): the limit is set to the lowest free one.
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const bool on = K5SetDataMode(kInst, true);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_FALSE(on);
  EXPECT_EQ(K5GetDataMode(kInst), 0);
  EXPECT_EQ(Rej(kInst).SmdrFile, -1);
  // With descriptors to spare it opens.
  EXPECT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 1);
}

TEST_F(K5Data, LumoSourceAsksForNoMoreThanTheBufferHolds) {
  UseLumo();
  UseManualTime();
  std::vector<std::uint8_t> data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  sim_.AddLumoData(data);
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 1);
  std::vector<std::uint8_t> buf(2048);
  ASSERT_EQ(K5ReadData(kInst, buf.data(), 2047), 2048u);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin()));
  const auto lines = sim_.LumoLines();
  EXPECT_EQ(lines, (std::vector<std::string>{"DATACNT", "DATACNT", "DATAGET2048"}));
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_FALSE(K5TcpConnected(kInst));

  // Nothing waiting: no DATAGET.
  peers::K5Sim empty;
  ASSERT_TRUE(empty.StartTcp());
  ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { r.LumoPort = empty.TcpPort(); }));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5ReadData(kInst, buf.data(), 2047), 0u);
  EXPECT_EQ(empty.LumoLines(), (std::vector<std::string>{"DATACNT", "DATACNT"}));
  K5CloseLinks(kInst);
  empty.Stop();

  // No service: the stream stays off.
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  sim_.Stop();
  ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { r.LumoPort = sim_.TcpPort(); }));
  EXPECT_FALSE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 0);
}

// The recorder's record buffer as its data stream, on each link that carries one.
class K5DataStream : public K5Data, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(K5DataStream, TheRecordersBufferFlowsAtItsPace) {
  const std::uint8_t kind = GetParam();
  if (kind == kLinkSerial) UseLoop(kInst);
  if (kind == kLinkUsb) UseUsb(kInst);
  if (kind == kLinkNetwork) UseTcp(kInst);
  UseManualTime();
  // Two lines of the exchange's call-data output, in data-frame records of up to 31 bytes.
  const std::string text =
      "05/03/24 14:07 201 0221234567 00:01:30\r\n05/03/24 14:09 202 0609876543 00:00:12\r\n";
  for (std::size_t at = 0; at < text.size(); at += 31) {
    const std::string piece = text.substr(at, 31);
    std::array<std::uint8_t, 32> rec{};
    rec[0] = static_cast<std::uint8_t>(0x20 | piece.size());
    std::copy(piece.begin(), piece.end(), rec.begin() + 1);
    Rec().AddRecord(rec);
  }
  // On the manual clock the recorder keeps its pace; the network side serves in real time, so
  // it hands everything over at once.
  const std::uint32_t pace = kind == kLinkNetwork ? 0 : 40;  // bytes a second
  Rec().SetStreamPace(pace);
  ASSERT_TRUE(K5SetDataMode(kInst, true)) << K5GetLinkStatus(kInst);
  EXPECT_EQ(K5GetDataMode(kInst), 1);
  ASSERT_TRUE(Rec().Streaming());
  const std::uint64_t t0 = clock_->TickMs();
  std::string got;
  std::vector<std::uint8_t> buf(2048);
  for (int i = 0; i < 200 && got.size() < text.size(); ++i) {
    const std::size_t n = K5ReadData(kInst, buf.data(), 2047);
    got.append(reinterpret_cast<const char*>(buf.data()), n);
    if (pace != 0) {
      EXPECT_LE(got.size(), pace * (clock_->TickMs() - t0) / 1000) << "ahead of its pace";
      clock_->Advance(250);
    }
  }
  EXPECT_EQ(got, text);
  if (pace != 0) {
    EXPECT_GE(clock_->TickMs() - t0, text.size() * 1000 / pace);
  }
  EXPECT_EQ(Rec().RecordCount(), 0u);
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_FALSE(Rec().Streaming());
  EXPECT_EQ(K5ReadData(kInst, buf.data(), 2047), 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, K5DataStream,
                         ::testing::Values(kLinkSerial, kLinkUsb, kLinkNetwork),
                         [](const auto& info) {
                           return std::string(info.param == kLinkSerial ? "Cable"
                                              : info.param == kLinkUsb  ? "Usb"
                                                                        : "Network");
                         });

TEST_F(K5Data, LumoZerosAreNothingAndAShortReplyDropsTheConnection) {
  UseManualTime();
  // A service that said 10 bytes wait, then holds fewer (another client took them): it answers
  // ten zero bytes and keeps its own. A second one cuts its reply short.
  ScriptedLinePeer zeros({{"DATACNT", "10\r\n"}, {"DATAGET10", std::string(10, '\0')}});
  ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    r.LinkKind = kLinkFile;
    r.FileMode = kFileModeLumo;
    r.LumoHost.SetRaw("127.0.0.1");
    r.LumoPort = static_cast<std::uint16_t>(std::stoi(zeros.Port()));
  }));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  std::vector<std::uint8_t> buf(2048, 0xEE);
  EXPECT_EQ(K5ReadData(kInst, buf.data(), 2047), 0u);
  EXPECT_EQ(zeros.Lines(), (std::vector<std::string>{"DATACNT", "DATACNT", "DATAGET10"}));
  EXPECT_TRUE(K5TcpConnected(kInst));
  ASSERT_TRUE(K5SetDataMode(kInst, false));

  ScriptedLinePeer cut({{"DATACNT", "10\r\n"}, {"DATAGET10", "ABCD"}});
  ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    r.LumoPort = static_cast<std::uint16_t>(std::stoi(cut.Port()));
  }));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  ASSERT_EQ(K5ReadData(kInst, buf.data(), 2047), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 4), "ABCD");
  // The rest of that reply may still come: the next request starts on a fresh connection.
  EXPECT_FALSE(K5TcpConnected(kInst));
  K5CloseLinks(kInst);
}

TEST_F(K5Data, TextCommandsToAnyHost) {
  UseManualTime();
  ScriptedLinePeer peer({{"DATACNT", "17\r\n"},
                         {"DATACNF", "1;9600;8;0\r\n"},
                         {"DATASET1;9600;8;0", "OK\r\n"},
                         {"DATASET2;4800;7;1", std::string(300, 'x') + "\r\n"}});
  EXPECT_EQ(K5DataCount(kInst, S("127.0.0.1"), S(peer.Port())).Raw(), "17");
  EXPECT_EQ(K5DataConfig(kInst, S("127.0.0.1"), S(peer.Port())).Raw(), "1;9600;8;0");
  EXPECT_EQ(K5DataSet(kInst, S("127.0.0.1"), S(peer.Port()), 1, 9600, 8, 0).Raw(), "OK");
  // A long answer is cut at 255 characters.
  EXPECT_EQ(K5DataSet(kInst, S("127.0.0.1"), S(peer.Port()), 2, 4800, 7, 1).Raw(),
            std::string(255, 'x'));
  EXPECT_EQ(peer.Lines(), (std::vector<std::string>{"DATACNT", "DATACNF", "DATASET1;9600;8;0",
                                                    "DATASET2;4800;7;1"}));
  // Unanswered: empty after the answer time.
  EXPECT_EQ(K5DataSet(kInst, S("127.0.0.1"), S(peer.Port()), 0, 0, 0, 0).Raw(), "");

  // Nobody listening, or no port at all: empty, and nothing waits for an answer.
  TcpListener closed;
  ASSERT_EQ(closed.Listen("127.0.0.1", 0), 0);
  const std::string dead = std::to_string(closed.LocalPort());
  closed.Close();
  EXPECT_EQ(K5DataCount(kInst, S("127.0.0.1"), S(dead)).Raw(), "");
  EXPECT_EQ(K5DataConfig(kInst, S("127.0.0.1"), S("port")).Raw(), "");
  EXPECT_EQ(K5DataCount(9, S("127.0.0.1"), S(peer.Port())).Raw(), "");
  K5CloseLinks(kInst);
}

TEST(K5DataLines, RequestLines) {
  EXPECT_EQ(K5DataCountLine(), "DATACNT");
  EXPECT_EQ(K5DataGetLine(2048), "DATAGET2048");
  EXPECT_EQ(K5DataConfigLine(), "DATACNF");
  EXPECT_EQ(K5DataSetLine(255, 4294967295u, 0, 9), "DATASET255;4294967295;0;9");
}

}  // namespace
}  // namespace orv::test
