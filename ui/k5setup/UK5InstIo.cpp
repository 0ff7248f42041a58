// The K5 setup dialog's exchanges with the recorder: the configuration read and write, the
// communication test and the SMDR preview switch. Each device operation takes the K5 device lock
// for itself (k5/UK5Locked.h); the dialog's own guard keeps a second exchange from starting while
// a box of the first one has the event loop.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <cstring>
#include <string>

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Config.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Link.h"
#include "k5/UK5Locked.h"
#include "platform/ByteLink.h"
#include "ui/common/PlText.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv {

namespace {

constexpr std::size_t kImageSize = kK5MemSize;
constexpr std::uint8_t kChangeBlocks[] = {130, 131, 132};
constexpr int kTestReads = 100;
constexpr std::uint32_t kBeepMs = 250;
constexpr std::uint8_t kModemBit = 0x08;

const char kReadError[] =
    "Błąd odczytu konfiguracji z rejestratora. Przywrócono ostatnią zapamiętaną konfigurację z "
    "pliku.";
const char kAccessRefused[] = "Dostęp zabroniony ! Niewłaściwe hasło.";

// The device image of the instance into the buffer, under the table lock.
void CopyImageOut(std::uint8_t inst, std::uint8_t* out) {
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { std::memcpy(out, r.Konfig.RBuf.Bytes, kImageSize); });
}

// Bytes [from, from + len) of an image into the instance's, under the table lock.
void CopyImageIn(std::uint8_t inst, const std::uint8_t* image, std::size_t from, std::size_t len) {
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
    std::memcpy(r.Konfig.RBuf.Bytes + from, image + from, len);
  });
}

}  // namespace

void TK5Inst::SetCursorKind(Qt::CursorShape shape) {
  if (shape == Qt::ArrowCursor) {
    while (overrideCursors_ > 0) {
      QApplication::restoreOverrideCursor();
      --overrideCursors_;
    }
    return;
  }
  if (overrideCursors_ > 0) {
    QApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QApplication::setOverrideCursor(QCursor(shape));
    overrideCursors_ = 1;
  }
}

void TK5Inst::EndExchange() {
  SetStatusText(QString());
  ImgTest->SetState(kK5ImageIdle);
  SetCursorKind(Qt::ArrowCursor);
}

bool TK5Inst::KonfigDiffers() const {
  auto now = std::make_unique<TKonfig>();
  if (!ReadK5Konfig(Prof, *now)) return true;
  return std::memcmp(now.get(), KonfigRd.get(), sizeof(TKonfig)) != 0;
}

void TK5Inst::UpdateZastosuj() { Zastosuj->setEnabled(!KonfigTst || KonfigDiffers()); }

void TK5Inst::ShowCardLabel() {
  const QString name = Qs(K5CardName(Prof));
  VKarta->setText(name);
  if (name.isEmpty()) {
    ImgKarta->setCursor(Qt::ArrowCursor);
    ImgKarta->setToolTip(QStringLiteral("Karta pamięci ( opcja )"));
  } else {
    ImgKarta->setCursor(Qt::PointingHandCursor);
    ImgKarta->setToolTip(QStringLiteral("Karta pamięci ") + name);
  }
}

void TK5Inst::FillStatus(const K5BufferState& st) {
  Par[0]->setText(K5Thousands(st.Capacity));
  Par[1]->setText(K5Thousands(st.Free));
  Par[2]->setText(K5Thousands(st.Used));
  const TDateTime now = Now();
  Par[4]->setText(Qs(FormatDateYMD(now)));
  Par[5]->setText(Qs(FormatTimeHMSApos(now)));
  if (st.SinceLast == st.RecorderTime) {
    for (QLabel* l : Last) l->setText(QStringLiteral("?"));
    return;
  }
  Last[0]->setText(Qs(TenthsToHMS(st.SinceLast)));
  const TDateTime at = now - static_cast<double>(st.SinceLast / 10) * kOneSecond;
  Last[1]->setText(Qs(FormatDateYMD(at)));
  Last[2]->setText(Qs(FormatTimeHMSApos(at)));
}

void TK5Inst::ReadFailed(bool connected) {
  EndExchange();
  KonfigTst = false;
  CopyImageOut(Prof, KonfigRd->RBuf.Bytes);
  (void)Box(QString::fromUtf8(kReadError), "Błąd", kMbIconError);
  WriteOvlLog("Błąd odczytu konfiguracji z rejestratora K5", 0);
  if (connected) {
    SetCursorKind(Qt::WaitCursor);
    (void)LockedK5SetDataMode(Prof, false);
    SetCursorKind(Qt::ArrowCursor);
  }
  Zastosuj->setEnabled(true);
  K5SelectMatchingPabx(*this);
}

