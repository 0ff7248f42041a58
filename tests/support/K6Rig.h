#pragma once
// The supervisor against several simulated units: the first units on pseudo-terminals, the last
// optionally over the LAN side on loopback; each module configured as a recording unit with the
// units' card layout and started by the supervisor's own thread. Header only.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UK6.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

// Waits up to ms (real time) for pred; its last value.
inline bool WaitUntil(const std::function<bool()>& pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

class K6Rig {
 public:
  // serial units on pseudo-terminals (modules 1..serial), then lan units (0 or 1) over the LAN.
  K6Rig(int serial, int lan, const peers::K6SimOptions& opt = {}) : opt_(opt) {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    ResetRecordingBlocks();
    SetRecBufferDir(dir_.path());
    for (int i = 0; i < serial; ++i) serial_.push_back(std::make_unique<peers::K6Sim>(opt));
    for (int i = 0; i < lan; ++i) lan_.push_back(std::make_unique<peers::K6SimLan>(opt));
  }
  ~K6Rig() {
    Stop();
    for (auto& s : serial_) s->Stop();
    for (auto& l : lan_) l->Stop();
    SetUnitRecordCommands(nullptr, nullptr);
    CloseOpenRecordingFiles();
    ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  K6Rig(const K6Rig&) = delete;
  K6Rig& operator=(const K6Rig&) = delete;

  int Modules() const { return static_cast<int>(serial_.size() + lan_.size()); }
  peers::K6Sim& Unit(std::uint8_t m) {
    return m <= serial_.size() ? *serial_[m - 1] : lan_[m - 1 - serial_.size()]->Unit();
  }
  const std::string& Folder() const { return dir_.path(); }

  // Starts the units and configures every module; false when a unit cannot start.
  bool Prepare() {
    for (auto& s : serial_)
      if (!s->Start()) return false;
    for (auto& l : lan_)
      if (!l->Start()) return false;
    for (std::uint8_t m = 1; m <= 8; ++m) {
      SetModuleState(m, kK6StateUnused);
      if (m > Modules()) continue;
      SetModuleKind(m, kModuleKindUnit);
      const bool lan = m > serial_.size();
      SetModuleActivePort(m, lan ? "--127.0.0.1:" + std::to_string(lan_[m - 1 - serial_.size()]->Port())
                                 : "~~" + std::to_string(m));
      WriteModuleConfig(m, k6test::SimInstConf(opt_));
      SetModuleState(m, kK6StateStart);
    }
    SetUnitRecordCommands(&K6RecOn, &K6RecOff);
    const std::string folder = dir_.path();
    std::vector<std::string> paths;
    for (auto& s : serial_) paths.push_back(s->DevicePath());
    const std::size_t serialCount = serial_.size();
    k6.MakeLink = [paths, folder, serialCount](std::uint8_t m) {
      auto link = std::make_unique<TK6Comm>();
      link->WorkFolder = folder;
      if (m <= serialCount) {
        const std::string path = paths[m - 1];
        link->LinkFactory = [path] { return MakeK6SerialLink(path); };
      } else {
        link->LanLocalAddress = "127.0.0.1";
        link->LanLocalPort = 0;
      }
      return link;
    };
    return true;
  }
  // Starts the supervisor and waits until every module runs.
  bool Start(int ms = 15000) {
    if (!Prepare() || !k6.Start()) return false;
    return AllIn(kK6StateRunning, ms);
  }
  bool AllIn(std::uint8_t state, int ms) {
    return WaitUntil([&] {
      for (std::uint8_t m = 1; m <= Modules(); ++m)
        if (GetModuleState(m) != state) return false;
      return true;
    }, ms);
  }
  // Ends the supervisor; the real time it took, in ms (0 when it was not running).
  long Stop() {
    if (!k6.Running()) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    k6.Terminate();
    (void)k6.WaitFor(60000);
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - t0).count());
  }

  TK6 k6;

 private:
  peers::K6SimOptions opt_;
  TempDir dir_;
  std::vector<char> saved_;
  std::vector<std::unique_ptr<peers::K6Sim>> serial_;
  std::vector<std::unique_ptr<peers::K6SimLan>> lan_;
};

}  // namespace orv::test
