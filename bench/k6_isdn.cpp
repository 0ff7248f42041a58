// Frames per second through DecodeLapdFrame on the eight primary-rate lines a full server can
// carry: a mix of one call's messages (set-up with its elements, proceeding, alerting, connect,
// disconnect with a cause, release) and the receive-ready frames between them, for ever new call
// references. Eight busy primary-rate D-channels carry well under 10,000 frames a second together;
// the goal is far above that with the trace off, and the trace's cost is measured into the buffer
// and into the per-channel trace files. The files are opened and closed for each frame: keeping
// them open with the same result needs a check of the name before each write, and that check
// measured about as dear as the open it would save, both well inside the goal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UIsdnCallTable.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UIsdnTrace.h"
#include "k6/ULapd.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// One call on a primary-rate line, for call reference `crv` on B-channel `b`.
std::vector<std::vector<std::uint8_t>> CallFrames(unsigned crv, unsigned b) {
  char c[8], f[8], ch[4];
  std::snprintf(c, sizeof c, "%02X %02X", (crv >> 8) & 0x7F, crv & 0xFF);
  std::snprintf(f, sizeof f, "%02X %02X", ((crv >> 8) & 0x7F) | 0x80, crv & 0xFF);
  std::snprintf(ch, sizeof ch, "%02X", 0x80 | b);
  const std::string C(c), F(f), B(ch);
  const std::vector<std::string> frames = {
      "02 01 00 00 08 02 " + C + " 05 04 03 80 90 A3 18 03 A9 83 " + B +
          " 6C 0A 21 81 31 32 33 34 35 36 37 38 70 05 81 32 30 30 31",
      "00 01 01 02",
      "00 01 00 02 08 02 " + F + " 02 18 03 A9 83 " + B,
      "02 01 01 02",
      "00 01 02 02 08 02 " + F + " 01 1E 02 80 88",
      "00 01 04 02 08 02 " + F + " 07 4C 05 01 80 32 30 30",
      "02 01 02 06 08 02 " + C + " 0F",
      "02 01 04 06 08 02 " + C + " 45 08 02 80 90",
      "00 01 06 06 08 02 " + F + " 4D",
      "02 01 06 08 08 02 " + C + " 5A",
  };
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& s : frames) out.push_back(Hex(s + " "));
  return out;
}

enum class TraceTo { Off, Buffer, Files };

void BM_DecodeLapdFrame(benchmark::State& state) {
  const TraceTo to = static_cast<TraceTo>(state.range(0));
  state.SetLabel(to == TraceTo::Off      ? "trace off"
                 : to == TraceTo::Buffer ? "trace buffer"
                                         : "trace files");
  orv::InitSystemStatus();
  orv::ClearRecordingState();
  orv::ClearChannelState();
  orv::ClearIsdnCallTables();
  orv::ClearIsdnTraceBuffer();
  // The unit records (its commands go nowhere here): the ISDN side alone is measured.
  for (std::uint8_t m = 1; m <= 8; ++m) orv::SetModuleActiveKind(m, orv::kModuleKindUnit);
  for (std::uint16_t ch = 1; ch <= 256; ++ch) orv::SetChannelControlMode(ch, 6);
  const std::string folder = "/tmp/orv-bench-isdn-" + std::to_string(::getpid()) + "/";
  fs::create_directories(folder);
  orv::SetDChannelTraceDir(to == TraceTo::Files ? folder : std::string());

  std::vector<std::vector<std::uint8_t>> frames;
  for (unsigned call = 0; call < 64; ++call) {
    const auto f = CallFrames(1 + call, 1 + call % 30);
    frames.insert(frames.end(), f.begin(), f.end());
  }
  std::size_t i = 0;
  std::size_t line = 0;
  for (auto _ : state) {
    const std::uint8_t module = static_cast<std::uint8_t>(line + 1);
    const std::uint16_t carrier = static_cast<std::uint16_t>(line * 32 + 16);
    const bool trace = to == TraceTo::Buffer;
    benchmark::DoNotOptimize(orv::DecodeLapdFrame(frames[i], static_cast<std::uint8_t>(i & 1),
                                                  trace, module, carrier, true, false, true));
    // A client reading the trace empties the buffer now and then.
    if (trace && orv::IsdnTraceBufferLength() > 3000)
      benchmark::DoNotOptimize(orv::TakeIsdnTraceBuffer(4096));
    if (++i == frames.size()) {
      i = 0;
      line = (line + 1) % 8;
    }
  }
  state.SetItemsProcessed(state.iterations());
  orv::SetDChannelTraceDir("");
  fs::remove_all(folder);
}
BENCHMARK(BM_DecodeLapdFrame)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
