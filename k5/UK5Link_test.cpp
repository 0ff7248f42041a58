// The transports against the simulated recorder: the cable and the modem over a loop link on
// the manual clock, with a few cases on a pseudo-terminal for the serial port itself, TCP on
// loopback for the network module, the Lumo service's lines and the IP module's page, and the
// USB driver's requests through a recording device.
#include "k5/UK5Link.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>

#include "core/USettingsStore.h"
#include "tests/support/K5LinkFixture.h"
#include "k5/UK5Config.h"
#include "k5/UTCPConnect.h"
#include "platform/DeviceIo.h"
#include "k6/UK6Util.h"
#include "platform/SerialPort.h"
#include "platform/Socket.h"
#include "tests/support/PseudoTerminal.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 4;

class K5Link : public K5LinkFixture {};

// ---- The whole image over each wire

class K5LinkImage : public K5LinkFixture, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(K5LinkImage, ReadAndWriteTheWholeImage) {
  if (GetParam() == kLinkSerial)
    UseLoop(kInst);
  else
    UseTcp(kInst);
  std::vector<std::uint8_t> image(kK5MemSize, 0);
  ASSERT_TRUE(K5ReadConfig(kInst, image.data(), kK5AllBlocks)) << K5GetLinkStatus(kInst);
  EXPECT_EQ(image, sim_.Recorder().Image());

  std::vector<std::uint8_t> fresh(kK5MemSize);
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<std::uint8_t>(i * 13 + 1);
  ASSERT_TRUE(K5WriteConfig(kInst, fresh.data(), image.data(), false));
  std::vector<std::uint8_t> back(kK5MemSize, 0);
  ASSERT_TRUE(K5ReadConfig(kInst, back.data(), kK5AllBlocks));
  for (std::size_t b = 0; b < 144; ++b) {
    const auto& want = b == 132 ? image : fresh;  // the card block is never written
    EXPECT_TRUE(std::equal(back.begin() + b * 32, back.begin() + b * 32 + 32, want.begin() + b * 32))
        << "block " << b;
  }
  EXPECT_EQ(sim_.Recorder().CountCommand(0x10), 143);
}

INSTANTIATE_TEST_SUITE_P(Wires, K5LinkImage, ::testing::Values(kLinkSerial, kLinkNetwork),
                         [](const auto& info) {
                           return std::string(info.param == kLinkSerial ? "Serial" : "Tcp");
                         });

// ---- Serial cable

// The line settings the port was opened with, as the terminal reports them.
termios LineOf(const peers::K5Sim& sim) {
  termios t{};
  EXPECT_TRUE(sim.LineSettings(t));
  return t;
}

TEST_F(K5Link, CableAndModemLineSettings) {
  UseSerial(kInst);
  ASSERT_TRUE(K5Connect(kInst, false, nullptr));
  termios t = LineOf(sim_);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B57600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  ASSERT_TRUE(K5OpenComTerminal(kInst, kComNr));
  t = LineOf(sim_);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B1200));
  ASSERT_TRUE(K5OpenCom(kInst, kComNr, 57600, true, true, true, 8, kK5ParityNone));
  t = LineOf(sim_);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);  // the modem's CTS flow control
  // (A pseudo-terminal keeps 8 bits without parity whatever is asked, so framing is not seen.)
}

