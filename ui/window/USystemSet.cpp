#include "ui/window/USystemSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMetaObject>
#include <QPointer>
#include <QShowEvent>
#include <QThread>
#include <chrono>
#include <future>
#include <memory>

#include "core/USettingsStore.h"
#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "cti/UScriptCheck.h"
#include "server/UEngineControl.h"
#include "server/UServerTimer.h"
#include "server/UStartup.h"
#include "ui/EngineOps.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemTree.h"

namespace orv {

int Tag(const QObject* o) { return o->property("tag").toInt(); }
void SetTag(QObject* o, int tag) { o->setProperty("tag", tag); }

namespace {

constexpr char kCaptionStopped[] = "Ustawienia systemu - system wyłączony";
constexpr char kCaptionRunning[] = "Ustawienia systemu - system włączony";
constexpr char kEngineRunning[] = "Uruchomiony";
constexpr char kEngineStopped[] = "Zatrzymany";

// Rows of the status panel: the first row's top and the distance between rows.
constexpr int kRowTop = 56;  // row r's labels at 25(r - 1) + 60, as the display layouts assume
constexpr int kRowStep = 25;

QString Name(const char* base, int n) { return QString::fromLatin1(base) + QString::number(n); }

}  // namespace

// ---- construction ------------------------------------------------------------------------------

QLabel* TSysSet::AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  if (name != nullptr) l->setObjectName(QString::fromLatin1(name));
  l->move(x, y);
  if (w > 0) l->resize(w, 16);
  else l->adjustSize();
  return l;
}

QPushButton* TSysSet::AddButton(QWidget* parent, const char* name, const QString& text, int x, int y,
                                int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, w, h);
  return b;
}

QLabel* TSysSet::StatusLabel(int number) const {
  return number >= 0 && number < static_cast<int>(statusLabels_.size())
             ? statusLabels_[static_cast<std::size_t>(number)]
             : nullptr;
}

TSysSet::TSysSet(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("SysSet"));
  setWindowTitle(QString::fromUtf8(kCaptionStopped));
  setFixedSize(800, 600);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 800, 560);
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { width: 150px; }"));
  auto page = [this](const char* name, const char* caption) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    PageControl1->addTab(w, QString::fromUtf8(caption));
    return w;
  };
  TabSheet1 = page("TabSheet1", "Ustawienia Kanałów");
  TabSheet2 = page("TabSheet2", "Ustawienia systemu");
  TabSheet5 = page("TabSheet5", "Rozszerzenia P7");
  TabSheet3 = page("TabSheet3", "Konsola");
  TabSheet4 = page("TabSheet4", "Ustawienia dodatkowe");
  PageControl1->setTabVisible(3, false);

  BitBtn1 = AddButton(this, "BitBtn1", QStringLiteral("OK"), 470, 568, 100);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = AddButton(this, "BitBtn2", QStringLiteral("Anuluj"), 580, 568, 100);
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  Zastosuj = AddButton(this, "Zastosuj", QStringLiteral("Zastosuj"), 690, 568, 100);
  Zastosuj->setEnabled(false);
  connect(BitBtn1, &QPushButton::clicked, this, &TSysSet::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TSysSet::BitBtn2Click);
  connect(Zastosuj, &QPushButton::clicked, this, &TSysSet::ZastosujClick);
  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setGeometry(10, 564, 450, 34);
  StatusLine->setWordWrap(true);
  StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // The test controls of the original form: never shown, and their clicks do nothing.
  for (const char* n : {"Button7", "Button8", "Button9", "Button14", "Button15", "Button80"})
    AddButton(this, n, QString(), 0, 0)->hide();
  for (const char* n : {"Edit7", "Edit8", "Edit9", "Edit10"}) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(n));
    e->hide();
  }
  for (const char* n : {"CheckBox3", "CheckBox6", "CheckBox7"}) {
    auto* c = new QCheckBox(this);
    c->setObjectName(QString::fromLatin1(n));
    c->hide();
  }
  findChild<QPushButton*>(QStringLiteral("Button7"))->setText(QStringLiteral("Test Start"));
  findChild<QPushButton*>(QStringLiteral("Button8"))->setText(QStringLiteral("Test BRI"));
  findChild<QPushButton*>(QStringLiteral("Button9"))->setText(QStringLiteral("Test PRI"));
  findChild<QPushButton*>(QStringLiteral("Button14"))->setText(QStringLiteral("Test Start"));
  findChild<QPushButton*>(QStringLiteral("Button15"))->setText(QStringLiteral("Test SIP"));
  findChild<QPushButton*>(QStringLiteral("Button80"))->setText(QStringLiteral("Insert K5"));
  findChild<QCheckBox*>(QStringLiteral("CheckBox7"))->setText(QStringLiteral("I / o"));

  auto timer = [this](const char* name, int ms) {
    auto* t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    return t;
  };
  Timer1 = timer("Timer1", 100);
  Timer2 = timer("Timer2", 250);
  Timer3 = timer("Timer3", 1000);
  Timer4 = timer("Timer4", 250);
  Timer5 = timer("Timer5", 60000);
  connect(Timer1, &QTimer::timeout, this, &TSysSet::Timer1Timer);
  connect(Timer3, &QTimer::timeout, this, &TSysSet::Timer3Timer);
  connect(Timer5, &QTimer::timeout, this, &TSysSet::Timer5Timer);

  ChannelTreeModel = new TTextTreeModel(this);
  SystemTreeModel = new TTextTreeModel(this);

  BuildPage0();
  BuildPage1();
  BuildPage2();
  BuildPage3();
  BuildPage4();
  BuildPopups();
  BuildTray();
  SetUpPanel();
  SetUpPopups();
  SetUpProgram();
  SetUpSystemTab();
  SetUpCopy();
  SetUpTabs();
  PageControl1->setCurrentIndex(1);

  FormCreate();
  SetSystemButtons(this);
}

