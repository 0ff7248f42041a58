#pragma once
// Test pieces for the x86 variant's USB modules: a driver over simulated modules in the test's own
// process (with the faults a driver shows: missing or incomplete library, a list that fails,
// devices that do not open, short writes), and a rig that saves and restores the settings and
// recording blocks, runs a manual clock whose pauses step it (and the modules' audio), and holds
// an engine over that driver, installed as the variant's engine. Header only.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "platform/ByteLink.h"
#include "tests/peers/K6UsbSim.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"
#include "x86/UUsbModules.h"
#include "x86/UX86Variant.h"

namespace orv::test {

class SimModulesDriver final : public TUsbDriver {
 public:
  // Devices in index order: a module, or another device with only a description and serial.
  struct Device {
    peers::K6UsbSimModule* module = nullptr;
    std::string description;
    std::string serial;
  };
  std::vector<Device> devices;
  TBindResult bindResult = TBindResult::Bound;
  bool listFails = false;
  std::set<std::string> refuseOpen;
  // The next this many writes take one byte less than given.
  std::atomic<int> shortWrites{0};
  std::atomic<int> openCalls{0};

  void AddModule(peers::K6UsbSimModule* m) { devices.push_back({m, m->Options().description, m->Options().serial}); }
  void AddOther(const std::string& description, const std::string& serial) { devices.push_back({nullptr, description, serial}); }

  TBindResult Bind() override {
    bound_ = bindResult == TBindResult::Bound;
    return bindResult;
  }
  void Unbind() override { bound_ = false; }
  bool Bound() const override { return bound_; }
  bool DeviceCount(std::uint32_t& count) override {
    if (listFails) return false;
    count = static_cast<std::uint32_t>(devices.size());
    return true;
  }
  bool Description(std::uint32_t i, std::string& t) override {
    if (i >= devices.size()) return false;
    t = devices[i].description;
    return true;
  }
  bool Serial(std::uint32_t i, std::string& t) override {
    if (i >= devices.size()) return false;
    t = devices[i].serial;
    return true;
  }
  std::int32_t Open(const std::string& serial) override {
    ++openCalls;
    std::lock_guard l(lock_);
    openedSerials.push_back(serial);
    if (refuseOpen.count(serial)) return kNoHandle;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].serial != serial || !devices[i].module) continue;
      for (const auto& [h, d] : open_)
        if (d == i) return kNoHandle;
      open_[next_] = i;
      return next_++;
    }
    return kNoHandle;
  }
  void Close(std::int32_t h) override {
    std::lock_guard l(lock_);
    open_.erase(h);
  }
  bool Write(std::int32_t h, const std::uint8_t* data, std::uint32_t len, std::uint32_t& written) override {
    peers::K6UsbSimModule* m = Of(h);
    written = 0;
    if (!m) return false;
    if (shortWrites.load() > 0) {
      --shortWrites;
      if (len) --len;
    }
    m->Write(data, len);
    written = len;
    return true;
  }
  bool Status(std::int32_t h, std::uint32_t& waiting) override {
    peers::K6UsbSimModule* m = Of(h);
    if (!m) return false;
    waiting = static_cast<std::uint32_t>(m->Waiting());
    return true;
  }
  bool Read(std::int32_t h, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) override {
    peers::K6UsbSimModule* m = Of(h);
    if (!m) return false;
    got = static_cast<std::uint32_t>(m->Read(data, len));
    return true;
  }
  bool SetTimeouts(std::int32_t h, std::uint32_t, std::uint32_t) override { return Of(h) != nullptr; }
  bool SetUsbParameters(std::int32_t h, std::uint32_t, std::uint32_t) override { return Of(h) != nullptr; }
  bool SetLatencyTimer(std::int32_t h, std::uint8_t) override { return Of(h) != nullptr; }
  bool SetResetPipeRetryCount(std::int32_t h, std::uint32_t) override { return Of(h) != nullptr; }
  bool SetFlowControl(std::int32_t h) override { return Of(h) != nullptr; }

  std::vector<std::string> openedSerials;

 private:
  peers::K6UsbSimModule* Of(std::int32_t h) {
    std::lock_guard l(lock_);
    auto it = open_.find(h);
    return it == open_.end() ? nullptr : devices[it->second].module;
  }
  std::mutex lock_;
  std::map<std::int32_t, std::size_t> open_;
  std::int32_t next_ = 0;
  bool bound_ = false;
};

