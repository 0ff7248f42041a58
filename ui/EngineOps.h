#pragma once
// The engine operations the windows drive (start and stop of recording, saving the settings,
// K6 units, module and card requests, script switches, ...), behind one object that tests replace
// with a recorder (ui/testing/RecordingEngineOps.h). A form calls EngineOps().StartRecording(...)
// instead of orv::StartRecording(...); settings and state blocks it still reads and writes through
// core's accessors directly, since tests run on real blocks.
//
// Adding an operation is one line in the section of its form below: a member that names the
// operation, its arguments (numbers, bools or texts; they are written into the recorder's trace),
// the result a recorder gives when a test has scripted none, and the real call. The recorder needs
// no change. Operations that return data through out-parameters run the real call in tests too
// when the test asks for it (RecordingEngineOps::PassThrough).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cti/UCtiOperations.h"
#include "cti/UW8Programs.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "server/UChannelOperations.h"
#include "server/UEngineControl.h"
#include "server/UK6Registration.h"
#include "server/UMonitorFeeds.h"
#include "server/USaveSettings.h"

namespace orv {

// One call as the recorder sees it: "StartRecording" with args "1".
struct EngineCall {
  std::string_view op;
  std::string args;           // the arguments, comma-separated: numbers in decimal, texts quoted
  std::int64_t fakeResult;    // what a recorder answers when the test scripted nothing
};

namespace engine_ops_detail {
std::string Arg(std::int64_t v);
std::string Arg(std::string_view v);
inline std::string Arg(const char* v) { return Arg(std::string_view(v)); }
inline std::string Arg(const std::string& v) { return Arg(std::string_view(v)); }
inline std::string Arg(bool v) { return v ? "1" : "0"; }
// Bytes as upper-case hexadecimal digits, for a block that a trace shows whole.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::string Arg(T v) {
  return Arg(static_cast<std::int64_t>(v));
}
template <class... A>
std::string Args(const A&... a) {
  std::string out;
  ((out += (out.empty() ? "" : ","), out += Arg(a)), ...);
  return out;
}
}  // namespace engine_ops_detail

class EngineOperations {
 public:
  virtual ~EngineOperations() = default;

  // ---- engine control and settings (system window: buttons, apply, debugger)
  std::int32_t StartRecording(std::uint8_t debug) {
    return Run<std::int32_t>("StartRecording", 0, [=] { return orv::StartRecording(debug); }, debug);
  }
  void StopRecording() { Run<void>("StopRecording", 0, [] { orv::StopRecording(); }); }
  void RestartW8Engine() { Run<void>("RestartW8Engine", 0, [] { orv::RestartW8Engine(); }); }
  bool SaveAllSettings() { return Run<bool>("SaveAllSettings", 1, [] { return orv::SaveAllSettings(); }); }
  void SetW8DebugChannel(bool on) {
    Run<void>("SetW8DebugChannel", 0, [=] { orv::SetW8DebugChannel(on); }, on);
  }
  void ClearW8ChannelError(std::uint16_t channel) {
    Run<void>("ClearW8ChannelError", 0, [=] { orv::ClearW8ChannelError(channel); }, channel);
  }
  void ClearW8ChannelState(std::uint16_t channel) {
    Run<void>("ClearW8ChannelState", 0, [=] { orv::ClearW8ChannelState(channel); }, channel);
  }

  // ---- K6 units
  std::int32_t DiscoverK6Units(std::uint8_t mode) {
    return Run<std::int32_t>("DiscoverK6Units", 0, [=] { return orv::DiscoverK6Units(mode); }, mode);
  }
  bool ReadK6UnitConfig(std::uint8_t slot) {
    return Run<bool>("ReadK6UnitConfig", 0, [=] { return orv::ReadK6UnitConfig(slot); }, slot);
  }
  bool WriteK6UnitConfig(std::uint8_t slot) {
    return Run<bool>("WriteK6UnitConfig", 0, [=] { return orv::WriteK6UnitConfig(slot); }, slot);
  }

