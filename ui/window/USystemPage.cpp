#include "ui/window/USystemPage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/PlText.h"
#include "ui/window/UStatusFormat.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

constexpr char kEngineStopped[] = "Zatrzymany";

// The original form's sizes: the least each control takes.
constexpr int kGroupWidth = 396;
constexpr int kGroupHeight = 524;
constexpr int kCaptionWidth = 150;
constexpr int kTypeWidth = 70;
constexpr int kServiceWidth = 80;
constexpr int kStateWidth = 78;
constexpr int kFigureCaptionWidth = 96;
constexpr int kFigureWidth = 96;
constexpr int kResetCaptionWidth = 80;
constexpr int kListWidth = 286;
constexpr int kModuleWidth = 26;
constexpr int kBufferCaptionWidth = 118;
constexpr int kBufferWidth = 60;
constexpr int kTreeWidth = 382;
constexpr int kTreeHeight = 378;

// The room a value takes at most in the tree's width: the widest editor the tree opens over a value
// (the track bar). A longer value, a deep folder path, scrolls instead of widening the window.
constexpr int kValueRoom = 259;

// The system tree's width for its widest row, label and value, with every group expanded.
int TreeRowsWidth(const QTreeView* tree) {
  const QFontMetrics metrics = tree->fontMetrics();
  const auto rows = SystemTreeRows();
  int widest = 0;
  for (const SysNodeRow& row : rows) {
    int depth = 1;
    for (int p = row.parent; p >= 0; p = rows[static_cast<std::size_t>(p)].parent) ++depth;
    int width = metrics.horizontalAdvance(QString::fromUtf8(row.label));
    if (row.kind == SysNodeKind::Item && row.value != nullptr)
      width += std::min(metrics.horizontalAdvance(Qs(row.value(row.arg))), kValueRoom);
    widest = std::max(widest, depth * tree->indentation() + width);
  }
  // An item's icon and text each have the focus frame's margin and a pixel on either side.
  const QStyle* style = tree->style();
  const int margins = 4 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
  return widest + style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree) + margins +
         2 * tree->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

// Every text an engine line's state can show.
QStringList StateTexts() {
  QStringList list = {QStringLiteral("Uruchomiony"), QString::fromUtf8(kEngineStopped), QStringLiteral("99999ms")};
  std::string text;
  for (int state = -20; state <= 20; ++state)
    if (K5LinkText(true, state, text)) list << Qs(text);
  for (int state = 0; state <= 255; ++state)
    if (SqlStateText(static_cast<std::uint8_t>(state), text)) list << Qs(text);
  return list;
}

}  // namespace

TSystemPage::TSystemPage(TStatusLabels& values, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto* page = new QHBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->setSpacing(8);
  page->addWidget(BuildStatusGroup(values));
  page->addWidget(BuildButtons(), 1);
}