// The K6 unit's port, open at its speed, is the COM number the K5 setup dialog tries (its port
// test, "Szukaj", the SMDR terminal): the recorder's side finds it held, as if it were not there,
// and the unit's line keeps its speed and gets no byte.
TEST_F(K5Link, ExclusiveTheRecorderCannotTakeTheUnitsPort) {
  PseudoTerminal unitLine;
  ASSERT_FALSE(unitLine.path.empty());
  SetSerialKind(kInst, unitLine.path, false);
  const std::unique_ptr<TByteLink> unit = MakeK6SerialLink(unitLine.path);
  ASSERT_TRUE(unit->Open());
  EXPECT_FALSE(K5OpenCom(kInst, kComNr, 57600, false, false, false, 8, kK5ParityNone));
  EXPECT_FALSE(K5OpenComTerminal(kInst, kComNr));
  std::uint8_t buf[32];
  EXPECT_FALSE(K5SendCommand(kInst, 0x22, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrOpen);
  std::uint32_t baud = 0;
  ASSERT_EQ(SerialSpeedOf(unitLine.master, baud), 0);  // the master side reports its slave's line
  EXPECT_EQ(baud, 921600u);
  pollfd p{unitLine.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "a byte reached the unit";
  unit->Close();
  EXPECT_TRUE(K5OpenCom(kInst, kComNr, 57600, false, false, false, 8, kK5ParityNone));
}

TEST_F(K5Link, SerialFrameOnTheWireAndPortByNumber) {
  UseSerial(kInst);
  Rej(kInst).NrSecOut = 7;
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, 0x22, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(sim_.Recorder().Requests().at(0), Bytes({0xD5, 0x00, 0x22, 0x00, 0x07, 0x53}));
  EXPECT_TRUE(K5ComOpen(kInst));
  EXPECT_NE(Rej(kInst).hK5ComPort, kInvalidHandle);
  // CloseAfter closes the port; the next exchange opens it again.
  ASSERT_TRUE(K5SendCommand(kInst, 0x22, 0, 0, 32, nullptr, buf, 32, true, false));
  EXPECT_FALSE(K5ComOpen(kInst));
  EXPECT_EQ(Rej(kInst).hK5ComPort, kInvalidHandle);
  // A port number without an entry maps to a ttyS device, which is not the recorder.
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.ComNr = 200; }));
  EXPECT_FALSE(K5SendCommand(kInst, 0x22, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrOpen);
}

TEST_F(K5Link, SerialSilenceAndCutReplyTimeOutOnTheClock) {
  UseLoop(kInst);
  std::uint8_t buf[32];
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1);
  const auto t0 = clock_->TickMs();
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 1, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
  EXPECT_GE(clock_->TickMs() - t0, kK5SerialAnswerTimeoutMs);
  EXPECT_LT(clock_->TickMs() - t0, kK5SerialAnswerTimeoutMs + 10);
  sim_.Recorder().SetFault(peers::K5SimFault::Cut, 1);
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 1, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
  EXPECT_TRUE(K5ComOpen(kInst));  // without CloseAfter the cable stays open
}

TEST_F(K5Link, StaleBytesAreDiscardedBeforeARequest) {
  UseLoop(kInst);
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false));
  // A reply that comes after its wait ran out is still on the line when the next request goes:
  // that exchange must not read it as its own.
  sim_.Recorder().SetDelayMs(kK5SerialAnswerTimeoutMs + 100);
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 1, 0, 32, nullptr, buf, 32, false, false));
  sim_.Recorder().SetDelayMs(0);
  clock_->Advance(200);
  // The fresh reply is read, not the late one (that would fail its echo, -7); only its sequence
  // number is one on from what was expected, since the late reply took one: the next resyncs.
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 2, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrSequence);
  EXPECT_TRUE(K5SendCommand(kInst, 0x20, 2, 0, 32, nullptr, buf, 32, false, false))
      << K5GetLinkStatus(kInst);
  EXPECT_TRUE(std::equal(buf, buf + 32, sim_.Recorder().Image().begin() + 2 * 32));
}

