// The system window's bulk edits on the offscreen platform:
// - a copy of every setting of the copy dialog (with the three "+1" numberings) from channel 1 to
//   channels 2-256, with the channel tree's refresh it ends in; the goal: 200 ms;
// - a paste of 256 lines into the SIP list's number column, each line stored and checked against
//   the other 255 rows for a duplicate (none found, so no box); the goal: 50 ms.
// Each round changes the source values, so every copied value and tree text really changes.
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench/bench_system_window_lists
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UCopy1.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/USystemSet.h"

namespace {

using namespace orv;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_system_window_lists";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

struct Window {
  Window() {
    App();
    // Typed channels, so every item of the channel tree has its value to show.
    for (std::uint16_t c = 1; c <= 256; ++c) SetChannelType(c, "K6 ANAL RW " + std::to_string(c));
    form = std::make_unique<TSysSet>(nullptr);
    form->show();
    form->Timer1->stop();
  }
  ~Window() {
    form->Timer5->stop();
    SetSystemStopped(1);
  }
  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  std::unique_ptr<TSysSet> form;
};

void BM_CopyTo255Channels(benchmark::State& state) {
  Window w;
  if (w.form->ChannelTreeModel->NodeCount() != kChannelTreeNodes) {
    state.SkipWithError("the window did not build its channel tree");
    return;
  }
  TCopy1 dialog;
  dialog.Edit1->setText(QStringLiteral("1"));
  dialog.Edit2->setText(QStringLiteral("256"));
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(true);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    SetChannelNumber(1, std::to_string(1000 * (round % 9 + 1)));
    SetChannelCtiLine(1, "0" + std::to_string(round % 9 + 1) + "00");
    SetChannelK5Line(1, 0);
    SetChannelTriggerLevel(1, static_cast<std::uint8_t>(round));
    SetChannelMinCallTime(1, static_cast<std::uint8_t>(round % 100));
    state.ResumeTiming();
    w.form->CopyChannels(dialog, 1);
  }
  if (GetChannelTriggerLevel(256) != GetChannelTriggerLevel(1)) state.SkipWithError("channel 256 not copied");
  for (int k = 1; k <= kChannelItems; ++k)
    if (w.form->ChannelTreeModel->Text(ChannelItemIndex(256, k)) != Qs(ChannelItemText(256, k)))
      state.SkipWithError("the tree does not show the copy");
}
BENCHMARK(BM_CopyTo255Channels)->Unit(benchmark::kMillisecond);

void BM_PasteSipList(benchmark::State& state) {
  Window w;
  w.form->PageControl1->setCurrentIndex(4);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    QString text;
    for (int r = 1; r <= 256; ++r) text += QStringLiteral("48%1%2\r\n").arg(round).arg(r, 4, 10, QLatin1Char('0'));
    QGuiApplication::clipboard()->setText(text);
    w.form->StringGrid1->setCurrentCell(0, 1);
    state.ResumeTiming();
    w.form->Wklej1Click();
  }
  if (w.boxes.Shown().size() != 0) state.SkipWithError("a duplicate was reported");
  if (GetSipTableNumber(255).empty()) state.SkipWithError("row 256 not stored");
}
BENCHMARK(BM_PasteSipList)->Unit(benchmark::kMillisecond);

}  // namespace