TSysSet::~TSysSet() {
  // No press from a session reaches the window from here on; one still waiting gives up.
  gone_.store(true);
  SetSystemButtons(nullptr);
  SetTrayAnimationHook({});
  // No editor commits while the controls go.
  if (QWidget* editor = OpenEditor()) editor->removeEventFilter(this);
  // FormDestroy: recording ends before the window goes, and an apply still pending is made then,
  // so no change of the window is lost.
  if (Button2->isEnabled()) Button2Click();
  if (Timer5->isActive()) ZastosujClick();
}

void TSysSet::BuildPage0() {
  QWidget* p = TabSheet1;
  Label14 = AddLabel(p, "Label14", QString(), 46, 38, 88);
  Label15 = AddLabel(p, "Label15", QString(), 136, 38, 130);
  Label16 = AddLabel(p, "Label16", QString(), 200, 38, 72);
  Label68 = AddLabel(p, "Label68", QString(), 272, 38, 130);
  Label69 = AddLabel(p, "Label69", QString(), 330, 38, 88);
  Label70 = AddLabel(p, "Label70", QString(), 420, 38, 88);
  Label38 = AddLabel(p, "Label38", QString(), 508, 38, 200);

  PaintBox1 = new QWidget(p);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(508, kRowTop, 265, 401);

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (int r = 0; r < kRows; ++r) {
    const int k = r + 1;
    const int y = kRowTop + kRowStep * r;
    auto label = [&](const char* base, int x, int w) {
      QLabel* l = AddLabel(p, nullptr, QString(), x, y + 4, w);
      l->setObjectName(Name(base, k));
      SetTag(l, k);
      return l;
    };
    Kanal[r] = label("Kanal", 4, 40);
    Typ[r] = label("Typ", 46, 40);
    RTime[r] = label("RTime", 136, 64);
    PTime[r] = label("PTime", 200, 70);
    CData[r] = label("CData", 272, 56);
    MData[r] = label("MData", 330, 88);
    RData[r] = label("RData", 420, 88);
    LCD[r] = label("LCD", 136, 112);
    LCD[r]->setAutoFillBackground(true);
    LCD[r]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LCD[r]->setStyleSheet(QStringLiteral("background: silver;"));
    SData[r] = label("SData", 272, 492);
    SData[r]->setFont(fixed);
    DTMF[r] = label("DTMF", 136, 132);
    Info[r] = label("Info", 564, 200);
    Info[r]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LevCh[r] = new QProgressBar(p);
    LevCh[r]->setObjectName(Name("LevCh", k));
    LevCh[r]->setGeometry(508, y + 5, 256, 12);
    LevCh[r]->setRange(0, 128);
    LevCh[r]->setTextVisible(false);
    SetTag(LevCh[r], 0);
    TreeButton[r] = new QToolButton(p);
    TreeButton[r]->setObjectName(Name("SpeedButton", k == 1 ? 1 : k + 1));
    TreeButton[r]->setGeometry(90, y + 2, 20, 20);
    TreeButton[r]->setText(QStringLiteral("…"));
    SetTag(TreeButton[r], k);
    ProgramButton[r] = new QToolButton(p);
    ProgramButton[r]->setObjectName(Name("SpeedButton", k == 1 ? 2 : k + 16));
    ProgramButton[r]->setGeometry(112, y + 2, 20, 20);
    ProgramButton[r]->setText(QStringLiteral("P"));
    SetTag(ProgramButton[r], k);
    connect(TreeButton[r], &QToolButton::clicked, this, [this, k] { SpeedButton1Click(k); });
    connect(ProgramButton[r], &QToolButton::clicked, this, [this, k] { SpeedButton2Click(k); });
  }

  ScrollBar1 = new QScrollBar(Qt::Vertical, p);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setGeometry(776, kRowTop, 16, kRowStep * kRows);
  ScrollBar1->setRange(0, 240);
  ScrollBar1->setPageStep(16);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TSysSet::ScrollBar1Change);

  GroupView = new QGroupBox(QStringLiteral(" Widok : "), p);
  GroupView->setObjectName(QStringLiteral("GroupBox1"));
  GroupView->setGeometry(4, 462, 784, 52);
  BitBtn6 = AddButton(GroupView, "BitBtn6", QStringLiteral("Nagrywanie i odtwarzanie"), 8, 18, 170);
  BitBtn7 = AddButton(GroupView, "BitBtn7", QStringLiteral("Linie systemowe"), 184, 18, 140);
  BitBtn8 = AddButton(GroupView, "BitBtn8", QStringLiteral("Linie analogowe"), 330, 18, 140);
  BitBtn9 = AddButton(GroupView, "BitBtn9", QString::fromUtf8("Powiązanie kanałów"), 476, 18, 150);
  BitBtn10 = AddButton(GroupView, "BitBtn10", QStringLiteral("TAPI/CTI Info"), 632, 18, 140);
  SetTag(BitBtn6, 0);
  connect(BitBtn6, &QPushButton::clicked, this, &TSysSet::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TSysSet::BitBtn7Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TSysSet::BitBtn8Click);
  connect(BitBtn9, &QPushButton::clicked, this, &TSysSet::BitBtn9Click);
  connect(BitBtn10, &QPushButton::clicked, this, &TSysSet::BitBtn10Click);

  // The program panel and editor, and the channel settings tree, lie over the rows when shown.
  Panel1 = new QWidget(p);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(4, 22, 766, 30);
  AddLabel(Panel1, nullptr, QString::fromUtf8("Program dla kanału :"), 4, 7);
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(130, 3, 100, 24);
  BitBtn3 = AddButton(Panel1, "BitBtn3", QStringLiteral("&Zapisz"), 236, 3, 70, 24);
  CheckBox11 = new QCheckBox(QStringLiteral("Debug"), Panel1);
  CheckBox11->setObjectName(QStringLiteral("CheckBox11"));
  CheckBox11->setGeometry(312, 5, 64, 20);
  BitBtn4 = AddButton(Panel1, "BitBtn4", QStringLiteral("Test programu"), 378, 3, 100, 24);
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(484, 3, 80, 24);
  BitBtn5 = AddButton(Panel1, "BitBtn5", QStringLiteral("Szukaj"), 568, 3, 56, 24);
  BitBtn11 = AddButton(Panel1, "BitBtn11", QStringLiteral("Kopiuj program"), 628, 3, 66, 24);
  BitBtn12 = AddButton(Panel1, "BitBtn12", QStringLiteral("Wklej program"), 698, 3, 66, 24);
  Panel1->hide();
  Memo1 = new QPlainTextEdit(p);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(4, 54, 768, 404);
  Memo1->setFont(fixed);
  Memo1->hide();

  TreeView1 = new QTreeView(p);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setGeometry(4, 34, 768, 424);
  TreeView1->setHeaderHidden(true);
  TreeView1->setUniformRowHeights(true);
  TreeView1->setModel(ChannelTreeModel);
  TreeView1->setFont(fixed);
  TreeView1->hide();
  connect(TreeView1, &QTreeView::clicked, this, &TSysSet::TreeView1Click);
  connect(TreeView1, &QTreeView::doubleClicked, this, &TSysSet::TreeView1DblClick);
  Kopiuj = AddButton(p, "Kopiuj", QStringLiteral("Kopiuj"), 690, 4, 80, 20);
  Kopiuj->hide();
  connect(Kopiuj, &QPushButton::clicked, this, &TSysSet::KopiujClick);
}

