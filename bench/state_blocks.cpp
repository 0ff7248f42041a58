// The shared state blocks: the whole-block copies a client asks for, and the accessors that the
// K6 link threads call for every packet.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/UChannelState.h"
#include "core/USystemStatus.h"

namespace {

void BM_SystemStatusClientCopy(benchmark::State& state) {
  orv::InitSystemStatus();
  std::vector<unsigned char> buf(sizeof(orv::TSystemStatus));
  for (auto _ : state) {
    orv::ReadSystemStatus(buf.data());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_SystemStatusClientCopy);

void BM_ChannelStateClientCopy(benchmark::State& state) {
  orv::ClearChannelState();
  std::vector<unsigned char> buf(sizeof(orv::TChannelState));
  for (auto _ : state) {
    orv::ReadChannelStateBlock(buf.data());
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_ChannelStateClientCopy);

// One received packet of one channel: byte counters, level and sample count.
void BM_PacketAccessors(benchmark::State& state) {
  orv::InitSystemStatus();
  std::uint16_t channel = 1;
  for (auto _ : state) {
    orv::AddK6BytesReceivedAll(172);
    orv::AddChannelLevel(channel, 1200);
    orv::AddChannelRecordedSamples(channel, 160);
    channel = static_cast<std::uint16_t>(channel % 256 + 1);
  }
}
BENCHMARK(BM_PacketAccessors)->ThreadRange(1, 4);

void BM_ScriptVarAccessor(benchmark::State& state) {
  orv::ClearChannelState();
  std::int32_t v = 0;
  for (auto _ : state) {
    orv::SetScriptVar(7, 3, v + 1);
    v = orv::GetScriptVar(7, 3);
  }
  benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_ScriptVarAccessor);

}  // namespace
