// The tray icon: it brings the system window up (once accounts exist, to a supervisor only), and
// while recording runs the server's timer animates it. Where the desktop has no tray, a small
// window with one button stands in for it.
#include <QVBoxLayout>
#include <memory>

#include "core/UKeyReader.h"
#include "server/UAccounts.h"
#include "server/UServerTimer.h"
#include "ui/UAutoryzacja.h"
#include "ui/common/PlText.h"
#include "ui/window/UImageLists.h"
#include "ui/window/USupervisorKeys.h"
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

void TSysSet::TrayIcon1Click() {
  // Without accounts there is nobody to tell apart: the window opens to anyone.
  if (CountAccounts() == 0 || isVisible()) {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    return;
  }
  // A second click while the login dialog waits changes nothing.
  if (loginOpen_) return;
  loginOpen_ = true;
  bool allowed = false;
  {
    auto dialog = std::make_unique<TAuto>(nullptr);  // the window is hidden: nothing to centre on
    dialog->AutoLabel = QString::fromUtf8("Klucz dostępu");
    dialog->AutoMode = true;
    Nested([&] {
      if (ShowAuto) ShowAuto(*dialog);
      else (void)dialog->exec();
    });
    if (dialog->AutoResult == TAuto::kKeyRead) allowed = IsSupervisorKeyId(GetReaderKeyId());
    else if (dialog->AutoResult == TAuto::kTyped && dialog->UserResult == QLatin1String(kServiceUser))
      allowed = IsSupervisorKeyId(Ss(dialog->PassResult));
  }
  loginOpen_ = false;
  if (!allowed) return;
  show();
  raise();
  activateWindow();
}

}  // namespace orv
