/*
 * Runs the collector loop that moves call records from recorders, text sources, CTI entries and
 * the record plug-in into pending slots. Begin loads the tables and opens plug-in and sources,
 * Cycle visits the instances in turn and ends with the pairing passes, and Finish closes what
 * Begin opened. Within an instance the order is source, line states, then at most one record: a
 * held one first, then one kept by the intake, then a newly fetched one. These routes meet in
 * Deliver, whose held_ and heldTicket_ entries carry a record the queue refused into a later
 * cycle.
 */
#include "k5/UK5Thread.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "core/UCtiRecords.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Intake.h"
#include "k5/UK5Ports.h"
#include "k5/UK5Sources.h"
#include "k6/UChannelRecording.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

std::atomic<bool> g_running{false};

constexpr std::uint8_t kInstances = 8;

// The base mode 1-4 of a profile mode 1-8; 0 for any other.
std::uint8_t BaseMode(std::uint8_t mode) {
  // Modes 5-8 fold onto 1-4: mode 6 gives (6 - 1) % 4 + 1 = 2, mode 8 gives 4.
  return mode >= 1 && mode <= 8 ? static_cast<std::uint8_t>((mode - 1) % 4 + 1) : 0;
}
bool K5SourceMode(std::uint8_t mode) { return BaseMode(mode) == 1 || BaseMode(mode) == 2; }
bool LineStateMode(std::uint8_t mode) { return mode == 2 || mode == 6; }
bool PluginMode(std::uint8_t mode) { return mode >= 5 && mode <= 8; }

// Line-state control modes.
constexpr std::uint8_t kCmLineBusy = 9;
constexpr std::uint8_t kCmLineRinging = 10;
constexpr std::uint8_t kCmLineAny = 11;
constexpr std::uint8_t kCmLineCall = 12;

// State 0 matches no case, so a line that makes LineStates stop a recording cannot also start one.
bool StartsOn(std::uint8_t state, std::uint8_t cm) {
  switch (cm) {
    case kCmLineBusy: return state == 1;
    case kCmLineRinging: return state == 2;
    case kCmLineAny: return state == 1 || state == 2 || state == 5 || state == 6;
    case kCmLineCall: return state == 5 || state == 6;
    default: return false;
  }
}

}  // namespace

bool K5EngineRunning() { return g_running.load(); }

// Filling the empty callbacks here lets LineStates and Instance call them unchecked;
// loadBillingTables gets no substitute and is tested in Begin.
TK5::TK5(TK5Options options) : options_(std::move(options)) {
  if (!options_.recOn) options_.recOn = [](std::uint16_t c) { ChannelRecOn(c); };
  if (!options_.recOff) options_.recOff = [](std::uint16_t c) { ChannelRecOff(c); };
  if (!options_.event) {
    options_.event = [](std::uint8_t no, std::uint32_t inst) {
      ReportSystemEvent(no, inst, 0, std::string());
    };
  }
}

TK5::~TK5() {
  Stop();
  // Covers a caller that stepped Begin and Cycle itself without Finish; after Execute, begun_ is
  // already false.
  if (begun_) Finish();
}

std::optional<TRozRecEx> TK5::HeldRecord(std::uint8_t inst) const {
  return inst >= 1 && inst <= kInstances ? held_[inst] : std::nullopt;
}

void TK5::Execute() {
  SetK5WaitAbortThread(this);
  try {
    Begin();
    while (!Terminated()) {
      Cycle();
      Sleep(options_.cycleMs);
      IncK5LoopCount();
    }
  } catch (const std::exception& e) {
    WriteOvlLog(std::string("TK5: ") + e.what(), Now());
  } catch (...) {
    WriteOvlLog("TK5: nieznany wyjątek", Now());
  }
  // A separate try, so that a failing stop is logged too and the wait-abort pointer is still
  // cleared below.
  try {
    Finish();
  } catch (...) {
    WriteOvlLog("TK5: wyjątek przy zatrzymaniu", Now());
  }
  SetK5WaitAbortThread(nullptr);
}

