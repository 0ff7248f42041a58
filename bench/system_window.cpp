// The system window's refreshes on the offscreen platform, with every channel's settings filled
// (so each item has a value to format) and the status blocks busy:
// - RefreshChannelTreeAll (256 channels x 33 items) and RefreshChannelTree of one channel; the
//   goals: all channels within 100 ms, one channel within 2 ms;
// - RefreshSystemTree (233 nodes and the service labels);
// - one Timer1 tick for each page and each view of the channel page; the goal: 2 ms;
// - one commit of an in-place editor of the channel tree with the tree refresh it ends in (the
//   channel's items and the system tree), and BuildStatusView of each view; the goal: 5 ms each.
// - opening the window with 256 channels: construct, show and the first paint; the goal: 100 ms;
// - a full refresh: both trees and the status view after every setting changed.
// Each refresh is measured with its settings changed before it (every text rewritten), and the
// channel tree also unchanged (texts compared, nothing repainted).
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench_system_window
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QEvent>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/USystemSet.h"
#include "ui/window/USystemTree.h"

namespace {

using namespace orv;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_system_window";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

void FillSettings(int round) {
  for (std::uint16_t c = 1; c <= 256; ++c) {
    const auto v = static_cast<std::uint8_t>(c + round);
    SetChannelType(c, "K6 ANAL RW " + std::to_string(v));
    SetChannelControlMode(c, v % 24);
    SetChannelTriggerLevel(c, v);
    SetChannelPabxPairing(c, v % 10);
    SetChannelNumber(c, std::to_string(1000 + c + round));
    SetChannelVoipCtlCheck(c, v % 8);
    SetChannelVoipId(c, "sip:" + std::to_string(c + round) + "@pbx");
  }
  SetReportSmtpHost("smtp" + std::to_string(round) + ".example");
  SetCtiDriver(round % 2 ? "TestCti" : "");
  SetW8Enabled(1);
}

void FillStatus() {
  SetSystemStopped(0);
  for (std::uint16_t c = 1; c <= 256; ++c) {
    SetChannelRecordingActive(c, c % 2);
    SetChannelRecordedSamples(c, c * 80000u);
    SetChannelRecLevel(c, static_cast<std::uint16_t>(c << 7));
    SetChannelDtmf(c, "0221234567");
    SetCrmNumber(c, "601234567");
  }
}

struct Window {
  Window() {
    App();
    FillSettings(0);
    FillStatus();
    form = std::make_unique<TSysSet>(nullptr);
    form->show();
    form->Timer1->stop();
    built = form->ChannelTreeModel->NodeCount() == kChannelTreeNodes &&
            form->SystemTreeModel->NodeCount() == kSystemTreeNodes;
  }
  ~Window() { SetSystemStopped(1); }
  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  std::unique_ptr<TSysSet> form;
  bool built = false;
};

#define ORV_NEEDS_TREES(w)                                         \
  if (!(w).built) {                                                \
    state.SkipWithError("the window did not build its trees");     \
    return;                                                        \
  }

// The window as an operator opens it: built, shown and painted once. The pictures are drawn on
// the first open of the process; every later open takes them as they are.
void BM_OpenSystemWindow(benchmark::State& state) {
  App();
  FillSettings(0);
  FillStatus();
  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  // The first open of the process, apart: it also draws the pictures.
  const auto start = std::chrono::steady_clock::now();
  {
    auto first = std::make_unique<TSysSet>(nullptr);
    first->show();
    first->repaint();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    first->Timer1->stop();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (auto _ : state) {
    auto form = std::make_unique<TSysSet>(nullptr);
    form->show();
    form->repaint();
    state.PauseTiming();
    form->Timer1->stop();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  SetSystemStopped(1);
}
BENCHMARK(BM_OpenSystemWindow)->Unit(benchmark::kMillisecond);

// Every setting changed, then what the window rewrites from them: the channel tree, the system
// tree and the status view.
void BM_FullRefresh(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  w.form->PageControl1->setCurrentIndex(0);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillSettings(++round);
    state.ResumeTiming();
    w.form->RefreshChannelTreeAll();
    w.form->RefreshSystemTree();
    w.form->BuildStatusView(w.form->FirstChannel(), w.form->ViewMode());
    w.form->repaint();
  }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

void BM_RefreshChannelTreeAll(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillSettings(++round);
    state.ResumeTiming();
    w.form->RefreshChannelTreeAll();
  }
}
BENCHMARK(BM_RefreshChannelTreeAll)->Unit(benchmark::kMillisecond);

void BM_RefreshChannelTreeAllUnchanged(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  for (auto _ : state) w.form->RefreshChannelTreeAll();
}
BENCHMARK(BM_RefreshChannelTreeAllUnchanged)->Unit(benchmark::kMillisecond);

void BM_RefreshChannelTreeOne(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  std::uint16_t c = 1;
  for (auto _ : state) {
    state.PauseTiming();
    SetChannelVoipId(c, "sip:" + std::to_string(state.iterations()) + "@pbx");
    state.ResumeTiming();
    w.form->RefreshChannelTree(c);
    c = static_cast<std::uint16_t>(c % 256 + 1);
  }
}
BENCHMARK(BM_RefreshChannelTreeOne)->Unit(benchmark::kMicrosecond);

void BM_RefreshSystemTree(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillSettings(++round);
    state.ResumeTiming();
    w.form->RefreshSystemTree();
  }
}
BENCHMARK(BM_RefreshSystemTree)->Unit(benchmark::kMicrosecond);

// Arg: 0-4 the channel page's views, 5 the system page, 6 the P7 page, 7 the console.
void BM_Timer1Tick(benchmark::State& state) {
  Window w;
  const int which = static_cast<int>(state.range(0));
  static constexpr const char* kNames[8] = {"channels view 0", "channels view 1", "channels view 2",
                                            "channels view 3", "channels view 4", "system page",
                                            "P7 page",         "console"};
  if (which < 5) {
    w.form->PageControl1->setCurrentIndex(0);
    SetTag(w.form->BitBtn6, which);
    w.form->BuildStatusView(w.form->FirstChannel(), which);
  } else {
    w.form->PageControl1->setCurrentIndex(which - 4);
  }
  state.SetLabel(kNames[which]);
  std::uint32_t n = 0;
  for (auto _ : state) {
    // Values that change between ticks, as the engine changes them.
    for (std::uint16_t c = 1; c <= 16; ++c) SetChannelRecordedSamples(c, ++n * 8000u);
    AddK6BytesReceived(1000);
    w.form->Timer1Timer();
    w.form->Timer1->stop();
  }
}
BENCHMARK(BM_Timer1Tick)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// An editor of the channel tree opened on channel c's "Czas minimalny rozm." item, a new value,
// and its commit: the value stored, the channel's items and the system tree rewritten. Opening
// the editor and freeing the old one are outside the measure.
void BM_CommitSetting(benchmark::State& state) {
  Window w;
  ORV_NEEDS_TREES(w);
  w.form->PageControl1->setCurrentIndex(0);
  std::uint16_t c = 1;
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.form->ShowInplaceEdit(w.form->TreeView1, 0, 0, 60, 2, c, QString::number(value % 100),
                            QStringLiteral("MiTm"), true, 99, QString());
    QWidget* editor = w.form->OpenEditor();
    ++value;
    state.ResumeTiming();
    w.form->CommitSetting(editor);
    c = static_cast<std::uint16_t>(c % 256 + 1);
  }
  w.form->Timer5->stop();
}
BENCHMARK(BM_CommitSetting)->Unit(benchmark::kMicrosecond);

// Arg: the view 0-4; a new page each time.
void BM_BuildStatusView(benchmark::State& state) {
  Window w;
  w.form->PageControl1->setCurrentIndex(0);
  const int view = static_cast<int>(state.range(0));
  SetTag(w.form->BitBtn6, view);
  int first = 1;
  for (auto _ : state) {
    w.form->BuildStatusView(first, view);
    first = first % 241 + 16;
  }
}
BENCHMARK(BM_BuildStatusView)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
