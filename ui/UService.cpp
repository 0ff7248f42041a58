#include "ui/UService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <utility>

#include "core/UMessage.h"
#include "ui/ULumoNetPol.h"
#include "ui/common/KeyState.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {
TSysSet* g_sysSet = nullptr;
// While a box (or the start-up) is still on the stack, the shut-down is tried again this much
// later: the box closes at once with its default once a stop is asked for.
constexpr int kCloseRetryMs = 10;
}  // namespace

TSysSet* SysSet() { return g_sysSet; }

TService1::TService1() : QWidget(nullptr, Qt::Tool) {
  setWindowTitle(QStringLiteral("Service Win98&WinME"));
  setFixedSize(270, 107);
  Label1 = new QLabel(QStringLiteral("Serwer Quelda"), this);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(24);
  Label1->setFont(font);
  Label1->setStyleSheet(QStringLiteral("color: blue;"));
  Label1->adjustSize();
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TService1::Timer1Timer);
  // Keys held at a click are asked for later (the K5 setup dialog): the tracker sees every key.
  InstallKeyStateTracker();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - rect().center());
  }
}

TService1::~TService1() { FormClose(); }

void TService1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!started_) FormShow();
}

void TService1::closeEvent(QCloseEvent* e) {
  // A close that arrives inside the start-up or inside a message box's modal loop (SIGTERM
  // while a conversion box is open) must not free what the interrupted code still uses: the
  // stop is recorded, the box answers its default, and the shut-down runs once they returned.
  // A monitor window or a dialog of the system window waits the same way: it is closed, and the
  // window goes once its wait has returned.
  RequestEngineStop();
  const bool windowWaits = g_sysSet != nullptr && g_sysSet->NestedLoopRunning();
  if (EngineStarting() || MessageBoxOpen() || windowWaits) {
    e->ignore();
    if (windowWaits) g_sysSet->EndNestedLoops();
    if (!EngineStarting()) QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
    return;
  }
  FormClose();
  e->accept();
  QCoreApplication::quit();
}

void TService1::FormShow() {
  started_ = true;
  Timer1->start();
  folderInUse_ = EngineStartup({std::string(), this}) == EngineStart::FolderInUse;
  // A stop asked for during the start-up: shut down as soon as the event loop runs.
  if (EngineStopRequested()) QTimer::singleShot(0, this, &QWidget::close);
}

void TService1::FormClose() {
  if (!started_ || closed_ || EngineStarting()) return;
  closed_ = true;
  Timer1->stop();
  EngineShutdown();
}

void TService1::Timer1Timer() {
  Timer1->stop();
  if (isVisible()) hide();
}

void TService1::LumoNetPolInit() { orv::LumoNetPolInit(); }

void TService1::CreateSysSet() { g_sysSet = new TSysSet(this); }

void TService1::FreeSysSet() { delete std::exchange(g_sysSet, nullptr); }

void TService1::LumoNetPolDone() { orv::LumoNetPolDone(); }

}  // namespace orv