void TSysSet::BuildPage1() {
  QWidget* p = TabSheet2;
  GroupSystem = new QGroupBox(QStringLiteral(" System rejestracji "), p);
  GroupSystem->setObjectName(QStringLiteral("GroupBox2"));
  GroupSystem->setGeometry(4, 4, 396, 524);
  QWidget* g = GroupSystem;

  // The four engines, TAPI/CTI and the database: name, type, service state, engine state.
  struct Line {
    const char* caption;
    QLabel** type;
    QLabel** service;
    QLabel** state;
    const char* typeName;
    const char* serviceName;
    const char* stateName;
  };
  const Line lines[] = {
      {"K6 (Nagrywanie rozmów ) :", &TypK6, &StatK6, &K6Status, "TypK6", "StatK6", "K6Status"},
      {"K5 ( dane bilingowe ) :", &TypK5, &StatK5, &K5Status, "TypK5", "StatK5", "K5Status"},
      {"P7 ( rozszerzenia ) :", &TypP7, &StatP7, &P7Status, "TypP7", "StatP7", "P7Status"},
      {"W8 ( call center ) :", &TypW8, &StatW8, &W8Status, "TypW8", "StatW8", "W8Status"},
      {"TAPI/CTI :", &TypT4, &StatT4, &T4Status, "TypT4", "StatT4", "T4Status"},
      {"Baza danych :", &TypSQL, &StatSQL, &SQLStatus, "TypSQL", "StatSQL", "SQLStatus"},
  };
  int y = 20;
  for (const Line& l : lines) {
    AddLabel(g, nullptr, QString::fromUtf8(l.caption), 8, y, 150);
    *l.type = AddLabel(g, l.typeName, QString(), 160, y, 70);
    *l.service = AddLabel(g, l.serviceName, QString::fromUtf8(kServiceStopped), 232, y, 80);
    *l.state = AddLabel(g, l.stateName, QString::fromUtf8(kEngineStopped), 314, y, 78);
    y += 16;
  }
  K5Status->setText(QString());
  P7Status->setText(QString());
  W8Status->setText(QString());
  T4Status->setText(QString());
  SQLStatus->setText(QString());

  // The K6 link figures: caption and value label.
  struct Figure {
    const char* caption;
    int number;
  };
  const Figure left[] = {{"Bajtów RxD :", 39}, {"Rozkazów RxD :", 40}, {"Przepływ RxD :", 41},
                         {"Bajtów TxD :", 8},  {"Rozkazów TxD :", 11}, {"Przepływ TxD :", 10}};
  const Figure right[] = {{"Rst USB :", 45}, {"Rst ANAL :", 47}, {"Rst ISDN :", 48}, {"Rst SYS :", 103}};
  y += 6;
  for (std::size_t i = 0; i < std::size(left); ++i) {
    AddLabel(g, nullptr, QString::fromUtf8(left[i].caption), 8, y + 16 * static_cast<int>(i), 96);
    statusLabels_[static_cast<std::size_t>(left[i].number)] =
        AddLabel(g, nullptr, QString(), 104, y + 16 * static_cast<int>(i), 96);
  }
  for (std::size_t i = 0; i < std::size(right); ++i) {
    AddLabel(g, nullptr, QString::fromUtf8(right[i].caption), 210, y + 16 * static_cast<int>(i), 80);
    statusLabels_[static_cast<std::size_t>(right[i].number)] =
        AddLabel(g, nullptr, QString(), 292, y + 16 * static_cast<int>(i), 96);
  }
  y += 16 * 6 + 4;
  const Figure lists[] = {{"Synchronizacja :", 43}, {"Bufor :", 62},      {"Rozkaz1 :", 46},
                          {"Rozkaz2 :", 105},        {"100 % :", 44},     {"Watch-Dog :", 61},
                          {"Watch-Dog :", 9},        {"PRI/LAN Sync :", 28}};
  for (const Figure& f : lists) {
    AddLabel(g, nullptr, QString::fromUtf8(f.caption), 8, y, 96);
    statusLabels_[static_cast<std::size_t>(f.number)] = AddLabel(g, nullptr, QString(), 104, y, 286);
    y += 16;
  }
  AddLabel(g, nullptr, QStringLiteral("K6 Mod :"), 8, y, 96);
  const int modLabels[8] = {35, 36, 37, 80, 95, 96, 97, 98};
  for (int m = 0; m < 8; ++m)
    statusLabels_[static_cast<std::size_t>(modLabels[m])] = AddLabel(g, nullptr, QString(), 104 + 28 * m, y, 26);
  y += 22;

  GroupBox6 = new QGroupBox(QStringLiteral(" Bufory systemu "), g);
  GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
  GroupBox6->setGeometry(6, y, 384, 126);
  const Figure buffers[] = {{"Nowe nagrania =", 17},   {"Nowe rozmowy =", 18},  {"Nowa rejestracja =", 19},
                            {"Nagrania suma =", 33},   {"Rozmowy suma =", 63},  {"Rejestracja suma =", 64},
                            {"Nagrania =", 78},        {"Bufor nagrywania =", 77}, {"Bufor billingu =", 76}};
  for (std::size_t i = 0; i < std::size(buffers); ++i) {
    const int col = static_cast<int>(i / 5), row = static_cast<int>(i % 5);
    AddLabel(GroupBox6, nullptr, QString::fromUtf8(buffers[i].caption), 8 + 190 * col, 20 + 20 * row, 118);
    statusLabels_[static_cast<std::size_t>(buffers[i].number)] =
        AddLabel(GroupBox6, nullptr, QString(), 128 + 190 * col, 20 + 20 * row, 60);
  }
  for (std::size_t n = 0; n < statusLabels_.size(); ++n)
    if (statusLabels_[n] != nullptr) statusLabels_[n]->setObjectName(Name("Label", static_cast<int>(n)));

  // Module and card buttons, engine buttons.
  Modul = new QComboBox(p);
  Modul->setObjectName(QStringLiteral("Modul"));
  Modul->setGeometry(408, 8, 150, 24);
  for (int m = 1; m <= 8; ++m) Modul->addItem(QString::fromUtf8("Moduł nagrywania ") + QString::number(m));
  Modul->setCurrentIndex(0);
  Button10 = AddButton(p, "Button10", QStringLiteral("Reset"), 564, 8, 60, 24);
  Button10->setToolTip(QStringLiteral("Reset modułu nagrywarki"));
  Button11 = AddButton(p, "Button11", QStringLiteral("Restart"), 628, 8, 60, 24);
  Button11->setToolTip(QStringLiteral("Restart modułu nagrywarki"));
  CheckBox2 = new QCheckBox(QStringLiteral("PRI"), p);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(694, 10, 90, 20);
  CheckBox2->setToolTip(QString::fromUtf8("Karta PRI 1 włączona"));
  connect(Button10, &QPushButton::clicked, this, &TSysSet::Button10Click);
  connect(Button11, &QPushButton::clicked, this, &TSysSet::Button11Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TSysSet::CheckBox2Click);
  for (int c = 1; c <= 4; ++c) {
    const int x = 408 + 62 * (c - 1);
    CardReset[c - 1] = AddButton(p, Name("Button", 17 + c).toLatin1().constData(),
                                 QStringLiteral("K%1 Rst").arg(c), x, 38, 58, 22);
    CardReset[c - 1]->setToolTip(QStringLiteral("Reset karty %1 moduł nagrywania").arg(c));
    SetTag(CardReset[c - 1], 16 + c);
    connect(CardReset[c - 1], &QPushButton::clicked, this, &TSysSet::Button18Click);
    CardReinit[c - 1] = AddButton(p, Name("Button", 34 + c).toLatin1().constData(),
                                  QStringLiteral("K%1 Rni").arg(c), x, 62, 58, 22);
    connect(CardReinit[c - 1], &QPushButton::clicked, this, [this, c] { Button35Click(c); });
    CardTest[c - 1] = AddButton(p, Name("Button", 50 + c).toLatin1().constData(),
                                QStringLiteral("K%1 Tst").arg(c), x, 86, 58, 22);
    connect(CardTest[c - 1], &QPushButton::clicked, this, [this, c] { Button51Click(c); });
  }
  Button83 = AddButton(p, "Button83", QStringLiteral("PRI Cnf"), 656, 38, 62, 22);
  Button67 = AddButton(p, "Button67", QStringLiteral("RX Rst"), 656, 62, 62, 22);
  Button68 = AddButton(p, "Button68", QStringLiteral("TX Rst"), 656, 86, 62, 22);
  Button82 = AddButton(p, "Button82", QString::fromUtf8("Moduł Info"), 722, 38, 68, 22);
  Button13 = AddButton(p, "Button13", QStringLiteral("K6V4 Rd Cnf"), 722, 62, 68, 22);
  Button34 = AddButton(p, "Button34", QStringLiteral("Zamknij"), 722, 86, 68, 22);
  connect(Button83, &QPushButton::clicked, this, &TSysSet::Button83Click);
  connect(Button67, &QPushButton::clicked, this, &TSysSet::Button67Click);
  connect(Button68, &QPushButton::clicked, this, &TSysSet::Button68Click);
  connect(Button82, &QPushButton::clicked, this, &TSysSet::Button82Click);
  connect(Button34, &QPushButton::clicked, this, &TSysSet::Button34Click);

  Button1 = AddButton(p, "Button1", QStringLiteral("Start"), 408, 116, 60, 26);
  Button2 = AddButton(p, "Button2", QStringLiteral("Stop"), 472, 116, 60, 26);
  Button3 = AddButton(p, "Button3", QStringLiteral("Reset"), 536, 116, 60, 26);
  Button5 = AddButton(p, "Button5", QStringLiteral("W8 Reset"), 600, 116, 64, 26);
  Button4 = AddButton(p, "Button4", QStringLiteral("cl"), 668, 116, 28, 26);
  Button6 = AddButton(p, "Button6", QStringLiteral("wd"), 700, 116, 28, 26);
  Button2->setEnabled(false);
  Button5->setEnabled(false);
  connect(Button1, &QPushButton::clicked, this, &TSysSet::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TSysSet::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TSysSet::Button3Click);
  connect(Button5, &QPushButton::clicked, this, &TSysSet::Button5Click);
  connect(Button4, &QPushButton::clicked, this, &TSysSet::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TSysSet::Button6Click);

  TreeView2 = new QTreeView(p);
  TreeView2->setObjectName(QStringLiteral("TreeView2"));
  TreeView2->setGeometry(408, 150, 382, 378);
  TreeView2->setHeaderHidden(true);
  TreeView2->setUniformRowHeights(true);
  TreeView2->setModel(SystemTreeModel);
  TreeView2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Long texts scroll rather than being cut: the tree is small enough to measure its rows.
  TreeView2->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeView2->header()->setStretchLastSection(false);
  connect(TreeView2, &QTreeView::doubleClicked, this, &TSysSet::TreeView2DblClick);
}

