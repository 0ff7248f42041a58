// The K5 setup dialog's port test and search, its status and modem timers, and the strip it
// shrinks to while the SMDR preview is open.
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/UMessage.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Link.h"
#include "k5/UK5Locked.h"
#include "ui/common/KeyState.h"
#include "ui/common/PlText.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {

namespace {

constexpr int kStripHeight = 25;
constexpr int kFullHeight = 367;
constexpr double kStripOpacity = 230.0 / 255.0;
constexpr int kUsbButton = 8;

const char kSearchRefused[] =
    "Wyszukiwanie niedostępne ! Proszę wyłączyć podgląd łacza SMDR centrali.";

}  // namespace

// ---- Port test ----------------------------------------------------------------------------------

void TK5Inst::PortClick(int button) {
  if (button < 0 || button > kUsbButton) return;
  QRadioButton* b = Port[button];
  if (PreviewOpen()) {
    (void)Box(QString::fromUtf8(kSearchRefused), "Informacja", kMbIconInformation);
    SetPortChecked(button, false);
    return;
  }
  TExchangeGuard guard(*this);
  LockedK5SetModemBreak(Prof, false);
  CloseLinks();

  std::uint8_t kind = LinkKind();
  if (kind != kLinkPcModem) {
    kind = b->text().contains(QLatin1String("USB")) ? kLinkUsb : kLinkSerial;
    SetLinkKind(kind);
    Port[kUsbButton]->setEnabled(true);
  }

  ShowPortPictures();
  ImgModemPc->hide();
  QFont bold = b->font();
  bold.setBold(true);
  b->setFont(bold);
  ImgTest->SetState(kK5ImageBusy);

  const QString digit = QString::number(button + 1);
  if (kind == kLinkUsb) SetStatusText(QStringLiteral("Szukam rejestratora na porcie USB:"));
  else if (kind == kLinkPcModem) SetStatusText(QStringLiteral("Szukam modemu na porcie COM") + digit + QLatin1Char(':'));
  else SetStatusText(QStringLiteral("Szukam rejestratora na porcie COM") + digit + QLatin1Char(':'));
  SetCursorKind(Qt::BusyCursor);

  const std::uint8_t number = button == kUsbButton ? 0 : static_cast<std::uint8_t>(button + 1);
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) { r.ComNr = number; });
  bool found = false;
  if (kind == kLinkPcModem) {
    found = LockedK5ModemCommand(Prof, kK5ModemProbe) == kK5ModemOk;
    if (found) ImgModemPc->show();
  } else {
    std::string version, serial;
    found = LockedK5CheckFirmware(Prof, version, serial);
    if (found) {
      VRej->setText(Qs(version));
      Par[7]->setText(Qs(version));
      Par[6]->setText(Qs(serial));
    }
  }
  const bool unopenable = LockedK5GetLinkStatus(Prof) == kK5ErrOpen;
  if (unopenable) {
    SetPortChecked(button, false);
    b->setEnabled(false);
    if (!searching_) (void)Box(QStringLiteral("Port niedostępny."), "Otrzeżenie", kMbIconWarning);
  }

  SetCursorKind(Qt::ArrowCursor);
  SetStatusText(QString());

  if (!found) {
    (void)UpdateK5InstRec(Prof, [](TK5InstRec& r) {
      r.ComNr = 0;
      r.Reserved1 = 0;
    });
    if (!searching_ && !unopenable)
      (void)Box(kind == kLinkPcModem ? QStringLiteral("Nie wykryto modemu.")
                                     : QStringLiteral("Nie wykryto rejestratora."),
                "Otrzeżenie", kMbIconWarning);
    SetPortChecked(button, false);
  }
  ImgTest->SetState(kK5ImageIdle);
  QFont normal = b->font();
  normal.setBold(false);
  b->setFont(normal);

  if (found && kind != kLinkPcModem && !KeyHeld(Qt::Key_Shift)) (void)Konfiguracja_Odczyt(false, false);
}

// ---- Search -------------------------------------------------------------------------------------

bool TK5Inst::TryPort(int button) {
  Port[button]->setEnabled(true);
  SetPortChecked(button, false);
  SetPortChecked(button, true);
  PortClick(button);
  return Port[button]->isChecked();
}

