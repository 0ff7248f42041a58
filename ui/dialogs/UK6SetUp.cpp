/*
 * Builds the registration form of one slot and turns its buttons into engine operations. FormShow
 * derives what is enabled from the global stopped flag and the slot's identity and kind, so it has
 * to run again when these change. The two connect buttons check their input, compose a connection
 * string ("~~" for USB, "--" for LAN) and hand it to Register, which reports the outcome. Success
 * closes the dialog with a result code; a refusal leaves it open for another try.
 */
#include "ui/dialogs/UK6SetUp.h"

#include <QGridLayout>
#include <QShowEvent>
#include <string>
#include <vector>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "ui/EngineOps.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/dialogs/UK6Config.h"

namespace orv {
namespace {

constexpr int kPresetPorts = 255;
// The proposed LAN port is this base plus the slot, so slot 3 gets 8503.
constexpr int kPortBase = 8500;
// A private address the box shows at first, in the mask's right-aligned groups.
constexpr char kPresetAddress[] = "192.168.  1.100";
// Must match what NetIP displays when no digit is entered: the mask's blanks are spaces, three to
// a group.
constexpr char kBlankAddress[] = "   .   .   .   ";
constexpr char kPortPrefix[] = "PORT:";

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMinimumHeight(27);
  return b;
}

void Info(const char* text, const char* caption, std::uint32_t icon) {
  (void)ShowStandardBox(QString::fromUtf8(text), QString::fromUtf8(caption), icon);
}

}  // namespace

