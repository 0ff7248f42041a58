// The frame of the K5 setup dialog: the form and its diagram, the opening, the connection kind,
// the source and network fields, OK, "Anuluj", the service picture and the terminal.
#include "ui/k5setup/UK5Inst.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Paths.h"
#include "core/UTypy.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "ui/common/KeyState.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Copy.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5ServiceChord.h"
#include "ui/k5setup/UK5SmdrForm.h"
#include "ui/k5setup/UK5Syst.h"

namespace orv {

namespace {

TK5Inst* g_dialog = nullptr;

constexpr int kClientWidth = 598;
constexpr int kClientHeight = 367;
constexpr std::uint32_t kBoxTimeoutMs = 30000;
constexpr int kHintPauseMs = 250;
constexpr std::int64_t kPortMax = 65535;
constexpr int kSourceFileMax = 254;
constexpr int kSourceDirMax = 255;
constexpr int kLumoHostMax = 64;
constexpr int kDecoderMax = 64;
constexpr int kNetAddressTyped = 15;
constexpr int kNetAddressMax = 16;
constexpr int kNetPortTyped = 5;
constexpr char kSettingsFile[] = "K5Setup.ini";
constexpr qint64 kSettingsFileMax = 65536;

const char* const kConnectionItems[] = {"Kabel", "Modem", "Plik / Lumo", "Sieć", "Karta"};

const char* const kSourceChoices[] = {
    "(K6) (SMDR) Pobierz dane ze wskazanego pliku",
    "Wyświetl dialog z pytaniem o plik z rozmowami",
    "(K6) Pobierz dane ze wskazanego katalogu",
    "Wyświetl dialog z pytaniem o katalog z plikami rozmów",
    "(K6) Lumo TCP/IP",
};

// The help of the memory-card kind: what the operator does with a card read on this computer.
constexpr char kCardHelp[] =
    "1. Wyjmij kartę pamięci z rejestratora.\n"
    "2. Włóż kartę do czytnika kart pamięci komputera.\n"
    "3. Ustaw porty rejestratora (\"Ustawienia portów\").\n"
    "4. Zatwierdź ustawienia przyciskiem \"OK\".";

// Tool tips a quarter of a second after the pointer stops, as the dialog's hints did.
class THintStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// ---- Helpers of the panel -------------------------------------------------------------------

int K5ConnectionItem(std::uint8_t linkKind) {
  switch (linkKind) {
    case kLinkSerial:
    case kLinkUsb: return kK5ItemCable;
    case kLinkPcModem: return kK5ItemModem;
    case kLinkFile: return kK5ItemSource;
    case kLinkNetwork: return kK5ItemNetwork;
    case kLinkCard: return kK5ItemCard;
    default: return -1;
  }
}

QString K5Thousands(std::uint32_t value) { return Qs(IntToStrThousands(value)); }

bool K5CapacityFromText(const QString& text, std::int64_t& capacity) {
  QString digits = text;
  digits.remove(QLatin1Char('\''));
  digits = digits.trimmed();
  if (digits.isEmpty() || digits.size() > 10) return false;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  capacity = digits.toLongLong();
  return true;
}

QString K5AlarmText(std::uint32_t alarmLevel, const QString& capacityText) {
  std::int64_t capacity = 0;
  if (!K5CapacityFromText(capacityText, capacity) || capacity == 0) return QStringLiteral("--");
  // The default rounding mode takes halves to the even number.
  const double percent = std::nearbyint(static_cast<double>(alarmLevel) * 100.0 /
                                        static_cast<double>(capacity));
  if (percent == 0) return QStringLiteral("--");
  return QString::number(static_cast<long long>(percent)) + QLatin1Char('%');
}

QString K5ServiceChord() {
  QFile f(Qs(IncludeTrailingSlash(GetDataFolder()) + kSettingsFile));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // A settings file of a few lines; more is not one of ours.
  const QByteArray text = f.read(kSettingsFileMax);
  return Qs(K5ParseServiceChord(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}

// ---- ShowK5Setup ----------------------------------------------------------------------------

int ShowK5Setup(QWidget* owner, std::uint8_t instance) {
  if (instance < 1 || instance > 8) return 0;
  if (g_dialog == nullptr) g_dialog = new TK5Inst(owner);
  TK5Inst* dlg = g_dialog;
  (void)dlg->ShowProfil(instance);
  delete dlg;
  g_dialog = nullptr;
  return 0;
}

TK5Inst* K5SetupDialog() { return g_dialog; }

// ---- The form -------------------------------------------------------------------------------

TK5Inst::TK5Inst(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("TK5Inst"));
  setWindowTitle(QStringLiteral("Instalacja rejestratora"));
  setFixedSize(kClientWidth, kClientHeight);
  KonfigRd = std::make_unique<TKonfig>();
  std::memset(KonfigRd.get(), 0, sizeof(TKonfig));
  InstallKeyStateTracker();
  BuildForm();
}

TK5Inst::~TK5Inst() {
  // FormDestroy: the preview and the copy dialog go with the dialog.
  FreeEditors();
  delete std::exchange(Smdr, nullptr);
  delete std::exchange(Copy, nullptr);
  while (overrideCursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --overrideCursors_;
  }
}

void TK5Inst::BuildForm() {
  BuildDiagram();
  BuildPanel();
  BuildSourceGroup();

  auto button = [this](const char* name, const QString& text, QRect r) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    // Enter belongs to the inline editors: no button of the dialog is pressed by it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };

  PabxTitle = new QLabel(QStringLiteral(">>> Typ centrali telefonicznej <<<"), this);
  PabxTitle->setObjectName(QStringLiteral("PabxTitle"));
  PabxTitle->setGeometry(8, 150, 288, 16);
  PabxTitle->setAlignment(Qt::AlignCenter);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(8, 167, 288, 22);
  ComboBox1->setToolTip(QStringLiteral("Wybierz typ centrali telefonicznej"));
  connect(ComboBox1, &QComboBox::activated, this, [this] { K5PabxListChanged(*this); });

  // Ports.
  PortGroup = new QGroupBox(this);
  PortGroup->setObjectName(QStringLiteral("PortGroup"));
  PortGroup->setGeometry(8, 194, 288, 84);
  for (int i = 0; i < 9; ++i) {
    auto* b = new QRadioButton(i < 8 ? QStringLiteral("COM%1:").arg(i + 1) : QStringLiteral("USB:"),
                               PortGroup);
    b->setObjectName(QStringLiteral("Port%1").arg(i + 1));
    b->setAutoExclusive(true);
    b->setGeometry(10 + (i % 3) * 60, 10 + (i / 3) * 22, 58, 20);
    if (i < 8) b->setToolTip(QStringLiteral("Port szeregowy %1").arg(i + 1));
    Port[i] = b;
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      // The operator's click; a click inside an exchange (a box turned the event loop) is
      // ignored, the button going back as it was.
      if (!on) return;
      if (ExchangeRunning() || searching_) {
        SetPortChecked(i, false);
        return;
      }
      PortClick(i);
    });
  }
  BitBtn1 = button("BitBtn1", QStringLiteral("Szukaj"), QRect(194, 30, 84, 26));
  BitBtn1->setParent(PortGroup);
  BitBtn1->setGeometry(196, 30, 84, 26);
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    if (!ExchangeRunning()) BitBtn1Click();
  });

  // Network.
  NetAddressLabel = new QLabel(QStringLiteral("IP lub nazwa rejestratora"), this);
  NetAddressLabel->setObjectName(QStringLiteral("NetAddressLabel"));
  NetAddressLabel->setGeometry(8, 198, 180, 16);
  NetAddress = new QLineEdit(this);
  NetAddress->setObjectName(QStringLiteral("NetAddress"));
  NetAddress->setGeometry(8, 215, 180, 22);
  NetAddress->setMaxLength(kNetAddressTyped);
  NetPortLabel = new QLabel(QStringLiteral("Port"), this);
  NetPortLabel->setObjectName(QStringLiteral("NetPortLabel"));
  NetPortLabel->setGeometry(196, 198, 60, 16);
  NetPort = new QLineEdit(this);
  NetPort->setObjectName(QStringLiteral("NetPort"));
  NetPort->setGeometry(196, 215, 56, 22);
  NetPort->setMaxLength(kNetPortTyped);
  connect(NetAddress, &QLineEdit::textEdited, this, [this] { NetworkChanged(false, false); });
  connect(NetPort, &QLineEdit::textEdited, this, [this] { NetworkChanged(false, true); });
  NetAddress->installEventFilter(this);
  NetPort->installEventFilter(this);
  BitBtn6 = button("BitBtn6", QStringLiteral("Szukaj"), QRect(196, 246, 84, 26));
  connect(BitBtn6, &QPushButton::clicked, this, [this] {
    if (!ExchangeRunning()) K5FindIpModule(*this);
  });

  // The connection.
  LabelPolaczenie = new QLabel(QStringLiteral("Połączenie :"), this);
  LabelPolaczenie->setObjectName(QStringLiteral("LabelPolaczenie"));
  LabelPolaczenie->setGeometry(430, 114, 66, 20);
  Polaczenie = new QComboBox(this);
  Polaczenie->setObjectName(QStringLiteral("Polaczenie"));
  Polaczenie->setGeometry(498, 112, 94, 22);
  for (const char* item : kConnectionItems) Polaczenie->addItem(Q(item));
  connect(Polaczenie, &QComboBox::currentIndexChanged, this, [this] { PolaczenieChange(); });

  // The buttons along the bottom.
  Zastosuj = button("Zastosuj", QStringLiteral("Zastosuj"), QRect(304, 318, 90, 26));
  Zastosuj->setToolTip(QStringLiteral("Zastosuj"));
  BitBtn2 = button("BitBtn2", QStringLiteral("OK"), QRect(400, 318, 90, 26));
  BitBtn3 = button("BitBtn3", QStringLiteral("Anuluj"), QRect(496, 318, 90, 26));
  connect(Zastosuj, &QPushButton::clicked, this, [this] {
    if (ExchangeRunning()) return;
    KeepLinkKind();
    (void)Konfiguracja_Zapis();
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    if (!ExchangeRunning()) BitBtn2Click();
  });
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    if (!ExchangeRunning()) BitBtn3Click();
  });

  BitBtn5 = button("BitBtn5", QStringLiteral(">>> Kliknij tutaj aby powrócić do instalatora <<<"),
                   QRect(0, 0, kClientWidth, 25));
  BitBtn5->hide();
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, kClientHeight - 20, kClientWidth, 20);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);  // every tick stops it first
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(1);
  Timer2->setSingleShot(true);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  Timer3 = new QTimer(this);
  Timer3->setObjectName(QStringLiteral("Timer3"));
  Timer3->setInterval(500);
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });

  BuildTree();
  K5AttachPabxMenus(*this);
  ApplyHintStyle();
  HideDiagram();
}

