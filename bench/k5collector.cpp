// The collector's two pairing passes with every slot full (256 finished recordings x 256 pending
// records that match none of them, so each pass compares all pairs), per pairing mode; the time
// of AssignPairingNumbers is its CallQueueLock hold time. Modes 5 and 6 compare numbers fuzzily.
// And records per second fetched from the simulated recorder over TCP.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Sources.h"
#include "k5/URejInst.h"
#include "tests/peers/K5Sim.h"
#include "tests/support/CallQueueWorld.h"
#include "tests/support/K5Events.h"

namespace {

using namespace orv;

void FillTables(std::uint8_t mode) {
  ClearRecordingSlotsUsed();
  const TDateTime later = Now() + 3600 * kOneSecond;
  for (int i = 0; i < kRecordingSlots; ++i) {
    TRecordingSlot s = ZeroRecordingSlot();
    s.Used = 1;
    s.Channel = static_cast<std::uint16_t>(i + 1);
    s.PairingMode = mode;
    s.K5Line = static_cast<std::uint8_t>(i % 200);
    (void)s.ChannelNumber.SetRaw("5" + std::to_string(1000 + i));
    (void)s.CtiLine.SetRaw(std::to_string(3000 + i));
    (void)s.Signal.CalledNumber.SetRaw("0229" + std::to_string(100000 + i));
    s.PairingDeadline = later;
    (void)StoreRecordingSlot(s);
  }
  std::lock_guard<std::mutex> g(CallQueueLock());
  for (int i = 0; i < kPendingCallSlots; ++i) {
    TPendingCallSlot& e = PendingCallSlotAt(i);
    e = ZeroPendingCallSlot();
    e.State = kPendingWaiting;
    e.PairingNumber = kPairingMatched;
    e.WaitDeadline = later;
    e.TransferDeadline = 1.0;
    e.Joined = 1;
    e.Record.TypRozmowy = kTypOutgoing;
    e.Record.NumerLinii = 255;  // no recording's line
    e.Record.Channel = 999;     // no recording's channel
    (void)e.Record.NumerAbonenta.SetRaw("7" + std::to_string(1000 + i));
    (void)e.Record.NazwaLinii.SetRaw("x");
    // Near-misses: the fuzzy compare walks the number before it refuses it.
    (void)e.Record.NumerWybrany.SetRaw("0118" + std::to_string(100000 + i));
  }
}

void BM_AssignPairingNumbers(benchmark::State& state) {
  test::CallQueueWorld world;
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  FillTables(mode);
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    AssignPairingNumbers();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms > worst) worst = ms;
  }
  std::lock_guard<std::mutex> g(CallQueueLock());
  if (PendingCallSlotAt(0).PairingNumber != kPairingMatched) state.SkipWithError("paired");
  state.counters["lock_hold_worst_ms"] = worst;
}
BENCHMARK(BM_AssignPairingNumbers)->DenseRange(1, 9)->Unit(benchmark::kMicrosecond);

void BM_BreakJoinedCalls(benchmark::State& state) {
  test::CallQueueWorld world;
  SetJoinedCallsEnabled(1);
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  for (std::uint16_t c = 1; c <= 256; ++c) {
    SetChannelControlMode(c, 9);
    SetChannelPabxPairing(c, mode);
    SetChannelK5Line(c, static_cast<std::uint8_t>(c - 1 == 255 ? 0 : c - 1));
  }
  FillTables(mode);
  for (auto _ : state) BreakJoinedCalls();
}
BENCHMARK(BM_BreakJoinedCalls)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_RecorderRecordsOverTcp(benchmark::State& state) {
  test::TempDir dir;
  test::KeepCurrentFolder keep;
  (void)LoadWorkFolderFrom(dir.path());
  InitK5InstanceStates();
  ClearK5InstTable();
  peers::K5Sim sim;
  if (!sim.StartTcp()) {
    state.SkipWithError("no simulator");
    return;
  }
  (void)UpdateK5InstRec(1, [&](TK5InstRec& r) {
    r.LinkKind = kLinkNetwork;
    r.NetAddress.SetRaw("127.0.0.1");
    r.NetPort = sim.TcpPort();
  });
  test::K5Call c;
  c.port = 3;
  c.duration = 60;
  c.numbers[0] = "201";
  c.numbers[1] = "0221234567";
  const TK5Event e = test::BuildK5Event(c);
  std::array<std::uint8_t, 32> raw{};
  std::memcpy(raw.data(), e.B, 32);
  TRozRecEx r;
  for (auto _ : state) {
    sim.Recorder().AddRecord(raw);
    if (ReadNextRecord(1, r) != kK5FetchRecord) state.SkipWithError("no record");
  }
  state.SetItemsProcessed(state.iterations());
  sim.Stop();
  FreeK5InstanceStates();
}
BENCHMARK(BM_RecorderRecordsOverTcp)->Unit(benchmark::kMicrosecond);

}  // namespace
