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
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "server/UChannelOperations.h"
#include "server/UEngineControl.h"
#include "server/UK6Registration.h"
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

  // ---- system window: settings trees, copy, SIP and P7 tabs, tray

  // ---- operator dialogs and K6 module set-up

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
