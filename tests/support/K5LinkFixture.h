#pragma once
// What the K5 link tests share: a data folder whose ports.map points COM 3 at the simulated
// recorder (over a loop link in this process, or its pseudo-terminal), fresh instance records,
// and a wait that steps a manual clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "k5/UK5Boot.h"
#include "k5/UK5Command.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "core/UTypy.h"
#include "platform/SerialLink.h"
#include "tests/peers/K5Sim.h"
#include "tests/support/LoopLink.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

inline constexpr std::uint8_t kComNr = 3;
// The device COM 3 names when it leads to a loop link: no such file exists.
inline constexpr char kLoopDevice[] = "/dev/k5-loop-link";

class K5LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::filesystem::current_path();
    ASSERT_TRUE(LoadWorkFolderFrom(dir_.path()));
    InitK5InstanceStates();
    ClearK5InstTable();
  }

  void TearDown() override {
    for (std::uint8_t i = 0; i < kK5InstCount; ++i) K5CloseLinks(i);
    SetLinkWaitHook(nullptr);
    SetK5ComPortHook(nullptr);
    SetK5FirmwareFolder("");
    sim_.Stop();
    FreeK5InstanceStates();
    clock_.reset();
    std::filesystem::current_path(cwd_);
  }

  void SetKind(std::uint8_t inst, std::uint8_t kind) {
    ASSERT_TRUE(UpdateK5InstRec(inst, [&](TK5InstRec& r) { r.LinkKind = kind; }));
  }

  void UseUsb(std::uint8_t inst, std::size_t chunk = 52) {
    sim_.RegisterUsb(chunk);
    SetKind(inst, kLinkUsb);
  }

  // The cable (or the PC modem) to the simulated recorder over its pseudo-terminal, in real time.
  void UseSerial(std::uint8_t inst, bool modem = false, peers::K5SimModemOptions options = {},
                 peers::K5Sim* sim = nullptr) {
    if (sim == nullptr) sim = &sim_;
    ASSERT_TRUE(sim->StartSerial(modem, options));
    SetSerialKind(inst, sim->DevicePath(), modem);
  }

  // The same over a loop link in this process, on the manual clock: COM 3 leads to the simulated
  // recorder's line; any other port number is a real device (absent here).
  void UseLoop(std::uint8_t inst, bool modem = false, peers::K5SimModemOptions options = {},
               peers::K5Sim* sim = nullptr) {
    if (sim == nullptr) sim = &sim_;
    const std::shared_ptr<peers::K5SimLine> line = sim->StartLine(modem, std::move(options));
    loop_ = std::make_shared<LoopState>();
    loop_->peer = [line](const std::uint8_t* d, std::size_t n) { return line->Feed(d, n); };
    loop_->unasked = [line] { return line->Unasked(); };
    loop_->delayMs = [rec = &sim->Recorder()] { return rec->DelayMs(); };
    if (modem) loop_->lines = [line] { return line->Lines(); };
    SetK5ComPortHook([loop = loop_](std::uint8_t, const TSerialLinkOptions& o)
                         -> std::unique_ptr<TByteLink> {
      if (o.path == kLoopDevice) return std::make_unique<LoopLink>(loop);
      return std::make_unique<TSerialLink>(o);
    });
    SetSerialKind(inst, kLoopDevice, modem);
    UseManualTime();
  }

  void SetSerialKind(std::uint8_t inst, const std::string& device, bool modem) {
    WriteText(dir_ / "ports.map", "3=" + device + "\n");
    ASSERT_TRUE(UpdateK5InstRec(inst, [&](TK5InstRec& r) {
      r.ComNr = kComNr;
      r.LinkKind = modem ? kLinkPcModem : kLinkSerial;
      r.PcModemReset.SetRaw("ATZ");
      r.PcModemInit.SetRaw("ATE0V1");
      r.PcModemAnswer.SetRaw("ATS0=1");
      r.PcModemDial.SetRaw("ATDT");
      r.RemoteModemNumber.SetRaw("0221234567");
    }));
  }

  void UseTcp(std::uint8_t inst) {
    ASSERT_TRUE(sim_.StartTcp());
    ASSERT_TRUE(UpdateK5InstRec(inst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkNetwork;
      r.NetAddress.SetRaw(" 127.0.0.1 ");
      r.NetPort = sim_.TcpPort();
    }));
  }

  // Time-outs pass on a manual clock: a wait that finds nothing within a short real look
  // (enough for a peer in this process to answer) moves the clock by the whole wait.
  void UseManualTime() {
    if (clock_) return;
    clock_ = std::make_unique<ManualClock>();
    SetLinkWaitHook([this](int fd, std::uint32_t ms) {
      waits_.push_back(ms);
      if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(ms < 250 ? ms : 250)) > 0) return 1;
      }
      clock_->Advance(ms);
      return 0;
    });
  }

  TRejInst& Rej(std::uint8_t inst) { return *K5RejInst(inst); }

  TempDir dir_;
  std::filesystem::path cwd_;
  peers::K5Sim sim_;
  std::unique_ptr<ManualClock> clock_;
  std::vector<std::uint32_t> waits_;
  std::shared_ptr<LoopState> loop_;  // of UseLoop
};

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

}  // namespace orv::test