void TK5::Begin() {
  // Set before anything that can throw, so Finish also cleans up after a Begin that broke off half
  // way.
  begun_ = true;
  g_running.store(true);
  SetK5LinkState(kK5LinkStarting);
  if (options_.loadBillingTables) {
    MutexLock g(BillingTablesLock());
    options_.loadBillingTables();
  }
  {
    MutexLock g(K5LineTableLock());
    (void)LoadK5LineTable();
  }
  SetDynGroupNextIndex(0);
  ClearDynGroups();
  ClearNumberRecordRequests();
  ClearChannelRecordRequests();
  ClearAttributeRequests();
  for (std::uint8_t i = 1; i <= kInstances; ++i) {
    if (!PluginMode(GetRecorderProfile(i))) continue;
    if (rej_.Open(GetDataFolder(), kRejPluginName)) {
      rejOpen_ = reinterpret_cast<TRejOpen>(rej_.Entry("RejOpen"));
      rejAddRoz_ = reinterpret_cast<TRejAddRoz>(rej_.Entry("RejAddRoz"));
      rejGetRoz_ = reinterpret_cast<TRejGetRoz>(rej_.Entry("RejGetRoz"));
      rejClose_ = reinterpret_cast<TRejClose>(rej_.Entry("RejClose"));
      if (rejOpen_ != nullptr) rejOpen_();
    }
    // One load serves every plug-in instance, since the calls carry the instance number. The loop
    // ends here even when Open failed; the entries then stay null and are skipped.
    break;
  }
  for (std::uint8_t i = 1; i <= kInstances; ++i) {
    if (K5SourceMode(GetRecorderProfile(i))) OpenK5Instance(i);
  }
}

void TK5::Cycle() {
  for (std::uint8_t i = 1; i <= kInstances; ++i) {
    // A stop asked for meanwhile need not wait for the other instances' time-outs.
    if (Terminated()) return;
    const std::uint8_t mode = GetRecorderProfile(i);
    if (BaseMode(mode) == 0) {
      // Records the journal kept for an instance switched off since are queued all the same.
      if (HasFreeQueueSlot()) (void)DeliverKept(i);
      continue;
    }
    Instance(i, mode);
  }
  BreakJoinedCalls();
  AssignPairingNumbers();
}

void TK5::Finish() {
  if (!begun_) return;
  // Cleared first, which makes a second Finish do nothing.
  begun_ = false;
  for (std::uint8_t i = 1; i <= kInstances; ++i) {
    if (K5SourceMode(GetRecorderProfile(i))) CloseK5Instance(i);
  }
  if (rejClose_ != nullptr) rejClose_();
  // The pointers lead into the library, so they are dropped before rej_.Close() below.
  rejOpen_ = nullptr;
  rejAddRoz_ = nullptr;
  rejGetRoz_ = nullptr;
  rejClose_ = nullptr;
  (void)SaveK5LineTable();
  rej_.Close();
  SetK5LinkState(kK5LinkStopped);
  g_running.store(false);
}

void TK5::LineStates(std::uint8_t inst) {
  std::uint8_t states[256];
  bool mapped[256];
  const int rc = ReadLineStates(inst, states, &mapped);
  SetK5LinkState(rc);
  if (rc != 0) return;
  options_.event(kEventK5Answered, inst);
  // Only the ports this recorder's modules map are its own: another instance's stay.
  std::uint8_t table[256];
  for (int p = 0; p < 256; ++p) {
    table[p] = mapped[p] ? states[p] : GetK5LineState(static_cast<std::uint8_t>(p));
  }
  WriteK5LineStates(table);
  // The counter is 16 bits wide because channel 256 does not fit in 8.
  for (std::uint16_t c = 1; c <= 256; ++c) {
    const std::uint8_t line = GetChannelK5Line(c);
    if (!mapped[line]) continue;
    const std::uint8_t cm = GetChannelControlMode(c);
    if (cm < kCmLineBusy || cm > kCmLineCall) continue;
    const std::uint8_t s = states[line];
    const bool recording = GetChannelRecordingActive(c) != 0;
    // Starting depends on the control mode, stopping only on state 0: a mode 10 recording begun on
    // ringing (2) goes on when the line turns busy (1).
    if (!recording && StartsOn(s, cm)) {
      options_.recOn(c);
    } else if (recording && s == 0) {
      options_.recOff(c);
    }
  }
}

