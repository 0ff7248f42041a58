#pragma once
// The W8 engine's thread object and the process-wide state it shares with the rest of the server:
// the running flag the status mail reads, the CTI link flags, the channel whose script step runs,
// and the script engine version the scripts' version gate reads. The station table the engine
// publishes for the clients (TTapiInfo) lives in the recording-state block.
//
// Execute runs the start sequence, then passes until it is told to stop, then the end sequence.
// The three are public so that a test can drive the engine pass by pass on its own thread, with
// the waits going to a sleep of its own (SetSleep).
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>

#include "core/URecordingState.h"
#include "platform/TThread.h"

namespace orv {

#pragma pack(push, 1)
// What the engine remembers of a channel's CTI connection between two passes.
struct TTapiStationEx {
  std::int32_t ConnId;  // GetCtiConnId
  std::uint8_t Calls;   // GetCtiCalls
};
// Station c is TapiStationsEx[c - 1].
struct TTapiInfoEx {
  TTapiStationEx TapiStationsEx[256];
};
#pragma pack(pop)
static_assert(sizeof(TTapiStationEx) == 5);
static_assert(offsetof(TTapiStationEx, Calls) == 4);
static_assert(sizeof(TTapiInfoEx) == 1280);

inline constexpr std::uint32_t kW8CycleMs = 100;

// Only one TW8 exists at a time: the engine control creates it and ends it.
class TW8 : public TThread {
 public:
  TW8();
  ~TW8() override;

  // The published station table as it stood after the previous pass, this pass's connection
  // table and the previous one. The engine thread alone touches them.
  TTapiInfo TapiChange{};
  TTapiInfoEx TapiInfoEx{};
  TTapiInfoEx TapiChangeEx{};

  // The start sequence, one pass of the engine loop and the end sequence.
  void StartEngine();
  void RunPass();
  void EndEngine();
  // Where the engine's waits go; false from the sleep ends a wait early (a stop request). By
  // default the thread's own sleep, which a stop request wakes.
  void SetSleep(std::function<bool(std::uint32_t ms)> sleep) { sleep_ = std::move(sleep); }

 protected:
  void Execute() override;

 private:
  struct TState;
  bool Pause(std::uint32_t ms);
  void CtiLink();
  void ExtensionChanges();
  void RingingCallers();
  void TrunkChanges();
  void ContactLookups();
  void StationTable();
  void CentralaTable();
  void CentralaRows();
  void ListeningTargets();

  std::function<bool(std::uint32_t)> sleep_;
  std::unique_ptr<TState> state_;
};

// Event bits the engine raises on every channel's script: the CTI link lost ("on_tapi_err") and
// back ("on_tapi_res"). A client login that expires raises kEventCrmTmpLog (core) on its channel.
inline constexpr std::uint32_t kScriptEventTapiErr = 0x1;
inline constexpr std::uint32_t kScriptEventTapiRes = 0x8;
// ORs the bits into the event mask of every channel 1-256.
void RaiseScriptEventAll(std::uint32_t bits);

// A port name beginning "DISA0", "PARK0" or "EXPG0" loses its fifth character.
std::string StripPortPrefix(const std::string& port);
// "1" or "0".
inline const char* BoolText(bool b) { return b ? "1" : "0"; }

// 1 from the first step of Execute to its last, 0 before and after.
std::uint8_t GetW8Running();
void SetW8Running(std::uint8_t v);
std::uint8_t GetCtiLinkLost();
void SetCtiLinkLost(std::uint8_t v);
std::uint8_t GetCtiFailureCount();
void SetCtiFailureCount(std::uint8_t v);
// The channel (1-256, 0 none) whose script step runs.
std::uint16_t GetCurrentScriptChannel();
void SetCurrentScriptChannel(std::uint16_t channel);

}  // namespace orv