void TSysSet::BuildPage2() {
  QWidget* p = TabSheet5;
  AddLabel(p, nullptr, QStringLiteral("Aktywny"), 8, 6);
  AddLabel(p, nullptr, QStringLiteral("Id"), 80, 6);
  AddLabel(p, nullptr, QStringLiteral("Porty"), 130, 6);
  AddLabel(p, nullptr, QString::fromUtf8("Mapuj do kanałów"), 180, 6);
  AddLabel(p, nullptr, QStringLiteral("Opis rozszerzenia"), 300, 6);
  for (int r = 0; r < kP7Rows; ++r) {
    const int n = r + 1;
    const int y = 26 + 26 * r;
    MAc[r] = new QCheckBox(p);
    MAc[r]->setObjectName(Name("MAc", n));
    MAc[r]->setGeometry(24, y, 20, 20);
    MId[r] = AddLabel(p, nullptr, QString(), 72, y + 2, 44);
    MId[r]->setObjectName(Name("MId", n));
    MId[r]->setAutoFillBackground(true);
    MPr[r] = AddLabel(p, nullptr, QString(), 130, y + 2, 30);
    MPr[r]->setObjectName(Name("MPr", n));
    MIx[r] = new QLineEdit(p);
    MIx[r]->setObjectName(Name("MIx", n));
    MIx[r]->setGeometry(180, y, 40, 22);
    MZx[r] = AddLabel(p, nullptr, QString(), 224, y + 2, 50);
    MZx[r]->setObjectName(Name("MZx", n));
    MTp[r] = AddLabel(p, nullptr, QString(), 300, y + 2, 440);
    MTp[r]->setObjectName(Name("MTp", n));
  }
  for (int i = 0; i < 17; ++i) {
    Image[i] = new QLabel(p);
    Image[i]->setObjectName(Name("Image", i + 1));
    Image[i]->setPixmap(style()->standardIcon(QStyle::SP_DialogDiscardButton).pixmap(16, 16));
    Image[i]->setToolTip(QStringLiteral("Wyrejestruj rozszerzenie"));
    Image[i]->setGeometry(750, i < kP7Rows ? 28 + 26 * i : 4, 18, 18);
  }
}