bool TK5Inst::Konfiguracja_Odczyt(bool status, bool changes) {
  if (PreviewOpen()) return false;
  TExchangeGuard guard(*this);
  SetStatusText(QStringLiteral("Testuje połączenie z rejestratorem"));
  if (!LockedK5Connect(Prof, false, nullptr)) {
    ReadFailed(false);
    return false;
  }
  const std::uint8_t kind = LinkKind();
  if (kind == kLinkFile) {
    (void)ReadK5Konfig(Prof, *KonfigRd);
  } else {
    if (kind == kLinkCard) {
      EndExchange();
      return false;
    }
    // A dialled line shows that the computer's modem answers; only an idle one is asked (the
    // question would hang the call up).
    if (kind == kLinkPcModem && ImgModemPc->isHidden() &&
        (LockedK5ModemCarrier(Prof) || LockedK5ModemCommand(Prof, kK5ModemProbe) == kK5ModemOk))
      ImgModemPc->show();

    ImgTest->SetState(kK5ImageBusy);
    if (!LockedK5VerifyDeviceId(Prof) && LockedK5GetLinkStatus(Prof) >= 0) {
      EndExchange();
      (void)Box(QString::fromUtf8(kAccessRefused), "Dostęp", kMbIconWarning);
      return false;
    }
    SetCursorKind(Qt::WaitCursor);

    if (changes) {
      SetStatusText(QStringLiteral("Odczyt zmian konfiguracji rejestratora"));
      for (const std::uint8_t block : kChangeBlocks) {
        if (!LockedK5ReadConfig(Prof, KonfigRd->RBuf.Bytes, kImageSize, block)) {
          ReadFailed(true);
          return false;
        }
      }
      // Only what was read goes into the instance: the operator's edits elsewhere stay.
      const std::size_t first = std::size_t{kChangeBlocks[0]} * kK5BlockSize;
      CopyImageIn(Prof, KonfigRd->RBuf.Bytes, first, sizeof kChangeBlocks * kK5BlockSize);
      ShowCardLabel();
      ShowExtensionPictures();
      if (!status) {
        EndExchange();
        return true;
      }
    }

    SetStatusText(QStringLiteral("Odczyt statusu rejestratora"));
    K5BufferState st;
    if (!LockedK5ReadBufferState(Prof, st)) {
      ReadFailed(true);
      return false;
    }
    FillStatus(st);
    if (status) {
      EndExchange();
      return true;
    }

    SetStatusText(QStringLiteral("Odczyt informacji o wersji rejestratora"));
    std::string version, serial;
    if (!LockedK5CheckFirmware(Prof, version, serial)) {
      ReadFailed(true);
      return false;
    }
    VRej->setText(Qs(version));
    Par[7]->setText(Qs(version));
    Par[6]->setText(Qs(serial));

    SetStatusText(QStringLiteral("Odczyt informacji o wyposażeniu rejestratora"));
    if (!LockedK5ReadIdentity(Prof, Hardware.data(), Hardware.size())) {
      ReadFailed(true);
      return false;
    }
    Par[8]->setText(QString::number(HardwarePorts()));
    if (kind == kLinkSerial || kind == kLinkUsb)
      ImgModemRej->setVisible((Hardware[1] & kModemBit) != 0);

    SetStatusText(QStringLiteral("Odczyt konfiguracji z rejestratora"));
    if (!LockedK5ReadConfig(Prof, KonfigRd->RBuf.Bytes, kImageSize, kK5AllBlocks)) {
      ReadFailed(true);
      return false;
    }
    CopyImageIn(Prof, KonfigRd->RBuf.Bytes, 0, kImageSize);

    Par[3]->setText(K5AlarmText(K5GetBufferAlarmLevel(Prof), Par[0]->text()));
    ShowCardLabel();
    ShowExtensionPictures();
  }
  KonfigTst = true;
  EndExchange();
  Zastosuj->setEnabled(false);
  K5SelectMatchingPabx(*this);
  return true;
}

