// The K5 setup dialog on the offscreen platform:
// - opening the ports page of a 256-port recorder (16,913 nodes built and filled from the
//   instance record); the goal: 300 ms;
// - one commit of an inline editor with its refresh (the port's 66 nodes, the three groups and
//   the "Zastosuj" rule over the whole 72,069-byte configuration); the goal: 20 ms;
// - one pass of the extension modules' live preview over a pseudo-terminal (status blocks 1, 2
//   and 17 read, the 16 modules' status and port nodes rewritten); the goal: 5 ms;
// - the full configuration read over a pseudo-terminal: the dialog's (status, version, equipment
//   and the 144 blocks, panel filled) and the 144 blocks alone.
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench_k5setup
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "k5/URejInst.h"
#include "tests/peers/K5Sim.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace {

using namespace orv;

constexpr std::uint8_t kInst = 1;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_k5setup";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

// A data folder, the instance records and, when asked, the recorder on COM3's pseudo-terminal.
struct World {
  explicit World(bool recorder) {
    App();
    dir = std::filesystem::temp_directory_path() / ("k5setup_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    (void)LoadWorkFolderFrom(dir.string() + "/");
    InitK5InstanceStates();
    ClearK5InstTable();
    SetSystemStopped(1);
    std::uint8_t kind = kLinkFile;
    if (recorder) {
      sim.StartSerial();
      std::ofstream(dir / "ports.map") << "3=" << sim.DevicePath() << "\n";
      kind = kLinkSerial;
    }
    (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.LinkKind = kind;
      r.ComNr = 3;
      for (int p = 0; p < 256; ++p) (void)r.Konfig.Port[p].LineName.SetRaw("Linia " + std::to_string(p));
    });
    for (int p = 0; p < 256; ++p) (void)K5SetPortId(kInst, static_cast<std::uint8_t>(p), std::to_string(100 + p));
    dlg = std::make_unique<TK5Inst>(nullptr);
    dlg->OpenProfil(kInst);
    dlg->Timer1->stop();
    dlg->Timer3->stop();
    dlg->Par[0]->setText(QStringLiteral("10'000"));
  }
  ~World() {
    dlg.reset();
    LockedK5CloseLinks(kInst);
    sim.Stop();
    FreeK5InstanceStates();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  peers::K5Sim sim;
  ScriptedMessageBox boxes;
  std::unique_ptr<TK5Inst> dlg;
};

void OpenPortsPage(benchmark::State& state) {
  World w(false);
  for (auto _ : state) w.dlg->OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów rejestratora"));
  state.counters["nodes"] = w.dlg->TreeNodes->Count();
}
BENCHMARK(OpenPortsPage)->Unit(benchmark::kMillisecond);

void CommitWithRefresh(benchmark::State& state) {
  World w(false);
  TK5Inst& d = *w.dlg;
  d.OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów rejestratora"));
  // The identifier node of port 8, found once.
  int node = -1;
  for (int n = 0; n < d.TreeNodes->Count() && node < 0; ++n)
    if (d.TreeNodes->Tag(n) == PackNodeTag(0, 7, 1)) node = n;
  int i = 0;
  for (auto _ : state) {
    d.SelectNode(node);
    d.LaunchEditor(node);
    d.Edit->setText(QString::number(i++ % 1000));
    d.Timer2Timer();
  }
  if (d.Edit != nullptr || K5GetPortId(kInst, 7).empty()) state.SkipWithError("no commit");
}
BENCHMARK(CommitWithRefresh)->Unit(benchmark::kMillisecond);

void DialogFullRead(benchmark::State& state) {
  World w(true);
  for (auto _ : state)
    if (!w.dlg->Konfiguracja_Odczyt(false, false)) state.SkipWithError("read failed");
}
BENCHMARK(DialogFullRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExtensionPreviewPass(benchmark::State& state) {
  World w(true);
  // Sixteen running modules of eight ports each, every port in some line state.
  (void)UpdateK5InstRec(kInst, [](TK5InstRec& r) {
    for (int m = 0; m < 16; ++m) {
      std::uint8_t* e = r.Konfig.RBuf.Bytes + kK5ExtModules + 4 * m;
      e[0] = 0x80 | 0x10 | 8;
      e[1] = static_cast<std::uint8_t>(m + 1);
      e[3] = static_cast<std::uint8_t>(8 * m);
    }
  });
  std::array<std::uint8_t, 32> ports{}, answers{};
  for (std::size_t i = 0; i < ports.size(); ++i) ports[i] = static_cast<std::uint8_t>(0x12 + i);
  for (std::size_t i = 8; i < 16; ++i) answers[i] = 0x11;
  w.sim.Recorder().SetStatusBlock(1, ports);
  w.sim.Recorder().SetStatusBlock(2, ports);
  w.sim.Recorder().SetStatusBlock(17, answers);
  TK5Inst& d = *w.dlg;
  d.First = false;
  d.OpenPage(kK5PageExtensions, QStringLiteral("Edycja nastaw rozszerzeń"));
  for (auto _ : state) {
    d.Timer1Timer();
    if (!d.Timer1->isActive()) state.SkipWithError("preview stopped");
  }
}
BENCHMARK(ExtensionPreviewPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void Read144Blocks(benchmark::State& state) {
  World w(true);
  std::vector<std::uint8_t> image(kK5MemSize);
  for (auto _ : state)
    if (!LockedK5ReadConfig(kInst, image.data(), image.size(), 255)) state.SkipWithError("read failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 144 * 32);
}
BENCHMARK(Read144Blocks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