void TSysSet::BuildPage3() {
  QWidget* p = TabSheet3;
  for (int m = 1; m <= 8; ++m) {
    AddLabel(p, nullptr, QStringLiteral("K6Thread%1=").arg(m), 8, 8 + 18 * (m - 1), 80);
    statusLabels_[static_cast<std::size_t>(110 + m)] = AddLabel(p, nullptr, QString(), 90, 8 + 18 * (m - 1), 100);
    AddLabel(p, nullptr, QStringLiteral("K6State%1=").arg(m), 200, 8 + 18 * (m - 1), 80);
    statusLabels_[static_cast<std::size_t>(126 + m)] = AddLabel(p, nullptr, QString(), 282, 8 + 18 * (m - 1), 100);
  }
  auto* tapi = new QGroupBox(QStringLiteral(" TAPI "), p);
  tapi->setObjectName(QStringLiteral("GroupBox7"));
  tapi->setGeometry(8, 160, 600, 190);
  const char* buttons[] = {"GetAbState", "SetAbState", "GetLmState", "Process", "GetCnState"};
  // Each button's result, and the returned text of the three queries, on its row.
  const int results[5] = {87, 88, 89, 90, 93};
  const int texts[5] = {91, 0, 92, 0, 94};
  for (int i = 0; i < 5; ++i) {
    AddButton(tapi, Name("Button", 75 + i).toLatin1().constData(), QString::fromLatin1(buttons[i]), 8,
              20 + 32 * i, 90, 26);
    if (i != 3) {
      auto* e = new QLineEdit(tapi);
      e->setObjectName(Name("Edit", 2 + (i < 3 ? i : 4)));
      e->setGeometry(104, 20 + 32 * i, 80, 24);
    }
    statusLabels_[static_cast<std::size_t>(results[i])] = AddLabel(tapi, nullptr, QString(), 400, 24 + 32 * i, 80);
    if (texts[i] != 0)
      statusLabels_[static_cast<std::size_t>(texts[i])] = AddLabel(tapi, nullptr, QString(), 484, 24 + 32 * i, 110);
  }
  auto* edit5 = new QLineEdit(tapi);
  edit5->setObjectName(QStringLiteral("Edit5"));
  edit5->setGeometry(316, 52, 80, 24);
  ComboBox2 = new QComboBox(tapi);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setGeometry(190, 52, 120, 24);
  for (const char* s : {"hook_off", "hook_on", "dial", "hold", "un_hold", "park", "un_park",
                        "transfer_set", "transfer_run", "conference"})
    ComboBox2->addItem(QString::fromLatin1(s));
  ComboBox3 = new QComboBox(tapi);
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  ComboBox3->setGeometry(190, 148, 120, 24);
  ComboBox3->addItems({QStringLiteral("co connection"), QStringLiteral("ext connection")});
  CheckBox8 = new QCheckBox(QStringLiteral("Kreator"), p);
  CheckBox8->setObjectName(QStringLiteral("CheckBox8"));
  CheckBox8->setGeometry(8, 360, 100, 20);
  for (int n : {111, 112, 113, 114, 115, 116, 117, 118, 127, 128, 129, 130, 131, 132, 133, 134, 87, 88,
                89, 90, 91, 92, 93, 94})
    statusLabels_[static_cast<std::size_t>(n)]->setObjectName(Name("Label", n));
}