  // ---- module and card requests (system page)
  bool ResetRecorderModule(std::uint8_t module) {
    return Run<bool>("ResetRecorderModule", 1, [=] { return orv::ResetRecorderModule(module); }, module);
  }
  void RestartRecorderModule(std::uint8_t module) {
    Run<void>("RestartRecorderModule", 0, [=] { orv::RestartRecorderModule(module); }, module);
  }
  bool ResetRecorderCard(std::uint8_t module, std::uint8_t card) {
    return Run<bool>("ResetRecorderCard", 1, [=] { return orv::ResetRecorderCard(module, card); },
                     module, card);
  }
  bool ReinitRecorderCard(std::uint8_t module, std::uint8_t card) {
    return Run<bool>("ReinitRecorderCard", 1, [=] { return orv::ReinitRecorderCard(module, card); },
                     module, card);
  }
  bool TestRecorderCard(std::uint8_t module, std::uint8_t card) {
    return Run<bool>("TestRecorderCard", 1, [=] { return orv::TestRecorderCard(module, card); },
                     module, card);
  }
  bool ResetPriReceiver(std::uint8_t module) {
    return Run<bool>("ResetPriReceiver", 1, [=] { return orv::ResetPriReceiver(module); }, module);
  }
  bool ResetPriTransmitter(std::uint8_t module) {
    return Run<bool>("ResetPriTransmitter", 1, [=] { return orv::ResetPriTransmitter(module); }, module);
  }
  void EnablePriCard(std::uint8_t module) {
    Run<void>("EnablePriCard", 0, [=] { orv::EnablePriCard(module); }, module);
  }
  void DisablePriCard(std::uint8_t module) {
    Run<void>("DisablePriCard", 0, [=] { orv::DisablePriCard(module); }, module);
  }
  void RequestPriCardConfig(std::uint8_t module) {
    Run<void>("RequestPriCardConfig", 0, [=] { orv::RequestPriCardConfig(module); }, module);
  }