void TK5::Instance(std::uint8_t inst, std::uint8_t mode) {
  const std::uint8_t base = BaseMode(mode);
  const bool source = K5SourceMode(mode);
  if (source) (void)OpenRecordSource(inst);
  if (LineStateMode(mode)) LineStates(inst);

  // Checked before fetching, because a fetched record may already be confirmed and gone from the
  // recorder. The slot can still be taken before Deliver stores the record.
  if (HasFreeQueueSlot()) {
    if (held_[inst]) {
      // Taken in an earlier cycle and not queued then: it goes first, and nothing is fetched.
      const TRozRecEx record = *held_[inst];
      const std::uint64_t ticket = heldTicket_[inst];
      // Emptied before Deliver, which fills the entry again if the queue is full; clearing
      // afterwards would lose the record.
      held_[inst].reset();
      heldTicket_[inst] = 0;
      Deliver(inst, record, ticket);
    } else if (!DeliverKept(inst)) {
      // This value stays when the CTI lock is busy or no entry exists; being neither 0 nor a
      // reported failure, it ends the pass quietly.
      std::int32_t state = kK5LinkFetching;
      SetK5LinkState(state);
      ClearRozRec(record_);
      std::uint64_t ticket = 0;
      if (source) {
        state = ReadNextRecord(inst, record_, &ticket);
      } else {
        if (CtiPluginLock().try_lock()) {
          // Adopts the mutex that try_lock already holds, so it is released on leaving the block.
          MutexLock lock(CtiPluginLock(), kAdoptLock);
          if (base == 3) {
            if (TCTIGetNewRoz f = CtiGetNewRozEntry()) state = f(&record_);
          } else if (TCTIGetNewSmdr f = CtiGetNewSmdrEntry()) {
            state = f(&record_);
          }
        }
      }
      if (PluginMode(mode)) {
        if (state == 0 && rejAddRoz_ != nullptr) {
          rejAddRoz_(&record_, inst);
          // The plug-in has it now; what it gives back is written down as a record of its own.
          DropK5Intake(ticket);
          ticket = 0;
        }
        // Asked even when nothing was fetched, as the plug-in may still hold earlier records; its
        // answer replaces the fetch result.
        if (rejGetRoz_ != nullptr) state = rejGetRoz_(&record_, inst);
      }
      SetK5LinkState(state);
      if (state == 0) {
        // The start is counted back from now: a 60 s call taken at 12:00:00 is dated 11:59:00.
        if (SpecialTimeBilling()) record_.DataRozmowy = Now() - record_.CzasTrwania * kOneSecond;
        options_.event(kEventK5Answered, inst);
        Deliver(inst, record_, ticket);
      } else {
        if (state != -1 && source) (void)OpenRecordSource(inst);
        if (state < -1 && state != kK5LinkNoCti && state != kK5LinkFetching)
          options_.event(kEventK5NoAnswer, inst);
      }
    }
  }
  if (source) CloseRecordSource(inst);
}

bool TK5::DeliverKept(std::uint8_t inst) {
  TRozRecEx kept;
  std::uint64_t ticket = 0;
  if (!TakeK5IntakeDecoded(inst, kept, ticket)) return false;
  Deliver(inst, kept, ticket);
  // True even if Deliver had to hold the record, so the caller does not fetch another on top of
  // it.
  return true;
}

void TK5::Deliver(std::uint8_t inst, const TRozRecEx& taken, std::uint64_t ticket) {
  if (ticket == 0) {
    // From a source that cannot give it again: written down before it goes on.
    ticket = AddK5IntakeHandedOut(inst, taken);
    if (ticket != 0) (void)MakeK5IntakeDurable();
  }
  // Prefix and groups go into a copy. Holding the changed record instead would prefix it again on
  // the next try, making "W201" into "WW201".
  TRozRecEx record = taken;
  const std::string location = GetRecorderLocation(inst);
  if (!location.empty()) (void)record.NumerAbonenta.Set(location + record.NumerAbonenta.Get());
  AddDynamicGroups(record);
  AddNumberGroups(record);
  AddOperatorGroups(record);
  if (QueueCallRecord(record, inst, ticket)) {
    IncCallsTotal();
    SetLastBillingTime(Now());
  } else {
    held_[inst] = taken;
    heldTicket_[inst] = ticket;
  }
}

}  // namespace orv
