// 256 channels writing their recording files at once: throughput and how long each write holds
// its lock. The "one lock" case puts one process-wide lock around every ring write, as a design
// with a single lock for all channels' file writes would; the "per channel" case is the code as it
// is, where each channel's file has its own lock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "core/URecFile.h"

namespace {

std::mutex gOneLock;

using Clock = std::chrono::steady_clock;

template <bool kOneLock>
void BM_RecFileWriters(benchmark::State& state) {
  const auto channel = static_cast<std::uint16_t>(state.thread_index() + 1);
  const std::string path = "/tmp/orv-bench-recfile-" + std::to_string(::getpid()) + "-" +
                           std::to_string(channel) + ".ru4";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || !orv::InitRecFileHeader(channel, 0)) {
    state.SkipWithError("cannot create the recording file");
    return;
  }
  const std::vector<std::uint8_t> packet(static_cast<std::size_t>(state.range(0)), 0x55);
  double holdNs = 0, waitNs = 0;
  for (auto _ : state) {
    if (kOneLock) {
      const auto t0 = Clock::now();
      std::lock_guard<std::mutex> g(gOneLock);
      const auto t1 = Clock::now();
      benchmark::DoNotOptimize(orv::AppendRecFileData(channel, fd, packet.data(),
                                                      static_cast<std::uint32_t>(packet.size())));
      const auto t2 = Clock::now();
      waitNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
      holdNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    } else {
      const auto t1 = Clock::now();
      benchmark::DoNotOptimize(orv::AppendRecFileData(channel, fd, packet.data(),
                                                      static_cast<std::uint32_t>(packet.size())));
      holdNs += std::chrono::duration<double, std::nano>(Clock::now() - t1).count();
    }
  }
  ::close(fd);
  ::unlink(path.c_str());
  const double n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["hold_us"] = benchmark::Counter(holdNs / n / 1000.0, benchmark::Counter::kAvgThreads);
  state.counters["wait_us"] = benchmark::Counter(waitNs / n / 1000.0, benchmark::Counter::kAvgThreads);
}

// 1,000 packets of 1,024 bytes per channel: 256 MB in all, small enough for a shared machine.
BENCHMARK_TEMPLATE(BM_RecFileWriters, true)->Name("RecFile/OneLock")->Arg(1024)->Iterations(1000)->Threads(256)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RecFileWriters, false)->Name("RecFile/PerChannel")->Arg(1024)->Iterations(1000)->Threads(256)->UseRealTime();

}  // namespace
