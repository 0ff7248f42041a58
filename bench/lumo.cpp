// Lumo's data path and its rest. DATAGET over loopback: how many bytes a second an instance
// hands to a client, with the server's own pattern (DATACNT, then DATAGET of at most 256 bytes)
// and with 64 KiB gets; far above what an exchange's call-data output produces. And an instance
// with no client: its threads should sleep, waking only for the source's own poll (none without
// a source, none for a quiet serial port, on whose descriptor the source waits).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "lumo/ULumoEngine.h"
#include "lumo/ULumoLog.h"

namespace {

// An engine in a scratch folder on a free port, collecting from the given source.
class Instance {
 public:
  explicit Instance(std::uint8_t source, const std::string& portsMap = "") {
    orv::SetLumoLogSink([](const std::string&) {});
    dir_ = std::filesystem::temp_directory_path().string() + "/lumo_bench_" +
           std::to_string(::getpid()) + "_" + std::to_string(++serial_) + "/";
    std::filesystem::create_directories(dir_);
    if (!portsMap.empty()) std::ofstream(dir_ + "ports.map") << portsMap;
    orv::TLumoCnf c;
    orv::LumoCnfDefaults(c, dir_);
    c.Source = source;
    c.Port = 0;
    (void)orv::SaveLumoCnf(dir_ + "Lumo1.K5P", c);
    orv::TLumoEngineOptions o;
    o.programDir = dir_;
    o.startupDir = dir_;
    o.changeFolder = false;
    o.timings.restartDelayMs = 10;
    engine_ = std::make_unique<orv::TLumoEngine>(ring, o);
    ok_ = engine_->Start() == 0 && engine_->ListenPort() != 0;
  }
  ~Instance() {
    engine_.reset();
    std::filesystem::remove_all(dir_);
    orv::SetLumoLogSink({});
  }
  bool Ok() const { return ok_; }
  orv::TLumoEngine& Engine() { return *engine_; }

  orv::TLumoRing ring;

 private:
  static inline int serial_ = 0;
  std::string dir_;
  std::unique_ptr<orv::TLumoEngine> engine_;
  bool ok_ = false;
};

bool ReadLine(orv::TcpSocket& s, std::string& line) {
  line.clear();
  char c;
  while (s.RecvExact(&c, 1, 1000) == 1) {
    if (c == '\n' && !line.empty() && line.back() == '\r') {
      line.pop_back();
      return true;
    }
    line += c;
  }
  return false;
}

void BM_RingWriteTakeSent(benchmark::State& state) {
  orv::TLumoRing ring;
  const std::string block(static_cast<std::size_t>(state.range(0)), 'x');
  std::string out(block.size(), '\0');
  const auto n = static_cast<std::uint32_t>(block.size());
  for (auto _ : state) {
    (void)ring.Write(block.data(), n);
    if (ring.Take(out.data(), n)) ring.Sent(n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RingWriteTakeSent)->Arg(256)->Arg(4096)->Arg(65536);

// Each round the source adds n bytes and the client takes them: with the server's pattern a
// DATACNT first and gets of at most 256 bytes, otherwise one DATAGET n.
void DataGet(benchmark::State& state, bool serverPattern) {
  Instance in(orv::kSourceTcpServer);
  if (!in.Ok()) {
    state.SkipWithError("engine did not start");
    return;
  }
  orv::TcpSocket s;
  if (s.Connect("127.0.0.1", in.Engine().ListenPort(), 2000) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string block(n, 'c');
  std::string reply(n, '\0'), line;
  for (auto _ : state) {
    (void)in.ring.Write(block.data(), static_cast<std::uint32_t>(n));
    for (std::size_t left = n; left > 0;) {
      std::size_t get = left;
      if (serverPattern) {
        if (!s.SendText("DATACNT\r\n", 1000) || !ReadLine(s, line)) break;
        get = std::min<std::size_t>(std::strtoul(line.c_str(), nullptr, 10), 256);
      }
      const std::string request = "DATAGET" + std::to_string(get) + "\r\n";
      if (get == 0 || !s.SendText(request, 1000) || s.RecvExact(reply.data(), get, 1000) != get) {
        state.SkipWithError("short reply");
        return;
      }
      left -= get;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DataGetServerPattern(benchmark::State& state) { DataGet(state, true); }
BENCHMARK(BM_DataGetServerPattern)->Arg(256)->Arg(4096)->UseRealTime();

void BM_DataGet(benchmark::State& state) { DataGet(state, false); }
BENCHMARK(BM_DataGet)->Arg(256)->Arg(65536)->UseRealTime();

// Voluntary context switches (each one a sleep that ended) of every thread but the caller's.
long OtherThreadsWakeups() {
  const std::string self = std::to_string(::gettid());
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
  }
  return total;
}

double OtherThreadsCpuMs() {
  timespec p{}, t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (p.tv_sec - t.tv_sec) * 1e3 + (p.tv_nsec - t.tv_nsec) / 1e6;
}

// An instance with no client, watched for half a second per iteration: wake-ups and CPU time a
// second of its threads.
void Idle(benchmark::State& state, Instance& in) {
  if (!in.Ok()) {
    state.SkipWithError("engine did not start");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first start is over
  long wakeups = 0;
  double cpuMs = 0, seconds = 0;
  for (auto _ : state) {
    const long w0 = OtherThreadsWakeups();
    const double c0 = OtherThreadsCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    wakeups += OtherThreadsWakeups() - w0;
    cpuMs += OtherThreadsCpuMs() - c0;
    seconds += dt.count();
    state.SetIterationTime(dt.count());
  }
  state.counters["wakeups_per_s"] = wakeups / seconds;
  state.counters["cpu_ms_per_s"] = cpuMs / seconds;
}

void BM_IdleNoSource(benchmark::State& state) {
  Instance in(orv::kSourceTcpServer);
  Idle(state, in);
}
BENCHMARK(BM_IdleNoSource)->Iterations(4)->UseManualTime();

void BM_IdleSerialSource(benchmark::State& state) {
  int master = -1, slave = -1;
  char name[256];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  {
    Instance in(orv::kSourceSerial, std::string("1=") + name + "\n");
    Idle(state, in);
  }
  ::close(master);
  ::close(slave);
}
BENCHMARK(BM_IdleSerialSource)->Iterations(4)->UseManualTime();

}  // namespace