TK6SetUp::TK6SetUp(QWidget* parent, std::uint8_t slot)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      Tag(slot),
      ShowConfig([](TK6Config& c) { c.exec(); }) {
  setObjectName(QStringLiteral("K6SetUp"));
  setWindowTitle(QStringLiteral("Konfigurator modułu nagrywania"));
  auto* grid = new QGridLayout(this);
  UseFormSpacing(grid, 8, 6);
  grid->setColumnStretch(2, 1);
  BitBtn1 = Button(this, "BitBtn1", "Wyrejestruj moduł nagrywania");
  grid->addWidget(BitBtn1, 0, 0, 1, 3);
  grid->setRowMinimumHeight(1, 4);
  Label1 = new QLabel(QStringLiteral("Port:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  grid->addWidget(Label1, 2, 0);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  SetListWidth(ComboBox1, 120);
  grid->addWidget(ComboBox1, 2, 1);
  BitBtn2 = Button(this, "BitBtn2", "Podłącz przez USB");
  SetButtonWidth(BitBtn2, 164);
  grid->addWidget(BitBtn2, 2, 2);
  Label2 = new QLabel(QStringLiteral("Numer IP:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  grid->addWidget(Label2, 3, 0);
  NetIP = new QLineEdit(this);
  NetIP->setObjectName(QStringLiteral("NetIP"));
  // A "0" in the mask takes an optional digit and the blank character is a space, so displayText()
  // keeps short groups padded.
  NetIP->setInputMask(QStringLiteral("000.000.000.000; "));
  SetFieldWidth(NetIP, 120, QStringLiteral("888.888.888.888"));
  grid->addWidget(NetIP, 3, 1);
  Label3 = new QLabel(QStringLiteral("Port:"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  grid->addWidget(Label3, 4, 0);
  NetPort = new QLineEdit(this);
  NetPort->setObjectName(QStringLiteral("NetPort"));
  SetFieldWidth(NetPort, 120);
  grid->addWidget(NetPort, 4, 1);
  BitBtn3 = Button(this, "BitBtn3", "Podłącz przez LAN");
  grid->addWidget(BitBtn3, 3, 2, 2, 1, Qt::AlignVCenter);
  grid->setRowMinimumHeight(5, 4);
  BitBtn4 = Button(this, "BitBtn4", "Wykryj");
  grid->addWidget(BitBtn4, 6, 0, 1, 3);
  BitBtn5 = Button(this, "BitBtn5", "Konfiguracja modułu nagrywania");
  grid->addWidget(BitBtn5, 7, 0, 1, 3);
  grid->setRowStretch(8, 1);
  FixFormSize(this, QSize(380, 230));
  connect(BitBtn1, &QPushButton::clicked, this, &TK6SetUp::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TK6SetUp::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TK6SetUp::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TK6SetUp::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TK6SetUp::BitBtn5Click);
  // Comes last because it fills ComboBox1 and NetIP, which must exist by then.
  FormCreate();
}

void TK6SetUp::FormCreate() {
  for (int n = 1; n <= kPresetPorts; ++n) ComboBox1->addItem(QLatin1String(kPortPrefix) + QString::number(n));
  // Qt selects the first item added to an empty box; this undoes it, so that BitBtn2Click can tell
  // that no port was chosen.
  ComboBox1->setCurrentIndex(-1);
  NetIP->setText(QString::fromLatin1(kPresetAddress));
}

// Spontaneous events come from the window system, for example on restoring a minimised window;
// skipping them keeps a port the operator has typed.
void TK6SetUp::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TK6SetUp::FormShow() {
  NetPort->setText(QString::number(kPortBase + Tag));
  const bool stopped = GetSystemStopped() != 0;
  BitBtn1->setEnabled(stopped && !GetModuleIdentity(Tag).empty());
  for (QWidget* w : {static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(BitBtn4),
                     static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(NetIP), static_cast<QWidget*>(NetPort)})
    w->setEnabled(stopped);
  // The reverse of the other controls: the unit's set-up needs recording to run and a slot of kind
  // 'R'.
  BitBtn5->setEnabled(!stopped && GetModuleKind(Tag) == 'R');
}

// Maps the engine's answer to a box: 1 registered, -1 already registered, 0 not found. Any other
// value returns false without a box.
bool TK6SetUp::Register(const std::string& connection) {
  switch (EngineOps().RegisterK6Unit(Tag, connection)) {
    case 1:
      Info("Moduł nagrywania zarejestrowany.", "Informacja", kMbIconInformation);
      return true;
    case -1:
      Info("Nie można wielokrotnie rejestrować tego samego modułu nagrywania.", "Ostrzeżenie", kMbIconWarning);
      return false;
    case 0:
      Info("Nie mogę wykryć modułu nagrywania.", "Ostrzeżenie", kMbIconWarning);
      return false;
    default:
      return false;
  }
}

void TK6SetUp::BitBtn1Click() {
  if (ShowStandardBox(QStringLiteral("Czy wyrejestrować moduł nagrywania ?"), QStringLiteral("Pytanie"),
                      kMbYesNo | kMbIconQuestion) == kIdYes)
    done(kUnregister);
}

void TK6SetUp::BitBtn2Click() {
  if (ComboBox1->currentIndex() < 0) {
    Info("Proszę ustawić numer portu komunikacyjnego.", "Informacja", kMbIconInformation);
    return;
  }
  const QString item = ComboBox1->currentText();
  // Drops the five characters of the prefix: "PORT:7" gives 7 and the connection "~~7". The
  // presets end at 255, the largest value a byte holds.
  const auto port = static_cast<std::uint8_t>(StrToInt64Val(Ss(item.mid(static_cast<int>(std::strlen(kPortPrefix))))));
  if (Register("~~" + std::to_string(port))) done(kRegisteredUsb);
}

void TK6SetUp::BitBtn3Click() {
  // Read with its padding, so that an empty field compares equal to kBlankAddress.
  const QString address = NetIP->displayText();
  if (address == QLatin1String(kBlankAddress)) {
    Info("Proszę podać numer IP modułu nagrywania.", "Informacja", kMbIconInformation);
    return;
  }
  // Empty text also gives 0 and is reported as a missing port before the range checks.
  const std::int64_t port = StrToInt64Val(Ss(NetPort->text()));
  if (port == 0) {
    Info("Proszę podać numer Portu modułu nagrywania.", "Informacja", kMbIconInformation);
    return;
  }
  // Each part of the address is a byte and the port 16 bits: anything larger is refused.
  for (const QString& part : address.split(QLatin1Char('.'))) {
    if (!InRangeOrBox(StrToInt64Val(Ss(part.trimmed())), 0, 255)) {
      NetIP->setFocus();
      return;
    }
  }
  if (!InRangeOrBox(port, 1, 65535)) {
    NetPort->setFocus();
    return;
  }
  if (Register("--" + IPv4Unpad(Ss(address)) + ":" + std::to_string(port))) done(kRegisteredLan);
}

void TK6SetUp::BitBtn4Click() {
  std::vector<std::string> ports;
  // A failed or empty scan leaves the present list and choice as they are.
  if (EngineOps().ScanK6Usb(ports) <= 0 || ports.empty()) return;
  ComboBox1->clear();
  for (const std::string& p : ports) ComboBox1->addItem(QLatin1String(kPortPrefix) + Qs(p));
  ComboBox1->setCurrentIndex(0);
}

void TK6SetUp::BitBtn5Click() {
  // Lives on the stack, so ShowConfig must be done with the reference when it returns. An empty
  // ShowConfig shows nothing.
  TK6Config config(this, Tag);
  if (ShowConfig) ShowConfig(config);
}

}  // namespace orv
