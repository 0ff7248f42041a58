// The register housekeeping's heavy moments, each run while CallRegisterLock is held, so their
// times are the lock's hold times: storing a full 65 MB ring into a day file (without the 10 ms
// pause after each 64 KiB chunk, which the store adds on top: about 10 s per full ring), and the
// oldest-date search, the deletion of the oldest day and the archive of a day on registers of 1
// and 5 million records (512 MB and 2.5 GB, generated here in a scratch folder and removed at the
// end). The scans should run near the speed of reading the file; the deletion writes only the
// records it changes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "billing/UDayFiles.h"
#include "billing/URecordingImage.h"
#include "billing/URegisters.h"
#include "core/Paths.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "tests/support/RegisterKit.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The scratch folder, removed when the program ends.
struct Scratch {
  std::string dir = "/tmp/orv-bench-registers-" + std::to_string(::getpid()) + "/";
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
Scratch& Folder() {
  static Scratch s;
  return s;
}

constexpr orv::TDateTime kFirstDay = 45292;  // 2024-01-01
constexpr int kDays = 365;

// A full, wrapped A-law ring of real bytes.
const std::string& MasterRing() {
  static const std::string path = [] {
    const std::string p = Folder().dir + "master.tk6";
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<std::uint8_t> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (std::uint64_t at = 18; at < orv::kRecFileSizeLimit; at += block.size()) {
      const std::size_t n = std::min<std::uint64_t>(block.size(), orv::kRecFileSizeLimit - at);
      (void)orv::PwriteFully(fd, block.data(), n, at);
    }
    orv::regtest::WriteRingHeader(fd, orv::kRecFileSizeLimit, orv::kRecFileSizeLimit, 32500018, 1,
                                  orv::kRecFileAudioSize, 0);
    ::close(fd);
    return p;
  }();
  return path;
}

void BM_StoreFullRing(benchmark::State& state) {
  const std::string dir = Folder().dir, rec = dir + "rec/", buffer = dir + "buffer/";
  fs::create_directories(rec);
  fs::create_directories(buffer);
  (void)orv::LoadWorkFolderFrom(dir);
  orv::SetRecMainDir(rec);
  orv::SetRecSpare1Dir("");
  orv::SetRecSpare2Dir("");
  orv::SetRecBufferDir(buffer);
  orv::SetChannelControlMode(1, 5);
  orv::SetChannelMinCallTime(1, 0);
  orv::SetAutoExportMode(0);
  orv::SetRingCopyPauseMs(0);
  const std::string master = MasterRing(), ring = buffer + "Ch01.tk6";
  const orv::TRecordingSlot slot = orv::regtest::Slot(1, ring, kFirstDay + 0.5, 0);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(rec + "Rec_2024_01_01.K6Q");
    fs::remove(ring);
    // A second name of the master: the store deletes the name, the master stays.
    if (::link(master.c_str(), ring.c_str()) != 0) state.SkipWithError("link");
    orv::TRozRecEx call = orv::ZeroRozRec();
    call.DataRozmowy = kFirstDay + 0.5;
    state.ResumeTiming();
    const orv::StoreResult r = orv::StoreCallRecording(call, slot, orv::StoreMode::Store);
    if (r != orv::StoreResult::Stored) state.SkipWithError("not stored");
    benchmark::DoNotOptimize(call);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * orv::kRecFileAudioSize);
  // What the pauses after each chunk add to every store, in seconds.
  state.counters["pauses_s"] =
      (orv::kRecFileAudioSize + orv::kRingCopyChunkBytes - 1) / orv::kRingCopyChunkBytes *
      orv::kRingCopyPauseMs / 1000.0;
  orv::SetRingCopyPauseMs(orv::kRingCopyPauseMs);
  fs::remove(rec + "Rec_2024_01_01.K6Q");
}
BENCHMARK(BM_StoreFullRing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The register of n records over a year in date order; every fifth record has no recording.
const std::string& RegisterFolder(std::int64_t records) {
  static std::map<std::int64_t, std::string> made;
  auto it = made.find(records);
  if (it != made.end()) return it->second;
  const std::string dir = Folder().dir + "reg" + std::to_string(records) + "/";
  fs::create_directories(dir);
  const int fd = ::open((dir + orv::kMainRegisterName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  constexpr std::int64_t kBlock = 2048;
  std::vector<orv::TRozRecEx> block(kBlock, orv::ZeroRozRec());
  for (std::int64_t first = 0; first < records; first += kBlock) {
    const std::int64_t n = std::min(kBlock, records - first);
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t k = first + i;
      orv::TRozRecEx& r = block[static_cast<std::size_t>(i)];
      r.NumerAbonenta.Set(std::to_string(100 + k % 50));
      r.DataRozmowy = kFirstDay + static_cast<double>(k * kDays) / static_cast<double>(records) + 0.0001;
      r.RecSize = k % 5 == 0 ? 0 : 40046;
      r.RecPos = static_cast<std::uint32_t>(k * 40046);
    }
    (void)orv::WriteFully(fd, block.data(), static_cast<std::size_t>(n) * sizeof(orv::TRozRecEx));
  }
  ::close(fd);
  return made[records] = dir;
}

// Runs op under CallRegisterLock as the housekeeping does; the time is the lock's hold time.
template <typename Op>
void UnderRegisterLock(benchmark::State& state, Op op) {
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      std::lock_guard lock(orv::CallRegisterLock());
      op();
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    worst = std::max(worst, s);
    state.SetIterationTime(s);
  }
  const std::int64_t bytes = static_cast<std::int64_t>(state.range(0)) * 512;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["hold_max_ms"] = worst * 1000;
}

void BM_FindOldestRecordingDate(benchmark::State& state) {
  (void)orv::LoadWorkFolderFrom(RegisterFolder(state.range(0)));
  UnderRegisterLock(state, [] { benchmark::DoNotOptimize(orv::FindOldestRecordingDate()); });
}

void BM_ArchiveRegisterDay(benchmark::State& state) {
  const std::string dir = RegisterFolder(state.range(0)), archive = Folder().dir + "archive/";
  fs::create_directories(archive);
  (void)orv::LoadWorkFolderFrom(dir);
  orv::SetRecMainDir("");
  UnderRegisterLock(state, [&] {
    if (!orv::ArchiveRegisterDay(archive, kFirstDay + 180, false)) state.SkipWithError("archive");
  });
}

// Each iteration finds and deletes the oldest remaining day, as the housekeeping does once a day.
void BM_DeleteOldestRecordingDay(benchmark::State& state) {
  (void)orv::LoadWorkFolderFrom(RegisterFolder(state.range(0)));
  orv::SetRecMainDir("");
  std::int64_t marked = 0;
  UnderRegisterLock(state, [&] {
    orv::FindOldestRecordingDate();
    marked += orv::DeleteOldestRecordingDay();
  });
  state.counters["records_marked_per_day"] =
      static_cast<double>(marked) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FindOldestRecordingDate)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRegisterDay)->Arg(1000000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteOldestRecordingDay)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
