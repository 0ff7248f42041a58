#include "ui/dialogs/UMonitorOpen.h"

#include <QEventLoop>
#include <QPointer>
#include <map>
#include <string>

#include "ui/EngineOps.h"
#include "ui/dialogs/UMonitors.h"
#include "ui/dialogs/UTraces.h"

namespace orv {
namespace {

// The window each opener has open, by its object name; GUI thread only.
std::map<std::string, QPointer<QWidget>>& OpenWindows() {
  static std::map<std::string, QPointer<QWidget>> windows;
  return windows;
}

// Shows the window and runs the events until it closes; start and stop bracket it.
template <class Window, class Start, class Stop>
void RunWindow(QWidget* owner, const char* name, Start start, Stop stop) {
  QPointer<QWidget>& slot = OpenWindows()[name];
  if (slot) {
    slot->show();
    slot->raise();
    slot->activateWindow();
    return;
  }
  start();
  // The owner may free the window with itself while this waits: it is watched, never owned twice.
  QPointer<Window> window = new Window(owner);
  slot = window.data();
  QEventLoop loop;
  QObject::connect(window.data(), &Window::closed, &loop, &QEventLoop::quit);
  QObject::connect(window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  if (window->isVisible()) loop.exec();
  slot = nullptr;
  stop();
  delete window.data();
}

}  // namespace

std::uint8_t MonitorUnitOfChannel(std::uint16_t channel) {
  return channel >= 1 && channel <= 256 ? static_cast<std::uint8_t>((channel - 1) / 32 + 1) : 0;
}

QWidget* OpenMonitorWindow(const char* objectName) {
  auto it = OpenWindows().find(objectName);
  return it == OpenWindows().end() ? nullptr : it->second.data();
}

void OpenSipMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorSIP>(owner, "MonitorSIP", [unit] { EngineOps().EnableSipMonitor(unit); },
                         [unit] { EngineOps().DisableSipMonitor(unit); });
}

void OpenRtpMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorRTP>(owner, "MonitorRTP", [unit] { EngineOps().EnableRtpMonitor(unit); },
                         [unit] { EngineOps().DisableRtpMonitor(unit); });
}

void OpenRawMonitor(QWidget* owner, std::uint8_t unit) {
  RunWindow<TMonitorRAW>(owner, "MonitorRAW", [unit] { EngineOps().EnableRawMonitor(unit); },
                         [unit] { EngineOps().DisableRawMonitor(unit); });
}

void OpenRecMonitor(QWidget* owner) {
  RunWindow<TMonitorRec>(owner, "MonitorRec", [] { EngineOps().StartRecMonitor(); },
                         [] { EngineOps().StopRecMonitor(); });
}

void OpenBilMonitor(QWidget* owner) {
  RunWindow<TMonitorBil>(owner, "MonitorBil", [] { EngineOps().StartBilMonitor(); },
                         [] { EngineOps().StopBilMonitor(); });
}

void OpenIsdnTrace(QWidget* owner, std::uint16_t channel) {
  RunWindow<TIsdn>(owner, "Isdn", [channel] { EngineOps().SelectIsdnTraceChannel(channel); },
                   [] { EngineOps().StopIsdnTrace(); });
}

void OpenSystemTrace(QWidget* owner, std::uint16_t channel) {
  RunWindow<TSyst>(owner, "Syst", [channel] { EngineOps().SelectSystemTraceChannel(channel); },
                   [] { EngineOps().StopSystemTrace(); });
}

void OpenCtiTrace(QWidget* owner) {
  RunWindow<TTapi>(owner, "Tapi", [] {}, [] {});
}

}  // namespace orv
