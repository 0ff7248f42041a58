// The service pass of the x86 variant's USB modules at full load: eight modules of mixed kinds
// ('N', 'O' with and without card sub-streams, 'P'), 256 channels each sending 8,000 audio bytes a
// second in 10 ms frames, with signalling between (level reports, display lines, watchdog
// answers, PRI state reports). One iteration is one second of that traffic, served in 100 cycles
// of 10 ms over all eight modules: its time is the CPU one second of audio costs. "worst_pass_us"
// is the CPU time of the longest single cycle of the eight modules seen after a first second of
// warming up.
//   NoHandlers: demultiplexing and cutting only (frames counted and dropped).
//   WithHandlers: every frame through the handlers, each channel recording into its local file
//                 through the supervisor's audio path (levels, detectors off, file writes).
// Run as `bench_x86 --one-second=no|with` it serves one second once, outside the benchmark
// library, for callgrind (bench/x86_instructions.sh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "tests/peers/K6UsbSim.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"
#include "x86/UUsbModules.h"

namespace {

using orv::TUsbDriver;
constexpr int kPasses = 100;
constexpr char kKinds[8] = {'N', 'N', 'N', 'O', 'O', 'P', 'P', 'N'};
constexpr std::uint8_t kPorts[8] = {0, 0, 0, 0x0F, 0, 0, 0, 0};

// Hands each module the bytes of its current pass and takes every write.
class ReplayDriver final : public TUsbDriver {
 public:
  std::vector<std::vector<std::vector<std::uint8_t>>> passes;  // [module 0-7][pass]
  int pass = 0;
  orv::TBindResult Bind() override { return orv::TBindResult::Bound; }
  void Unbind() override {}
  bool Bound() const override { return true; }
  bool DeviceCount(std::uint32_t& n) override { return n = 0, true; }
  bool Description(std::uint32_t, std::string&) override { return false; }
  bool Serial(std::uint32_t, std::string&) override { return false; }
  std::int32_t Open(const std::string& serial) override { return serial[0] - '1'; }
  void Close(std::int32_t) override {}
  bool Write(std::int32_t, const std::uint8_t*, std::uint32_t len, std::uint32_t& written) override {
    written = len;
    return true;
  }
  bool Status(std::int32_t h, std::uint32_t& waiting) override {
    waiting = taken_[h] == pass ? 0 : static_cast<std::uint32_t>(passes[h][pass].size());
    return true;
  }
  bool Read(std::int32_t h, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) override {
    const auto& p = passes[h][pass];
    got = static_cast<std::uint32_t>(std::min<std::size_t>(len, p.size()));
    std::memcpy(data, p.data(), got);
    taken_[h] = pass;
    return true;
  }
  bool SetTimeouts(std::int32_t, std::uint32_t, std::uint32_t) override { return true; }
  bool SetUsbParameters(std::int32_t, std::uint32_t, std::uint32_t) override { return true; }
  bool SetLatencyTimer(std::int32_t, std::uint8_t) override { return true; }
  bool SetResetPipeRetryCount(std::int32_t, std::uint32_t) override { return true; }
  bool SetFlowControl(std::int32_t) override { return true; }

 private:
  int taken_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// One second of each module's stream, cut into the reads of 100 passes.
std::vector<std::vector<std::uint8_t>> ModuleSecond(int m) {
  orv::peers::K6UsbSimOptions o;
  o.kind = kKinds[m];
  o.cardPorts = kPorts[m];
  o.audioPerMs = 0;
  orv::peers::K6UsbSimModule sim(o);
  std::vector<std::vector<std::uint8_t>> out;
  std::uint8_t v = 0;
  for (int p = 0; p < kPasses; ++p) {
    for (std::uint8_t ch = 0; ch < 32; ++ch) {
      std::vector<std::uint8_t> audio(80);
      for (auto& b : audio) b = static_cast<std::uint8_t>((v += 37) == 0xD5 ? 0x55 : v);
      sim.SendChannelFrame(ch, 0x11, audio);
    }
    if (p % 10 == 0) sim.SendChannelFrame(static_cast<std::uint8_t>(p % 32), 0x15, {0x10, 0x00});
    if (p % 25 == 0) sim.SendChannelFrame(3, 0x1E, {32, 23, 'L', 'i', 'n', 'i', 'a', ' '});
    if (p % 25 == 1) sim.SendModuleShort(0x9B);
    if (o.kind == 'P' && p % 100 == 2) sim.SendModuleFrame(0x58, {0, 0x82, 0});
    std::vector<std::uint8_t> bytes(sim.Waiting());
    bytes.resize(sim.Read(bytes.data(), bytes.size()));
    out.push_back(std::move(bytes));
  }
  return out;
}

// The CPU time of this thread: a cycle's cost without the other programs of a busy machine.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Load {
  orv::test::ManualClock clock{46000.0, 1'000'000};
  orv::test::TempDir dir;
  orv::x86::TUsbEngine* engine = nullptr;
  ReplayDriver* driver = nullptr;
  std::unique_ptr<orv::TK6> k6;
  std::uint64_t frames = 0;
  double worstUs = 0;