TEST_F(K5Link, ModemRepliesAreGivenFiveSeconds) {
  UseLoop(kInst, true);
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false))
      << K5GetLinkStatus(kInst);
  // A reply 4.9 s late still counts on the modem (the cable gives 0.5 s) ...
  sim_.Recorder().SetDelayMs(kK5ModemAnswerTimeoutMs - 100);
  auto t0 = clock_->TickMs();
  EXPECT_TRUE(K5SendCommand(kInst, 0x20, 1, 0, 32, nullptr, buf, 32, false, false))
      << K5GetLinkStatus(kInst);
  EXPECT_EQ(clock_->TickMs() - t0, kK5ModemAnswerTimeoutMs - 100);
  // ... and silence ends the exchange after exactly those five seconds, without hanging up.
  sim_.Recorder().SetDelayMs(0);
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1);
  t0 = clock_->TickMs();
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 2, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
  EXPECT_EQ(clock_->TickMs() - t0, kK5ModemAnswerTimeoutMs);
  EXPECT_TRUE(K5ComOpen(kInst));
  EXPECT_TRUE(sim_.Carrier());
}

// ---- PC modem

TEST_F(K5Link, ModemDialsAndThenCarriesFrames) {
  UseSerial(kInst, true);
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 3, 0, 32, nullptr, buf, 32, false, false))
      << K5GetLinkStatus(kInst);
  EXPECT_EQ(sim_.ModemCommands(),
            (std::vector<std::string>{"AT", "ATI1", "ATZ", "ATE0V1", "ATDT0221234567"}));
  EXPECT_TRUE(sim_.Carrier());
  EXPECT_TRUE(K5ModemCarrier(kInst));
  bool dcd = false, dsr = false, cts = false, ring = true;
  K5GetModemLines(kInst, dcd, dsr, cts, ring);
  EXPECT_TRUE(dcd && dsr && cts);
  EXPECT_FALSE(ring);
  EXPECT_NE(K5GetModemLog(kInst).find("CONNECT 57600"), std::string::npos);
  // With the carrier up the next exchange dials no more; once it drops, it dials again.
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 4, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(sim_.ModemCommands().size(), 5u);
  sim_.HangUp();
  EXPECT_FALSE(K5ModemCarrier(kInst));
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 5, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(sim_.ModemCommands().size(), 10u);
  K5CloseLinks(kInst);
  K5GetModemLines(kInst, dcd, dsr, cts, ring);
  EXPECT_FALSE(dcd || dsr || cts || ring);  // a closed port has no lines
}

TEST_F(K5Link, DialFailures) {
  struct Case {
    const char* name;
    peers::K5SimModemOptions options;
    bool abort;
  };
  const Case cases[] = {
      {"busy", {"BUSY\r\n", false}, false},
      {"no carrier", {"NO CARRIER\r\n", false}, false},
      {"silent modem", {"", true}, false},
      {"operator abort", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers::K5Sim sim;
    UseLoop(kInst, true, c.options, &sim);
    K5SetModemBrk(kInst, c.abort);
    EXPECT_FALSE(K5ModemDial(kInst));
    EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrDial);
    EXPECT_FALSE(K5ComOpen(kInst));
    EXPECT_FALSE(sim.Carrier());
    if (c.abort) {
      EXPECT_TRUE(sim.ModemCommands().empty());
    }
    K5SetModemBrk(kInst, false);
    SetLinkWaitHook(nullptr);
    clock_.reset();
    K5CloseLinks(kInst);
  }
}