void TSysSet::BuildPage4() {
  auto* group = new QGroupBox(QString::fromUtf8(" Identyfikacja kanałów SIP "), TabSheet4);
  group->setObjectName(QStringLiteral("GroupBox8"));
  group->setGeometry(4, 4, 784, 524);
  StringGrid1 = new QTableWidget(256, 4, group);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(8, 20, 500, 496);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->verticalHeader()->setMinimumSectionSize(16);
  CheckBox4 = new QCheckBox(QStringLiteral("Rejestruj tylko numery z listy"), group);
  CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
  CheckBox4->setGeometry(520, 20, 250, 20);
  connect(CheckBox4, &QCheckBox::clicked, this, &TSysSet::CheckBox4Click);
  Button16 = AddButton(group, "Button16", QString::fromUtf8("Wyczyść"), 520, 50, 100);
  Button17 = AddButton(group, "Button17", QString::fromUtf8("Sprawdź"), 520, 80, 100);
  Edit11 = new QLineEdit(group);
  Edit11->setObjectName(QStringLiteral("Edit11"));
  Edit11->setGeometry(520, 120, 150, 24);
  Button22 = AddButton(group, "Button22", QStringLiteral("Szukaj"), 676, 120, 80);
  connect(Button16, &QPushButton::clicked, this, &TSysSet::Button16Click);
  connect(Button17, &QPushButton::clicked, this, &TSysSet::Button17Click);
  connect(Button22, &QPushButton::clicked, this, &TSysSet::Button22Click);
}

