// The PABX side of the K5 setup dialog on the offscreen platform:
// - one commit on the PABX page with its refresh of every node (16 headers, 2,000-odd nodes) and
//   the "Zastosuj" rule; the goal: 50 ms;
// - matching the instance's headers against 200 definition files of the data folder, as after
//   every configuration read; the goal: 100 ms;
// - the SMDR terminal at 115,200 baud: one 100 ms tick's bytes (1,152) read from a
//   pseudo-terminal, drawn and kept; the goal: under 10 % of a core, so under 10 ms a tick.
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench/bench_k5pabx
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "k5/UK5Naglowek.h"
#include "k5/URejInst.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5PabxFile.h"
#include "ui/k5setup/UK5PagePabx.h"
#include "ui/k5setup/UK5SmdrForm.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace {

using namespace orv;

constexpr std::uint8_t kInst = 1;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_k5pabx";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

// A data folder with the instance records and the dialog open on them.
struct World {
  World() {
    App();
    dir = std::filesystem::temp_directory_path() / ("k5pabx_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    (void)LoadWorkFolderFrom(dir.string() + "/");
    InitK5InstanceStates();
    ClearK5InstTable();
    SetSystemStopped(1);
    (void)UpdateK5InstRec(kInst, [](TK5InstRec& r) {
      r.LinkKind = kLinkFile;
      std::memset(r.Konfig.RBuf.Bytes + 2048, 0xFF, 2048);
    });
  }
  void OpenDialog() {
    dlg = std::make_unique<TK5Inst>(nullptr);
    dlg->OpenProfil(kInst);
    dlg->Timer1->stop();
    dlg->Timer3->stop();
  }
  ~World() {
    dlg.reset();
    LockedK5CloseLinks(kInst);
    FreeK5InstanceStates();
    SetSystemStopped(0);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  ScriptedMessageBox boxes;
  std::unique_ptr<TK5Inst> dlg;
};

void PabxCommitWithRefresh(benchmark::State& state) {
  World w;
  w.OpenDialog();
  TK5Inst& d = *w.dlg;
  d.OpenPage(kK5PagePabx, QString::fromUtf8(kK5PabxPageTitle));
  // "Offset rok" of header 8, found once.
  int node = -1;
  for (int n = 0; n < d.TreeNodes->Count() && node < 0; ++n)
    if (d.TreeNodes->Tag(n) == PackNodeTag(14, 7, 1)) node = n;
  int i = 0;
  for (auto _ : state) {
    d.SelectNode(node);
    d.LaunchEditor(node);
    d.ComboBox->setEditText(QString::number(1 + i++ % 200));
    d.Timer2Timer();
  }
  state.counters["nodes"] = d.TreeNodes->Count();
  if (d.ComboBox != nullptr || K5GetNagRokPos(kInst, 7) == 255) state.SkipWithError("no commit");
}
BENCHMARK(PabxCommitWithRefresh)->Unit(benchmark::kMillisecond);

void SelectMatchingPabxOver200Files(benchmark::State& state) {
  World w;
  // 200 definitions whose headers differ from the instance's in their last byte; the instance's
  // own is the last in the list, so every file is read.
  auto k = std::make_unique<TKonfig>();
  (void)ReadK5Konfig(kInst, *k);
  for (int f = 0; f < 200; ++f) {
    TKonfig& def = *k;
    def.RBuf.Bytes[4095] = static_cast<std::uint8_t>(f == 199 ? 0xFF : f);
    char name[32];
    std::snprintf(name, sizeof name, "Centrala%03d.K5XX", f);
    std::ofstream(w.dir / name, std::ios::binary).write(reinterpret_cast<const char*>(&def), sizeof def);
  }
  w.OpenDialog();
  TK5Inst& d = *w.dlg;
  (void)ReadK5Konfig(kInst, *d.KonfigRd);
  for (auto _ : state) K5SelectMatchingPabx(d);
  if (d.ComboBox1->count() != 200 || d.ComboBox1->currentIndex() != 199) state.SkipWithError("no match");
}
BENCHMARK(SelectMatchingPabxOver200Files)->Unit(benchmark::kMillisecond);

void TerminalTickAt115200(benchmark::State& state) {
  World w;
  int master = -1, slave = -1;
  char path[256] = {};
  if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  ::close(slave);
  std::ofstream(w.dir / "ports.map") << "3=" << path << "\n";
  (void)K5SetSmdrSynch(kInst, 0, '\r');
  (void)K5SetSmdrSynch(kInst, 1, '\n');
  // A second descriptor of the port's device, never read: the count of bytes waiting on it is
  // the port's. Opened before the terminal takes the port for itself.
  const int watch = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  TK5Smdr t(nullptr);
  t.OpenTerminal(kInst);
  t.Timer1->stop();
  t.Speed[11]->setChecked(true);
  t.DataBits[3]->setChecked(true);
  t.Parity[0]->setChecked(true);
  t.RadioButton[2]->setChecked(true);
  t.FormPaint();
  if (!t.RadioButton[2]->isChecked()) {
    state.SkipWithError(t.RadioButton[2]->isEnabled() ? "the port did not open" : "no port");
    ::close(watch);
    ::close(master);
    return;
  }
  // 100 ms at 115,200 baud: 1,152 characters, call-data lines of 72.
  std::string tick;
  while (tick.size() < 1152) tick += "05/03/24 14:07 201 0221234567 00:01:30 00012 0000,45 L01 ABCDEF 12345\r\n";
  tick.resize(1152);
  std::size_t drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)::write(master, tick.data(), tick.size());
    // The pseudo-terminal hands the bytes to its other side a little later: wait (untimed) until
    // the whole tick waits there, as it would on a real line after 100 ms.
    int waiting = 0;
    for (int i = 0; i < 100000 && waiting < static_cast<int>(tick.size()); ++i)
      if (::ioctl(watch, FIONREAD, &waiting) != 0) break;
    state.ResumeTiming();
    t.Timer1Timer();
    drawn += tick.size();
    // The session would grow without end; a real one is saved and closed long before.
    state.PauseTiming();
    if (drawn % (1u << 20) < tick.size()) (void)SetK5BufRS232(kInst, std::string());
    state.ResumeTiming();
  }
  if (t.Cursor.line == 0) state.SkipWithError("nothing drawn");
  ::close(watch);
  state.SetBytesProcessed(static_cast<std::int64_t>(drawn));
  t.RadioButton[2]->setChecked(false);
  ::close(master);
}
BENCHMARK(TerminalTickAt115200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