void TK5Inst::BuildDiagram() {
  struct Spec {
    TK5Picture** slot;
    TK5Pic kind;
    const char* name;
    const char* hint;
    QRect r;
  };
  const Spec specs[] = {
      {&ImgCentrala, TK5Pic::Exchange, "ImgCentrala", "Centrala abonencka", {38, 6, 76, 72}},
      {&ImgSmdr, TK5Pic::SmdrLine, "ImgSmdr", nullptr, {114, 36, 54, 12}},
      {&ImgPodglad, TK5Pic::Preview, "ImgPodglad", "Podgląd Smdr", {124, 54, 32, 24}},
      {&Image7, TK5Pic::Recorder, "Image7", "Rejestrator", {168, 6, 128, 72}},
      {&ImgRs232, TK5Pic::Rs232Port, "ImgRs232", nullptr, {172, 80, 28, 18}},
      {&ImgUsb, TK5Pic::UsbPort, "ImgUsb", nullptr, {172, 80, 28, 18}},
      {&ImgRj11, TK5Pic::Rj11Port, "ImgRj11", nullptr, {202, 80, 28, 18}},
      {&ImgGniazdo, TK5Pic::Socket, "ImgGniazdo", "Gniazdo rozszerzeń", {234, 80, 28, 18}},
      {&ImgPodlaczenie, TK5Pic::ExtPlug, "ImgPodlaczenie", "Podłączenie rozszerzenia",
       {262, 80, 28, 18}},
      {&ImgKarta, TK5Pic::Card, "ImgKarta", "Karta pamięci ( opcja )", {300, 12, 26, 34}},
      {&ImgTest, TK5Pic::CommTest, "ImgTest", "Test komunikacji", {8, 86, 30, 30}},
      {&ImgTerminal, TK5Pic::Terminal, "ImgTerminal", "Terminal", {42, 86, 30, 30}},
      {&ImgModulIp, TK5Pic::IpModule, "ImgModulIp", "Ustawienia modułu IP", {76, 86, 30, 30}},
      {&ImgStatus, TK5Pic::Status, "ImgStatus", "Odczytuj status rejestratora", {304, 154, 30, 30}},
      {&ImgOdczyt, TK5Pic::ConfigRead, "ImgOdczyt", "Odczyt konfiguracji rejestratora",
       {304, 190, 30, 30}},
      {&ImgModemRej, TK5Pic::Modem, "ImgModemRej", "Modem rejestratora", {298, 96, 38, 26}},
      {&ImgLiniaTel, TK5Pic::PhoneWire, "ImgLiniaTel", nullptr, {336, 104, 52, 10}},
      {&ImgZdalny, TK5Pic::RemoteModem, "ImgZdalny", "Łącz ze zdalnym modemem", {346, 116, 32, 26}},
      {&ImgModemLinia, TK5Pic::Modem, "ImgModemLinia", "Modem komputera", {388, 96, 38, 26}},
      {&ImgModemPc, TK5Pic::Modem, "ImgModemPc", "Modem komputera", {428, 96, 38, 26}},
      {&Image35, TK5Pic::PortSettings, "Image35", "Ustawienia portów", {268, 86, 30, 30}},
      {&ImgSerwis, TK5Pic::Service, "ImgSerwis", nullptr, {574, 90, 18, 18}},
      {&ImgPodgladPliku, TK5Pic::FilePreview, "ImgPodgladPliku", "Podgląd pliku", {230, 86, 30, 30}},
      {&ImgPlik, TK5Pic::DataFile, "ImgPlik", "Plik z rozmowami", {168, 12, 52, 60}},
      {&ImgKomputerPlik, TK5Pic::Computer, "ImgKomputerPlik", "Komputer", {250, 10, 40, 66}},
      {&ImgComPc, TK5Pic::PcSerial, "ImgComPc", nullptr, {470, 97, 28, 18}},
      {&ImgUsbPc, TK5Pic::PcUsb, "ImgUsbPc", nullptr, {470, 97, 28, 18}},
      {&ImgMonitor, TK5Pic::Monitor, "ImgMonitor", nullptr, {466, 6, 88, 72}},
      {&ImgKomputer, TK5Pic::Computer, "ImgKomputer", nullptr, {556, 8, 36, 72}},
      {&ImgMysz, TK5Pic::Mouse, "ImgMysz", nullptr, {540, 74, 16, 24}},
  };
  for (const Spec& s : specs) {
    auto* p = new TK5Picture(s.kind, this);
    p->setObjectName(QString::fromLatin1(s.name));
    if (s.hint != nullptr) p->setToolTip(Q(s.hint));
    p->setGeometry(s.r);
    *s.slot = p;
  }
  for (int i = 0; i < 4; ++i) {
    auto* p = new TK5Picture(TK5Pic::PhoneLine, this);
    p->setObjectName(QStringLiteral("ImgLinia%1").arg(i + 1));
    p->setGeometry(4, 14 + i * 16, 34, 10);
    ImgLinia[i] = p;
    auto* m = new TK5Picture(TK5Pic::ExtModule, this);
    m->setObjectName(QStringLiteral("ImgRozsz%1").arg(i + 1));
    m->setToolTip(QStringLiteral("Rozszerzenia rejestratora"));
    m->setGeometry(236 + i * 26, 124, 24, 22);
    ImgRozsz[i] = m;
  }
  for (int i = 0; i < 5; ++i) {
    auto* p = new TK5Picture(TK5Pic::Ethernet, this);
    p->setObjectName(QStringLiteral("ImgSiec%1").arg(i + 1));
    p->setToolTip(QStringLiteral("Sieć Ethernet"));
    p->setGeometry(300 + i * 34, 98, 32, 22);
    ImgSiec[i] = p;
  }
  ImgKabel[0] = new TK5Picture(TK5Pic::CableDown, this);
  ImgKabel[0]->setObjectName(QStringLiteral("ImgKabel1"));
  ImgKabel[0]->setGeometry(178, 97, 124, 18);
  ImgKabel[1] = new TK5Picture(TK5Pic::Cable, this);
  ImgKabel[1]->setObjectName(QStringLiteral("ImgKabel2"));
  ImgKabel[1]->setGeometry(300, 100, 172, 12);
  for (TK5Picture* c : ImgKabel) c->lower();

  auto label = [this](const char* name, const QString& text, QRect r) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
  };
  LSmdr[0] = label("LSmdr1", QStringLiteral("SMDR"), {116, 20, 50, 14});
  LSmdr[0]->setAlignment(Qt::AlignCenter);
  LSmdr[1] = label("LSmdr2", QStringLiteral("RS232"), {116, 80, 50, 14});
  LSmdr[1]->setAlignment(Qt::AlignCenter);
  VRej = label("VRej", QString(), {176, 56, 112, 16});
  VRej->setAlignment(Qt::AlignCenter);
  VRej->setStyleSheet(QStringLiteral("color: white;"));
  VRej->setToolTip(QStringLiteral("Rejestrator"));
  VKarta = label("VKarta", QString(), {330, 14, 130, 16});
  LIpTyp = label("LIpTyp", QString(), {76, 118, 90, 14});
  CInfo = label("CInfo", Q(kCardHelp), {8, 150, 584, 120});
  CInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CInfo->setWordWrap(true);

  connect(ImgCentrala, &TK5Picture::clicked, this, [this] {
    if (ExchangeRunning()) return;
    if (!PreviewOpen()) SmdrPreviewOn();
    OpenPage(kK5PagePabx, QStringLiteral("Edycja nastaw centrali telefonicznej"));
  });
  connect(ImgPodglad, &TK5Picture::clicked, this, [this] {
    if (ExchangeRunning()) return;
    if (PreviewOpen()) SmdrPreviewOff();
    else SmdrPreviewOn();
  });
  auto portsPage = [this](const char* title) {
    return [this, title] {
      if (!ExchangeRunning()) OpenPage(kK5PagePorts, Q(title));
    };
  };
  connect(Image7, &TK5Picture::clicked, this, portsPage("Edycja nastaw portów rejestratora"));
  VRej->installEventFilter(this);
  connect(Image35, &TK5Picture::clicked, this, portsPage("Edycja nastaw portów"));
  connect(ImgKarta, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) CardClick();
  });
  connect(ImgTest, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) CommunicationTest();
  });
  connect(ImgStatus, &TK5Picture::clicked, this, [this] { Panel1Click(); });
  connect(ImgOdczyt, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) ConfigReadClick();
  });
  auto changes = [this] {
    if (!ExchangeRunning()) (void)Konfiguracja_Odczyt(false, true);
  };
  connect(ImgGniazdo, &TK5Picture::clicked, this, changes);
  connect(ImgPodlaczenie, &TK5Picture::clicked, this, changes);
  for (TK5Picture* m : ImgRozsz)
    connect(m, &TK5Picture::clicked, this, [this] {
      if (!ExchangeRunning()) OpenPage(kK5PageExtensions, QStringLiteral("Edycja nastaw rozszerzeń"));
    });
  auto modems = [this] {
    if (!ExchangeRunning()) OpenPage(kK5PageModems, QStringLiteral("Edycja nastaw modemów"));
  };
  connect(ImgModemRej, &TK5Picture::clicked, this, modems);
  connect(ImgModemPc, &TK5Picture::clicked, this, modems);
  connect(ImgModemLinia, &TK5Picture::clicked, this, [this] {
    if (ExchangeRunning()) return;
    BitBtn1->setFocus();
    BitBtn1->click();
  });
  connect(ImgZdalny, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) K5RemoteModemClick(*this);
  });
  connect(ImgTerminal, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) TerminalClick();
  });
  connect(ImgModulIp, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) OpenPage(kK5PageIpModule, QStringLiteral("Edycja nastaw modułu IP"));
  });
  connect(ImgSerwis, &TK5Picture::clicked, this, [this] {
    if (!ExchangeRunning()) ServiceClick();
  });
  connect(ImgPodgladPliku, &TK5Picture::clicked, this, [this] { K5PreviewSourceFile(*this); });
}

