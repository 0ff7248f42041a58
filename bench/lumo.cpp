// The ring buffer as the sources and sessions use it, and the line protocol's data path over
// loopback: how many bytes a second Lumo can hand to the server, far above what an exchange's
// call-data output produces.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "lumo/ULumoEngine.h"
#include "lumo/ULumoLog.h"

namespace {

void BM_RingWriteRead(benchmark::State& state) {
  orv::TBufFifo ring(orv::kLumoRingSize, true);
  const std::string block(static_cast<std::size_t>(state.range(0)), 'x');
  std::string out(block.size(), '\0');
  for (auto _ : state) {
    (void)ring.WrDatas(block.data(), static_cast<std::uint32_t>(block.size()), true);
    benchmark::DoNotOptimize(ring.RdDatas(out.data(), static_cast<std::uint32_t>(out.size())));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RingWriteRead)->Arg(256)->Arg(4096)->Arg(65536);

void BM_DataGetLoopback(benchmark::State& state) {
  orv::SetLumoLogSink([](const std::string&) {});
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumo_bench_" +
                          std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  orv::TLumoCnf c;
  orv::LumoCnfDefaults(c, dir);
  c.Source = orv::kSourceTcpServer;
  c.Port = 0;
  (void)orv::SaveLumoCnf(dir + "Lumo1.K5P", c);
  orv::TBufFifo ring(orv::kLumoRingSize, true);
  orv::TLumoEngineOptions o;
  o.programDir = dir;
  o.startupDir = dir;
  o.changeFolder = false;
  orv::TLumoEngine engine(ring, o);
  if (engine.Start() != 0 || engine.ListenPort() == 0) {
    state.SkipWithError("engine did not start");
    return;
  }
  orv::TcpSocket s;
  if (s.Connect("127.0.0.1", engine.ListenPort(), 2000) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string block(n, 'c');
  const std::string request = "DATAGET" + std::to_string(n) + "\r\n";
  std::string reply(n, '\0');
  for (auto _ : state) {
    (void)ring.WrDatas(block.data(), static_cast<std::uint32_t>(n), true);
    (void)s.SendAll(request.data(), request.size(), 1000);
    if (s.RecvExact(reply.data(), n, 1000) != n) {
      state.SkipWithError("short reply");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  s.Close();
  engine.Stop();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataGetLoopback)->Arg(256)->Arg(65536)->UseRealTime();

}  // namespace
