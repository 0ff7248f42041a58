// Items per second through the FIFO rings and the packet queue, with one producer and with two.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/USyncBuf.h"

namespace {

void BM_B64RingOneThread(benchmark::State& state) {
  orv::TB64Fifo f(1024, true);
  std::uint64_t v = 0;
  for (auto _ : state) {
    f.WrB64(v);
    f.RdB64(v);
    ++v;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_B64RingOneThread);

void BM_ByteBlocks(benchmark::State& state) {
  const auto len = static_cast<std::uint32_t>(state.range(0));
  orv::TBufFifo f(65536, true);
  std::vector<std::uint8_t> in(len, 7), out(len);
  for (auto _ : state) {
    f.WrDatas(in.data(), len, false);
    f.RdDatas(out.data(), len);
  }
  state.SetBytesProcessed(state.iterations() * len);
}
BENCHMARK(BM_ByteBlocks)->Arg(160)->Arg(4096);

// Producers write packets while the benchmark thread reads them.
void PacketProducers(benchmark::State& state, int producers) {
  orv::TBufPacket16 q(65536, 256, true);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([&q, &stop] {
      std::uint8_t pkt[64] = {};
      while (!stop.load(std::memory_order_relaxed))
        if (!q.WrPacket(pkt, sizeof pkt, 1)) std::this_thread::yield();
    });
  std::vector<std::uint8_t> buf(q.MaxPacket());
  std::int64_t taken = 0;
  for (auto _ : state) {
    std::uint16_t info;
    while (q.RdPacket(buf.data(), info) == 0) {
    }
    ++taken;
  }
  stop = true;
  for (auto& t : threads) t.join();
  state.SetItemsProcessed(taken);
}
void BM_PacketsOneProducer(benchmark::State& s) { PacketProducers(s, 1); }
void BM_PacketsTwoProducers(benchmark::State& s) { PacketProducers(s, 2); }
BENCHMARK(BM_PacketsOneProducer)->UseRealTime();
BENCHMARK(BM_PacketsTwoProducers)->UseRealTime();

}  // namespace