void TK5Inst::BuildPanel() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setGeometry(340, 150, 252, 160);
  Panel1->setAutoFillBackground(true);
  Panel1->installEventFilter(this);
  static const char* const kCaptions[] = {"Pojemność :", "Wolne :",  "Zajęte :",
                                          "Alarm :",     "Data :",   "Godzina :",
                                          "Numer :",     "Wersja :", "Porty :"};
  // Two columns: the buffer on the left, the clock and the recorder's identity on the right.
  static const QPoint kAt[] = {{4, 6},    {4, 24},    {4, 42},    {4, 60},  {124, 6},
                               {124, 24}, {124, 42}, {124, 60}, {4, 78}};
  for (int i = 0; i < 9; ++i) {
    auto* caption = new QLabel(Q(kCaptions[i]), Panel1);
    caption->setObjectName(QStringLiteral("ParLabel%1").arg(i + 1));
    caption->setGeometry(kAt[i].x(), kAt[i].y(), i < 4 || i == 8 ? 66 : 58, 16);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->installEventFilter(this);
    auto* value = new QLabel(Panel1);
    value->setObjectName(QStringLiteral("Par%1").arg(i + 1));
    const int at = kAt[i].x() + (i < 4 || i == 8 ? 68 : 60);
    value->setGeometry(at, kAt[i].y(), i < 4 || i == 8 ? 54 : 64, 16);
    value->installEventFilter(this);
    Par[i] = value;
  }
  auto* frame = new QGroupBox(QStringLiteral("Ostatnia"), Panel1);
  frame->setObjectName(QStringLiteral("LastFrame"));
  frame->setGeometry(6, 98, 240, 56);
  frame->installEventFilter(this);
  auto* second = new QLabel(QStringLiteral("rejestracja"), frame);
  second->setObjectName(QStringLiteral("LastLabel"));
  second->setGeometry(6, 18, 70, 16);
  second->installEventFilter(this);
  static const QRect kLast[] = {{80, 18, 80, 16}, {80, 36, 76, 16}, {160, 36, 76, 16}};
  for (int i = 0; i < 3; ++i) {
    auto* v = new QLabel(frame);
    v->setObjectName(QStringLiteral("Last%1").arg(i + 1));
    v->setGeometry(kLast[i]);
    v->installEventFilter(this);
    Last[i] = v;
  }
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  Panel1->setPalette(pal);
}

