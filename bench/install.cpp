// The installer's run over a payload the size of the product's: a 35 MB installer file with 200
// files (one of 4 MB, the rest about 155 KB, incompressible so the file keeps its size). The
// magic is found by memmem, every stream is inflated in pieces and written through a temporary
// name. Reported with the time: the installer file's size, its largest file and the peak memory
// of the run (the high-water mark of the resident set, reset before each run), which should
// stay near the file plus the largest file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "install/UInstallPayload.h"
#include "install/UInstallRun.h"
#include "install/UPayloadPack.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr std::size_t kLargest = 4u << 20;
constexpr std::size_t kOther = 158000;

class NoUi final : public orv::TInstallRunUi {
 public:
  void ProgressRange(std::uint32_t) override {}
  void ProgressAdvance(std::uint32_t) override {}
  void ListLine(const std::string&) override {}
  int Ask(const std::string&, const std::string&, std::uint32_t) override { return 0; }
};

long HighWaterKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void ResetHighWater() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Built once: the pack list's files and the installer file.
struct Fixture {
  Fixture() {
    dir = fs::temp_directory_path().string() + "/install_bench_" + std::to_string(::getpid()) + "/";
    fs::create_directories(dir + "src");
    std::mt19937_64 rng(7);
    std::vector<orv::TPackItem> items;
    for (int i = 0; i < kFiles; ++i) {
      const std::size_t size = i == 100 ? kLargest : kOther;
      std::string data(size, '\0');
      for (std::size_t k = 0; k + 8 <= size; k += 8) {
        const std::uint64_t v = rng();
        std::memcpy(&data[k], &v, 8);
      }
      const std::string src = dir + "src/f" + std::to_string(i);
      std::ofstream(src, std::ios::binary) << data;
      items.push_back({"0123______", "plik" + std::to_string(i) + ".bin", i % 2 ? "Dane\\Czesc" : "", "P", src});
    }
    std::string payload, error;
    if (!orv::BuildPayload(items, 1, payload, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::ofstream(dir + "setup", std::ios::binary) << std::string(3450880, 'I') << payload;
    fs::remove_all(dir + "src");
    fileBytes = fs::file_size(dir + "setup");
  }
  ~Fixture() { fs::remove_all(dir); }
  std::string dir;
  std::uintmax_t fileBytes = 0;
};

Fixture& Fx() {
  static Fixture fx;
  return fx;
}

void BM_InstallRun(benchmark::State& state) {
  Fixture& fx = Fx();
  long peakKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(fx.dir + "root");
    fs::create_directories(fx.dir + "root/prog");
    fs::create_directories(fx.dir + "root/link");
    fs::create_directories(fx.dir + "root/data");
    ResetHighWater();
    const long before = HighWaterKb();
    state.ResumeTiming();
    orv::TInstallRequest r;
    r.Kind = 0;
    r.Arch = orv::TArch::kX64;
    r.InstallerPath = fx.dir + "setup";
    r.Folders.DirProg = fx.dir + "root/prog";
    r.Folders.DirLink = fx.dir + "root/link";
    r.Folders.DirData = fx.dir + "root/data";
    NoUi ui;
    const orv::TInstallResult res = orv::RunInstall(r, ui);
    if (res.Error != orv::TInstallError::kNone) state.SkipWithError(orv::InstallErrorText(res.Error));
    state.PauseTiming();
    peakKb = std::max(peakKb, HighWaterKb() - before);
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(fx.fileBytes) / 1e6;
  state.counters["largest_file_MB"] = static_cast<double>(kLargest) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(peakKb) * 1024 / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.fileBytes));
}
BENCHMARK(BM_InstallRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// Validation alone: reading the file, finding the magic, inflating the catalogue.
void BM_PayloadOpen(benchmark::State& state) {
  Fixture& fx = Fx();
  for (auto _ : state) {
    orv::TInstallPayload p;
    if (p.Open(fx.dir + "setup") != orv::TInstallError::kNone) state.SkipWithError("payload");
    benchmark::DoNotOptimize(p.Lines().size());
  }
}
BENCHMARK(BM_PayloadOpen)->Unit(benchmark::kMillisecond);

}  // namespace