bool TK5Inst::Konfiguracja_Zapis() {
  const std::uint8_t kind = LinkKind();
  if (kind == kLinkCard) return true;
  TExchangeGuard guard(*this);
  if (kind != kLinkFile) {
    if (!LockedK5VerifyDeviceId(Prof) && LockedK5GetLinkStatus(Prof) >= 0) {
      (void)Box(QString::fromUtf8(kAccessRefused), "Dostęp", kMbIconWarning);
      return false;
    }
    SetCursorKind(Qt::WaitCursor);
    ImgTest->SetState(kK5ImageBusy);
    SetStatusText(QStringLiteral("Zapis konfiguracji do rejestratora"));
    std::vector<std::uint8_t> image(kImageSize);
    CopyImageOut(Prof, image.data());
    if (!LockedK5WriteConfig(Prof, image.data(), KonfigRd->RBuf.Bytes, kImageSize, KonfigTst)) {
      EndExchange();
      (void)Box(QStringLiteral("Błąd, rejestrator nie jest poprawnie zaprogramowany."), "Błąd",
                kMbIconError);
      WriteOvlLog("Błąd programowania rejestratora K5", 0);
      return false;
    }
    ShowExtensionPictures();
    (void)LockedK5Beep(Prof, true);
    (void)LinkWait(-1, kBeepMs);
    (void)LockedK5Beep(Prof, false);
    (void)LinkWait(-1, kBeepMs);
    (void)LockedK5Beep(Prof, true);
    (void)LinkWait(-1, kBeepMs);
    (void)LockedK5Beep(Prof, false);
  }
  EndExchange();
  CopyImageOut(Prof, KonfigRd->RBuf.Bytes);
  KonfigTst = true;
  Zastosuj->setEnabled(false);
  WriteOvlLog("Programowanie rejestratora K5", 0);
  return true;
}

void TK5Inst::CommunicationTest() {
  if (PreviewOpen()) {
    (void)Box(QStringLiteral("Test komunikacji niedostępny ! Proszę wyłączyć podgląd łacza SMDR "
                             "centrali."),
              "Informacja", kMbIconInformation);
    return;
  }
  TExchangeGuard guard(*this);
  SetCursorKind(Qt::WaitCursor);
  ImgTest->SetState(kK5ImageBusy);
  SetStatusText(QStringLiteral("Testuje komunikację pomiędzy rejestratorem, a komputerem"));
  bool ok = LockedK5Connect(Prof, false, nullptr);
  for (int i = 0; ok && i < kTestReads; ++i) {
    std::string version, serial;
    ok = LockedK5CheckFirmware(Prof, version, serial);
  }
  EndExchange();
  if (ok)
    (void)Box(QStringLiteral("Test komunikacji zakończony, komunikacja bez błędów. "), "Informacja",
              kMbIconInformation);
  else
    (void)Box(QStringLiteral("Błąd komunikacji."), "Błąd", kMbIconError);
}

void TK5Inst::ConfigReadClick() {
  if (PreviewOpen()) {
    (void)Box(QStringLiteral("Odczyt konfiguracji niedostępny ! Proszę wyłączyć podgląd łacza "
                             "SMDR centrali."),
              "Informacja", kMbIconInformation);
    return;
  }
  (void)Konfiguracja_Odczyt(false, false);
}

void TK5Inst::CardClick() {
  (void)Konfiguracja_Odczyt(false, true);
  if (!K5CardName(Prof).empty())
    OpenPage(kK5PageCard, QStringLiteral("Edycja nastaw karty pamięci"));
}

void TK5Inst::SmdrPreviewOn() {
  {
    TExchangeGuard guard(*this);
    if (!LockedK5VerifyDeviceId(Prof) && LockedK5GetLinkStatus(Prof) >= 0) {
      (void)Box(QString::fromUtf8(kAccessRefused), "Dostęp", kMbIconWarning);
      return;
    }
    SetStatusText(QStringLiteral("Testuję połączenie z rejetratorem"));
    const bool on = LockedK5Connect(Prof, false, nullptr) && LockedK5SetDataMode(Prof, true);
    if (on) {
      SetStatusText(QStringLiteral("Włączony podgląd łącza SMDR centrali"));
    } else {
      (void)Box(QStringLiteral("Nie można włączyć podglądu łącza SMDR centrali."), "Błąd",
                kMbIconError);
      SetStatusText(QStringLiteral("Podgląd łącza SMDR centrali jest niedostępny"));
    }
    ImgPodglad->SetState(kK5ImageBusy);
  }
  if (Smdr == nullptr) Smdr = new TK5Smdr(this);
  deactivateAttached_ = false;
  Smdr->ShowProfil(Prof);
  activateWindow();
  deactivateAttached_ = true;
}

void TK5Inst::SmdrPreviewOff() {
  if (Smdr != nullptr) {
    if (Smdr->isVisible()) Smdr->close();
    delete std::exchange(Smdr, nullptr);
    setWindowOpacity(1.0);
  }
  TExchangeGuard guard(*this);
  SetStatusText(QStringLiteral("Testuję połączenie z rejetratorem"));
  if (LockedK5Connect(Prof, false, nullptr) && !LockedK5SetDataMode(Prof, false))
    (void)Box(QStringLiteral("Nie można wyłączyć podglądu łącza SMDR centrali."), "Błąd",
              kMbIconError);
  SetStatusText(QString());
  ImgPodglad->SetState(kK5ImageIdle);
}

}  // namespace orv