void TK5Inst::BitBtn1Click() {
  if (PreviewOpen()) {
    (void)Box(QString::fromUtf8(kSearchRefused), "Informacja", kMbIconInformation);
    return;
  }
  const bool modem = Polaczenie->currentIndex() == kK5ItemModem;
  searching_ = true;
  bool found = !modem && TryPort(kUsbButton);
  for (int i = 0; i < 8 && !found; ++i) found = TryPort(i);
  searching_ = false;
  if (found) return;
  if (modem) (void)Box(QStringLiteral("Nie wykryto modemu."), "Ostrzeżenie", kMbIconWarning);
  else (void)Box(QStringLiteral("Nie wykryto rejestratora."), "Otrzeżenie", kMbIconWarning);
}

// ---- Status timer -------------------------------------------------------------------------------

void TK5Inst::SetPanelRunning(bool running) {
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, pal.color(running ? QPalette::ToolTipBase : QPalette::Button));
  Panel1->setPalette(pal);
}

void TK5Inst::Panel1Click() {
  if (Timer1->isActive()) {
    Timer1->stop();
    SetPanelRunning(false);
  } else {
    Timer1->start();
    SetPanelRunning(true);
  }
}

void TK5Inst::Timer1Timer() {
  Timer1->stop();
  // A tick that comes while an exchange runs (a box of it turned the event loop) waits for the
  // next one.
  if (ExchangeRunning()) {
    Timer1->start();
    return;
  }
  // A kind only chosen, not kept, is no link to read over: the collector still uses the other.
  if (ChosenKind() != StoredKind()) {
    First = false;
    SetPanelRunning(false);
    return;
  }
  if (First) {
    First = false;
    if (KeyHeld(Qt::Key_Shift)) K5SelectMatchingPabx(*this);
    else (void)Konfiguracja_Odczyt(false, false);
    return;
  }
  if (PreviewOpen()) {
    SetPanelRunning(false);
    (void)Box(QStringLiteral("Status rejestratora niedostępny ! Proszę wyłączyć podgląd łacza "
                             "SMDR centrali."),
              "Informacja", kMbIconInformation);
    return;
  }
  if (PageOpen()) {
    if (page_->StatusTick()) Timer1->start();
    return;
  }
  if (!Konfiguracja_Odczyt(true, true)) {
    SetPanelRunning(false);
    return;
  }
  Timer1->start();
}

// ---- Modem timer --------------------------------------------------------------------------------

void TK5Inst::Timer3Timer() {
  if (ExchangeRunning() || LinkKind() != kLinkPcModem) return;
  static const QString kDial = QStringLiteral("Łącz ze zdalnym modemem");
  if (LockedK5ModemCarrier(Prof)) {
    Anim = static_cast<std::uint8_t>((Anim + 1) % 4);
    ImgLiniaTel->SetState(Anim);
    ImgModemPc->SetState(Anim);
    ImgModemRej->SetState(Anim);
    ImgZdalny->SetState(1);
    ImgZdalny->setToolTip(QStringLiteral("Rozłącz połączenie ze zdalnym modemem"));
    if (KeyHeld(Qt::Key_Escape)) CloseLinks();
  } else if (ImgZdalny->toolTip() != kDial) {
    ImgLiniaTel->SetState(4);
    ImgModemPc->SetState(4);
    ImgModemRej->SetState(4);
    ImgZdalny->SetState(kK5ImageIdle);
    ImgZdalny->setToolTip(kDial);
    CloseLinks();
  }
}

// ---- The strip ----------------------------------------------------------------------------------

bool TK5Inst::Shrunk() const { return height() == kStripHeight; }

void TK5Inst::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
}

void TK5Inst::FormDeactivate() {
  if (!deactivateAttached_ || Smdr == nullptr || Shrunk()) return;
  setFixedSize(width(), kStripHeight);
  setWindowTitle(QString());
  BitBtn5->setGeometry(0, 0, width(), kStripHeight);
  BitBtn5->show();
  BitBtn5->raise();
  setWindowOpacity(kStripOpacity);
  repaint();
  activateWindow();
}

void TK5Inst::BitBtn5Click() {
  if (!Shrunk()) return;
  BitBtn5->hide();
  setFixedSize(width(), kFullHeight);
  setWindowTitle(QStringLiteral("Instalacja rejestratora"));
  setWindowOpacity(1.0);
}

}  // namespace orv
