#include "ui/dialogs/UK6Config.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QValidator>
#include <cstring>

#include "core/Ansi.h"
#include "core/ByteOrder.h"
#include "core/UConvert.h"
#include "ui/EngineOps.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"

namespace orv {
namespace {

using Block = std::array<std::uint8_t, kK6ConfigBlock>;

// Fields of the unit's system block.
constexpr std::size_t kMac = 0;
constexpr std::size_t kLinkMode = 6;
constexpr std::size_t kIp4[5] = {8, 12, 16, 20, 24};  // address, mask, gateway, DNS 1, DNS 2
constexpr std::size_t kIp6Suffix = 28;
constexpr std::size_t kFlags = 30;
constexpr std::uint8_t kFlagDhcp = 0x01;
constexpr std::size_t kName = 32;
constexpr std::size_t kNameChars = 15;
constexpr std::size_t kNameRead = 16;
constexpr std::size_t kNameEnd = 47;
constexpr std::size_t kIp6[4] = {48, 64, 80, 96};  // address, gateway, DNS 1, DNS 2
constexpr std::size_t kPort = 128;

constexpr int kLinkModes = 5;
constexpr char kHex[] = "0123456789ABCDEF";

// The name box: digits, capitals and "_"; small letters become capitals, anything else is dropped.
class NameValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    for (QChar c : input) {
      const ushort u = c.unicode();
      if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '_')) return Invalid;
    }
    return Acceptable;
  }
};

QString HexPair(std::uint8_t b) { return QString(QLatin1Char(kHex[b >> 4])) + QLatin1Char(kHex[b & 15]); }

// A number of the text, blanks around it ignored; hexadecimal when asked.
std::int64_t Number(const QString& text, bool hex = false) {
  const std::string t = Ss(text.trimmed());
  return StrToInt64Val(hex ? "$" + t : t);
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* mask) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (mask != nullptr) e->setInputMask(QString::fromLatin1(mask));
  return e;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

constexpr char kIp4Mask[] = "000.000.000.000; ";
constexpr char kIp6Mask[] = ">HHHH:HHHH:HHHH:HHHH:HHHH:HHHH:HHHH:HHHH; ";
constexpr char kMacMask[] = ">HH-HH-HH-HH-HH-HH; ";

}  // namespace

QString TK6Config::QuestionText() {
  return QStringLiteral(
      "Zmiana ustawień modułu nagrywania wymaga zresetowania\r\n"
      "urządzenia.\r\n"
      "Błędne ustawienia mogą spowodować utratę komunikacji\r\n"
      "przez sieć i wymagane będzie przeprogramowanie modułu\r\n"
      "poprzez bezpośrednie połączenie USB.\r\n"
      "Zresetowanie urządzenia spowoduje utratę bieżącej sesji\r\n"
      "połączenia i zatrzymanie systemu nagrywania oraz być może\r\n"
      "konieczność ponownego zarejestrowania nagrywarki w systemie.\r\n"
      "\r\n"
      "Czy kontynuować ?");
}

