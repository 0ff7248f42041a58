// The group and day-file commands:
// - CollectGroupMembers ("GRPALL") with full tables: 256 groups of 8 numbers, 512 accounts of 8
//   names (goal: under 5 ms), and the whole "GRPALL" round trip over loopback;
// - ListRecordingDays ("K6RECLST") over three years of day files;
// - "K6RECGET" throughput (counter bytes_per_second; goal: disk speed);
// - how long the register housekeeping waits for CallRegisterLock while a client that reads at
//   100 MB/s fetches a 500 MB slice (counter lock_wait_ms: the download's whole length).
//
//   build/normal/bench_client_families
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "billing/UDayFiles.h"
#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "k6/URecNames.h"
#include "server/UAccounts.h"
#include "server/UGroups.h"
#include "server/UServer.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerKit.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace orv;

constexpr char kKey[] = "0123456789ABCDEF";
std::uint16_t g_port = 0;
std::string g_wire;

void FillGroups() {
  for (int g = 0; g < 256; ++g) {
    SetNumberGroupName(static_cast<std::uint8_t>(g), "grupa" + std::to_string(g));
    for (int m = 0; m < 8; ++m)
      SetNumberGroupNumber(static_cast<std::uint8_t>(g), m, std::to_string(100000 + g * 8 + m));
  }
  for (int a = 0; a < kAccountSlots; ++a) {
    TKontoD k{};
    (void)HexToKeyRecord(a == kAccountSlots - 1 ? std::string(kKey)
                                                : "AAAA0000" + std::to_string(10000000 + a),
                         k.KeyNr);
    k.Enabled = k.ParvoRemote = 1;
    k.Play = k.KonfAdm = 1;
    for (int m = 0; m < 8; ++m) (void)k.Group[m].Set("n" + std::to_string(a * 8 + m));
    SetAccount(k, a);
    if (a == kAccountSlots - 1) g_wire = test::KeyRecordWire(k.KeyNr);
  }
}

test::EngineRun& Engine() {
  static std::unique_ptr<test::EngineRun> engine;
  if (!engine) {
    g_port = test::FreeLoopbackPort();
    engine = std::make_unique<test::EngineRun>(
        [](const std::string& folder) { (void)test::EnableClientServer(folder, g_port); });
    FillGroups();
    std::filesystem::create_directories(engine->folder() + "rec/");
    SetRecMainDir(engine->folder() + "rec/");
  }
  return *engine;
}

std::unique_ptr<test::ClientPeer> Client() {
  auto c = std::make_unique<test::ClientPeer>(g_port);
  c->SendLine("USER" + g_wire);
  (void)c->Line();
  return c;
}

void BM_CollectGroupMembers(benchmark::State& state) {
  Engine();
  for (auto _ : state) {
    std::vector<std::string> list;
    benchmark::DoNotOptimize(CollectGroupMembers(list));
  }
}
BENCHMARK(BM_CollectGroupMembers)->Unit(benchmark::kMillisecond);

void BM_GrpAllRoundTrip(benchmark::State& state) {
  Engine();
  auto c = Client();
  for (auto _ : state) {
    c->SendLine("GRPALL");
    const int n = std::stoi(c->Line());
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(c->Line());
  }
}
BENCHMARK(BM_GrpAllRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ListRecordingDays(benchmark::State& state) {
  Engine();
  test::TempDir dir;
  const std::string folder = dir.path() + "/";
  const TDateTime first = EncodeDateTime(2021, 1, 1);
  for (int d = 0; d < 3 * 365 + 1; ++d) {
    const std::string name = DayRecordingFileName(first + d, 0);
    test::WriteText(folder + std::filesystem::path(name).filename().string(), "");
  }
  const std::string saved = GetRecMainDir();
  SetRecMainDir(folder);
  for (auto _ : state) {
    std::vector<std::string> days;
    ListRecordingDays(days, 0);
    benchmark::DoNotOptimize(days.data());
  }
  SetRecMainDir(saved);
}
BENCHMARK(BM_ListRecordingDays)->Unit(benchmark::kMillisecond);

std::string MakeDayFile(std::int64_t size) {
  const std::string file = Engine().folder() + "rec/Rec_2024_04_04.K6Q";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> piece(1 << 20, 'x');
  for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(piece.size()))
    (void)!::write(fd, piece.data(), piece.size());
  ::close(fd);
  return file;
}

std::string SliceLine(std::uint64_t offset, std::uint64_t length) {
  char hex[40];
  std::snprintf(hex, sizeof hex, "%016llX%016llX", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(length));
  return std::string("K6RECGET020240404") + hex;
}

// A plain socket reads the slice into one buffer, so the client's own copying does not count.
void BM_K6RecGet(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  MakeDayFile(size);
  auto c = Client();
  c->Close();
  TcpSocket sock;
  (void)sock.Connect("127.0.0.1", g_port, 2000);
  const std::string login = "USER" + g_wire + "\r\n";
  (void)sock.SendAll(login.data(), login.size(), 2000);
  std::vector<char> buf(static_cast<std::size_t>(size) + 64);
  auto readLine = [&] {
    std::string line;
    char ch;
    while (sock.Recv(&ch, 1, 5000) == 1 && ch != '\n') line += ch;
    return line;
  };
  (void)readLine();
  for (auto _ : state) {
    const std::string req = SliceLine(0, static_cast<std::uint64_t>(size)) + "\r\n";
    (void)sock.SendAll(req.data(), req.size(), 2000);
    const std::int64_t len = std::stoll(readLine());
    for (std::int64_t got = 0; got < len;) {
      const ssize_t n = sock.Recv(buf.data() + got, static_cast<std::size_t>(len - got), 5000);
      if (n <= 0) break;
      got += n;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_K6RecGet)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A client that reads a 500 MB slice at 100 MB/s; the housekeeping's take of the lock waits.
void BM_RegisterLockWhileASlowClientFetches(benchmark::State& state) {
  constexpr std::int64_t kSize = 500ll << 20;
  constexpr std::int64_t kRate = 100ll << 20;  // bytes per second
  const std::string file = Engine().folder() + "rec/Rec_2024_04_04.K6Q";
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::ftruncate(fd, kSize);  // sparse: no disk needed
    ::close(fd);
  }
  auto c = Client();
  double waitMs = 0;
  for (auto _ : state) {
    c->SendLine(SliceLine(0, kSize));
    const std::int64_t len = std::stoll(c->Line());
    std::thread housekeeping([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto t0 = std::chrono::steady_clock::now();
      std::lock_guard g(CallRegisterLock());
      waitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t got = 0; got < len;) {
      const std::int64_t n = std::min<std::int64_t>(len - got, 1 << 20);
      got += static_cast<std::int64_t>(c->Bytes(static_cast<std::size_t>(n)).size());
      const auto due = start + std::chrono::microseconds(got * 1000000 / kRate);
      std::this_thread::sleep_until(due);
    }
    housekeeping.join();
  }
  state.counters["lock_wait_ms"] = waitMs;
  std::filesystem::remove(file);
}
BENCHMARK(BM_RegisterLockWhileASlowClientFetches)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