void TK5Inst::BuildSourceGroup() {
  Zrodlo = new QGroupBox(QStringLiteral("Źródło danych"), this);
  Zrodlo->setObjectName(QStringLiteral("Zrodlo"));
  Zrodlo->setGeometry(8, 194, 584, 122);
  for (int i = 0; i < 5; ++i) {
    auto* r = new QRadioButton(Q(kSourceChoices[i]), Zrodlo);
    r->setObjectName(QStringLiteral("Source%1").arg(i + 1));
    r->setGeometry(8, 16 + i * 19, 328, 18);
    Source[i] = r;
    connect(r, &QRadioButton::clicked, this, [this] { StoreSourceGroup(); });
  }
  auto edit = [this](const char* name, QRect r, int max) {
    auto* e = new QLineEdit(Zrodlo);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(r);
    e->setMaxLength(max);
    connect(e, &QLineEdit::textEdited, this, [this] { StoreSourceGroup(); });
    e->installEventFilter(this);
    return e;
  };
  SourceFile = edit("SourceFile", {338, 16, 238, 20}, kSourceFileMax);
  SourceDir = edit("SourceDir", {338, 38, 144, 20}, kSourceDirMax);
  ExcludeFile = new QCheckBox(QStringLiteral("Wyklucz plik"), Zrodlo);
  ExcludeFile->setObjectName(QStringLiteral("ExcludeFile"));
  ExcludeFile->setGeometry(486, 39, 92, 18);
  DeleteAfter = new QCheckBox(QStringLiteral("Usuń plik(i) po zaimportowaniu"), Zrodlo);
  DeleteAfter->setObjectName(QStringLiteral("DeleteAfter"));
  DeleteAfter->setGeometry(338, 60, 238, 18);
  for (QCheckBox* c : {DeleteAfter, ExcludeFile})
    connect(c, &QCheckBox::clicked, this, [this] { StoreSourceGroup(); });
  LumoHost = edit("LumoHost", {338, 80, 120, 20}, kLumoHostMax);
  LumoPort = edit("LumoPort", {462, 80, 52, 20}, kNetPortTyped);
  Button2 = new QPushButton(QStringLiteral("Ustaw"), Zrodlo);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setAutoDefault(false);
  Button2->setGeometry(518, 79, 58, 22);
  connect(Button2, &QPushButton::clicked, this, [this] {
    const std::int64_t port = StrToInt64Val(Ss(LumoPort->text()));
    if (!InRangeOrBox(port, 0, kPortMax)) return;
    K5ShowLumoConfig(*this, LumoHost->text(), static_cast<std::uint16_t>(port));
  });
  Decoder = new QComboBox(Zrodlo);
  Decoder->setObjectName(QStringLiteral("Decoder"));
  Decoder->setGeometry(338, 100, 238, 20);
  connect(Decoder, &QComboBox::activated, this, [this] { StoreSourceGroup(); });
}