TEST_F(K5Link, ModemExchangeAnswers) {
  UseLoop(kInst, true);
  EXPECT_EQ(K5ModemExchange(kInst, "", nullptr, 255, 100, true), kK5ModemNone);
  EXPECT_TRUE(sim_.ModemCommands().empty());
  std::string response;
  EXPECT_EQ(K5ModemExchange(kInst, "ATI1", &response, 255, 1000, true), kK5ModemOk);
  EXPECT_EQ(response, "K5 SIM MODEM\r\nOK\r\n");
  EXPECT_EQ(K5GetLinkStatus(kInst), 0);
  EXPECT_EQ(K5GetModemLog(kInst), response);
  // The modem log never grows past 8,192 characters: reaching them empties it.
  ASSERT_TRUE(SetK5BufRS232(kInst, std::string(8186, 'x')));
  EXPECT_EQ(K5ModemExchange(kInst, "AT", &response, 255, 1000, false), kK5ModemOk);
  EXPECT_EQ(K5GetModemLog(kInst).size(), 8190u);
  EXPECT_EQ(K5ModemExchange(kInst, "AT", &response, 255, 1000, false), kK5ModemOk);
  EXPECT_EQ(K5GetModemLog(kInst).size(), 0u);
  // "ERROR" CR LF is none of the six answers: the wait runs to its time-out.
  UseManualTime();
  EXPECT_EQ(K5ModemExchange(kInst, "XYZ", &response, 3, 1000, false), kK5ModemNone);
  EXPECT_EQ(response, "ERR");
  EXPECT_EQ(K5ModemCommand(kInst, kK5ModemAnswerMode), kK5ModemOk);
  const auto cmds = sim_.ModemCommands();
  EXPECT_EQ(cmds.back(), "ATS0=1");
}

TEST_F(K5Link, VerifyDeviceIdComparesTheModemPassword) {
  UseLoop(kInst, true);
  auto image = sim_.Recorder().Image();
  std::memcpy(image.data() + kK5ModemPassword, "SEKRET01", 8);
  sim_.Recorder().SetImage(image);
  std::uint8_t block[32];
  std::memcpy(block, image.data() + 135 * 32, 32);
  ASSERT_TRUE(K5WriteImageBlock(kInst, 135, block));
  EXPECT_TRUE(K5VerifyDeviceId(kInst));
  block[kK5ModemPassword % 32] ^= 1;
  ASSERT_TRUE(K5WriteImageBlock(kInst, 135, block));
  EXPECT_FALSE(K5VerifyDeviceId(kInst));
}

// ---- USB driver requests

struct RecordingDevice {
  std::mutex mutex;
  std::vector<std::array<std::uint8_t, 5>> requests;
  std::vector<std::vector<std::uint8_t>> answers;  // handed out to read requests in turn
  bool refuse = false;
};

class RecordingUsb final : public IDevice {
 public:
  explicit RecordingUsb(std::shared_ptr<RecordingDevice> d) : d_(std::move(d)) {}
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    std::lock_guard<std::mutex> l(d_->mutex);
    EXPECT_EQ(code, 0x808u);
    EXPECT_EQ(inLen, 5u);
    std::array<std::uint8_t, 5> r{};
    std::memcpy(r.data(), in, 5);
    d_->requests.push_back(r);
    returned = 0;
    if (d_->refuse) return false;
    if (in[0] == kK5UsbRead) {
      EXPECT_EQ(outLen, 128u);
      if (!d_->answers.empty()) {
        const auto a = d_->answers.front();
        d_->answers.erase(d_->answers.begin());
        std::memcpy(out, a.data(), a.size());
        returned = a.size();
      }
    }
    return true;
  }

 private:
  std::shared_ptr<RecordingDevice> d_;
};

class K5LinkUsb : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    auto d = dev_;
    RegisterDevice(kK5UsbDeviceName, [d] { return std::make_unique<RecordingUsb>(d); });
    SetKind(kInst, kLinkUsb);
    UseManualTime();
    ASSERT_TRUE(K5OpenUsb(kInst));
  }
  void TearDown() override {
    K5LinkFixture::TearDown();
    RegisterDevice(kK5UsbDeviceName, nullptr);
  }
  std::shared_ptr<RecordingDevice> dev_ = std::make_shared<RecordingDevice>();
};

