#include "ui/window/USystemSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>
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
#include "ui/window/UChannelPage.h"
#include "ui/window/UConsolePage.h"
#include "ui/window/UP7Page.h"
#include "ui/window/USipPage.h"
#include "ui/window/USystemPage.h"
#include "ui/window/USystemTree.h"
#include "ui/window/UWindowLayout.h"

namespace orv {

int Tag(const QObject* o) { return o->property("tag").toInt(); }
void SetTag(QObject* o, int tag) { o->setProperty("tag", tag); }

namespace {

constexpr char kCaptionStopped[] = "Ustawienia systemu - system wyłączony";
constexpr char kCaptionRunning[] = "Ustawienia systemu - system włączony";
constexpr char kEngineRunning[] = "Uruchomiony";
constexpr char kEngineStopped[] = "Zatrzymany";

}  // namespace

// ---- construction ------------------------------------------------------------------------------

QLabel* TSysSet::StatusLabel(int number) const {
  return number >= 0 && number < static_cast<int>(statusLabels_.size())
             ? statusLabels_[static_cast<std::size_t>(number)]
             : nullptr;
}

namespace {
// The page control's tabs are at least as wide as the original's, and as wide as their captions.
class TPageTabs : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    QSize s = QTabBar::tabSizeHint(index);
    s.setWidth(std::max(s.width(), kTabWidth));
    return s;
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

 private:
  static constexpr int kTabWidth = 150;
};

class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TPageTabs(this));
  }
};

static_assert(TSysSet::kRows == TStatusPanel::kRows && TSysSet::kP7Rows == TP7Page::kRows);

// The original form's client area: the least the window starts with.
constexpr QSize kClientSize(800, 600);
constexpr int kBottomButtonWidth = 100;
constexpr int kBottomButtonHeight = 25;
}  // namespace