void TK5Inst::BuildTree() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setGeometry(0, 0, kClientWidth, 28);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setAutoFillBackground(true);
  auto tool = [this](const char* name, const char* text, int icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(Q(text));
    b->setToolTip(Q(text));
    b->setIcon(K5ToolIcon(icon));
    // The bar shows and hides its widgets through their actions.
    b->setProperty("k5ToolAction", QVariant::fromValue(static_cast<QObject*>(ToolBar1->addWidget(b))));
    return b;
  };
  ToolButton1 = tool("ToolButton1", "Zamknij edytor i zachowaj nastawy", 0);
  ToolButton2 = tool("ToolButton2", "Zainicjuj domyślnymi nastawami", 1);
  ToolButton4 = tool("ToolButton4", "Kopiuj nastawy", 2);
  ToolButton5 = tool("ToolButton5", "Rozpoznaj automatycznie", 3);
  ToolButton6 = tool("ToolButton6", "Sprawdź ustawienia", 4);
  // Shown on the PABX page only, and never enabled.
  for (QToolButton* b : {ToolButton5, ToolButton6}) {
    auto* a = qobject_cast<QAction*>(b->property("k5ToolAction").value<QObject*>());
    if (a != nullptr) a->setEnabled(false);
    b->setEnabled(false);
  }
  connect(ToolButton1, &QToolButton::clicked, this, [this] { ClosePage(); });
  connect(ToolButton2, &QToolButton::clicked, this, [this] { InitialisePage(); });
  connect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
  ToolBar1->hide();

  TreeView1 = new TK5TreeView(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeNodes = new TK5TreeModel(TreeView1);
  TreeView1->setModel(TreeNodes);
  TreeView1->setIndentation(19);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::TypeWriter);
  mono.setFixedPitch(true);
  mono.setPixelSize(11);
  TreeView1->setFont(mono);
  QPalette pal = TreeView1->palette();
  pal.setColor(QPalette::Text, Qt::blue);
  TreeView1->setPalette(pal);
  TreeView1->setContextMenuPolicy(Qt::NoContextMenu);
  TreeView1->setGeometry(0, 28, kClientWidth, kClientHeight - 28 - 20);
  TreeView1->hide();
  connect(TreeView1, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& i) { LaunchEditor(TreeNodes->NodeOf(i)); });
  connect(TreeView1, &QTreeView::clicked, this, [this](const QModelIndex& i) {
    if (page_ && page_->BindsClick()) TreeView1Click(TreeNodes->NodeOf(i));
  });
  TreeView1->acceptDrop = [this](int from, int to) { return TreeView1DragOver(from, to); };
  TreeView1->drop = [this](int from, int to) { TreeView1EndDrag(from, to); };
  TreeView1->keyTyped = [this](QChar ch) { TreeView1KeyPress(ch); };
}