TEST_F(K5LinkUsb, WritesGoInChunksOfThree) {
  const std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(K5UsbWrite(kInst, ten, 10, false), 10u);
  const std::vector<std::array<std::uint8_t, 5>> want10 = {
      {3, 3, 1, 2, 3}, {5, 3, 4, 5, 6}, {5, 3, 7, 8, 9}, {4, 1, 10, 0, 0}};
  EXPECT_EQ(dev_->requests, want10);
  dev_->requests.clear();
  EXPECT_EQ(K5UsbWrite(kInst, ten, 5, true), 5u);
  const std::vector<std::array<std::uint8_t, 5>> want5 = {{8, 3, 1, 2, 3}, {4, 2, 4, 5, 0}};
  EXPECT_EQ(dev_->requests, want5);
  dev_->requests.clear();
  EXPECT_EQ(K5UsbWrite(kInst, ten, 3, false), 3u);  // one last chunk only
  EXPECT_EQ(dev_->requests.at(0)[0], kK5UsbLastChunk);
  dev_->refuse = true;
  EXPECT_EQ(K5UsbWrite(kInst, ten, 10, false), 0u);
  EXPECT_FALSE(K5UsbReset(kInst));
}

TEST_F(K5LinkUsb, ReadKeepsOnlyUsableAnswers) {
  dev_->answers = {
      Bytes({0}),                   // nothing
      Bytes({3, 0xA, 0xB, 0xC}),    // three bytes
      Bytes({53, 1, 2, 3}),         // a count above 52
      Bytes({2}),                   // one byte returned only
      Bytes({2, 0xD, 0xE}),
  };
  std::uint8_t buf[64] = {};
  EXPECT_EQ(K5UsbReadFrame(kInst, buf, sizeof buf, 500, 5), 5u);
  EXPECT_EQ(Bytes({0xA, 0xB, 0xC, 0xD, 0xE}), std::vector<std::uint8_t>(buf, buf + 5));
  // Never beyond the buffer.
  dev_->answers = {Bytes({4, 1, 2, 3, 4}), Bytes({4, 5, 6, 7, 8})};
  std::uint8_t small[6] = {};
  EXPECT_EQ(K5UsbReadFrame(kInst, small, sizeof small, 500, 38), 6u);
  EXPECT_EQ(small[5], 6);
}

TEST_F(K5LinkUsb, FirstReadWaitsForTheFrameToArrive) {
  EXPECT_EQ(K5UsbFirstWaitMs(12), 7u);
  EXPECT_EQ(K5UsbFirstWaitMs(38), 12u);
  EXPECT_EQ(K5UsbFirstWaitMs(39), 0u);
  waits_.clear();
  std::uint8_t buf[64];
  EXPECT_EQ(K5UsbReadFrame(kInst, buf, sizeof buf, 100, 12), 0u);
  ASSERT_FALSE(waits_.empty());
  EXPECT_EQ(waits_.front(), 7u);
  waits_.clear();
  dev_->requests.clear();
  EXPECT_EQ(K5UsbReadFrame(kInst, buf, sizeof buf, 0, 39), 0u);
  EXPECT_TRUE(waits_.empty() || waits_.front() != 7u);
  EXPECT_EQ(dev_->requests.size(), 1u);  // no time-out: one read request
}

// ---- TCP

TEST_F(K5Link, TcpConnectKeepsOrReplacesTheConnection) {
  UseTcp(kInst);
  const std::string port = std::to_string(sim_.TcpPort());
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", port));
  const int fd = Rej(kInst).TCPConnect->Fd();
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", port));
  EXPECT_EQ(Rej(kInst).TCPConnect->Fd(), fd);
  peers::K5Sim other;
  ASSERT_TRUE(other.StartTcp());
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", std::to_string(other.TcpPort())));
  EXPECT_EQ(Rej(kInst).TCPConnect->RemotePort, std::to_string(other.TcpPort()));
  // A port nobody listens on: not connected, and no error escapes.
  TcpListener closed;
  ASSERT_EQ(closed.Listen("127.0.0.1", 0), 0);
  const std::string dead = std::to_string(closed.LocalPort());
  closed.Close();
  EXPECT_FALSE(K5TcpConnectTo(kInst, "127.0.0.1", dead));
  K5CloseLinks(kInst);
  other.Stop();
}