// Settings, recording blocks and clock of one test; modules 1-8 unused until a test sets one up.
// The engine is over simulated modules in process, or over the driver given (then `driver` is
// null and the test connects the modules it adds to that driver's devices itself).
class UsbRig {
 public:
  explicit UsbRig(std::unique_ptr<TUsbDriver> other = nullptr) : clock_(46000.0, 1'000'000) {
    saved_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(saved_.data());
    ResetRecordingBlocks();
    SetRecBufferDir(dir_.path());
    for (std::uint8_t m = 1; m <= 8; ++m) {
      SetModuleIdentity(m, "");
      SetModulePort(m, "");
      SetModuleKind(m, 0);
      SetModuleState(m, x86::kStateUnused);
    }
    for (std::uint16_t c = 1; c <= 256; ++c) {
      SetChannelType(c, "");
      SetChannelControlMode(c, 0);
    }
    if (other) {
      engine = std::make_unique<x86::TUsbEngine>(std::move(other));
    } else {
      auto d = std::make_unique<SimModulesDriver>();
      driver = d.get();
      engine = std::make_unique<x86::TUsbEngine>(std::move(d));
    }
    engine->OnEvent = [this](std::uint8_t no, std::uint32_t p0, std::uint16_t p1) { events.emplace_back(no, p0, p1); };
    SetLinkWaitHook([this](int, std::uint32_t ms) {
      Step(ms);
      return 0;
    });
    // The channel operations of the recording layer reach this engine, as in the variant.
    x86::RegisterUsbEngine(engine.get());
  }
  ~UsbRig() {
    x86::RegisterUsbEngine(nullptr);
    SetLinkWaitHook(nullptr);
    engine.reset();
    SetUnitRecordCommands(nullptr, nullptr);
    CloseOpenRecordingFiles();
    ResetRecordingBlocks();
    WriteRecordingSettings(saved_.data());
  }
  UsbRig(const UsbRig&) = delete;
  UsbRig& operator=(const UsbRig&) = delete;

  // A simulated module on the driver (not yet in a slot); the clock moves its audio on.
  peers::K6UsbSimModule& AddDevice(peers::K6UsbSimOptions o = {}) {
    modules_.push_back(std::make_unique<peers::K6UsbSimModule>(std::move(o)));
    if (driver) driver->AddModule(modules_.back().get());
    return *modules_.back();
  }
  // A module in slot m, of its kind, with every channel of type `type`, ready to start.
  peers::K6UsbSimModule& AddModule(std::uint8_t m, peers::K6UsbSimOptions o = {}, const std::string& type = "ANAL RW") {
    if (o.serial == peers::K6UsbSimOptions{}.serial) o.serial = "K6U0000" + std::to_string(m);
    peers::K6UsbSimModule& sim = AddDevice(o);
    SetModuleIdentity(m, o.serial);
    SetModuleKind(m, static_cast<std::uint8_t>(o.kind));
    SetModuleActiveKind(m, static_cast<std::uint8_t>(o.kind));
    SetModuleActivePort(m, o.serial + std::string(1, '\0'));
    SetModulePort(m, o.version);
    SetModuleState(m, x86::kStateStart);
    for (std::uint16_t c = 32 * (m - 1) + 1; c <= 32 * m; ++c) SetChannelType(c, type);
    return sim;
  }
  // Moves the clock (and the modules' audio) on.
  void Step(std::uint32_t ms) {
    clock_.Advance(ms);
    for (auto& s : modules_) s->Advance(ms);
  }
  // One supervisor cycle of module m: its state step, then 10 ms.
  void Cycle(std::uint8_t m) {
    switch (GetModuleState(m)) {
      case x86::kStateStart: engine->StartInstance(nullptr, m); break;
      case x86::kStateRunning: engine->ServiceUsbInstance(nullptr, m); break;
      case x86::kStateReopen: engine->ReopenUsbInstance(nullptr, m); break;
      default: break;
    }
    Step(10);
  }
  std::uint64_t Tick() const { return clock_.TickMs(); }
  ManualClock& Clock() { return clock_; }
  int Count(std::uint8_t no, std::uint32_t p0, std::uint16_t p1) const {
    int n = 0;
    for (const auto& e : events) n += e == std::make_tuple(no, p0, p1);
    return n;
  }

  SimModulesDriver* driver = nullptr;
  std::unique_ptr<x86::TUsbEngine> engine;
  std::vector<std::tuple<std::uint8_t, std::uint32_t, std::uint16_t>> events;
  const std::string& Folder() const { return dir_.path(); }

 private:
  ManualClock clock_;
  TempDir dir_;
  std::vector<char> saved_;
  std::vector<std::unique_ptr<peers::K6UsbSimModule>> modules_;
};

}  // namespace orv::test