  // ---- system window: status panel, channel pop-ups and program editor
  void StartChannelRecording(std::uint16_t channel) {
    Run<void>("StartChannelRecording", 0, [=] { orv::StartChannelRecording(channel); }, channel);
  }
  void StopChannelRecording(std::uint16_t channel) {
    Run<void>("StopChannelRecording", 0, [=] { orv::StopChannelRecording(channel); }, channel);
  }
  void BreakChannelRecording(std::uint16_t channel) {
    Run<void>("BreakChannelRecording", 0, [=] { orv::BreakChannelRecording(channel); }, channel);
  }
  void ToggleChannelPause(std::uint16_t channel) {
    Run<void>("ToggleChannelPause", 0, [=] { orv::ToggleChannelPause(channel); }, channel);
  }
  void SetChannelAudioLevel(std::uint16_t channel) {
    Run<void>("SetChannelAudioLevel", 0, [=] { orv::SetChannelAudioLevel(channel); }, channel);
  }
  void StartChannelPlayback(std::uint16_t channel, const std::string& name) {
    Run<void>("StartChannelPlayback", 0, [&] { orv::StartChannelPlayback(channel, name); }, channel, name);
  }
  void StopChannelPlayback(std::uint16_t channel) {
    Run<void>("StopChannelPlayback", 0, [=] { orv::StopChannelPlayback(channel); }, channel);
  }
  // The names are filled only by the real operation (PassThrough in tests).
  void ListWavePrompts(std::vector<std::string>& list) {
    Run<void>("ListWavePrompts", 0, [&] { orv::ListWavePrompts(list); });
  }
  bool StartLiveListen(std::uint16_t channel) {
    return Run<bool>("StartLiveListen", 1, [=] { return orv::StartLiveListen(channel); }, channel);
  }
  void StopLiveListen() { Run<void>("StopLiveListen", 0, [] { orv::StopLiveListen(); }); }
  void ReloadChannelProgram(std::uint16_t channel) {
    Run<void>("ReloadChannelProgram", 0, [=] { orv::ReloadChannelProgram(channel); }, channel);
  }
  void SendChannelControl(std::uint16_t channel, std::uint8_t code) {
    Run<void>("SendChannelControl", 0, [=] { orv::SendChannelControl(channel, code); }, channel, code);
  }
  void ClearChannelDtmf(std::uint16_t channel) {
    Run<void>("ClearChannelDtmf", 0, [=] { orv::ClearChannelDtmf(channel); }, channel);
  }
  // Monitor feeds and traces, started before a monitor window shows and stopped after it closed.
  void EnableSipMonitor(std::uint8_t unit) {
    Run<void>("EnableSipMonitor", 0, [=] { (void)orv::EnableSipMonitor(unit); }, unit);
  }
  void DisableSipMonitor(std::uint8_t unit) {
    Run<void>("DisableSipMonitor", 0, [=] { (void)orv::DisableSipMonitor(unit); }, unit);
  }
  void EnableRtpMonitor(std::uint8_t unit) {
    Run<void>("EnableRtpMonitor", 0, [=] { (void)orv::EnableRtpMonitor(unit); }, unit);
  }
  void DisableRtpMonitor(std::uint8_t unit) {
    Run<void>("DisableRtpMonitor", 0, [=] { (void)orv::DisableRtpMonitor(unit); }, unit);
  }
  void EnableRawMonitor(std::uint8_t unit) {
    Run<void>("EnableRawMonitor", 0, [=] { (void)orv::EnableRawMonitor(unit); }, unit);
  }
  void DisableRawMonitor(std::uint8_t unit) {
    Run<void>("DisableRawMonitor", 0, [=] { (void)orv::DisableRawMonitor(unit); }, unit);
  }
  void StartRecMonitor() { Run<void>("StartRecMonitor", 0, [] { orv::StartRecMonitor(); }); }
  void StopRecMonitor() { Run<void>("StopRecMonitor", 0, [] { orv::StopRecMonitor(); }); }
  void StartBilMonitor() { Run<void>("StartBilMonitor", 0, [] { orv::StartBilMonitor(); }); }
  void StopBilMonitor() { Run<void>("StopBilMonitor", 0, [] { orv::StopBilMonitor(); }); }
  void SelectIsdnTraceChannel(std::uint16_t channel) {
    Run<void>("SelectIsdnTraceChannel", 0, [=] { orv::SelectIsdnTraceChannel(channel); }, channel);
  }
  void StopIsdnTrace() { Run<void>("StopIsdnTrace", 0, [] { orv::StopIsdnTrace(); }); }
  void SelectSystemTraceChannel(std::uint16_t channel) {
    Run<void>("SelectSystemTraceChannel", 0, [=] { orv::SelectSystemTraceChannel(channel); }, channel);
  }
  void StopSystemTrace() { Run<void>("StopSystemTrace", 0, [] { orv::StopSystemTrace(); }); }
  // The program files: the text and the check are filled only by the real operations.
  bool ReadChannelProgram(std::uint16_t channel, std::string& text) {
    return Run<bool>("ReadChannelProgram", 1, [&] {
      text = orv::ReadChannelProgram(channel);
      return true;
    }, channel);
  }
  bool WriteChannelProgram(std::uint16_t channel, const std::string& text) {
    return Run<bool>("WriteChannelProgram", 1, [&] { return orv::WriteChannelProgram(channel, text); }, channel,
                     text);
  }
  // True when a line failed.
  bool CheckChannelProgram(std::uint16_t channel, TProgramCheck& check) {
    return Run<bool>("CheckChannelProgram", 0, [&] {
      check = orv::CheckChannelProgram(channel);
      return !check.Line.empty();
    }, channel);
  }
  // The system page: statistics, watchdog, the USB card text, the console's CTI test bench.
  void ResetSlotSettings() { Run<void>("ResetSlotSettings", 0, [] { orv::ResetSlotSettings(); }); }
  void KickWatchdog() { Run<void>("KickWatchdog", 0, [] { orv::KickWatchdog(); }); }
  void ProgramUsbCard(std::uint8_t module, const std::string& text) {
    Run<void>("ProgramUsbCard", 0, [&] { orv::ProgramUsbCard(module, text); }, module, text);
  }
  std::int32_t GetCtiExtensionState(const std::string& extension, std::string& text) {
    return Run<std::int32_t>("GetCtiExtensionState", -1,
                             [&] { return orv::GetCtiExtensionState(extension, text); }, extension);
  }
  std::int32_t SetCtiExtensionState(const std::string& extension, std::uint8_t state, const std::string& argument) {
    return Run<std::int32_t>("SetCtiExtensionState", -1,
                             [&] { return orv::SetCtiExtensionState(extension, state, argument); }, extension,
                             state, argument);
  }
  std::int32_t GetCtiLineState(const std::string& line, std::string& text) {
    return Run<std::int32_t>("GetCtiLineState", -1, [&] { return orv::GetCtiLineState(line, text); }, line);
  }
  std::int32_t CtiProcessOnce() { return Run<std::int32_t>("CtiProcessOnce", -1, [] { return orv::CtiProcessOnce(); }); }
  std::int32_t GetCtiConnectionState(const std::string& item, std::uint8_t kind, std::string& text) {
    return Run<std::int32_t>("GetCtiConnectionState", -1,
                             [&] { return orv::GetCtiConnectionState(item, kind, text); }, item, kind);
  }

