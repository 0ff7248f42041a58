// The K6 LAN link: the datagram layer against a unit that sends 1,400-byte datagrams as fast as
// they are acknowledged (stop and wait, with 0 % and 1 % of its datagrams lost and resent after
// 5 ms), and whole units streaming 32 channels against the simulated unit's LAN side.
//
// Counters: datagrams and payload bytes per second through the layer, the mean time from a
// datagram leaving the unit to its acknowledgement, and the process CPU time per second of wall
// time (both sides together, so an upper bound of the link's own share). One unit's audio is
// 256,000 bytes a second; "audio_kBps" per unit against that says whether the units keep up.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "k6/UK6Mg.h"
#include "k6/UK6Util.h"
#include "tests/peers/K6SimLan.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_MgDatagramLayer(benchmark::State& state) {
  const int lossPermille = static_cast<int>(state.range(0));
  orv::TUdpEndpoint unit;
  if (unit.Open("127.0.0.1", 0) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  orv::TK6MgLinkOptions o;
  o.host = "127.0.0.1";
  o.port = std::to_string(unit.LocalPort());
  o.localAddress = "127.0.0.1";
  orv::TK6MgLink link(o);
  (void)link.Open();
  (void)unit.SetPeer("127.0.0.1", link.LocalPort());

  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> acked{0}, latencyNs{0};
  // The unit: one datagram of 1,400 bytes at a time, sent again after 5 ms without its ack.
  std::thread peer([&] {
    std::vector<std::uint8_t> d(8 + 1400, 0x55);
    std::uint8_t in[2048];
    std::uint16_t nr = 1;
    std::uint32_t rng = 7;
    while (!stop) {
      d[0] = 'M';
      d[1] = 'G';
      d[2] = static_cast<std::uint8_t>(nr);
      d[3] = static_cast<std::uint8_t>(nr >> 8);
      d[6] = static_cast<std::uint8_t>(1400 & 0xFF);
      d[7] = static_cast<std::uint8_t>(1400 >> 8);
      const auto t0 = std::chrono::steady_clock::now();
      bool done = false;
      while (!done && !stop) {
        rng = rng * 1664525u + 1013904223u;
        if (static_cast<int>((rng >> 8) % 1000) >= lossPermille) (void)unit.Send(d.data(), d.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (!done && std::chrono::steady_clock::now() < deadline) {
          const ssize_t n = unit.Receive(in, sizeof in, 1);
          if (n >= 8 && (in[4] | in[5] << 8) == nr) {
            done = true;
            // The link's acknowledgement is itself a numbered datagram: taken by the next one.
            d[4] = in[2];
            d[5] = in[3];
          }
        }
      }
      if (!done) break;
      latencyNs += static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
      ++acked;
      nr = nr == 65535 ? 1 : static_cast<std::uint16_t>(nr + 1);
    }
  });
  // The link thread's part: drain the receive ring and pump.
  static std::uint8_t sink[65536];
  const double cpu0 = CpuSeconds(), wall0 = Now();
  const std::uint64_t acked0 = acked;
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
      (void)link.Read(sink, sizeof sink);
      link.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const double wall = Now() - wall0, cpu = CpuSeconds() - cpu0;
  const std::uint64_t n = acked - acked0;
  stop = true;
  peer.join();
  link.Close();
  state.counters["datagrams_per_s"] = double(n) / wall;
  state.counters["bytes_per_s"] = double(n) * 1400 / wall;
  state.counters["ack_us"] = n ? double(latencyNs) / double(acked) / 1000.0 : 0;
  state.counters["cpu_share"] = cpu / wall;
}
BENCHMARK(BM_MgDatagramLayer)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Whole units: the link threads in LAN mode against simulated units streaming all 32 channels.
void BM_LanUnitsFullStream(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  const int lossPermille = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<orv::peers::K6SimLan>> sims;
  std::vector<std::unique_ptr<orv::TK6Comm>> links;
  std::atomic<std::uint64_t> audio{0};
  for (int u = 0; u < units; ++u) {
    orv::peers::K6SimOptions o;
    o.streamAll = true;
    auto sim = std::make_unique<orv::peers::K6SimLan>(o);
    if (!sim->Start()) {
      state.SkipWithError("no simulated unit");
      return;
    }
    orv::peers::K6SimLanFaults f;
    f.dropPermille = lossPermille;
    sim->SetFaults(f);
    auto c = std::make_unique<orv::TK6Comm>();
    c->Instance = static_cast<std::uint8_t>(u + 1);
    c->Mode = orv::kK6ModeLan;
    (void)c->Ip.SetRaw("127.0.0.1");
    c->UdpPort = sim->Port();
    c->LanLocalAddress = "127.0.0.1";
    c->LanLocalPort = 0;
    c->WatchDog = true;
    c->CardStat = true;
    for (int s = 0; s < 4; ++s) {
      c->InstConf.chCardStr[s] = static_cast<std::uint8_t>(8 * s);
      c->InstConf.chCardCnt[s] = 8;
    }
    c->InstConf.chCardTyp[0] = c->InstConf.chCardTyp[1] = 0x10;
    c->InstConf.chCardTyp[2] = 0x21;
    c->InstConf.chCardTyp[3] = 0x31;
    c->InstConf.roSubProt[0] = c->InstConf.roSubProt[1] = c->InstConf.ouSubProt[0] = c->InstConf.ouSubProt[1] = 8;
    c->InstConf.roSubProt[2] = c->InstConf.roSubProt[3] = 16;
    c->InstConf.ouSubProt[4] = 16;
    c->OnAudio = [&audio](std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t n) { audio += n; };
    (void)c->Start();
    sims.push_back(std::move(sim));
    links.push_back(std::move(c));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu0 = CpuSeconds(), wall0 = Now();
  const std::uint64_t audio0 = audio;
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double wall = Now() - wall0, cpu = CpuSeconds() - cpu0;
  std::uint32_t quality = 0, tim = 0;
  for (auto& c : links) {
    quality = std::max<std::uint32_t>(quality, c->ReadErrQuality());
    tim = std::max<std::uint32_t>(tim, c->ReadTim());
  }
  state.counters["audio_kBps_per_unit"] = double(audio - audio0) / wall / units / 1000.0;
  state.counters["cpu_share"] = cpu / wall;
  state.counters["worst_err_quality"] = quality;
  state.counters["worst_ReadTim_ms"] = tim;
  for (auto& c : links) (void)c->StopLink(5000);
  for (auto& s : sims) s->Stop();
}
BENCHMARK(BM_LanUnitsFullStream)->Args({1, 0})->Args({1, 10})->Args({8, 0})->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