void TK5Inst::ApplyHintStyle() {
  auto* style = new THintStyle(QApplication::style()->name());
  style->setParent(this);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (!w->toolTip().isEmpty()) w->setStyle(style);
  }
}

// ---- Opening ------------------------------------------------------------------------------------

int TK5Inst::ShowProfil(std::uint8_t Profil) {
  Prof = Profil;
  if (QWidget* main = parentWidget()) {
    move(main->geometry().center() - rect().center());
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
  return exec();
}

void TK5Inst::OpenProfil(std::uint8_t Profil) {
  Prof = Profil;
  show();
}

void TK5Inst::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

std::uint8_t TK5Inst::LinkKind() const {
  std::uint8_t kind = 0xFF;
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) { kind = r.LinkKind; });
  return kind;
}

void TK5Inst::SetLinkKind(std::uint8_t kind) {
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) { r.LinkKind = kind; });
}

void TK5Inst::FormShow() {
  // The last configuration known is the stored one until the recorder is read or written.
  (void)ReadK5Konfig(Prof, *KonfigRd);
  KonfigTst = false;

  TK5InstRec rec;
  (void)ReadK5InstRec(Prof, rec);
  keptKind_ = rec.LinkKind;

  // Port buttons, their handlers detached meanwhile.
  for (int i = 0; i < 9; ++i) SetPortChecked(i, false);
  if (rec.LinkKind == kLinkUsb) SetPortChecked(8, true);
  else if (rec.ComNr >= 1 && rec.ComNr <= 8) SetPortChecked(rec.ComNr - 1, true);

  // The source group, likewise.
  {
    const QSignalBlocker b1(SourceFile), b2(SourceDir), b3(LumoHost), b4(LumoPort), b5(Decoder);
    ExcludeFile->setEnabled(false);
    const int choice = rec.FileMode <= kFileModeLumo ? rec.FileMode : 0;
    for (int i = 0; i < 5; ++i) Source[i]->setChecked(i == choice);
    if (choice == kFileModeFolder) ExcludeFile->setEnabled(true);
    SourceFile->setText(Qs(rec.SourceFile.Get()));
    SourceDir->setText(Qs(rec.SourceDir.Get()));
    DeleteAfter->setChecked((rec.FileFlags & kFileFlagDeleteAfterRead) != 0);
    ExcludeFile->setChecked((rec.FileFlags & kFileFlagExcludeSourceFile) != 0);
    LumoHost->setText(Qs(rec.LumoHost.Get()));
    LumoPort->setText(QString::number(rec.LumoPort));
    K5LoadDecoderList(*this);
    Decoder->setCurrentIndex(0);
    const QString stored = Qs(rec.DecoderFile.Get());
    if (!stored.isEmpty()) {
      for (int i = 1; i < Decoder->count(); ++i)
        if (Decoder->itemText(i) == stored) {
          Decoder->setCurrentIndex(i);
          break;
        }
    }
  }

  {
    const QSignalBlocker b1(NetAddress), b2(NetPort);
    NetAddress->setText(Qs(rec.NetAddress.Get()));
    NetPort->setText(QString::number(rec.NetPort));
  }

  {
    const QSignalBlocker block(Polaczenie);
    Polaczenie->setCurrentIndex(K5ConnectionItem(rec.LinkKind));
  }
  PolaczenieChange();

  K5FillPabxList(*this);
  UpdateZastosuj();
  First = true;
  Timer1->start();
  Timer3->start();
}

// ---- The connection kind ----------------------------------------------------------------------

std::uint8_t TK5Inst::KindOfItem(int item) const {
  switch (item) {
    case kK5ItemModem: return kLinkPcModem;
    case kK5ItemSource: return kLinkFile;
    case kK5ItemNetwork: return kLinkNetwork;
    case kK5ItemCard: return kLinkCard;
    default: return Port[8]->isChecked() ? kLinkUsb : kLinkSerial;
  }
}

void TK5Inst::HideDiagram() {
  const QWidget* keep[] = {ImgKomputer, ImgMonitor, ImgMysz, Polaczenie, LabelPolaczenie,
                           StatusBar1,  BitBtn2,    BitBtn3, BitBtn5,    ToolBar1,
                           TreeView1};
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (std::find(std::begin(keep), std::end(keep), w) != std::end(keep)) continue;
    w->hide();
  }
}

void TK5Inst::ShowPortPictures() {
  const bool usb = Port[8]->isChecked();
  ImgUsb->setVisible(usb);
  ImgUsbPc->setVisible(usb);
  ImgRs232->setVisible(!usb);
  ImgComPc->setVisible(!usb);
}

void TK5Inst::ShowExtensionPictures() {
  const bool any = K5HasExtModules(Prof);
  for (TK5Picture* m : ImgRozsz) m->setVisible(any);
}