  // ---- system window: settings trees, copy, SIP and P7 tabs, tray

  // ---- operator dialogs and K6 module set-up (their monitor feeds and traces are above)
  // The PRI card dialog; the block goes into the trace as 28 hexadecimal digits.
  bool ProgramPriCard(std::uint8_t module, const std::uint8_t (&config)[14]) {
    return Run<bool>("ProgramPriCard", 1, [&] { return orv::ProgramPriCard(module, config); }, module,
                     engine_ops_detail::HexBytes(config, sizeof config));
  }
  // K6 units. The out-parameters are filled only by the real operation (PassThrough in tests).
  std::int32_t RegisterK6Unit(std::uint8_t slot, const std::string& connection) {
    return Run<std::int32_t>("RegisterK6Unit", 0, [&] { return orv::RegisterK6Unit(slot, connection); }, slot,
                             connection);
  }
  int ScanK6Usb(std::vector<std::string>& list) {
    return Run<int>("ScanK6Usb", 0, [&] { return orv::ScanK6Usb(list); });
  }
  bool ReadK6NetworkSetup(std::uint8_t slot, std::array<std::uint8_t, kK6ConfigBlock>& block1,
                          std::array<std::uint8_t, kK6ConfigBlock>& block2) {
    return Run<bool>("ReadK6NetworkSetup", 0,
                     [&] { return orv::ReadK6NetworkSetup(slot, block1.data(), block2.data()); }, slot);
  }
  bool WriteK6NetworkSetup(std::uint8_t slot, const std::array<std::uint8_t, kK6ConfigBlock>& block1,
                           const std::array<std::uint8_t, kK6ConfigBlock>& block2) {
    return Run<bool>("WriteK6NetworkSetup", 1,
                     [&] { return orv::WriteK6NetworkSetup(slot, block1.data(), block2.data()); }, slot);
  }
  bool ResetK6Unit(std::uint8_t slot) {
    return Run<bool>("ResetK6Unit", 1, [=] { return orv::ResetK6Unit(slot); }, slot);
  }

  // ---- billing editors

  // ---- K5 set-up dialogs

 protected:
  // Runs one operation. The program's object runs `real`; a recorder notes the call and answers
  // from its script (or call.fakeResult).
  virtual std::int64_t Invoke(const EngineCall& call, const std::function<std::int64_t()>& real) {
    (void)call;
    return real();
  }

  // R is void, bool or an integer type.
  template <class R, class F, class... A>
  R Run(std::string_view op, std::int64_t fakeResult, F&& real, const A&... args) {
    const EngineCall call{op, engine_ops_detail::Args(args...), fakeResult};
    if constexpr (std::is_void_v<R>) {
      (void)Invoke(call, [&]() -> std::int64_t {
        real();
        return 0;
      });
    } else {
      const std::int64_t r = Invoke(call, [&]() -> std::int64_t { return static_cast<std::int64_t>(real()); });
      if constexpr (std::is_same_v<R, bool>) return r != 0;
      else return static_cast<R>(r);
    }
  }
};

// The object in use: the one set by SetEngineOperations, else the one that calls the engine.
EngineOperations& EngineOps();
// nullptr puts the engine's back. The object must stay until it is unregistered.
void SetEngineOperations(EngineOperations* ops);

}  // namespace orv
