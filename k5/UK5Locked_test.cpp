// The locked interface: arguments from outside are checked before they reach a routine, the
// lock is free again after a routine throws, and two callers never share a link at once.
#include "k5/UK5Locked.h"

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/USettingsStore.h"
#include "tests/support/K5LinkFixture.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Config.h"
#include "k5/UUDPClient.h"
#include "platform/Socket.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 1;

bool LockFreeFromAnotherThread() {
  return std::async(std::launch::async, [] {
           if (!K5AccessLock().try_lock()) return false;
           K5AccessLock().unlock();
           return true;
         })
      .get();
}

class K5Locked : public K5LinkFixture {
 protected:
  peers::K5SimRecorder& Rec() { return sim_.Recorder(); }
};

TEST_F(K5Locked, ArgumentsFromOutsideAreChecked) {
  UseUsb(kInst);
  UseManualTime();
  std::array<std::uint8_t, 4608> image{};
  std::array<std::uint8_t, 64> small{};
  K5BufferState st;
  std::uint32_t freeRecs = 7, used = 7;
  std::string version = "x", serial = "x";
  for (std::uint8_t inst : {std::uint8_t{9}, std::uint8_t{255}}) {
    EXPECT_FALSE(LockedK5ReadBufferState(inst, st)) << int{inst};
    EXPECT_FALSE(LockedK5ReadConfig(inst, image.data(), image.size(), 0));
    EXPECT_FALSE(LockedK5SetDataMode(inst, true));
    EXPECT_EQ(LockedK5GetDataMode(inst), 0);
    EXPECT_EQ(LockedK5ReadData(inst, image.data(), image.size(), 100), 0u);
    EXPECT_EQ(LockedK5GetLinkStatus(inst), kK5ErrOpen);
    EXPECT_EQ(LockedK5CardSpace(inst, freeRecs, used), -1);
    EXPECT_EQ(freeRecs + used, 0u);
    EXPECT_FALSE(LockedK5CheckFirmware(inst, version, serial));
    EXPECT_TRUE(version.empty());
    EXPECT_FALSE(LockedK5FormatCard(inst));
    EXPECT_EQ(LockedK5DataCount(inst, "127.0.0.1", "1"), "");
    EXPECT_EQ(LockedK5ModemCommand(inst, 0), kK5ModemNone);
    EXPECT_EQ(LockedK5GetModemLog(inst), "");
    LockedK5FlashDump(inst, true);
    LockedK5FirmwareUpdate(inst, true);
    LockedK5CloseLinks(inst);
  }
  // Buffers smaller than what the routine fills are refused before any frame goes out.
  EXPECT_FALSE(LockedK5ReadConfig(kInst, image.data(), image.size() - 1, 0));
  EXPECT_FALSE(LockedK5ReadConfig(kInst, image.data(), image.size(), 144));
  EXPECT_FALSE(LockedK5WriteConfig(kInst, image.data(), nullptr, image.size(), true));
  EXPECT_FALSE(LockedK5ReadPorts(kInst, small.data(), 63));
  EXPECT_FALSE(LockedK5ReadIdentity(kInst, small.data(), small.size()));
  EXPECT_FALSE(LockedK5ReadErrorBlock(kInst, small.data(), 31));
  EXPECT_EQ(LockedK5ReadCom(kInst, image.data(), 2047), 0u);
  EXPECT_FALSE(LockedK5SendCommand(kInst, kK5CmdWriteConfig, 0, 32, 0, small.data(), 31, nullptr,
                                   0, false, false));
  EXPECT_EQ(LockedK5ReadData(kInst, small.data(), small.size(), small.size()), 0u);
  EXPECT_EQ(LockedK5UdpBroadcast(small.data(), small.size(), 65, kK5IpModuleUdpPort), -1);
  EXPECT_EQ(LockedK5UdpBroadcast(nullptr, 0, 0, kK5IpModuleUdpPort), -1);
  EXPECT_TRUE(Rec().Requests().empty());

  // In range, the same calls do their work.
  EXPECT_TRUE(LockedK5ReadConfig(kInst, image.data(), image.size(), 5));
  EXPECT_TRUE(LockedK5ReadPorts(kInst, small.data(), 64));
  EXPECT_TRUE(LockedK5SendCommand(kInst, kK5CmdWriteConfig, 0, 32, 0, image.data(), 32, nullptr,
                                  0, false, false));
  EXPECT_TRUE(LockedK5ReadBufferState(kInst, st));
  EXPECT_EQ(st.Capacity, peers::kK5SimCapacity);
  EXPECT_TRUE(LockedK5CheckFirmware(kInst, version, serial));
  EXPECT_EQ(version, "V4.2.07 ");
  EXPECT_EQ(serial, "K5000123");
  EXPECT_EQ(LockedK5GetLinkStatus(kInst), kK5LinkOk);
}

TEST_F(K5Locked, LockIsFreeAfterARoutineThrows) {
  UseTcp(kInst);
  ASSERT_TRUE(K5TcpConnectTo(kInst, "127.0.0.1", std::to_string(sim_.TcpPort())));
  Rej(kInst).Smdr = 1;
  SetLinkWaitHook([](int, std::uint32_t) -> int { throw std::runtime_error("link gone"); });
  std::uint8_t buf[64];
  EXPECT_THROW((void)LockedK5ReadData(kInst, buf, sizeof buf, sizeof buf - 1), std::runtime_error);
  EXPECT_TRUE(LockFreeFromAnotherThread());
  SetLinkWaitHook(nullptr);
  Rej(kInst).Smdr = 0;
}