TK6Config::TK6Config(QWidget* parent, std::uint8_t slot)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), Tag(slot) {
  setObjectName(QStringLiteral("K6Config"));
  setWindowTitle(QStringLiteral("Ustawienia modułu nagrywania"));
  auto* grid = new QGridLayout(this);
  UseFormSpacing(grid, 8, 4);
  grid->setHorizontalSpacing(8);
  // The widest text of each kind of field: its digits or hexadecimal groups at their widest.
  const QString widestMac = QStringLiteral("DD-DD-DD-DD-DD-DD");
  const QString widestIp4 = QStringLiteral("255.255.255.255");
  const QString widestIp6 = QStringLiteral("DDDD:DDDD:DDDD:DDDD:DDDD:DDDD:DDDD:DDDD");

  grid->addWidget(Label(this, "Adres MAC :"), 0, 0);
  NetMac = Edit(this, "NetMac", kMacMask);
  SetFieldWidth(NetMac, 140, widestMac);
  grid->addWidget(NetMac, 0, 1, Qt::AlignLeft);
  grid->addWidget(Label(this, "Tryb połączenia :"), 1, 0);
  NetMode = new QComboBox(this);
  NetMode->setObjectName(QStringLiteral("NetMode"));
  NetMode->addItems({QStringLiteral("Autonegocjacja"), QStringLiteral("100Mbs Full Duplex"),
                     QStringLiteral("100Mbs Half Duplex"), QStringLiteral("10Mbs Full Duplex"),
                     QStringLiteral("10Mbs Half Duplex")});
  SetListWidth(NetMode, 180);
  grid->addWidget(NetMode, 1, 1, Qt::AlignLeft);
  grid->addWidget(Label(this, "Nazwa sieciowa :"), 2, 0);
  NetNam = Edit(this, "NetNam", nullptr);
  NetNam->setMaxLength(static_cast<int>(kNameChars));
  NetNam->setValidator(new NameValidator(NetNam));
  SetFieldWidth(NetNam, 140, QString(static_cast<int>(kNameChars), QLatin1Char('W')));
  grid->addWidget(NetNam, 2, 1, Qt::AlignLeft);
  NetDhcp = new QCheckBox(QStringLiteral("Pobieraj adresy z DHCP"), this);
  NetDhcp->setObjectName(QStringLiteral("NetDhcp"));
  grid->addWidget(NetDhcp, 2, 2, 1, 2);
  grid->setRowMinimumHeight(3, 6);

  const char* const ip4Captions[] = {"Adres IPv4 :", "Maska podsieci :", "Brama :", "DNS 1 :", "DNS 2 :"};
  QLineEdit** ip4[] = {&Net4IP, &Net4Mask, &Net4Gate, &Net4Dns1, &Net4Dns2};
  const char* const ip4Names[] = {"Net4IP", "Net4Mask", "Net4Gate", "Net4Dns1", "Net4Dns2"};
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(Label(this, ip4Captions[i]), 4 + i, 0);
    *ip4[i] = Edit(this, ip4Names[i], kIp4Mask);
    SetFieldWidth(*ip4[i], 120, widestIp4);
    grid->addWidget(*ip4[i], 4 + i, 1, Qt::AlignLeft);
  }
  grid->addWidget(Label(this, "Port nasłuchiwania połączeń :"), 4, 2, 1, 2);
  NetPort = Edit(this, "NetPort", nullptr);
  NetPort->setMaxLength(5);
  SetFieldWidth(NetPort, 60, QStringLiteral("65535"));
  grid->addWidget(NetPort, 5, 2, 1, 2, Qt::AlignLeft);
  grid->setRowMinimumHeight(9, 6);

  const char* const ip6Captions[] = {"Adres IPv6 :", "Brama IPv6 :", "DNS 1 IPv6 :", "DNS 2 IPv6 :"};
  QLineEdit** ip6[] = {&Net6IP, &Net6Gate, &Net6Dns1, &Net6Dns2};
  const char* const ip6Names[] = {"Net6IP", "Net6Gate", "Net6Dns1", "Net6Dns2"};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(Label(this, ip6Captions[i]), 10 + i, 0);
    *ip6[i] = Edit(this, ip6Names[i], kIp6Mask);
    SetFieldWidth(*ip6[i], 270, widestIp6);
    grid->addWidget(*ip6[i], 10 + i, 1, 1, 2, Qt::AlignLeft);
  }
  auto* suffix = new QHBoxLayout;
  suffix->setSpacing(2);
  suffix->addWidget(Label(this, "/"));
  Net6Sur = Edit(this, "Net6Sur", nullptr);
  Net6Sur->setMaxLength(2);
  SetFieldWidth(Net6Sur, 30, QStringLiteral("88"));
  suffix->addWidget(Net6Sur);
  suffix->addStretch(1);
  grid->addLayout(suffix, 10, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(14, 1);

  BitBtn1 = new QPushButton(QStringLiteral("Programuj"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  SetButtonWidth(BitBtn1, 90);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  SetButtonWidth(BitBtn2, 90);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  grid->addLayout(buttons, 15, 0, 1, 4);
  FixFormSize(this, QSize(470, 348));
  connect(BitBtn1, &QPushButton::clicked, this, &TK6Config::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TK6Config::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TK6Config::FormShow() {
  if (!EngineOps().ReadK6NetworkSetup(Tag, Data1, Data2)) {
    (void)ShowStandardBox(QStringLiteral("Odczyt ustawień nieudany."), QStringLiteral("Błąd"), kMbIconError);
    // Blocks that were not read are never written back to the unit.
    BitBtn1->setEnabled(false);
    return;
  }
  BitBtn1->setEnabled(true);
  ShowBlock(Data1);
}

void TK6Config::ShowBlock(const Block& b) {
  QStringList mac;
  for (std::size_t i = 0; i < 6; ++i) mac << HexPair(b[kMac + i]);
  NetMac->setText(mac.join(QLatin1Char('-')));
  NetMode->setCurrentIndex(b[kLinkMode] < kLinkModes ? b[kLinkMode] : -1);
  QLineEdit* ip4[] = {Net4IP, Net4Mask, Net4Gate, Net4Dns1, Net4Dns2};
  for (int f = 0; f < 5; ++f) {
    QStringList parts;
    for (std::size_t i = 0; i < 4; ++i) parts << QStringLiteral("%1").arg(b[kIp4[f] + i], 3);
    ip4[f]->setText(parts.join(QLatin1Char('.')));
  }
  Net6Sur->setText(QString::number(b[kIp6Suffix]));
  NetDhcp->setChecked((b[kFlags] & kFlagDhcp) != 0);
  std::size_t len = 0;
  while (len < kNameRead && b[kName + len] != 0) ++len;
  std::string name(reinterpret_cast<const char*>(b.data() + kName), len);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  NetNam->setText(Qs(FromAnsi(name)));
  QLineEdit* ip6[] = {Net6IP, Net6Gate, Net6Dns1, Net6Dns2};
  for (int f = 0; f < 4; ++f) {
    QStringList groups;
    for (std::size_t g = 0; g < 8; ++g) groups << HexPair(b[kIp6[f] + 2 * g]) + HexPair(b[kIp6[f] + 2 * g + 1]);
    ip6[f]->setText(groups.join(QLatin1Char(':')));
  }
  NetPort->setText(QString::number(LoadLe16(ByteSpan(b), kPort)));
  shown_ = Snapshot();
}

QString TK6Config::Snapshot() const {
  QStringList s;
  for (const QLineEdit* e : {NetMac, NetNam, Net4IP, Net4Mask, Net4Gate, Net4Dns1, Net4Dns2, Net6IP, Net6Gate, Net6Dns1,
                             Net6Dns2, Net6Sur, NetPort})
    s << e->displayText();
  s << QString::number(NetMode->currentIndex()) << QString::number(NetDhcp->isChecked());
  return s.join(QLatin1Char('\n'));
}

bool TK6Config::BuildBlock(Block& b) {
  b = Data1;
  const QString mac = NetMac->displayText();
  for (int i = 0; i < 6; ++i) b[kMac + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Number(mac.mid(i * 3, 2), true));
  if (NetMode->currentIndex() >= 0) b[kLinkMode] = static_cast<std::uint8_t>(NetMode->currentIndex());
  QLineEdit* ip4[] = {Net4IP, Net4Mask, Net4Gate, Net4Dns1, Net4Dns2};
  for (int f = 0; f < 5; ++f) {
    const QString text = ip4[f]->displayText();
    for (int i = 0; i < 4; ++i) {
      const std::int64_t v = Number(text.mid(i * 4, 3));
      if (!InRangeOrBox(v, 0, 255)) {
        ip4[f]->setFocus();
        return false;
      }
      b[kIp4[f] + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
  }
  QLineEdit* ip6[] = {Net6IP, Net6Gate, Net6Dns1, Net6Dns2};
  for (int f = 0; f < 4; ++f) {
    const QString text = ip6[f]->displayText();
    for (int g = 0; g < 8; ++g)
      for (int h = 0; h < 2; ++h)
        b[kIp6[f] + static_cast<std::size_t>(2 * g + h)] = static_cast<std::uint8_t>(Number(text.mid(g * 5 + h * 2, 2), true));
  }
  b[kIp6Suffix] = static_cast<std::uint8_t>(Number(Net6Sur->text()));
  b[kFlags] = NetDhcp->isChecked() ? kFlagDhcp : 0;
  std::string name = ToAnsi(Ss(NetNam->text())).substr(0, kNameChars);
  name.resize(kNameChars, ' ');
  std::memcpy(b.data() + kName, name.data(), kNameChars);
  b[kNameEnd] = 0;
  const std::int64_t port = Number(NetPort->text());
  if (!InRangeOrBox(port, 0, 65535)) {
    NetPort->setFocus();
    return false;
  }
  (void)StoreLe16(MutableByteSpan(b), kPort, static_cast<std::uint16_t>(port));
  return true;
}

void TK6Config::BitBtn1Click() {
  Block block;
  if (!BuildBlock(block)) return;  // the range box has been shown; the dialog stays open
  // Unchanged: neither the edits nor the block differ from what was read (a name field of zeros or
  // flag bits no box shows do not count as changes).
  const bool changed = block != Data1 && Snapshot() != shown_;
  if (changed &&
      ShowStandardBox(QuestionText(), QStringLiteral("Pytanie"), kMbYesNo | kMbIconQuestion) == kIdYes) {
    if (!EngineOps().WriteK6NetworkSetup(Tag, block, Data2)) {
      (void)ShowStandardBox(QStringLiteral("Zapis ustawień nieudany."), QStringLiteral("Błąd"), kMbIconError);
    } else if (EngineOps().ResetK6Unit(Tag)) {
      EngineOps().StopRecording();
    } else {
      (void)ShowStandardBox(QStringLiteral("Nieudana próba zresetowania modułu nagrywania.\r\n"
                                           "Proszę zatrzymać system i wyłączyć, a następnie\r\n"
                                           "ponownie włączyć zasilanie modułu nagrywania."),
                            QStringLiteral("Błąd"), kMbIconError);
    }
  }
  accept();
}

}  // namespace orv
