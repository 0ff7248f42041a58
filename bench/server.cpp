// The server's engine operations on a scratch data folder:
// - SaveAllSettings with every table full (512 accounts, 256 number groups, the K5 instance table
//   and the settings blocks filled with bytes that do not compress): the time of one save, and the
//   longest a thread that wants CallRegisterLock (the register housekeeping) waits meanwhile. The
//   goal: a save well under a second, the register lock held only while the archive is built.
// - StartRecording and StopRecording with the engine threads of every kind (K6 supervisor, K5
//   collector, P7 poller, W8 scripts) really started and stopped, no device attached.
//
//   build/normal/bench_server
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "k5/UK5Inst.h"
#include "server/UAccounts.h"
#include "server/UEngineControl.h"
#include "server/USaveSettings.h"
#include "tests/support/EngineRun.h"

namespace {

using namespace orv;

void FillTables(std::minstd_rand& r) {
  auto noise = [&](std::vector<std::uint8_t>& b) {
    for (auto& x : b) x = static_cast<std::uint8_t>(r());
  };
  std::vector<std::uint8_t> k5(kK5InstTableSize);
  noise(k5);
  (void)WriteK5InstTableBytes(k5.data(), k5.size());
  std::vector<std::uint8_t> profiles(kProfilesSize);
  noise(profiles);
  WriteProfiles(profiles.data());
  for (int n = 0; n < kAccountSlots; ++n) {
    TKontoD a;
    std::memset(&a, 0, sizeof a);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&a);
    for (std::size_t i = 0; i < sizeof a; ++i) bytes[i] = static_cast<std::uint8_t>(r());
    a.KeyNr[0] |= 1;
    SetAccount(a, n);
  }
  for (int g = 0; g < 256; ++g) {
    SetNumberGroupName(static_cast<std::uint8_t>(g), "grupa " + std::to_string(r()));
    for (int m = 0; m < 8; ++m)
      SetNumberGroupNumber(static_cast<std::uint8_t>(g), m, std::to_string(r()));
  }
  for (int row = 0; row < 256; ++row)
    SetSipTableNumber(static_cast<std::uint8_t>(row), std::to_string(r()));
}

void RemoveArchives(const std::string& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("Rera_", 0) == 0) std::filesystem::remove(e.path());
}

void BM_SaveAllSettingsFullTables(benchmark::State& state) {
  test::EngineRun engine;
  std::minstd_rand r(7);
  FillTables(r);
  // The register housekeeping's side: how long a take of the register lock waits.
  std::atomic<bool> done{false};
  std::atomic<long long> maxWaitUs{0};
  std::thread housekeeping([&] {
    while (!done) {
      const auto t0 = std::chrono::steady_clock::now();
      { std::lock_guard l(CallRegisterLock()); }
      const long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - t0)
                               .count();
      for (long long m = maxWaitUs.load(); us > m && !maxWaitUs.compare_exchange_weak(m, us);) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (auto _ : state) {
    // A changed block each time, so every file also gets its new store copy.
    state.PauseTiming();
    SetNetServerPort(static_cast<std::uint16_t>(r()));
    RemoveArchives(engine.folder());
    state.ResumeTiming();
    benchmark::DoNotOptimize(SaveAllSettings());
  }
  done = true;
  housekeeping.join();
  state.counters["register_lock_max_wait_ms"] = static_cast<double>(maxWaitUs.load()) / 1000.0;
  for (int n = 0; n < kAccountSlots; ++n) ClearAccount(static_cast<std::uint16_t>(n));
}
BENCHMARK(BM_SaveAllSettingsFullTables)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartAndStopRecordingEngineThreads(benchmark::State& state) {
  test::EngineRun engine;
  SetK6Enabled(1);
  SetK5Enabled(1);
  SetP7Enabled(1);
  SetW8Enabled(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(StartRecording(0));
    StopRecording();
  }
}
BENCHMARK(BM_StartAndStopRecordingEngineThreads)->Unit(benchmark::kMillisecond);

}  // namespace
