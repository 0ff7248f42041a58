#pragma once
// TK5, the thread that collects call records for the eight K5 instances while recording runs.
// Every 100 ms it goes over the instances by their profile mode (GetRecorderProfile):
//   0 off; 1 records from the K5 source; 2 the same and line states; 3 CTI plug-in
//   CTIGetNewRoz; 4 CTI plug-in CTIGetNewSmdr; 5-8 as 1-4 with the record plug-in "Rej.dll".
// Per instance it prepares the source, reads the line states and starts or stops recordings by
// them, fetches at most one call record while a pending slot is free, prefixes the location, adds
// the groups and queues the record (QueueCallRecord); then it runs the two pairing passes.
//
// A record taken from its source (confirmed in the recorder, read from a file or Lumo, handed
// over by a plug-in) that finds no free pending slot is kept for its instance as it stood before
// the location prefix and the groups, and queued first in a later cycle; the instance fetches
// nothing while it keeps one. Until it is queued it is also written down in the intake
// (UK5Intake.h), which the server's call journal keeps over a crash; records the journal gave
// back at start-up are queued before anything new is fetched. Every wait of the thread is
// bounded, so a stop always ends.
//
// The recording start of the server creates it (when K5 collection is enabled) and the recording
// stop ends it: Terminate(), then WaitFor().
#include <cstdint>
#include <functional>
#include <optional>

#include "core/URozRecEx.h"
#include "platform/PluginLibrary.h"
#include "platform/TThread.h"

namespace orv {

inline constexpr char kRejPluginName[] = "Rej.dll";
inline constexpr std::uint32_t kK5CycleMs = 100;

// Link states of the collector (SetK5LinkState) besides a fetch's own result.
inline constexpr std::int32_t kK5LinkStarting = -5;
inline constexpr std::int32_t kK5LinkStopped = -4;
inline constexpr std::int32_t kK5LinkFetching = -99;
inline constexpr std::int32_t kK5LinkNoCti = -13;

// System events of the collector (parameter: the instance).
inline constexpr std::uint8_t kEventK5NoAnswer = 56;
inline constexpr std::uint8_t kEventK5Answered = 57;

// Entry points of the record plug-in (C ABI); RozRec is a 512-byte TRozRecEx.
extern "C" {
typedef std::int32_t (*TRejOpen)();
typedef std::int32_t (*TRejAddRoz)(void* RozRec, std::uint8_t Inst);
typedef std::int32_t (*TRejGetRoz)(void* RozRec, std::uint8_t Inst);
typedef std::int32_t (*TRejClose)();
}

struct TK5Options {
  // Loads the billing tables at the start, under BillingTablesLock (the server gives
  // LoadBillingTables; the billing library sits above this one).
  std::function<void()> loadBillingTables{};
  // Start and stop a channel's recording; ChannelRecOn and ChannelRecOff when empty.
  std::function<void(std::uint16_t)> recOn{};
  std::function<void(std::uint16_t)> recOff{};
  // Where the collector's system events go (No, instance); ReportSystemEvent when empty.
  std::function<void(std::uint8_t, std::uint32_t)> event{};
  std::uint32_t cycleMs = kK5CycleMs;
};

class TK5 : public TThread {
 public:
  explicit TK5(TK5Options options = {});
  ~TK5() override;

  // The three phases Execute runs, public so a test can step cycles on its own thread.
  void Begin();
  void Cycle();
  void Finish();

  bool RecordPluginLoaded() const { return rej_.Loaded(); }
  // The record instance 1-8 keeps for a later cycle (the queue was full), if any.
  std::optional<TRozRecEx> HeldRecord(std::uint8_t inst) const;

 protected:
  void Execute() override;

 private:
  void Instance(std::uint8_t inst, std::uint8_t mode);
  void LineStates(std::uint8_t inst);
  // Location, groups, queue; keeps the record when the queue has no room. ticket: the record's
  // entry in the intake (UK5Intake.h), 0 when it has none yet (it is written down here).
  void Deliver(std::uint8_t inst, const TRozRecEx& record, std::uint64_t ticket);
  // A record written down earlier and not queued yet; true when one was handed on.
  bool DeliverKept(std::uint8_t inst);

  TK5Options options_;
  TPluginLibrary rej_;
  TRejOpen rejOpen_ = nullptr;
  TRejAddRoz rejAddRoz_ = nullptr;
  TRejGetRoz rejGetRoz_ = nullptr;
  TRejClose rejClose_ = nullptr;
  std::optional<TRozRecEx> held_[9];
  std::uint64_t heldTicket_[9] = {};
  TRozRecEx record_{};
  bool begun_ = false;
};

// True while a TK5 runs (between Begin and Finish).
bool K5EngineRunning();

}  // namespace orv