  explicit Load(bool handlers) {
    orv::test::ResetRecordingBlocks();
    orv::SetRecBufferDir(dir.path());
    auto d = std::make_unique<ReplayDriver>();
    driver = d.get();
    for (int m = 0; m < 8; ++m) driver->passes.push_back(ModuleSecond(m));
    engine = new orv::x86::TUsbEngine(std::move(d));
    engine->OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
    if (!handlers)
      engine->OnFrame = [this](std::uint8_t, std::uint8_t, std::uint16_t, std::span<const std::uint8_t>) { ++frames; };
    (void)engine->BindLibrary();
    k6 = std::make_unique<orv::TK6>();
    k6->OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
    k6->Prepare();
    for (std::uint8_t m = 1; m <= 8; ++m) {
      const std::string serial = std::to_string(m);
      orv::SetModuleIdentity(m, serial);
      orv::SetModuleKind(m, static_cast<std::uint8_t>(kKinds[m - 1]));
      orv::SetModuleActiveKind(m, static_cast<std::uint8_t>(kKinds[m - 1]));
      orv::SetModuleActivePort(m, serial + std::string(1, '\0'));
      orv::SetModulePort(m, "K6 USBb");
      for (std::uint8_t card = 1; card <= 4; ++card)
        if (m <= 4) orv::SetMultiCardPortEnabled(static_cast<std::uint8_t>((m - 1) * 4 + card - 1), (kPorts[m - 1] >> (card - 1)) & 1);
      for (std::uint16_t c = 32 * (m - 1) + 1; c <= 32u * m; ++c) {
        orv::SetChannelType(c, "ANAL RW");
        orv::SetChannelControlMode(c, 1);
        if (handlers) orv::OpenRecordingFile(c);
      }
      engine->StartInstance(k6.get(), m);
    }
  }
  ~Load() {
    k6.reset();
    delete engine;
    orv::test::CloseOpenRecordingFiles();
    orv::test::ResetRecordingBlocks();
  }
  // One second: 100 cycles of the eight modules, 10 ms apart.
  void RunSecond() {
    for (int p = 0; p < kPasses; ++p) {
      driver->pass = p;
      const double t0 = ThreadCpuUs();
      for (std::uint8_t m = 1; m <= 8; ++m) {
        orv::SetModuleState(m, orv::x86::kStateRunning);
        engine->ServiceUsbInstance(k6.get(), m);
      }
      worstUs = std::max(worstUs, ThreadCpuUs() - t0);
      clock.Advance(10);
    }
  }
};

void Run(benchmark::State& state, bool handlers) {
  Load load(handlers);
  load.RunSecond();  // the first second touches the rings and creates the files
  load.worstUs = 0;
  for (auto _ : state) load.RunSecond();
  state.counters["worst_pass_us"] = load.worstUs;
  state.counters["audio_bytes_per_second"] =
      benchmark::Counter(256.0 * 8000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_X86ServicePassNoHandlers(benchmark::State& state) { Run(state, false); }
void BM_X86ServicePassWithHandlers(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_X86ServicePassNoHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X86ServicePassWithHandlers)->Unit(benchmark::kMillisecond);

// Kept out of line so callgrind can collect exactly the second served.
__attribute__((noinline)) void RunOneSecondForCount(Load* load) { load->RunSecond(); }

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--one-second=no" || a == "--one-second=with") {
      Load load(a.back() == 'h');
      load.RunSecond();  // the first second warms the rings and the files
      RunOneSecondForCount(&load);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
