#pragma once
// Start and stop of the recording engine as a whole: StartRecording checks the folders, notes how
// full their drives are and starts the engine threads the settings enable; StopRecording ends
// them; RestartW8Engine ends and starts the W8 thread alone; ApplyPriorities sets the process and
// thread priorities from the settings. The operator window, the client engine words and the
// server's Autostart call them, on whatever thread they run.
//
// One engine lock serialises the four operations, so two callers never interleave a start, a stop
// and a restart, and never make two threads of a kind. No thread is ever killed: one that has not
// ended 30 s (on the process clock) after its stop is journalled in Parvo32.OVL and left alive
// with everything it uses; no thread of its kind starts again until it has ended.
//
// The engine threads are made by one factory per kind (UEngineThreads by default); tests register
// threads of their own with SetEngineThreadFactory.
#include <sys/types.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

enum class EngineKind : int { K6 = 0, K5 = 1, P7 = 2, W8 = 3 };
inline constexpr int kEngineKindCount = 4;

// The bit of each kind in the mask of event 3.
constexpr std::uint32_t EngineBit(EngineKind k) { return 1u << static_cast<int>(k); }
// "K6", "K5", "P7", "W8".
const char* EngineKindName(EngineKind k);

// StartRecording's results.
inline constexpr std::int32_t kStartRecordingOk = 0;
inline constexpr std::int32_t kStartNoRecordingsFolder = -1;
inline constexpr std::int32_t kStartNoBufferFolder = -2;
inline constexpr std::int32_t kStartNoPromptsFolder = -5;
inline constexpr std::int32_t kStartNoProgramsFolder = -6;
// The x86 variant's refusal: the K6 engine is enabled but its USB driver is not loaded (the
// original's -10 as an unsigned byte).
inline constexpr std::int32_t kStartNoK6Device = 246;
// The operator window's message for a refusal code; empty for 0 and for unknown codes.
std::string StartRecordingRefusalText(std::int32_t code);

inline constexpr std::uint32_t kEngineStopWaitMs = 30000;
// The file in the data folder holding the date (8-byte date-time) of the next automatic archiving.
inline constexpr char kAutoArchiveFile[] = "AutoArch.K5P";

// One engine thread as the engine control drives it.
class IEngineThread {
 public:
  // Runs only once the thread has ended (WaitFor returned true), so it never blocks.
  virtual ~IEngineThread() = default;
  // Starts the thread running.
  virtual void Start() = 0;
  // Asks it to end; returns at once.
  virtual void Terminate() = 0;
  // Waits up to ms of wall-clock time for the thread to end and joins it. True when it ended.
  virtual bool WaitFor(std::uint32_t ms) = 0;
  // The kernel's id of the running thread, for its priority; 0 when not known.
  virtual pid_t Tid() const = 0;
};

using EngineThreadFactory = std::function<std::unique_ptr<IEngineThread>()>;
// Registers the factory of a kind; an empty one puts back the built-in one (the W8 engine thread,
// stand-ins for the others). Not while recording runs.
void SetEngineThreadFactory(EngineKind kind, EngineThreadFactory factory);

// The engine thread of a thread class built on TThread (default-constructed, started by Start).
// When T has `pid_t Tid() const` (set by its Execute), Start waits up to a second for it, so the
// priorities applied right after a start reach the new thread.
template <class T>
std::unique_ptr<IEngineThread> MakeEngineThread();

// Part of the start: the code, or 0 with the threads started (also when recording already ran).
[[nodiscard]] std::int32_t StartRecording(std::uint8_t Debug);
void StopRecording();
void RestartW8Engine();
void ApplyPriorities();

// Runs fn under the engine lock while recording is stopped, so no start begins until it returns;
// false, without running it, while recording runs. fn must not call the operations above.
bool RunWhileEngineStopped(const std::function<void()>& fn);

// The mask of the engine threads that run (K6 = 1, K5 = 2, P7 = 4, W8 = 8).
std::uint32_t RunningEngineMask();
// A thread of the kind that did not end after its stop and still runs.
bool EngineThreadLingering(EngineKind kind);

// The drain-pending flag: set by a stop, cleared by a start and by the server's first timer once
// the recording slots and both call queues are empty.
std::uint8_t GetDrainPending();
void SetDrainPending(std::uint8_t v);

// ---- Priorities ---------------------------------------------------------------------------------
// One fixed table maps the settings to nice values (and, for "time critical", real-time
// scheduling where the process may use it). A value outside the table, or a change the system
// refuses, leaves the priority as it was.
//   process class: 0 high = nice -10, 1 normal = nice 0 (of the process's main thread);
//   thread: 0 time critical = round-robin real-time, else the process's nice - 6; 1 highest = - 4;
//           2 above normal = - 2; 3 normal = the process's nice.
[[nodiscard]] bool SetProcessPriorityClass(std::uint8_t setting);
// tid 0 is the calling thread.
[[nodiscard]] bool SetThreadPriorityLevel(pid_t tid, std::uint8_t setting);

// ---- Template body ----------------------------------------------------------------------------

namespace engine_detail {
// Waits (wall clock, bounded) until has() is true or running() is false.
void WaitBriefly(const std::function<bool()>& has, const std::function<bool()>& running);
}  // namespace engine_detail

template <class T>
std::unique_ptr<IEngineThread> MakeEngineThread() {
  class Adapter final : public IEngineThread {
   public:
    void Start() override {
      (void)t_.Start();
      if constexpr (requires(const T& t) { { t.Tid() } -> std::convertible_to<pid_t>; })
        engine_detail::WaitBriefly([this] { return t_.Tid() != 0; },
                                   [this] { return t_.Running(); });
    }
    void Terminate() override { t_.Terminate(); }
    bool WaitFor(std::uint32_t ms) override { return t_.WaitFor(ms); }
    pid_t Tid() const override {
      if constexpr (requires(const T& t) { { t.Tid() } -> std::convertible_to<pid_t>; })
        return t_.Running() ? t_.Tid() : 0;
      else
        return 0;
    }

   private:
    T t_;
  };
  return std::make_unique<Adapter>();
}

}  // namespace orv
