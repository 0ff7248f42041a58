// The recording layer's two hot moments. 256 channels finishing at once: the header rewrite, the
// slot build and the insert into the table, and how long the insert holds CallQueueLock (the
// copy only). And a spoken amount or prompt list built from prompt files: block reads and
// writes, no per-byte system calls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/URecFile.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UPromptFiles.h"
#include "k6/URecordingSlots.h"
#include "k6/UWavForm.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ScratchFolder(const char* what) {
  const std::string dir = "/tmp/orv-bench-" + std::string(what) + "-" + std::to_string(::getpid()) + "/";
  fs::create_directories(dir);
  return dir;
}

void PrepareChannels(const std::string& buffer) {
  orv::InitSystemStatus();
  orv::ClearRecordingState();
  orv::SetRecBufferDir(buffer);
  for (std::uint8_t m = 1; m <= 8; ++m) orv::SetModuleActiveKind(m, orv::kModuleKindLocal);
  for (std::uint16_t ch = 1; ch <= 256; ++ch) {
    orv::SetChannelControlMode(ch, 5);
    orv::SetChannelPabxPairing(ch, 1);
    orv::SetChannelNumber(ch, std::to_string(100 + ch));
  }
}

// All 256 channels stop in one burst; the table is emptied between bursts.
void BM_FinishAllChannels(benchmark::State& state) {
  const std::string buffer = ScratchFolder("finish");
  PrepareChannels(buffer);
  const std::vector<std::uint8_t> audio(8000, 0x55);
  for (auto _ : state) {
    state.PauseTiming();
    orv::ClearRecordingSlotsUsed();
    fs::remove_all(buffer);
    fs::create_directories(buffer);
    for (std::uint16_t ch = 1; ch <= 256; ++ch) {
      orv::ChannelRecOn(ch);
      benchmark::DoNotOptimize(orv::AppendRecFileData(ch, orv::GetRecFileHandle(ch), audio.data(), 8000));
    }
    state.ResumeTiming();
    for (std::uint16_t ch = 1; ch <= 256; ++ch) orv::ChannelRecOff(ch);
  }
  state.SetItemsProcessed(state.iterations() * 256);
  orv::ClearRecordingSlotsUsed();
  fs::remove_all(buffer);
}
BENCHMARK(BM_FinishAllChannels)->Unit(benchmark::kMillisecond)->Iterations(20);

// The insert alone, under the lock, with the table as full as the argument says: the time the
// lock is held by one finishing recording.
void BM_StoreSlotHoldsTheLock(benchmark::State& state) {
  orv::ClearRecordingSlotsUsed();
  orv::TRecordingSlot slot = orv::ZeroRecordingSlot();
  slot.Used = 1;
  for (int i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(orv::StoreRecordingSlot(slot));
  for (auto _ : state) {
    benchmark::DoNotOptimize(orv::StoreRecordingSlot(slot));
    orv::FreeRecordingSlot(static_cast<int>(state.range(0)));
  }
  orv::ClearRecordingSlotsUsed();
}
BENCHMARK(BM_StoreSlotHoldsTheLock)->Arg(0)->Arg(128)->Arg(255);

// Eight link threads stop their 32 channels at the same moment: the wait for CallQueueLock.
void BM_FinishFromEightLinks(benchmark::State& state) {
  static std::string buffer;
  if (state.thread_index() == 0) {
    buffer = ScratchFolder("links");
    PrepareChannels(buffer);
    orv::ClearRecordingSlotsUsed();
  }
  const int module = state.thread_index();
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (state.thread_index() == 0) orv::ClearRecordingSlotsUsed();
    for (int u = 1; u <= 32; ++u) orv::ChannelRecOn(static_cast<std::uint16_t>(module * 32 + u));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    for (int u = 1; u <= 32; ++u) orv::ChannelRecOff(static_cast<std::uint16_t>(module * 32 + u));
    ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
  state.counters["finish_us"] = benchmark::Counter(ns / state.iterations() / 32 / 1000.0,
                                                   benchmark::Counter::kAvgThreads);
  if (state.thread_index() == 0) {
    orv::ClearRecordingSlotsUsed();
    fs::remove_all(buffer);
  }
}
BENCHMARK(BM_FinishFromEightLinks)->Threads(8)->Iterations(10)->UseRealTime();

// Prompt files of half a second each, in the system's A-law form.
std::string WritePrompts(const std::vector<std::string>& names) {
  const std::string dir = ScratchFolder("prompts");
  std::vector<std::uint8_t> audio(4000);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 13);
  std::array<std::uint8_t, orv::kWavMaxHeaderBytes> header{};
  const std::size_t n = orv::BuildWavHeader(0, static_cast<std::uint32_t>(audio.size()), header);
  for (const auto& name : names) {
    std::ofstream f(dir + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(n));
    f.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
  }
  return dir;
}

// The longest amount there is: 15 prompts.
void BM_AmountPromptFile(benchmark::State& state) {
  const std::int64_t amount = 9999999999900;  // 999,999,999.99
  std::vector<std::string> files;
  for (const auto& p : orv::AmountPromptNames(amount)) files.push_back(p + ".wav");
  const std::string dir = WritePrompts(files);
  orv::SetPromptsDir(dir);
  for (auto _ : state) benchmark::DoNotOptimize(orv::BuildAmountPromptFile(amount, 1));
  state.counters["prompts"] = static_cast<double>(files.size());
  fs::remove_all(dir);
}
BENCHMARK(BM_AmountPromptFile)->Unit(benchmark::kMicrosecond);

// A script's list of 20 prompts.
void BM_PromptList20(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) files.push_back("komunikat" + std::to_string(i) + ".wav");
  const std::string dir = WritePrompts(files);
  orv::SetPromptsDir(dir);
  for (auto _ : state) benchmark::DoNotOptimize(orv::BuildPromptListFile(files, 1));
  fs::remove_all(dir);
}
BENCHMARK(BM_PromptList20)->Unit(benchmark::kMicrosecond);

}  // namespace
