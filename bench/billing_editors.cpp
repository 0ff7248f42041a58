// The billing editors on the offscreen platform, in a scratch data folder:
// - "&Sortuj" of the prefix editor with 4,095 prefixes in random order;
// - "&OK" of the prefix editor with 4,095 prefixes: the sort, the image and the file written;
// - ShowSettingValues of the configuration dialog: all 581 rows with every value changed since
//   the last refresh, and with nothing changed.
// The goal: each under 50 ms.
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench/bench_billing_editors
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/UNetUsers.h"
#include "core/UTypy.h"
#include "ui/billing/URozConf.h"
#include "ui/billing/URozEdyt.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace {

using namespace orv;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_billing_editors";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

// A scratch data folder for the process.
const std::string& DataFolder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/orv_bench_editorsXXXXXX";
    const char* d = ::mkdtemp(tmpl);
    const std::string f = d ? d : "/tmp";
    (void)LoadWorkFolderFrom(f);
    return f;
  }();
  return folder;
}

// 4,095 rows of distinct prefixes in random order.
void FillPrefixes(TRozEdyt& ed, unsigned seed) {
  std::mt19937 rng(seed);
  ed.StringGrid1->Change([&](TGridCells& g) {
    g.Clear();
    g.SetEntryRows(TRozEdyt::kRowLimit);
    for (int r = 1; r <= TRozEdyt::kRowLimit; ++r) {
      g.SetCell(1, r, "0" + std::to_string(rng() % 100000000));
      g.SetCell(2, r, "Kierunek " + std::to_string(r));
      g.SetCell(3, r, "Taryfa  0" + std::to_string(r % 10));
      g.SetCell(4, r, "Klient");
      g.SetCell(5, r, std::to_string(r % 10));
    }
  });
}

void BM_SortPrefixes(benchmark::State& state) {
  App();
  DataFolder();
  ScriptedMessageBox boxes;
  TRozEdyt ed(nullptr);
  unsigned seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    FillPrefixes(ed, seed++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed.SortPrefixes());
  }
}
BENCHMARK(BM_SortPrefixes)->Unit(benchmark::kMillisecond);

void BM_SavePrefixTable(benchmark::State& state) {
  App();
  DataFolder();
  ScriptedMessageBox boxes;
  TRozEdyt ed(nullptr);
  ed.PrepareNew();
  ed.Edit1->setText(QStringLiteral("Bench"));
  unsigned seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    FillPrefixes(ed, seed++);
    ed.show();
    state.ResumeTiming();
    ed.BitBtn1Click();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(DataFolder() + "/Bench.PRX"));
}
BENCHMARK(BM_SavePrefixTable)->Unit(benchmark::kMillisecond);

void SetProfile(int round) {
  for (std::uint8_t e = 0; e < 16; ++e) {
    const std::string s = std::to_string(round * 100 + e);
    SetProfilePlanName(1, e, "Plan " + s);
    SetProfilePrefixTable(1, e, "P" + s);
    SetProfileTariffTable(1, e, "T" + s);
    SetProfileLocalPrefix(1, e, s);
    SetProfileCutLocalPrefix(1, e, static_cast<std::uint8_t>(round & 1));
    for (std::uint8_t c = 1; c <= 8; ++c) SetProfilePrefixCorrectionFrom(1, e, c, s + "0" + std::to_string(c));
    SetProfilePlanChangeDate1(1, e, 45000.0 + round);
    SetProfileNextPlan2(1, e, static_cast<std::uint8_t>((round + e) % 16));
    SetProfileOperatorName(1, e, "Operator " + s);
    SetProfileOperatorBillingMode(1, e, static_cast<std::uint8_t>(round % 3));
    SetProfileOutgoingPrefix(1, e, s);
  }
  SetProfileTransferCallMode(1, static_cast<std::uint8_t>(round & 1));
}

void BM_ShowSettingValues(benchmark::State& state) {
  App();
  TRozConf dlg(nullptr);
  dlg.Prepare(1);
  dlg.show();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetProfile(++round);
    state.ResumeTiming();
    dlg.ShowSettingValues();
  }
  state.counters["rows"] = dlg.Model->LastFlushed();
}
BENCHMARK(BM_ShowSettingValues)->Unit(benchmark::kMillisecond);

void BM_ShowSettingValuesUnchanged(benchmark::State& state) {
  App();
  TRozConf dlg(nullptr);
  dlg.Prepare(1);
  dlg.show();
  SetProfile(1);
  dlg.ShowSettingValues();
  for (auto _ : state) dlg.ShowSettingValues();
  state.counters["rows"] = dlg.Model->LastFlushed();
}
BENCHMARK(BM_ShowSettingValuesUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
