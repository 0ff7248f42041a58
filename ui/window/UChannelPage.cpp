#include "ui/window/UChannelPage.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>

#include "ui/window/UWindowLayout.h"

namespace orv {
namespace {
// The page's grid: the panel's heading band, its rows, a gap, the view buttons. The band and the
// rows touch, so what lies over the rows covers them from the first row's top.
constexpr int kBandRow = 0;
constexpr int kRowsRow = 1;
constexpr int kGapRow = 2;
constexpr int kViewRow = 3;
constexpr int kGap = 4;
constexpr int kViewButtonHeight = 25;
}  // namespace

TChannelPage::TChannelPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet1"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 0, 4, 4);
  grid->setHorizontalSpacing(kGap);
  grid->setVerticalSpacing(0);
  grid->setRowMinimumHeight(kBandRow, TStatusPanel::kRowTop);
  grid->setRowMinimumHeight(kGapRow, kGap);
  grid->setRowStretch(kRowsRow, 1);

  StatusPanel = new TStatusPanel(this);
  grid->addWidget(StatusPanel, kBandRow, 0, 2, 1);
  // What lies over the panel shares its cells and is raised when it shows.
  Kopiuj = NewButton(this, "Kopiuj", QStringLiteral("Kopiuj"), 80, 20);
  grid->addWidget(Kopiuj, kBandRow, 0, Qt::AlignTop | Qt::AlignRight);
  Kopiuj->hide();
  Label83 = NewLabel(this, "Label83", QString(), 80);
  grid->addWidget(Label83, kBandRow, 0, Qt::AlignTop | Qt::AlignRight);
  Label83->hide();
  Panel1 = new TProgramPanel(this);
  grid->addWidget(Panel1, kBandRow, 0, Qt::AlignBottom);
  Panel1->hide();

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setFont(fixed);
  grid->addWidget(Memo1, kRowsRow, 0);
  Memo1->hide();
  TreeView1 = new QTreeView(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setUniformRowHeights(true);
  TreeView1->setFont(fixed);
  grid->addWidget(TreeView1, kRowsRow, 0);
  TreeView1->hide();

  GroupView = new QGroupBox(QStringLiteral(" Widok : "), this);
  GroupView->setObjectName(QStringLiteral("GroupBox1"));
  auto* views = new QHBoxLayout(GroupView);
  views->setContentsMargins(8, 4, 8, 6);
  views->setSpacing(6);
  auto view = [&](const char* name, const char* text, int width) {
    QPushButton* b = NewButton(GroupView, name, QString::fromUtf8(text), width, kViewButtonHeight);
    views->addWidget(b, 1);
    return b;
  };
  BitBtn6 = view("BitBtn6", "Nagrywanie i odtwarzanie", 170);
  BitBtn7 = view("BitBtn7", "Linie systemowe", 140);
  BitBtn8 = view("BitBtn8", "Linie analogowe", 140);
  BitBtn9 = view("BitBtn9", "Powiązanie kanałów", 150);
  BitBtn10 = view("BitBtn10", "TAPI/CTI Info", 140);
  grid->addWidget(GroupView, kViewRow, 0);
}

}  // namespace orv
