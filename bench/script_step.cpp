// The W8 engine's script pass: 16 rounds of one step for each of the 256 channels, as the engine
// runs it. (a) no programs, (b) every channel waiting in a wait_timer loop, (c) every channel on
// operand-heavy lines (a text mask, a braced global variable, a CTI extension state through the
// test CTI plug-in). Each iteration is one pass; p50 and p99 of the pass time are reported, with
// the heap allocations per step. EventToHandler: the time from an event bit being raised to the
// step that enters its handler, for the last channel of the pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptInterpreter.h"
#include "cti/UScriptProgram.h"
#include "cti/UW8.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/PluginKit.h"
#include "tests/support/TestSupport.h"

using orv::test::gAllocations;

namespace {

using orv::kChannelCount;

// Every channel runs the program (none when empty), loaded through the real loader.
class World {
 public:
  explicit World(const std::vector<std::string>& program) {
    orv::ClearChannelState();
    orv::InitSystemStatus();
    orv::SetProgramsDir(dir_.path());
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
      orv::SetChannelControlMode(c, program.empty() ? 0 : 1);
      if (!program.empty()) {
        std::ofstream f(dir_ / orv::ChannelProgramFileName(c), std::ios::binary);
        for (const auto& l : program) f << l << "\r\n";
      }
      orv::LoadChannelProgram(c);
    }
  }
  ~World() {
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) orv::FreeScriptLines(c);
  }
  const orv::test::TempDir& Dir() const { return dir_; }

 private:
  orv::test::TempDir dir_;
};

void Pass() {
  for (int round = 0; round < 16; ++round)
    for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
      orv::SetCurrentScriptChannel(c);
      orv::RunProgramStep();
    }
}

void RunPasses(benchmark::State& state) {
  std::vector<double> ms;
  std::uint64_t allocations = 0, steps = 0;
  for (auto _ : state) {
    const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
    const auto t0 = std::chrono::steady_clock::now();
    Pass();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    steps += 16 * kChannelCount;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

void NoPrograms(benchmark::State& state) {
  World w({});
  RunPasses(state);
}
BENCHMARK(NoPrograms)->Unit(benchmark::kMillisecond);

void WaitTimerLoops(benchmark::State& state) {
  World w({"timer1=100000000", "label=w", "wait_timer1", "goto=w"});
  RunPasses(state);
}
BENCHMARK(WaitTimerLoops)->Unit(benchmark::kMillisecond);

void OperandHeavy(benchmark::State& state) {
  World w({"if(str1^'12*')var1=1", "if(gl_var{var2}=0)var3=1",
           "if(cti_ext_state{'101'}>=0)var4=1", "restart"});
  orv::test::InstallPlugin(ORV_TEST_CTI_PLUGIN, w.Dir().path() + "/", "TestCti.cti");
  if (orv::LoadCtiPlugin(w.Dir().path() + "/", "TestCti") != orv::kCtiEntryCount) {
    state.SkipWithError("test CTI plug-in not loaded");
    return;
  }
  orv::test::TestCti cti(w.Dir() / "TestCti.cti");
  cti.Command("ext 101 hook=1 conn=1 numb=555");
  for (std::uint16_t c = 1; c <= kChannelCount; ++c) orv::SetScriptStr(c, 1, "1234567");
  RunPasses(state);
  orv::UnloadCtiPlugin();
}
BENCHMARK(OperandHeavy)->Unit(benchmark::kMillisecond);

void EventToHandler(benchmark::State& state) {
  World w({"label=w", "wait_timer1", "goto=w", "on_crm_login", "restore"});
  orv::SetScriptTimer(kChannelCount, 1, 0xFFFFFFFFu);
  for (std::uint16_t c = 1; c <= kChannelCount; ++c) orv::SetScriptTimer(c, 1, 0xFFFFFFFFu);
  const std::int32_t handler = orv::GetScriptHandlerLine(kChannelCount, 4);
  for (auto _ : state) {
    orv::SetScriptProgramCounter(kChannelCount, 0);
    const auto t0 = std::chrono::steady_clock::now();
    orv::OrScriptEvents(kChannelCount, 0x10);
    while (orv::GetScriptProgramCounter(kChannelCount) != handler) {
      for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
        orv::SetCurrentScriptChannel(c);
        orv::RunProgramStep();
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(EventToHandler)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
