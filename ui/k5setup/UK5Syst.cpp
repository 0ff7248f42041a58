#include "ui/k5setup/UK5Syst.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UMessage.h"
#include "k5/UK5Command.h"
#include "k5/UK5Locked.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr int kBoxMs = 30000;
constexpr std::uint8_t kResetBufferCmd = 127;

int Box(const char* text, const char* caption, std::uint32_t flags) {
  return ShowTimedBox(Qs(text), Qs(caption), flags, kBoxMs, kIdOk);
}

}  // namespace

TK5Syst::TK5Syst(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TK5Syst"));
  setWindowTitle(QStringLiteral("K5Syst"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The buttons stacked in the middle; the memo, once shown, over all of them.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QVBoxLayout;
  stack->setContentsMargins(30, 3, 30, 3);
  stack->setSpacing(1);
  stack->addStrut(100);
  const struct {
    QPushButton** button;
    const char* name;
    const char* text;
    void (TK5Syst::*click)();
  } buttons[] = {{&Button1, "Button1", "Reset", &TK5Syst::ResetClick},
                 {&Button2, "Button2", "Boot Loader", &TK5Syst::BootLoaderClick},
                 {&Button3, "Button3", "Flash Dump", &TK5Syst::FlashDumpClick},
                 {&Button4, "Button4", "Modem", &TK5Syst::ModemClick}};
  for (const auto& b : buttons) {
    auto* w = new QPushButton(QString::fromUtf8(b.text), this);
    w->setObjectName(QString::fromUtf8(b.name));
    w->setAutoDefault(false);
    connect(w, &QPushButton::clicked, this, [this, click = b.click] { (this->*click)(); });
    stack->addWidget(w);
    *b.button = w;
  }
  layout->addLayout(stack, 0, 0, Qt::AlignCenter);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  layout->addWidget(Memo1, 0, 0);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont f(QStringLiteral("Small Fonts"));
  f.setPixelSize(9);
  Memo1->setFont(f);
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Text, Qt::blue);
  Memo1->setPalette(pal);
  Memo1->hide();
  resize(160, 102);
}

int TK5Syst::ShowProfil(std::uint8_t Profil) {
  Prof = Profil;
  return exec();
}

void TK5Syst::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TK5Syst::FormShow() { LockedK5CloseLinks(Prof); }

// Emptying the buffer loses the calls not yet collected: the operator confirms first, and the
// command goes out once (a reset repeated on a lost reply would empty what came in between).
void TK5Syst::ResetClick() {
  if (Box("Czy zresetować bufor rejestratora ? Niepobrane rozmowy zostaną utracone.", "Pytanie",
          kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  if (LockedK5SendCommand(Prof, kResetBufferCmd, 0, 0, 0, nullptr, 0, nullptr, 0, false, false))
    (void)Box("Bufor rejestratora zresetowany.", "Informacja", kMbOk | kMbIconInformation);
  else
    (void)Box("Brak komunikacji z rejestratorem.", "Błąd", kMbOk | kMbIconError);
}

void TK5Syst::BootLoaderClick() {
  (void)Box("Proszę wyłączyć zasilanie rejestratora na 5 sekund, następnie włączyć i kliknąć \"OK\".",
            "Informacja", kMbOk | kMbIconInformation);
  LockedK5FirmwareUpdate(Prof, true);
  if (LockedK5GetLinkStatus(Prof) == 0)
    (void)Box("Oprogramowanie rejestratora zostało zaktualizowane.", "Informacja",
              kMbOk | kMbIconInformation);
  else
    (void)Box("Wystąpił błąd w trakcie aktualizowania oprogramowania rejestratora.\r\n", "Błąd",
              kMbOk | kMbIconError);
}

void TK5Syst::FlashDumpClick() { LockedK5FlashDump(Prof, true); }

void TK5Syst::ModemClick() {
  Memo1->setPlainText(Qs(LockedK5GetModemLog(Prof)));
  Memo1->show();
  Memo1->raise();
}

}  // namespace orv