TSysSet::TSysSet(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("SysSet"));
  setWindowTitle(QString::fromUtf8(kCaptionStopped));

  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  BitBtn1 = NewButton(this, "BitBtn1", QStringLiteral("OK"));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = NewButton(this, "BitBtn2", QStringLiteral("Anuluj"));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  Zastosuj = NewButton(this, "Zastosuj", QStringLiteral("Zastosuj"));
  for (QPushButton* b : {BitBtn1, BitBtn2, Zastosuj}) FitButton(b, kBottomButtonWidth, kBottomButtonHeight);
  Zastosuj->setEnabled(false);
  connect(BitBtn1, &QPushButton::clicked, this, &TSysSet::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TSysSet::BitBtn2Click);
  connect(Zastosuj, &QPushButton::clicked, this, &TSysSet::ZastosujClick);
  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setWordWrap(true);
  StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(4);
  frame->addWidget(PageControl1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(10, 0, 10, 6);
  bottom->setSpacing(10);
  bottom->addWidget(StatusLine, 1);
  for (QPushButton* b : {BitBtn1, BitBtn2, Zastosuj}) bottom->addWidget(b);
  frame->addLayout(bottom);

  // The test controls of the original form: never shown, and their clicks do nothing.
  for (const char* n : {"Button7", "Button8", "Button9", "Button14", "Button15", "Button80"})
    NewButton(this, n, QString())->hide();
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
  PageControl1->addTab(TabSheet1, QString::fromUtf8("Ustawienia Kanałów"));
  PageControl1->addTab(TabSheet2, QString::fromUtf8("Ustawienia systemu"));
  PageControl1->addTab(TabSheet5, QString::fromUtf8("Rozszerzenia P7"));
  PageControl1->addTab(TabSheet3, QString::fromUtf8("Konsola"));
  PageControl1->addTab(TabSheet4, QString::fromUtf8("Ustawienia dodatkowe"));
  PageControl1->setTabVisible(3, false);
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
  // The original size is where the window starts; a larger font makes it larger.
  resize(minimumSizeHint().expandedTo(kClientSize));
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
  auto* page = new TChannelPage(this);
  TabSheet1 = page;
  TStatusPanel* panel = page->StatusPanel;
  StatusPanel = panel;
  Label14 = panel->Label14;
  Label15 = panel->Label15;
  Label16 = panel->Label16;
  Label68 = panel->Label68;
  Label69 = panel->Label69;
  Label70 = panel->Label70;
  Label38 = panel->Label38;
  Kanal = panel->Kanal;
  Typ = panel->Typ;
  RTime = panel->RTime;
  PTime = panel->PTime;
  CData = panel->CData;
  MData = panel->MData;
  RData = panel->RData;
  SData = panel->SData;
  LCD = panel->LCD;
  DTMF = panel->DTMF;
  Info = panel->Info;
  LevCh = panel->LevCh;
  TreeButton = panel->TreeButton;
  ProgramButton = panel->ProgramButton;
  Bevel = panel->Bevel;
  Shape7 = panel->Shape7;
  Shape8 = panel->Shape8;
  PaintBox1 = panel->PaintBox1;
  ScrollBar1 = panel->ScrollBar1;
  for (int r = 0; r < kRows; ++r) {
    const int k = r + 1;
    connect(TreeButton[r], &QToolButton::clicked, this, [this, k] { SpeedButton1Click(k); });
    connect(ProgramButton[r], &QToolButton::clicked, this, [this, k] { SpeedButton2Click(k); });
  }
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TSysSet::ScrollBar1Change);

  GroupView = page->GroupView;
  BitBtn6 = page->BitBtn6;
  BitBtn7 = page->BitBtn7;
  BitBtn8 = page->BitBtn8;
  BitBtn9 = page->BitBtn9;
  BitBtn10 = page->BitBtn10;
  SetTag(BitBtn6, 0);
  connect(BitBtn6, &QPushButton::clicked, this, &TSysSet::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TSysSet::BitBtn7Click);
  connect(BitBtn8, &QPushButton::clicked, this, &TSysSet::BitBtn8Click);
  connect(BitBtn9, &QPushButton::clicked, this, &TSysSet::BitBtn9Click);
  connect(BitBtn10, &QPushButton::clicked, this, &TSysSet::BitBtn10Click);

  // The program panel and editor, and the channel settings tree, lie over the rows when shown.
  Panel1 = page->Panel1;
  ComboBox1 = page->Panel1->ComboBox1;
  BitBtn3 = page->Panel1->BitBtn3;
  CheckBox11 = page->Panel1->CheckBox11;
  BitBtn4 = page->Panel1->BitBtn4;
  Edit1 = page->Panel1->Edit1;
  BitBtn5 = page->Panel1->BitBtn5;
  BitBtn11 = page->Panel1->BitBtn11;
  BitBtn12 = page->Panel1->BitBtn12;
  Memo1 = page->Memo1;
  Label83 = page->Label83;
  TreeView1 = page->TreeView1;
  TreeView1->setModel(ChannelTreeModel);
  connect(TreeView1, &QTreeView::clicked, this, &TSysSet::TreeView1Click);
  connect(TreeView1, &QTreeView::doubleClicked, this, &TSysSet::TreeView1DblClick);
  Kopiuj = page->Kopiuj;
  connect(Kopiuj, &QPushButton::clicked, this, &TSysSet::KopiujClick);
}

