#include "ui/dialogs/UMonitorOpen.h"

#include <QEventLoop>
#include <QPointer>
#include <map>
#include <string>
#include <type_traits>

#include "ui/EngineOps.h"
#include "ui/dialogs/UMonitors.h"
#include "ui/dialogs/UTraces.h"

namespace orv {
namespace {

// The window each opener has open, by its object name, with the K6 unit whose feed runs for it
// (0 for the windows of no unit); GUI thread only.
struct TOpenWindow {
  QPointer<QWidget> window;
  std::uint8_t unit = 0;
};
std::map<std::string, TOpenWindow>& OpenWindows() {
  static std::map<std::string, TOpenWindow> windows;
  return windows;
}

// Shows the window and runs the events until it closes; start(unit) and stop(unit) bracket the
// feed of the unit shown.
template <class Window, class Start, class Stop>
void RunWindow(QWidget* owner, const char* name, std::uint8_t unit, Start start, Stop stop) {
  TOpenWindow& slot = OpenWindows()[name];  // a map's entries stay where they are
  if (slot.window) {
    if (slot.unit != unit) {
      auto* open = static_cast<Window*>(slot.window.data());
      // The old unit's packets already queued are its own: shown before the caption changes.
      open->Timer1Timer();
      stop(slot.unit);
      slot.unit = unit;
      start(unit);
      if constexpr (std::is_base_of_v<TMonitorForm, Window>) open->SetUnit(unit);
    }
    slot.window->show();
    slot.window->raise();
    slot.window->activateWindow();
    return;
  }
  slot.unit = unit;
  start(unit);
  // The owner may free the window with itself while this waits: it is watched, never owned twice.
  QPointer<Window> window = new Window(owner);
  if constexpr (std::is_base_of_v<TMonitorForm, Window>) window->SetUnit(unit);
  slot.window = window.data();
  QEventLoop loop;
  QObject::connect(window.data(), &Window::closed, &loop, &QEventLoop::quit);
  QObject::connect(window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  if (window->isVisible()) loop.exec();
  slot.window = nullptr;
  stop(slot.unit);
  delete window.data();
}

}  // namespace

std::uint8_t MonitorUnitOfChannel(std::uint16_t channel) {
  return channel >= 1 && channel <= 256 ? static_cast<std::uint8_t>((channel - 1) / 32 + 1) : 0;
}

QWidget* OpenMonitorWindow(const char* objectName) {
  auto it = OpenWindows().find(objectName);
  return it == OpenWindows().end() ? nullptr : it->second.window.data();
}

void OpenSipMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorSIP>(owner, "MonitorSIP", unit, [](std::uint8_t u) { EngineOps().EnableSipMonitor(u); },
                         [](std::uint8_t u) { EngineOps().DisableSipMonitor(u); });
}

void OpenRtpMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorRTP>(owner, "MonitorRTP", unit, [](std::uint8_t u) { EngineOps().EnableRtpMonitor(u); },
                         [](std::uint8_t u) { EngineOps().DisableRtpMonitor(u); });
}

void OpenRawMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorRAW>(owner, "MonitorRAW", unit, [](std::uint8_t u) { EngineOps().EnableRawMonitor(u); },
                         [](std::uint8_t u) { EngineOps().DisableRawMonitor(u); });
}

void OpenRecMonitor(QWidget* owner) {
  RunWindow<TMonitorRec>(owner, "MonitorRec", 0, [](std::uint8_t) { EngineOps().StartRecMonitor(); },
                         [](std::uint8_t) { EngineOps().StopRecMonitor(); });
}

void OpenBilMonitor(QWidget* owner) {
  RunWindow<TMonitorBil>(owner, "MonitorBil", 0, [](std::uint8_t) { EngineOps().StartBilMonitor(); },
                         [](std::uint8_t) { EngineOps().StopBilMonitor(); });
}

void OpenIsdnTrace(QWidget* owner, std::uint16_t channel) {
  RunWindow<TIsdn>(owner, "Isdn", 0, [channel](std::uint8_t) { EngineOps().SelectIsdnTraceChannel(channel); },
                   [](std::uint8_t) { EngineOps().StopIsdnTrace(); });
}

void OpenSystemTrace(QWidget* owner, std::uint16_t channel) {
  RunWindow<TSyst>(owner, "Syst", 0, [channel](std::uint8_t) { EngineOps().SelectSystemTraceChannel(channel); },
                   [](std::uint8_t) { EngineOps().StopSystemTrace(); });
}

void OpenCtiTrace(QWidget* owner) {
  RunWindow<TTapi>(owner, "Tapi", 0, [](std::uint8_t) {}, [](std::uint8_t) {});
}

}  // namespace orv