TEST_F(K5Locked, WrapperHoldsTheLockForTheWholeRoutine) {
  UseUsb(kInst);
  UseManualTime();
  // While a long routine runs (here, a wait inside the flash dump), no other thread gets in.
  std::atomic<int> checks{0};
  std::atomic<int> held{0};
  std::atomic<int> waits{0};
  SetLinkWaitHook([&](int, std::uint32_t ms) {
    // The driver is asked again every millisecond: looking from another thread at every tenth
    // wait is enough to see the lock held throughout.
    if (waits++ % 10 == 0) {
      ++checks;
      if (!LockFreeFromAnotherThread()) ++held;
    }
    clock_->Advance(ms);
    return 0;
  });
  LockedK5FlashDump(kInst, true);
  EXPECT_GT(checks.load(), 0);
  EXPECT_EQ(held.load(), checks.load());
  EXPECT_TRUE(LockFreeFromAnotherThread());
}

TEST_F(K5Locked, BroadcastPassesTheCallersPort) {
  UdpSocket module;
  ASSERT_EQ(module.Bind("127.0.0.1", 0), 0);
  SetK5UdpBroadcastTarget("127.0.0.1", module.LocalPort());
  ASSERT_EQ(LockedK5UdpCreate(), 0);
  const std::uint8_t req[2] = {0x21, 0x42};
  EXPECT_EQ(LockedK5UdpBroadcast(req, sizeof req, 2, module.LocalPort()), 2);
  char got[8];
  std::string from;
  std::uint16_t fromPort = 0;
  ASSERT_EQ(module.RecvFrom(got, sizeof got, 1000, &from, &fromPort), 2);
  ASSERT_EQ(module.SendTo("ans", 3, from, fromPort), 3);
  std::uint8_t buf[16] = {};
  EXPECT_EQ(LockedK5UdpRead(buf, sizeof buf, 3, 16, 1000), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "ans");
  EXPECT_EQ(LockedK5UdpFree(), 0);
  EXPECT_EQ(LockedK5UdpRead(buf, sizeof buf, 3, 16, 10), -1);
  SetK5UdpBroadcastTarget(kK5UdpBroadcastAddress, kK5IpModuleUdpPort);
}

class K5LockedConcurrency : public K5LinkFixture {};

TEST_F(K5LockedConcurrency, TwoCallersNeverInterleaveOnOneLink) {
  // Two threads use the same instance's USB link through different wrappers: one reads the
  // card header with memory frames, the other the buffer state with command frames. A mixed
  // exchange would garble the simulated driver's request and fail; the lock keeps them whole.
  UseUsb(kInst);
  std::vector<std::uint8_t> header(512, 0);
  header[8] = 0x58;
  header[9] = 0x1B;
  header[12] = header[16] = 0xE1;
  header[13] = header[17] = 0x05;
  sim_.Recorder().SetCardBlock(545, header);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  SetLinkWaitHook([&](int, std::uint32_t) {
    const int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::yield();
    --inside;
    return 0;
  });
  std::atomic<int> ok{0};
  std::thread a([&] {
    for (int i = 0; i < 30; ++i) {
      std::uint32_t f = 0, u = 0;
      if (LockedK5CardSpace(kInst, f, u) == 1 && f == (7000u - 1505u) * 16u) ++ok;
    }
  });
  std::thread b([&] {
    for (int i = 0; i < 30; ++i) {
      K5BufferState st;
      if (LockedK5ReadBufferState(kInst, st) && st.Capacity == peers::kK5SimCapacity) ++ok;
    }
  });
  a.join();
  b.join();
  SetLinkWaitHook(nullptr);
  EXPECT_EQ(ok.load(), 60);
  EXPECT_LE(most.load(), 1);
}

TEST_F(K5LockedConcurrency, ModemBreakReachesADialThatHoldsTheLock) {
  // The recorder's modem takes the AT commands but never answers the dial: the dial would wait
  // two minutes, holding K5AccessLock all the while.
  UseSerial(kInst, true, peers::K5SimModemOptions{"", false});
  std::atomic<bool> done{false};
  bool connected = true;
  std::thread dial([&] {
    connected = LockedK5Connect(kInst, false, nullptr);
    done = true;
  });
  auto dialling = [&] {
    for (const auto& c : sim_.ModemCommands())
      if (c.rfind("ATDT", 0) == 0) return true;
    return false;
  };
  for (int i = 0; i < 1000 && !dialling(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(dialling());
  EXPECT_FALSE(LockFreeFromAnotherThread());
  const auto t0 = std::chrono::steady_clock::now();
  LockedK5SetModemBreak(kInst, true);
  // It did not wait for the lock, and the dial sees it within one half-second slice.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  while (!done && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(done.load());
  dial.join();
  EXPECT_FALSE(connected);
  EXPECT_EQ(LockedK5GetLinkStatus(kInst), kK5ErrDial);
  EXPECT_FALSE(K5ComOpen(kInst));
  LockedK5SetModemBreak(kInst, false);
}

}  // namespace
}  // namespace orv::test
