#include "ui/window/USipPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/window/UWindowLayout.h"

namespace orv {
namespace {
// The original form's sizes: the least each control takes.
constexpr int kGridWidth = 500;
constexpr int kGridHeight = 496;
constexpr int kRowHeight = 16;
constexpr int kButtonWidth = 100;
constexpr int kSearchWidth = 150;
constexpr int kSearchButtonWidth = 80;
}  // namespace

TSipPage::TSipPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet4"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  GroupBox8 = new QGroupBox(QString::fromUtf8(" Identyfikacja kanałów SIP "), this);
  GroupBox8->setObjectName(QStringLiteral("GroupBox8"));
  page->addWidget(GroupBox8);
  auto* group = new QHBoxLayout(GroupBox8);
  group->setContentsMargins(8, 4, 8, 8);
  group->setSpacing(12);

  StringGrid1 = new QTableWidget(256, 4, GroupBox8);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setMinimumSize(kGridWidth, kGridHeight);
  StringGrid1->verticalHeader()->hide();
  // A heading stays in its weight when a cell under it is selected: a bold one would outgrow its
  // column.
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  // Rows as high as the original's where the font allows, never cutting a text.
  const int rowHeight = std::max(kRowHeight, StringGrid1->fontMetrics().height() + 2);
  StringGrid1->verticalHeader()->setMinimumSectionSize(rowHeight);
  StringGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
  group->addWidget(StringGrid1, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  CheckBox4 = new QCheckBox(QStringLiteral("Rejestruj tylko numery z listy"), GroupBox8);
  CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
  side->addWidget(CheckBox4);
  Button16 = NewButton(GroupBox8, "Button16", QString::fromUtf8("Wyczyść"), kButtonWidth);
  side->addWidget(Button16, 0, Qt::AlignLeft);
  Button17 = NewButton(GroupBox8, "Button17", QString::fromUtf8("Sprawdź"), kButtonWidth);
  side->addWidget(Button17, 0, Qt::AlignLeft);
  side->addSpacing(10);
  auto* search = new QHBoxLayout;
  search->setSpacing(6);
  Edit11 = new QLineEdit(GroupBox8);
  Edit11->setObjectName(QStringLiteral("Edit11"));
  Edit11->setMinimumWidth(kSearchWidth);
  search->addWidget(Edit11);
  Button22 = NewButton(GroupBox8, "Button22", QStringLiteral("Szukaj"), kSearchButtonWidth);
  search->addWidget(Button22);
  side->addLayout(search);
  side->addStretch(1);
  group->addLayout(side);
}

void TSipPage::FitColumns(const int (&widths)[4]) {
  QHeaderView* header = StringGrid1->horizontalHeader();
  int total = 0;
  for (int c = 0; c < 4; ++c) {
    StringGrid1->setColumnWidth(c, std::max(widths[c], header->sectionSizeHint(c)));
    total += StringGrid1->columnWidth(c);
  }
  const int frame = 2 * StringGrid1->frameWidth();
  StringGrid1->setMinimumWidth(
      std::max(kGridWidth, total + frame + StringGrid1->verticalScrollBar()->sizeHint().width()));
}

}  // namespace orv