void TK5Inst::PolaczenieChange() {
  int item = Polaczenie->currentIndex();
  if (item < 0 || item > kK5ItemCard) {
    const QSignalBlocker block(Polaczenie);
    Polaczenie->setCurrentIndex(kK5ItemCable);
    item = kK5ItemCable;
  }
  HideDiagram();
  auto show = [](std::initializer_list<QWidget*> ws) {
    for (QWidget* w : ws) w->show();
  };
  auto lines = [this] {
    for (TK5Picture* l : ImgLinia) l->show();
  };
  switch (item) {
    case kK5ItemCable:
      ImgModemPc->SetState(4);
      Port[8]->setEnabled(true);
      ShowPortPictures();
      show({ImgCentrala, ImgSmdr, LSmdr[0], LSmdr[1], ImgPodglad, Image7, ImgKarta, ImgGniazdo,
            ImgPodlaczenie, ImgKabel[0], ImgKabel[1], ImgTest, ImgStatus, ImgOdczyt, ImgTerminal,
            ImgModulIp, ImgSerwis, ComboBox1, PabxTitle, Zastosuj, PortGroup, Panel1, VRej,
            VKarta});
      ShowExtensionPictures();
      ImgModemRej->setVisible((Hardware[1] & 0x08) != 0);
      ImgTest->setToolTip(QStringLiteral("Test komunikacji"));
      BitBtn1->setToolTip(QStringLiteral("Wyszukiwanie rejestratora"));
      lines();
      break;
    case kK5ItemModem:
      ImgModemPc->SetState(4);
      {
        const QSignalBlocker block(Port[8]);
        Port[8]->setChecked(false);
      }
      Port[8]->setEnabled(false);
      show({ImgCentrala, ImgRs232, Image7, ImgRj11, ImgSmdr, ImgPodglad, ImgKarta, ImgComPc,
            ImgKabel[0], ImgKabel[1], ImgStatus, ImgOdczyt, ImgGniazdo, ImgPodlaczenie,
            ImgModemRej, ImgLiniaTel, ImgTerminal, ImgModemLinia, ImgZdalny, ImgSerwis, ComboBox1,
            PabxTitle, Zastosuj, PortGroup, Panel1, LSmdr[0], LSmdr[1], VRej});
      BitBtn1->setToolTip(QStringLiteral("Wyszukiwanie modemu"));
      lines();
      break;
    case kK5ItemSource:
      show({ImgCentrala, ImgPlik, ImgKomputerPlik, ImgPodgladPliku, Image35, ComboBox1, PabxTitle,
            Zrodlo});
      lines();
      break;
    case kK5ItemNetwork:
      show({ImgCentrala, ImgRs232, ImgSmdr, ImgPodglad, Image7, ImgRj11, ImgKarta, ImgKabel[0],
            ImgKabel[1], ImgStatus, ImgOdczyt, ImgGniazdo, ImgPodlaczenie, ImgTerminal, ImgModulIp,
            ImgTest, ImgSerwis, NetAddressLabel, NetAddress, NetPortLabel, NetPort, ComboBox1,
            PabxTitle, Zastosuj, BitBtn6, Panel1, LSmdr[0], LSmdr[1], LIpTyp, VRej});
      for (TK5Picture* s : ImgSiec) s->show();
      ImgTest->setToolTip(QStringLiteral("Testuj połączenie"));
      lines();
      break;
    case kK5ItemCard:
      show({Image35, ImgKarta, CInfo});
      break;
  }
  // The pictures of the modem and the network lie over the cables.
  for (TK5Picture* c : ImgKabel) c->lower();
}

std::uint8_t TK5Inst::ChosenKind() const { return KindOfItem(Polaczenie->currentIndex()); }

void TK5Inst::ApplyLinkKind() {
  const std::uint8_t chosen = ChosenKind();
  if (StoredKind() != chosen) SetLinkKind(chosen);
}

void TK5Inst::KeepLinkKind() {
  ApplyLinkKind();
  keptKind_ = StoredKind();
}

void TK5Inst::SetPortChecked(int button, bool checked) {
  if (button < 0 || button > 8) return;
  for (QRadioButton* b : Port) b->blockSignals(true);
  QRadioButton* b = Port[button];
  if (checked) {
    b->setChecked(true);  // the others go off: the buttons are exclusive
  } else {
    // An exclusive button is unchecked only with its exclusiveness off for the moment.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
  for (QRadioButton* p : Port) p->blockSignals(false);
}

// ---- Source and network fields ----------------------------------------------------------------

void TK5Inst::StoreSourceGroup() {
  int choice = 0;
  for (int i = 0; i < 5; ++i)
    if (Source[i]->isChecked()) choice = i;
  ExcludeFile->setEnabled(choice == kFileModeFolder);
  std::uint8_t flags = 0;
  if (DeleteAfter->isChecked()) flags |= kFileFlagDeleteAfterRead;
  if (ExcludeFile->isChecked()) flags |= kFileFlagExcludeSourceFile;
  const std::int64_t port = StrToInt64Val(Ss(LumoPort->text()));
  const bool portOk = port >= 0 && port <= kPortMax;
  const QString decoder =
      Decoder->currentIndex() > 0 ? Decoder->currentText().left(kDecoderMax) : QString();
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) {
    r.SourceFile.Set(Ss(SourceFile->text().left(kSourceFileMax)));
    r.SourceDir.Set(Ss(SourceDir->text().left(kSourceDirMax)));
    r.FileMode = static_cast<std::uint8_t>(choice);
    r.FileFlags = flags;
    r.LumoHost.Set(Ss(LumoHost->text().left(kLumoHostMax)));
    if (portOk) r.LumoPort = static_cast<std::uint16_t>(port);
    r.DecoderFile.Set(Ss(decoder));
  });
}

