#pragma once
// The W8 engine's thread object and the process-wide state it shares with the rest of the server:
// the running flag the status mail reads, the CTI link flags, the channel whose script step runs,
// and the script engine version the scripts' version gate reads. The station table the engine
// publishes for the clients (TTapiInfo) lives in the recording-state block.
//
// The engine loop itself (the CTI start sequence, the station table passes, the script steps)
// comes with the W8 engine; until then Execute only keeps W8Running while the thread runs.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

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

  // The kernel's id of the thread once it runs (0 before), for its priority.
  pid_t Tid() const { return tid_.load(std::memory_order_acquire); }

 protected:
  void Execute() override;

 private:
  std::atomic<pid_t> tid_{0};
};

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
