#pragma once
// One simulated K6 unit on a pseudo-terminal, run by a real supervisor (TK6) on the real clock as
// module 1, with the recording layer writing into a scratch buffer folder. The recording
// settings and blocks are restored when the object ends.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/URecordingSettings.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/UK6Util.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

class K6UnitRun {
 public:
  // Unit channel 0 (channel 1) is recorded in control mode 7.
  explicit K6UnitRun(const peers::K6SimOptions& options = {})
      : options_(options), saved_(kRecordingSettingsSize), sim_(options_) {
    ReadRecordingSettings(saved_.data());
    ResetRecordingBlocks();
    SetRecBufferDir(buffers_.path());
  }
  ~K6UnitRun() {
    Stop();
    CloseOpenRecordingFiles();
    ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  K6UnitRun(const K6UnitRun&) = delete;
  K6UnitRun& operator=(const K6UnitRun&) = delete;

  peers::K6Sim& Sim() { return sim_; }

  // Starts the simulated unit and the supervisor; false when either does not start.
  bool Start() {
    if (!sim_.Start()) return false;
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kK6StateUnused);
    SetModuleKind(1, kModuleKindUnit);
    SetModuleActivePort(1, "~~1");
    WriteModuleConfig(1, k6test::SimInstConf(options_));
    SetModuleState(1, kK6StateStart);
    SetChannelControlMode(1, 7);
    SetUnitRecordCommands(&K6RecOn, &K6RecOff);
    const std::string path = sim_.DevicePath(), folder = buffers_.path();
    k6_.MakeLink = [path, folder](std::uint8_t) {
      auto link = std::make_unique<TK6Comm>();
      link->WorkFolder = folder;
      link->LinkFactory = [path] { return MakeK6SerialLink(path); };
      return link;
    };
    started_ = k6_.Start();
    return started_;
  }

  // Ends the supervisor (false when it did not end within 10 s) and the unit; once.
  bool Stop() {
    if (!started_) return true;
    started_ = false;
    k6_.Terminate();
    const bool ended = k6_.WaitFor(10000);
    SetUnitRecordCommands(nullptr, nullptr);
    sim_.Stop();
    return ended;
  }

  // Polls pred every 10 ms for up to 10 s.
  template <class Pred>
  static bool WaitFor(Pred pred) {
    for (int i = 0; i < 1000 && !pred(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pred();
  }

 private:
  peers::K6SimOptions options_;
  std::vector<std::uint8_t> saved_;
  TempDir buffers_;
  peers::K6Sim sim_;
  TK6 k6_;
  bool started_ = false;
};

}  // namespace orv::test