void TSysSet::BuildPopups() {
  struct Item {
    const char* name;
    const char* text;
  };
  auto menu = [this](const char* name, std::initializer_list<Item> items) {
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(name));
    for (const Item& it : items) {
      QAction* a = m->addAction(QString::fromUtf8(it.text));
      a->setObjectName(QString::fromLatin1(it.name));
      const QString action = a->objectName();
      connect(a, &QAction::triggered, this, [this, action] { PopupAction(action, popupRow_); });
    }
    return m;
  };
  PopupMenu1 = menu("PopupMenu1", {{"RecStart1", "Rec Start"},
                                   {"RecStop1", "Rec Stop"},
                                   {"RecBreak1", "Rec_Break"},
                                   {"RecPause1", "Rec_Pause"},
                                   {"PoziomAudio1", "Poziom Audio"},
                                   {"PlayStart1", "Play Start"},
                                   {"PlayStop1", "Play Stop"},
                                   {"IsdnDebug1", "Isdn Kanał \"D\""},
                                   {"Podsluch1", "Podsłuch"},
                                   {"BezPodsluchu1", "Bez podsłuchu"},
                                   {"W8Reset1", "W8 Reset"}});
  QMenu* voip = PopupMenu1->addMenu(QStringLiteral("VoIP"));
  voip->setObjectName(QStringLiteral("VoIP1"));
  for (const Item& it : {Item{"PodgldSIP1", "Podgląd SIP"}, Item{"PodgldRTP1", "Podgląd RTP"},
                         Item{"PodgldRAW1", "Podgląd LAN-u"}}) {
    QAction* a = voip->addAction(QString::fromUtf8(it.text));
    a->setObjectName(QString::fromLatin1(it.name));
    const QString action = a->objectName();
    connect(a, &QAction::triggered, this, [this, action] { PopupAction(action, popupRow_); });
  }
  // The system phone's keys: filled with the pop-up commands.
  PopupMenu2 = menu("PopupMenu2", {});
  PopupMenu3 = menu("PopupMenu3", {{"Wyczysc1", "Wyczyść"}});
  PopupMenu4 = menu("PopupMenu4", {{"PodgldkomunikatwTAPICTI1", "Podgląd komunikatów TAPI/CTI"}});
  PopupMenu5 = menu("PopupMenu5", {{"Podgldbillingu1", "Podgląd billingu"}});
  PopupMenu6 = menu("PopupMenu6", {{"Podgldnagra1", "Podgląd nagrań"}});
  PopupMenu7 = menu("PopupMenu7", {{"Wklej1", "Wklej"}});
  for (int r = 0; r < kRows; ++r) {
    AttachPopup(Kanal[r], PopupMenu1, r + 1);
    AttachPopup(LCD[r], PopupMenu2, r + 1);
    AttachPopup(DTMF[r], PopupMenu3, r + 1);
  }
  AttachPopup(T4Status, PopupMenu4, 0);
  AttachPopup(K5Status, PopupMenu5, 0);
  AttachPopup(K6Status, PopupMenu6, 0);
  AttachPopup(StringGrid1, PopupMenu7, 0);
}

void TSysSet::AttachPopup(QWidget* w, QMenu* menu, int row) {
  w->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w, &QWidget::customContextMenuRequested, this, [this, w, menu, row](const QPoint& at) {
    popupRow_ = row;
    menu->popup(w->mapToGlobal(at));
  });
}

void TSysSet::FormCreate() {
  for (int c = 1; c <= kTreeChannels; ++c) ComboBox1->addItem(QString::fromUtf8("Kanał ") + QZeroPad(c, 3));
  TypK6->setText(Qs(GetEngineVersionText(EngineText::K6)));
  TypK5->setText(Qs(GetEngineVersionText(EngineText::K5)));
  TypW8->setText(Qs(GetEngineVersionText(EngineText::W8)));
  TypP7->setText(Qs(GetEngineVersionText(EngineText::P7)));
  SetScriptEngineVersion(ReadEngineInfo().ScriptVersion);
  const struct {
    int width;
    const char* heading;
  } columns[4] = {{32, "Lp."}, {128, "Numer identyfikacyjny"}, {168, "Nazwa identyfikacyjna"},
                  {128, "Numeru wewnętrzny"}};
  for (int c = 0; c < 4; ++c) {
    StringGrid1->setColumnWidth(c, columns[c].width);
    StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(columns[c].heading)));
  }
  for (int r = 1; r <= 256; ++r) {
    auto* item = new QTableWidgetItem(QString::number(r));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    StringGrid1->setItem(r - 1, 0, item);
    for (int c = 1; c < 4; ++c) StringGrid1->setItem(r - 1, c, new QTableWidgetItem);
  }
}

// ---- show and close ----------------------------------------------------------------------------

void TSysSet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TSysSet::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

bool TSysSet::eventFilter(QObject* watched, QEvent* e) {
  if (gone_.load()) return false;
  return EditorEvent(watched, e) || PanelEvent(watched, e) || ProgramEvent(watched, e) ||
         SystemTabEvent(watched, e) || QWidget::eventFilter(watched, e);
}

void TSysSet::FormShow() {
  TypT4->setText(Qs(GetCtiDriver()));
  Timer1->start();
  for (std::uint8_t unit = 1; unit <= 8; ++unit) (void)EngineOps().ReadK6UnitConfig(unit);
  BuildChannelTree();
  RefreshChannelTreeAll();
  BuildSystemTree();
  RefreshSystemTree();
  BuildStatusView(FirstChannel(), ViewMode());
  CheckBox4->setChecked((GetSipTableOptions() & 1) != 0);
  for (int i = 0; i < 256; ++i) {
    const auto row = static_cast<std::uint8_t>(i);
    SetSipCell(1, i + 1, Qs(GetSipTableNumber(row)));
    SetSipCell(2, i + 1, Qs(GetSipTableName(row)));
    SetSipCell(3, i + 1, Qs(GetSipTableExtension(row)));
  }
}

void TSysSet::FormClose() {
  Timer1->stop();
  (void)EngineOps().SaveAllSettings();
}

// ---- confirm and cancel ------------------------------------------------------------------------

void TSysSet::BitBtn1Click() {
  Timer5->stop();
  Zastosuj->setEnabled(false);
  for (std::uint8_t unit = 1; unit <= 8; ++unit) (void)EngineOps().WriteK6UnitConfig(unit);
  close();
}

void TSysSet::BitBtn2Click() {
  // Nothing is reverted: closing saves the settings as they are.
  Zastosuj->setEnabled(false);
  close();
}

// ---- Start and Stop ----------------------------------------------------------------------------

