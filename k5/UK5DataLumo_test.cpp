// The server's data client against a real Lumo engine of this tree on loopback (not a scripted
// peer): the same line protocol from both ends, DATACNT, then DATAGET for no more than was
// announced and no more than the buffer holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/USystemStatus.h"
#include "k5/UK5Data.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "lumo/ULumoCnf.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoRing.h"
#include "tests/support/K5LinkFixture.h"
#include "tests/support/LumoKit.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 2;

class K5DataWithLumo : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    SetSystemStopped(1);
    TLumoCnf c;
    LumoCnfDefaults(c, lumoDir_.path());
    c.Source = kSourceTcpServer;  // nothing collects: the test fills the ring itself
    c.Port = 0;
    ASSERT_TRUE(SaveLumoCnf(lumoDir_.path() + "Lumo1.K5P", c));
    TLumoEngineOptions o;
    o.programDir = lumoDir_.path();
    o.startupDir = lumoDir_.path();
    o.timings = FastTimings();
    o.changeFolder = false;
    engine_ = std::make_unique<TLumoEngine>(ring_, o);
    ASSERT_EQ(engine_->Start(), 0);
    ASSERT_NE(engine_->ListenPort(), 0);
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkFile;
      r.FileMode = kFileModeLumo;
      r.LumoHost.SetRaw("127.0.0.1");
      r.LumoPort = engine_->ListenPort();
    }));
  }
  void TearDown() override {
    K5CloseLinks(kInst);
    engine_.reset();
    K5LinkFixture::TearDown();
  }

  LogCollector log_;
  TempDir lumoDir_;
  TLumoRing ring_;
  std::unique_ptr<TLumoEngine> engine_;
};

TEST_F(K5DataWithLumo, EveryQueuedByteArrivesOnceInOrder) {
  // 5,000 bytes of call data for a 2,048-byte buffer: three requests, none above what waits.
  std::string data;
  for (int i = 0; data.size() < 5000; ++i) data += "CALL " + std::to_string(i) + " 0221234567\r\n";
  data.resize(5000);
  ASSERT_TRUE(ring_.WriteWhole(data.data(), static_cast<std::uint32_t>(data.size())));
  ASSERT_TRUE(K5SetDataMode(kInst, true));
  EXPECT_EQ(K5GetDataMode(kInst), 1);
  std::string got;
  std::vector<std::uint8_t> buf(2048);
  std::vector<std::size_t> reads;
  for (int i = 0; i < 10; ++i) {
    const std::size_t n = K5ReadData(kInst, buf.data(), buf.size() - 1);
    if (n == 0) break;
    reads.push_back(n);
    got.append(reinterpret_cast<const char*>(buf.data()), n);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{2048, 2048, 904}));
  EXPECT_EQ(got, data);
  EXPECT_EQ(ring_.Count(), 0u);
  // With nothing queued the client asks for nothing: Lumo's ring and the reads stay empty, and a
  // byte that arrives later is the next one read.
  EXPECT_EQ(K5ReadData(kInst, buf.data(), buf.size() - 1), 0u);
  ASSERT_TRUE(ring_.WriteWhole("X", 1));
  ASSERT_EQ(K5ReadData(kInst, buf.data(), buf.size() - 1), 1u);
  EXPECT_EQ(buf[0], 'X');
  ASSERT_TRUE(K5SetDataMode(kInst, false));
  EXPECT_FALSE(K5TcpConnected(kInst));
}

TEST_F(K5DataWithLumo, TheServiceAndItsConfigurationAnswerTheTextCommands) {
  const std::string port = std::to_string(engine_->ListenPort());
  ShortString<255> host, p;
  host.SetRaw("127.0.0.1");
  p.SetRaw(port);
  ASSERT_TRUE(ring_.WriteWhole("abc", 3));
  EXPECT_EQ(K5DataCount(kInst, host, p).Raw(), "3");
  EXPECT_EQ(K5DataConfig(kInst, host, p).Raw(), "0;0;0;0");
  EXPECT_EQ(K5DataSet(kInst, host, p, 1, 9600, 8, 0).Raw(), "OK");
}

}  // namespace
}  // namespace orv::test