void TSysSet::BuildPage1() {
  auto* page = new TSystemPage(statusLabels_, this);
  TabSheet2 = page;
  GroupSystem = page->GroupSystem;
  GroupBox6 = page->GroupBox6;
  TypK6 = page->TypK6;
  StatK6 = page->StatK6;
  K6Status = page->K6Status;
  TypK5 = page->TypK5;
  StatK5 = page->StatK5;
  K5Status = page->K5Status;
  TypP7 = page->TypP7;
  StatP7 = page->StatP7;
  P7Status = page->P7Status;
  TypW8 = page->TypW8;
  StatW8 = page->StatW8;
  W8Status = page->W8Status;
  TypT4 = page->TypT4;
  StatT4 = page->StatT4;
  T4Status = page->T4Status;
  TypSQL = page->TypSQL;
  StatSQL = page->StatSQL;
  SQLStatus = page->SQLStatus;

  // Module and card buttons, engine buttons.
  Modul = page->Modul;
  Button10 = page->Button10;
  Button11 = page->Button11;
  CheckBox2 = page->CheckBox2;
  connect(Button10, &QPushButton::clicked, this, &TSysSet::Button10Click);
  connect(Button11, &QPushButton::clicked, this, &TSysSet::Button11Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TSysSet::CheckBox2Click);
  CardReset = page->CardReset;
  CardReinit = page->CardReinit;
  CardTest = page->CardTest;
  for (int c = 1; c <= 4; ++c) {
    SetTag(CardReset[c - 1], 16 + c);
    connect(CardReset[c - 1], &QPushButton::clicked, this, &TSysSet::Button18Click);
    connect(CardReinit[c - 1], &QPushButton::clicked, this, [this, c] { Button35Click(c); });
    connect(CardTest[c - 1], &QPushButton::clicked, this, [this, c] { Button51Click(c); });
  }
  Button83 = page->Button83;
  Button67 = page->Button67;
  Button68 = page->Button68;
  Button82 = page->Button82;
  Button13 = page->Button13;
  Button34 = page->Button34;
  connect(Button83, &QPushButton::clicked, this, &TSysSet::Button83Click);
  connect(Button67, &QPushButton::clicked, this, &TSysSet::Button67Click);
  connect(Button68, &QPushButton::clicked, this, &TSysSet::Button68Click);
  connect(Button82, &QPushButton::clicked, this, &TSysSet::Button82Click);
  connect(Button34, &QPushButton::clicked, this, &TSysSet::Button34Click);

  Button1 = page->Button1;
  Button2 = page->Button2;
  Button3 = page->Button3;
  Button5 = page->Button5;
  Button4 = page->Button4;
  Button6 = page->Button6;
  Button2->setEnabled(false);
  Button5->setEnabled(false);
  connect(Button1, &QPushButton::clicked, this, &TSysSet::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TSysSet::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TSysSet::Button3Click);
  connect(Button5, &QPushButton::clicked, this, &TSysSet::Button5Click);
  connect(Button4, &QPushButton::clicked, this, &TSysSet::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TSysSet::Button6Click);

  TreeView2 = page->TreeView2;
  TreeView2->setModel(SystemTreeModel);
  connect(TreeView2, &QTreeView::doubleClicked, this, &TSysSet::TreeView2DblClick);
}

void TSysSet::BuildPage2() {
  auto* page = new TP7Page(this);
  TabSheet5 = page;
  MAc = page->MAc;
  MId = page->MId;
  MPr = page->MPr;
  MIx = page->MIx;
  MZx = page->MZx;
  MTp = page->MTp;
  Image = page->Image;
}

void TSysSet::BuildPage3() {
  auto* page = new TConsolePage(statusLabels_, this);
  TabSheet3 = page;
  ComboBox2 = page->ComboBox2;
  ComboBox3 = page->ComboBox3;
  CheckBox8 = page->CheckBox8;
}

void TSysSet::BuildPage4() {
  auto* page = new TSipPage(this);
  TabSheet4 = page;
  SipPage = page;
  StringGrid1 = page->StringGrid1;
  CheckBox4 = page->CheckBox4;
  Button16 = page->Button16;
  Button17 = page->Button17;
  Edit11 = page->Edit11;
  Button22 = page->Button22;
  connect(CheckBox4, &QCheckBox::clicked, this, &TSysSet::CheckBox4Click);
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
  int widths[4];
  for (int c = 0; c < 4; ++c) {
    widths[c] = columns[c].width;
    StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(columns[c].heading)));
  }
  SipPage->FitColumns(widths);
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