void TSysSet::ShowEngineRunning() {
  if (GetK6Enabled() != 0) K6Status->setText(QString::fromUtf8(kEngineRunning));
  Button1->setEnabled(false);
  Button2->setEnabled(true);
  Button3->setEnabled(false);
  const bool w8 = GetW8Enabled() != 0;
  Button5->setEnabled(w8);
  if (w8) W8Status->setText(QString::fromUtf8(kEngineRunning));
  setWindowTitle(QString::fromUtf8(kCaptionRunning));
}

void TSysSet::ShowEngineStopped() {
  Button1->setEnabled(true);
  Button2->setEnabled(false);
  Button3->setEnabled(true);
  Button5->setEnabled(false);
  for (QLabel* l : {K6Status, W8Status, P7Status}) l->setText(QString::fromUtf8(kEngineStopped));
  setWindowTitle(QString::fromUtf8(kCaptionStopped));
}

void TSysSet::Button1Click() {
  std::int32_t code;
  {
    BusyCursor busy;
    code = EngineOps().StartRecording(CheckBox11->isChecked() ? 1 : 0);
  }
  if (code == kStartRecordingOk) {
    ShowEngineRunning();
    // The collector has loaded the billing tables: nothing waits for a start any more.
    billingTablesChanged_ = false;
    StatusLine->clear();
    return;
  }
  const std::string text = StartRecordingRefusalText(code);
  if (!text.empty()) (void)ShowTimedBox(Qs(text), QString::fromUtf8("Błąd"), kMbIconError, 30000, kIdOk);
}

void TSysSet::Button2Click() {
  {
    BusyCursor busy;
    EngineOps().StopRecording();
  }
  ShowEngineStopped();
}

void TSysSet::Button5Click() { EngineOps().RestartW8Engine(); }

// ---- module and card buttons -------------------------------------------------------------------

void TSysSet::Button10Click() {
  (void)EngineOps().ResetRecorderModule(static_cast<std::uint8_t>(Modul->currentIndex() + 1));
}

void TSysSet::Button11Click() {
  EngineOps().RestartRecorderModule(static_cast<std::uint8_t>(Modul->currentIndex() + 1));
}

void TSysSet::Button18Click() {
  const QObject* button = sender();
  if (button == nullptr) return;
  (void)EngineOps().ResetRecorderCard(static_cast<std::uint8_t>(Modul->currentIndex() + 1),
                                      static_cast<std::uint8_t>(Tag(button) & 0x0F));
}

// ---- the SIP number list -----------------------------------------------------------------------

QString TSysSet::SipCell(int column, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row - 1, column);
  return item != nullptr ? item->text() : QString();
}

void TSysSet::SetSipCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = StringGrid1->item(row - 1, column)) item->setText(text);
}

void TSysSet::Button16Click() {
  using Setter = void (*)(std::uint8_t, std::string_view);
  static constexpr Setter kClear[4] = {nullptr, &SetSipTableNumber, &SetSipTableName,
                                       &SetSipTableExtension};
  for (int c = 1; c <= 3; ++c) {
    for (int r = 1; r <= 256; ++r) {
      if (SipCell(c, r).isEmpty()) continue;
      SetSipCell(c, r, QString());
      kClear[c](static_cast<std::uint8_t>(r - 1), std::string());
      SettingsChanged();
    }
  }
}

void TSysSet::Button17Click() {
  for (int r = 1; r <= 256; ++r) {
    const QString number = SipCell(1, r);
    if (number.isEmpty()) continue;
    for (int s = 1; s <= 256; ++s) {
      if (s == r || SipCell(1, s) != number) continue;
      StringGrid1->setCurrentCell(s - 1, 1);
      const QString text = QStringLiteral("Znaleziono duplikat wpisu \"") + number +
                           QStringLiteral("\" na pozycji ") + QString::number(s) +
                           QString::fromUtf8(".\rCzy kontynuować ?");
      if (ShowStandardBox(text, QStringLiteral("Informacja"), kMbYesNo | kMbIconInformation) == kIdNo)
        return;
    }
  }
}

void TSysSet::Button22Click() {
  const QString wanted = Edit11->text();
  for (int r = 1; r <= 256; ++r) {
    for (int c = 1; c <= 3; ++c) {
      if (SipCell(c, r) == wanted) {
        StringGrid1->setCurrentCell(r - 1, c);
        return;
      }
    }
  }
  (void)ShowStandardBox(QStringLiteral("Nie odnaleziono frazy."), QStringLiteral("Informacja"),
                        kMbOk | kMbIconInformation);
}

// ---- the buttons "RUN[]" presses -----------------------------------------------------------------

void TSysSet::Press(SystemButton button) {
  auto press = [this, button] {
    switch (button) {
      case SystemButton::Start: Button1Click(); break;
      case SystemButton::Stop: Button2Click(); break;
      case SystemButton::Reset: Button3Click(); break;
      case SystemButton::W8Reset: Button5Click(); break;
    }
  };
  if (QThread::currentThread() == thread()) {
    press();
    return;
  }
  // From a session thread: the press runs on the window's thread and the session waits for it.
  // The wait ends also when the program stops or the window goes, so a session never holds up
  // the shut-down that waits for it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  QMetaObject::invokeMethod(
      this,
      [press, done] {
        press();
        done->set_value();
      },
      Qt::QueuedConnection);
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (gone_.load() || EngineStopRequested()) return;
  }
}

}  // namespace orv
