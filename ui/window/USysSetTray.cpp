// The tray icon: it brings the system window up, and while recording runs the server's timer
// animates it. Where the desktop has no tray, a small window with one button stands in for it.
#include <QVBoxLayout>

#include "server/UServerTimer.h"
#include "ui/window/UImageLists.h"
#include "ui/window/USystemSet.h"

namespace orv {

namespace {
constexpr int kTrayAnimationMs = 500;
}  // namespace

void TSysSet::BuildTray() {
  TrayIcon1 = nullptr;
  TrayStandIn = nullptr;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon1 = new QSystemTrayIcon(ImageList2Icon(0), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Orvanta"));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) TrayIcon1Click();
    });
    TrayIcon1->show();
  } else {
    TrayStandIn = new QWidget(this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    TrayStandIn->setObjectName(QStringLiteral("TrayIcon1"));
    TrayStandIn->setWindowTitle(QStringLiteral("Orvanta"));
    auto* layout = new QVBoxLayout(TrayStandIn);
    auto* button = new QPushButton(ImageList2Icon(0), QStringLiteral("Ustawienia systemu"), TrayStandIn);
    button->setObjectName(QStringLiteral("TrayButton"));
    button->setIconSize(QSize(32, 32));
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &TSysSet::TrayIcon1Click);
    TrayStandIn->show();
  }
  trayTimer_ = new QTimer(this);
  trayTimer_->setObjectName(QStringLiteral("TrayAnimation"));
  trayTimer_->setInterval(kTrayAnimationMs);
  connect(trayTimer_, &QTimer::timeout, this, [this] {
    trayFrame_ = trayFrame_ % (kImageList2Count - 1) + 1;
    const QIcon icon = ImageList2Icon(trayFrame_);
    if (TrayIcon1 != nullptr) TrayIcon1->setIcon(icon);
    if (TrayStandIn != nullptr)
      if (auto* b = TrayStandIn->findChild<QPushButton*>(QStringLiteral("TrayButton"))) b->setIcon(icon);
  });
  // The server's first timer runs on this thread too.
  SetTrayAnimationHook([this](bool on) { SetTrayAnimation(on); });
}

void TSysSet::SetTrayAnimation(bool on) {
  if (on == trayTimer_->isActive()) return;
  if (on) {
    trayTimer_->start();
    return;
  }
  trayTimer_->stop();
  trayFrame_ = 0;
  if (TrayIcon1 != nullptr) TrayIcon1->setIcon(ImageList2Icon(0));
  if (TrayStandIn != nullptr)
    if (auto* b = TrayStandIn->findChild<QPushButton*>(QStringLiteral("TrayButton"))) b->setIcon(ImageList2Icon(0));
}

// The operator's login before the window shows comes with the accounts; until then a click shows
// the window.
void TSysSet::TrayIcon1Click() {
  show();
  raise();
  activateWindow();
}

}  // namespace orv
