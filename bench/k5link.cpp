// Record fetch rate against the simulated recorder: one record is a read (command 0x31, a
// 38-byte reply) and a confirmation (0x32, a 6-byte reply), so 6 + 38 + 6 + 6 = 56 bytes of
// frames travel per record, of which 32 are the record; the counters report both.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/UTypy.h"
#include "k5/UK5Command.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "tests/peers/K5Sim.h"

using namespace orv;

namespace {

constexpr std::uint8_t kInst = 1;
constexpr double kFrameBytesPerRecord = 56;

void FetchRecords(benchmark::State& state, bool tcp) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("k5bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  (void)LoadWorkFolderFrom(dir.string());
  InitK5InstanceStates();
  ClearK5InstTable();
  peers::K5Sim sim;
  if (tcp) {
    sim.StartTcp();
    (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkNetwork;
      r.NetAddress.SetRaw("127.0.0.1");
      r.NetPort = sim.TcpPort();
    });
  } else {
    sim.StartSerial();
    std::ofstream(dir / "ports.map") << "3=" << sim.DevicePath() << "\n";
    (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkSerial;
      r.ComNr = 3;
    });
  }
  std::array<std::uint8_t, 32> rec{};
  rec[0] = 0x80;
  std::int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) sim.Recorder().AddRecord(rec);
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      std::uint8_t buf[32];
      if (!K5ReadEvent(kInst, 0, buf) || !K5ConfirmEvent(kInst, 0)) {
        state.SkipWithError("exchange failed");
        break;
      }
      ++records;
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  state.counters["frame bytes/s"] = benchmark::Counter(
      static_cast<double>(records) * kFrameBytesPerRecord, benchmark::Counter::kIsRate);
  K5CloseLinks(kInst);
  sim.Stop();
  FreeK5InstanceStates();
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

void BM_K5FetchTcp(benchmark::State& state) { FetchRecords(state, true); }
void BM_K5FetchPty(benchmark::State& state) { FetchRecords(state, false); }

}  // namespace

BENCHMARK(BM_K5FetchTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_K5FetchPty)->Unit(benchmark::kMillisecond)->UseRealTime();