TEST_F(K5Link, NetworkFailuresDropTheConnection) {
  UseTcp(kInst);
  std::uint8_t buf[32];
  // NoReply: the frame goes out, nothing is awaited, and the exchange reports no reply.
  EXPECT_FALSE(K5SendCommand(kInst, 0x7E, 0, 0, 0, nullptr, buf, 32, false, true));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrNoReply);
  EXPECT_FALSE(K5TcpConnected(kInst));
  UseManualTime();
  sim_.Recorder().SetFault(peers::K5SimFault::Cut, 1);
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
  EXPECT_FALSE(K5TcpConnected(kInst));
  sim_.Recorder().SetFault(peers::K5SimFault::BadChecksum, 1);
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrChecksum);
  EXPECT_FALSE(K5TcpConnected(kInst));
  // A module that is not there: nothing sent, the wait finds no connection.
  sim_.Stop();
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
}

TEST_F(K5Link, NetworkSequenceMismatchFailsOnceAndKeepsTheConnection) {
  UseTcp(kInst);
  UseManualTime();
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 0, 0, 32, nullptr, buf, 32, false, false));
  ASSERT_TRUE(Rej(kInst).SecSync);
  const std::uint8_t expected = Rej(kInst).NrSecIn;
  sim_.Recorder().SetFault(peers::K5SimFault::WrongSequence, 1);
  EXPECT_FALSE(K5SendCommand(kInst, 0x20, 1, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrSequence);
  EXPECT_FALSE(Rej(kInst).SecSync);
  // Unlike every other failure on the network, a mismatch keeps the connection: the next reply
  // resynchronises, one number on from the one that jumped.
  EXPECT_TRUE(K5TcpConnected(kInst));
  ASSERT_TRUE(K5SendCommand(kInst, 0x20, 2, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_TRUE(Rej(kInst).SecSync);
  EXPECT_EQ(Rej(kInst).NrSecIn, static_cast<std::uint8_t>(expected + 2));
  // The retry of the ordinary commands rides over a mismatch on its second attempt.
  sim_.Recorder().SetFault(peers::K5SimFault::WrongSequence, 1);
  EXPECT_TRUE(K5SendCommandRetry(kInst, K5CommandTries, 0x20, 3, 0, 32, nullptr, buf, 32, false));
  EXPECT_EQ(sim_.Recorder().CountCommand(0x20), 5);
}

TEST_F(K5Link, LumoLinesAndRawBytes) {
  UseTcp(kInst);
  sim_.AddLumoData(Bytes({1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", std::to_string(sim_.TcpPort())));
  const std::string cnt = "DATACNT\r\n";
  ASSERT_EQ(K5TcpSend(kInst, cnt.data(), cnt.size()), 9);
  EXPECT_EQ(K5TcpReadLn(kInst, 2000, "\r\n"), "7");
  const std::string get = "DATAGET5\r\nDATACNT\r\n";
  ASSERT_EQ(K5TcpSend(kInst, get.data(), get.size()), static_cast<long>(get.size()));
  std::uint8_t buf[16] = {};
  EXPECT_EQ(K5TcpReadBuf(kInst, 2000, buf, 5), 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 5), Bytes({1, 2, 3, 4, 5}));
  // The bytes after a line's terminator stay in the socket for the next read.
  EXPECT_EQ(K5TcpReadLn(kInst, 2000, "\r\n"), "2");
  EXPECT_EQ(sim_.LumoLines(), (std::vector<std::string>{"DATACNT", "DATAGET5", "DATACNT"}));
}

TEST_F(K5Link, LineTerminatorSplitAcrossPieces) {
  TcpListener l;
  ASSERT_EQ(l.Listen("127.0.0.1", 0), 0);
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", std::to_string(l.LocalPort())));
  TcpSocket peer = l.Accept(2000);
  ASSERT_TRUE(peer.Valid());
  auto send = [&](const std::string& s) {
    ASSERT_TRUE(peer.SendText(s, 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  std::thread t([&] {
    send("HTTP/1.1 ");
    send("200 OK\r");
    send("\nrest");
  });
  EXPECT_EQ(K5TcpReadLn(kInst, 2000, "\r\n"), "HTTP/1.1 200 OK");
  t.join();
  std::uint8_t buf[8];
  EXPECT_EQ(K5TcpReadBuf(kInst, 1000, buf, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "rest");
  // A partial line whose wait runs out is thrown away.
  UseManualTime();
  ASSERT_TRUE(peer.SendText("half", 1000));
  EXPECT_EQ(K5TcpReadLn(kInst, 300, "\r\n"), "");
}

TEST_F(K5Link, IpModuleSearch) {
  UseTcp(kInst);
  SetK5IpModuleSearchTarget("127.0.0.1", std::to_string(sim_.TcpPort()));
  Z5ErModuleInfo info;
  ASSERT_TRUE(K5Connect(kInst, true, &info));
  EXPECT_EQ(info.Address.Get(), "192.168.1.50");
  EXPECT_EQ(info.Port.Get(), "9000");
  EXPECT_EQ(info.Text.Get(),
            "Odnaleziono moduł Z5ER\rMAC:\t00:11:22:33:44:55\rIP:\t192.168.1.50\rMaska:\t"
            "255.255.255.0\rBrama:\t192.168.1.1\rDhcp:\tNie\rNazwa:\tZ5ER-01\rPort:\t9000");
  EXPECT_FALSE(K5TcpConnected(kInst));

  sim_.SetModulePage({"mac", "10.0.0.9", "m", "g", "Tak", "recorder7", "9100", "a", "b"});
  ASSERT_TRUE(K5Connect(kInst, true, &info));
  EXPECT_EQ(info.Address.Get(), "recorder7");
  // A page one line short fails, and without an Info record nothing is searched.
  sim_.SetModulePage({"mac", "10.0.0.9", "m", "g", "Tak", "recorder7", "9100", "a"});
  UseManualTime();
  EXPECT_FALSE(K5Connect(kInst, true, &info));
  EXPECT_FALSE(K5Connect(kInst, true, nullptr));
  SetK5IpModuleSearchTarget(kK5IpModuleFactoryName, kK5IpModuleHttpPort);
}

TEST_F(K5Link, ConnectByKind) {
  SetKind(kInst, kLinkFile);
  EXPECT_TRUE(K5Connect(kInst, false, nullptr));
  SetKind(kInst, kLinkCard);
  EXPECT_TRUE(K5Connect(kInst, false, nullptr));
  SetKind(kInst, kLinkUsb);
  EXPECT_FALSE(K5Connect(kInst, false, nullptr));  // no driver
  sim_.RegisterUsb();
  EXPECT_TRUE(K5Connect(kInst, false, nullptr));
  EXPECT_TRUE(K5Connect(kInst, false, nullptr));  // already open
  UseTcp(kInst);
  EXPECT_TRUE(K5Connect(kInst, false, nullptr));
  EXPECT_TRUE(K5TcpConnected(kInst));
  K5CloseLinks(kInst);
  EXPECT_FALSE(K5TcpConnected(kInst));
  EXPECT_FALSE(K5UsbOpen(kInst));
  EXPECT_EQ(K5GetLinkStatus(9), 0);
  EXPECT_FALSE(K5Connect(9, false, nullptr));
}

TEST(K5LinkText, PrintableChar) {
  EXPECT_EQ(K5PrintableChar('\x1F'), '.');
  EXPECT_EQ(K5PrintableChar(' '), ' ');
  EXPECT_EQ(K5PrintableChar('A'), 'A');
  EXPECT_EQ(K5PrintableChar('\xB9'), '\xB9');
}

}  // namespace
}  // namespace orv::test
