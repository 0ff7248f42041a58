// Finding P7 frames in the driver's octet stream, and handling them (module look-up, line states),
// over a stream of 16 modules' frames with a little noise between. Sixteen modules of 16 lines
// send a few frames a second each; "frames_per_second" against that shows the margin.
// "instructions_per_byte" counts the finder's user-space instructions where the kernel lets a
// process count its own (perf_event_open); "allocations_per_frame" must stay 0.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "k6/UP7.h"
#include "tests/support/AllocationCount.h"

namespace {

using orv::test::gAllocations;

// Counts this process's user-space instructions while it lives; -1 where counting is refused.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  void Start() {
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  long long Stop() {
    if (fd_ < 0) return -1;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long n = 0;
    return read(fd_, &n, sizeof n) == sizeof n ? n : -1;
  }

 private:
  int fd_ = -1;
};

std::uint8_t Check(const std::uint8_t* six) {
  unsigned c = 0x55;
  for (int i = 0; i < 6; ++i) c = ((c + six[i]) & 0xFF) >> 1;
  return static_cast<std::uint8_t>(c);
}

// Frames of modules 0x101-0x110, lines 0-15, commands in turn, one noise octet every ten frames.
std::vector<std::uint8_t> Stream(std::size_t frames) {
  static const std::uint8_t commands[] = {'A', 'Z', 'D', 'B', 'W', 'T'};
  std::vector<std::uint8_t> out;
  out.reserve(frames * 8);
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned address = 0x101 + i % 16;
    const unsigned line = (i / 16) % 16;
    std::uint8_t f[7] = {0xD5, static_cast<std::uint8_t>(address >> 4),
                         static_cast<std::uint8_t>(((address & 15) << 4) | line),
                         commands[i % 6], 1, 16, 0};
    f[6] = Check(f);
    out.insert(out.end(), f, f + 7);
    if (i % 10 == 9) out.push_back(0x3C);
  }
  return out;
}

constexpr std::size_t kFrames = 4096;

void Report(benchmark::State& state, std::size_t bytes, std::size_t frames, long long instructions,
            std::uint64_t allocations) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["frames_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
  if (instructions >= 0)
    state.counters["instructions_per_byte"] =
        static_cast<double>(instructions) / static_cast<double>(state.iterations() * bytes);
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * frames);
}

void BM_P7FrameFinder(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = Stream(kFrames);
  orv::TP7FrameFinder finder;
  std::size_t found = 0;
  InstructionCounter counter;
  const std::uint64_t allocations = gAllocations.load();
  counter.Start();
  for (auto _ : state) {
    found += finder.Feed(stream, [](orv::ByteSpan f) { benchmark::DoNotOptimize(f.data()); });
  }
  const long long instructions = counter.Stop();
  Report(state, stream.size(), kFrames, instructions, gAllocations.load() - allocations);
  if (found != state.iterations() * kFrames) state.SkipWithError("frames lost");
}
BENCHMARK(BM_P7FrameFinder);

// The frames handled as the thread handles them: the module found among 16, line states written.
void BM_P7HandleFrames(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = Stream(kFrames);
  for (std::uint8_t m = 1; m <= 16; ++m) {
    orv::SetP7ModuleId(m, static_cast<std::uint16_t>(0x100 + m));
    orv::SetP7ModuleActive(m, 1);
    orv::SetP7ModuleFirstChannel(m, static_cast<std::uint8_t>(16 * (m - 1)));
  }
  orv::TP7Core core;
  core.OnSystemEvent = [](std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {};
  InstructionCounter counter;
  const std::uint64_t allocations = gAllocations.load();
  counter.Start();
  for (auto _ : state) core.HandleOctets(stream);
  const long long instructions = counter.Stop();
  Report(state, stream.size(), kFrames, instructions, gAllocations.load() - allocations);
}
BENCHMARK(BM_P7HandleFrames);

}  // namespace