void TK5Inst::NetworkChanged(bool leaving, bool portField) {
  const std::int64_t port = StrToInt64Val(Ss(NetPort->text()));
  const bool portOk = port >= 0 && port <= kPortMax;
  const QString address = NetAddress->text().left(kNetAddressMax);
  std::uint16_t kept = 0;
  (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) {
    if (!portField || leaving) r.NetAddress.Set(Ss(address));
    if ((portField || leaving) && portOk) r.NetPort = static_cast<std::uint16_t>(port);
    kept = r.NetPort;
  });
  if (!leaving || !portField) return;
  // Leaving the port field: an out-of-range number gets the range box and the stored port
  // stays; either way the field shows the stored port right-aligned in five places.
  if (!portOk) ShowRangeBox(0, kPortMax);
  const QSignalBlocker block(NetPort);
  NetPort->setText(QStringLiteral("%1").arg(kept, kNetPortTyped, 10, QLatin1Char(' ')));
}

bool TK5Inst::eventFilter(QObject* watched, QEvent* e) {
  // The inline editors first (UK5InstTree.cpp).
  if (watched->property(kEditorProperty).isValid()) return EditorEvent(watched, e);
  if (e->type() == QEvent::FocusOut) {
    if (watched == NetAddress) NetworkChanged(true, false);
    else if (watched == NetPort) NetworkChanged(true, true);
    else if (watched == LumoPort) {
      StoreSourceGroup();
      const std::int64_t port = StrToInt64Val(Ss(LumoPort->text()));
      if (!InRangeOrBox(port, 0, kPortMax)) {
        std::uint16_t kept = 0;
        (void)UpdateK5InstRec(Prof, [&](TK5InstRec& r) { kept = r.LumoPort; });
        const QSignalBlocker block(LumoPort);
        LumoPort->setText(QString::number(kept));
      }
    } else if (watched == SourceFile || watched == SourceDir || watched == LumoHost) {
      StoreSourceGroup();
    }
  } else if (e->type() == QEvent::MouseButtonDblClick && watched == SourceFile) {
    const QString f = QFileDialog::getOpenFileName(this, QString(), SourceFile->text(),
                                                   QStringLiteral("Pliki (*.*)"));
    if (!f.isEmpty()) {
      SourceFile->setText(f);
      StoreSourceGroup();
    }
    return true;
  } else if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == VRej) {
      if (!ExchangeRunning()) OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów rejestratora"));
      return true;
    }
    // The status panel, its labels and the status picture switch the status timer.
    for (QObject* o = watched; o != nullptr; o = o->parent()) {
      if (o == Panel1) {
        Panel1Click();
        return true;
      }
      if (o == this) break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// ---- OK, "Anuluj", closing ----------------------------------------------------------------------

void TK5Inst::CloseLinks() { LockedK5CloseLinks(Prof); }

void TK5Inst::BitBtn2Click() {
  KeepLinkKind();
  if (!Konfiguracja_Zapis()) return;
  const std::uint8_t kind = LinkKind();
  const bool recorderLink = kind == kLinkSerial || kind == kLinkUsb || kind == kLinkPcModem ||
                            kind == kLinkNetwork;
  if (recorderLink && K5GetRecK5At32(Prof) == 0 && K5GetRecAscii(Prof) == 0) {
    (void)Box(QStringLiteral("Nie włączono rejestrowania danych w żadnym z formatów.\r\n"
                             "Takie ustawienie rejestratora jest nieprawidłowe.\r\n"
                             "Proszę poprawnie skonfigurować rejestrator."),
              "Ostrzeżenie", kMbIconWarning);
    return;
  }
  CloseLinks();
  Timer1->stop();
  Timer3->stop();
  done(kModalOk);
}

void TK5Inst::BitBtn3Click() {
  QApplication::processEvents();
  // A kind an exchange put into the record was never kept: the collector goes back to its own.
  if (StoredKind() != keptKind_) SetLinkKind(keptKind_);
  CloseLinks();
  Timer1->stop();
  Timer3->stop();
  done(kModalAbort);
}

void TK5Inst::closeEvent(QCloseEvent* e) {
  // Left only through its bottom buttons.
  if (result() == kModalOk || result() == kModalAbort) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
}

void TK5Inst::keyPressEvent(QKeyEvent* e) {
  // Escape does not leave the dialog, and Enter presses none of its buttons.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---- Service and terminal ------------------------------------------------------------------------

void TK5Inst::ServiceClick() {
  const QString chord = K5ServiceChord();
  if (chord.size() != 3) return;
  bool all = true;
  for (const QChar c : chord) all = KeyHeld(Qt::Key_A + (c.unicode() - 'A')) && all;
  if (!all) return;
  auto* dlg = new TK5Syst(this);
  (void)dlg->ShowProfil(Prof);
  delete dlg;
}

void TK5Inst::TerminalClick() {
  deactivateAttached_ = false;
  if (Smdr == nullptr) Smdr = new TK5Smdr(this);
  Smdr->Terminal(Prof);
  delete std::exchange(Smdr, nullptr);
  setWindowOpacity(1.0);
  deactivateAttached_ = true;
}

// ---- Boxes and the status bar -------------------------------------------------------------------

int TK5Inst::Box(const QString& text, const char* caption, std::uint32_t flags) {
  return ShowTimedBox(text, Q(caption), flags, kBoxTimeoutMs, kIdOk);
}

void TK5Inst::SetStatusText(const QString& text) {
  StatusBar1->showMessage(text);
  StatusBar1->repaint();
}

QString TK5Inst::StatusText() const { return StatusBar1->currentMessage(); }

}  // namespace orv
