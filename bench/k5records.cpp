// The K5 call-record paths: SMDR lines through the matcher against sixteen formats, the same
// lines through the whole feed-and-pop path of an instance, and recorder records decoded into call
// records. A busy exchange prints a few lines a second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/UTextSetting.h"
#include "tests/support/K5SmdrSample.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Record.h"
#include "k5/UK5Smdr.h"
#include "k5/URejInst.h"

namespace {

using namespace orv;

std::string SampleText(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += sample::K5SmdrLine(i);
  return s;
}

// The matcher alone: one line at a time tried against the sixteen formats (every format in use
// registers a record, so a line is taken only into an empty ring: the ring is emptied after each).
void BM_SmdrMatcherLines(benchmark::State& state) {
  std::uint8_t image[kK5SmdrImageBytes];
  sample::K5SmdrImage(image);
  std::vector<std::string> lines;
  for (int i = 0; i < 256; ++i) lines.push_back(sample::K5SmdrLine(i));
  TEmu emu{};
  std::size_t k = 0;
  std::int64_t records = 0;
  for (auto _ : state) {
    const std::string& s = lines[k++ & 255];
    K5SmdrFeedImage(emu, image, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    benchmark::DoNotOptimize(emu.BDt);
    records += emu.BCnt;
    emu.BRd = emu.BWr;
    emu.BCnt = 0;
  }
  if (records != state.iterations()) state.SkipWithError("a line gave no record");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(BM_SmdrMatcherLines);

// Feeding an instance 40 bytes at a time and popping its call records, as the collector does.
void BM_SmdrFeedAndPop(benchmark::State& state) {
  constexpr std::uint8_t kInst = 1;
  InitK5InstanceStates();
  ClearK5InstTable();
  ClearK5LineTable();
  (void)UpdateK5InstRec(kInst, [](TK5InstRec& r) { sample::K5SmdrImage(r.Konfig.RBuf.Bytes); });
  const std::string text = SampleText(256);
  TRozRecEx rec;
  std::size_t at = 0;
  std::int64_t records = 0;
  for (auto _ : state) {
    const std::size_t n = text.size() - at < 40 ? text.size() - at : 40;
    K5SmdrFeed(kInst, reinterpret_cast<const std::uint8_t*>(text.data()) + at, n);
    at = (at + n) % text.size();
    while (K5PopEvent(kInst, rec) != kK5PopNone) ++records;
    benchmark::DoNotOptimize(rec);
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * 40);
  FreeK5InstanceStates();
}
BENCHMARK(BM_SmdrFeedAndPop);

// Recorder records: the 32 bytes into a call record with the port's settings and prefix rules.
void BM_K5DecodeCallRecord(benchmark::State& state) {
  constexpr std::uint8_t kInst = 1;
  InitK5InstanceStates();
  ClearK5InstTable();
  ClearK5LineTable();
  MutableTextSettings().special_pack_dtmf = false;
  (void)UpdateK5InstRec(kInst, [](TK5InstRec& r) {
    TKonfigPort& p = r.Konfig.Port[3];
    p.LineName.Set("Miasto 3");
    p.PortOutPrefix.Set("0");
    p.PortPrefixRule[0].Pattern.Set("0*1");
    p.PortPrefixRule[0].Mode = 1;
    p.PortPrefixRule[0].Prefix.Set("+4822");
    r.Konfig.Centrala.Korekta = kKorektaEndToStart | kKorektaRepeatAccountCode;
  });
  TK5Event ev;
  const std::uint8_t bytes[32] = {0x84, 0x24, 0xB1, 0x8E, 0xC8, 3, 0x25, 0x05, 0, 65, 0, 3,
                                  0, 0x30, 0x39, 0x20, 0xB0, 0x21, 0x12, 0x34, 0x56, 0x7C,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(ev.B, bytes, sizeof bytes);
  TRozRecEx rec;
  for (auto _ : state) {
    K5EventToRecord(ev, rec);
    benchmark::DoNotOptimize(K5DecodeCallRecord(kInst, rec, true, true));
  }
  state.SetItemsProcessed(state.iterations());
  FreeK5InstanceStates();
}
BENCHMARK(BM_K5DecodeCallRecord);

}  // namespace