QWidget* TSystemPage::BuildStatusGroup(TStatusLabels& values) {
  GroupSystem = new QGroupBox(QStringLiteral(" System rejestracji "), this);
  GroupSystem->setObjectName(QStringLiteral("GroupBox2"));
  QWidget* g = GroupSystem;
  auto* group = new QVBoxLayout(g);
  group->setContentsMargins(8, 4, 6, 6);
  group->setSpacing(6);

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
  const QStringList services = {QString::fromUtf8(kServiceRunning), QString::fromUtf8(kServiceStopped)};
  const QStringList states = StateTexts();
  auto* engines = new QGridLayout;
  engines->setHorizontalSpacing(6);
  engines->setVerticalSpacing(0);
  int row = 0;
  for (const Line& l : lines) {
    engines->addWidget(NewLabel(g, nullptr, QString::fromUtf8(l.caption), kCaptionWidth), row, 0);
    *l.type = NewLabel(g, l.typeName, QString(), kTypeWidth);
    HoldTexts(*l.type, {QStringLiteral("Engine V9.9")});
    *l.service = NewLabel(g, l.serviceName, QString::fromUtf8(kServiceStopped), kServiceWidth);
    HoldTexts(*l.service, services);
    *l.state = NewLabel(g, l.stateName, QString(), kStateWidth);
    HoldTexts(*l.state, states);
    engines->addWidget(*l.type, row, 1);
    engines->addWidget(*l.service, row, 2);
    engines->addWidget(*l.state, row, 3);
    ++row;
  }
  engines->setColumnStretch(3, 1);
  K6Status->setText(QString::fromUtf8(kEngineStopped));
  group->addLayout(engines);

  // The K6 link figures: caption and value label.
  struct Figure {
    const char* caption;
    int number;
  };
  auto value = [&](QWidget* parent, int number, int minWidth) {
    QLabel* l = NewLabel(parent, nullptr, QString(), minWidth);
    l->setObjectName(NumberedName("Label", number));
    values[static_cast<std::size_t>(number)] = l;
    return l;
  };
  const Figure left[] = {{"Bajtów RxD :", 39}, {"Rozkazów RxD :", 40}, {"Przepływ RxD :", 41},
                         {"Bajtów TxD :", 8},  {"Rozkazów TxD :", 11}, {"Przepływ TxD :", 10}};
  const Figure right[] = {{"Rst USB :", 45}, {"Rst ANAL :", 47}, {"Rst ISDN :", 48}, {"Rst SYS :", 103}};
  const QStringList counters = {Qs(ByteCounterText(999'999'999'999ull)), Qs(CommandCounterText(0xFFFFFFFFu)),
                                QStringLiteral("99999kB/s")};
  auto* figures = new QGridLayout;
  figures->setHorizontalSpacing(6);
  figures->setVerticalSpacing(0);
  for (std::size_t i = 0; i < std::size(left); ++i) {
    const int r = static_cast<int>(i);
    figures->addWidget(NewLabel(g, nullptr, QString::fromUtf8(left[i].caption), kFigureCaptionWidth), r, 0);
    QLabel* v = value(g, left[i].number, kFigureWidth);
    HoldTexts(v, counters);
    figures->addWidget(v, r, 1);
  }
  for (std::size_t i = 0; i < std::size(right); ++i) {
    const int r = static_cast<int>(i);
    figures->addWidget(NewLabel(g, nullptr, QString::fromUtf8(right[i].caption), kResetCaptionWidth), r, 2);
    figures->addWidget(value(g, right[i].number, kFigureWidth), r, 3);
  }
  figures->setColumnStretch(3, 1);
  group->addLayout(figures);

  // Per module: the lists of eight values, and the eight state bytes.
  const Figure lists[] = {{"Synchronizacja :", 43}, {"Bufor :", 62},  {"Rozkaz1 :", 46},    {"Rozkaz2 :", 105},
                          {"100 % :", 44},          {"Watch-Dog :", 61}, {"Watch-Dog :", 9}, {"PRI/LAN Sync :", 28}};
  auto* modules = new QGridLayout;
  modules->setHorizontalSpacing(6);
  modules->setVerticalSpacing(0);
  row = 0;
  for (const Figure& f : lists) {
    modules->addWidget(NewLabel(g, nullptr, QString::fromUtf8(f.caption), kFigureCaptionWidth), row, 0);
    modules->addWidget(value(g, f.number, kListWidth), row, 1);
    ++row;
  }
  HoldTexts(values[28], {Qs(ModuleSyncText({}))});
  modules->addWidget(NewLabel(g, nullptr, QStringLiteral("K6 Mod :"), kFigureCaptionWidth), row, 0);
  auto* bytes = new QHBoxLayout;
  bytes->setSpacing(2);
  for (int n : {35, 36, 37, 80, 95, 96, 97, 98}) {
    QLabel* v = value(g, n, kModuleWidth);
    HoldTexts(v, {QStringLiteral("FF")});
    bytes->addWidget(v);
  }
  bytes->addStretch(1);
  modules->addLayout(bytes, row, 1);
  modules->setColumnStretch(1, 1);
  group->addLayout(modules);

  GroupBox6 = new QGroupBox(QStringLiteral(" Bufory systemu "), g);
  GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
  auto* buffers = new QGridLayout(GroupBox6);
  buffers->setContentsMargins(8, 4, 8, 6);
  buffers->setHorizontalSpacing(6);
  buffers->setVerticalSpacing(4);
  const Figure counts[] = {{"Nowe nagrania =", 17},   {"Nowe rozmowy =", 18},     {"Nowa rejestracja =", 19},
                           {"Nagrania suma =", 33},   {"Rozmowy suma =", 63},     {"Rejestracja suma =", 64},
                           {"Nagrania =", 78},        {"Bufor nagrywania =", 77}, {"Bufor billingu =", 76}};
  for (std::size_t i = 0; i < std::size(counts); ++i) {
    const int col = 2 * static_cast<int>(i / 5), r = static_cast<int>(i % 5);
    buffers->addWidget(NewLabel(GroupBox6, nullptr, QString::fromUtf8(counts[i].caption), kBufferCaptionWidth), r,
                       col);
    QLabel* v = value(GroupBox6, counts[i].number, kBufferWidth);
    HoldTexts(v, {QStringLiteral("4294967295"), QStringLiteral("100%")});
    buffers->addWidget(v, r, col + 1);
  }
  buffers->setColumnStretch(3, 1);
  group->addWidget(GroupBox6);
  group->addStretch(1);
  AtLeast(GroupSystem, kGroupWidth, kGroupHeight);
  return GroupSystem;
}

QWidget* TSystemPage::BuildButtons() {
  auto* side = new QWidget(this);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(6);

  // The module and what is done to it.
  auto* module = new QHBoxLayout;
  module->setSpacing(4);
  Modul = new QComboBox(side);
  Modul->setObjectName(QStringLiteral("Modul"));
  FitsItems(Modul, 24);
  for (int m = 1; m <= 8; ++m) Modul->addItem(QString::fromUtf8("Moduł nagrywania ") + QString::number(m));
  Modul->setCurrentIndex(0);
  module->addWidget(Modul);
  Button10 = NewButton(side, "Button10", QStringLiteral("Reset"), 60, 24);
  Button10->setToolTip(QStringLiteral("Reset modułu nagrywarki"));
  module->addWidget(Button10);
  Button11 = NewButton(side, "Button11", QStringLiteral("Restart"), 60, 24);
  Button11->setToolTip(QStringLiteral("Restart modułu nagrywarki"));
  module->addWidget(Button11);
  CheckBox2 = new QCheckBox(QStringLiteral("PRI"), side);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setToolTip(QString::fromUtf8("Karta PRI 1 włączona"));
  module->addSpacing(6);
  module->addWidget(CheckBox2);
  module->addStretch(1);
  column->addLayout(module);

  // The cards 1-4 by column, then the PRI card's and the module's own buttons.
  auto* cards = new QGridLayout;
  cards->setSpacing(4);
  for (int c = 1; c <= 4; ++c) {
    CardReset[c - 1] = NewButton(side, NumberedName("Button", 17 + c).toLatin1().constData(),
                                 QStringLiteral("K%1 Rst").arg(c), 58, 22);
    CardReset[c - 1]->setToolTip(QStringLiteral("Reset karty %1 moduł nagrywania").arg(c));
    CardReinit[c - 1] = NewButton(side, NumberedName("Button", 34 + c).toLatin1().constData(),
                                  QStringLiteral("K%1 Rni").arg(c), 58, 22);
    CardTest[c - 1] = NewButton(side, NumberedName("Button", 50 + c).toLatin1().constData(),
                                QStringLiteral("K%1 Tst").arg(c), 58, 22);
    cards->addWidget(CardReset[c - 1], 0, c - 1);
    cards->addWidget(CardReinit[c - 1], 1, c - 1);
    cards->addWidget(CardTest[c - 1], 2, c - 1);
  }
  Button83 = NewButton(side, "Button83", QStringLiteral("PRI Cnf"), 62, 22);
  Button67 = NewButton(side, "Button67", QStringLiteral("RX Rst"), 62, 22);
  Button68 = NewButton(side, "Button68", QStringLiteral("TX Rst"), 62, 22);
  Button82 = NewButton(side, "Button82", QString::fromUtf8("Moduł Info"), 68, 22);
  Button13 = NewButton(side, "Button13", QStringLiteral("K6V4 Rd Cnf"), 68, 22);
  Button34 = NewButton(side, "Button34", QStringLiteral("Zamknij"), 68, 22);
  cards->addWidget(Button83, 0, 4);
  cards->addWidget(Button67, 1, 4);
  cards->addWidget(Button68, 2, 4);
  cards->addWidget(Button82, 0, 5);
  cards->addWidget(Button13, 1, 5);
  cards->addWidget(Button34, 2, 5);
  column->addLayout(cards);

  // The engine buttons.
  auto* engine = new QHBoxLayout;
  engine->setSpacing(4);
  Button1 = NewButton(side, "Button1", QStringLiteral("Start"), 60, 26);
  Button2 = NewButton(side, "Button2", QStringLiteral("Stop"), 60, 26);
  Button3 = NewButton(side, "Button3", QStringLiteral("Reset"), 60, 26);
  Button5 = NewButton(side, "Button5", QStringLiteral("W8 Reset"), 64, 26);
  Button4 = NewButton(side, "Button4", QStringLiteral("cl"), 28, 26);
  Button6 = NewButton(side, "Button6", QStringLiteral("wd"), 28, 26);
  for (QPushButton* b : {Button1, Button2, Button3, Button5, Button4, Button6}) engine->addWidget(b);
  engine->addStretch(1);
  column->addSpacing(2);
  column->addLayout(engine);

  TreeView2 = new QTreeView(side);
  TreeView2->setObjectName(QStringLiteral("TreeView2"));
  TreeView2->setHeaderHidden(true);
  TreeView2->setUniformRowHeights(true);
  TreeView2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  TreeView2->setMinimumSize(std::max(kTreeWidth, TreeRowsWidth(TreeView2)), kTreeHeight);
  // Long texts scroll rather than being cut: the tree is small enough to measure its rows.
  TreeView2->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeView2->header()->setStretchLastSection(false);
  column->addWidget(TreeView2, 1);
  return side;
}

}  // namespace orv
