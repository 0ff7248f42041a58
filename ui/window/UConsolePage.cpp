#include "ui/window/UConsolePage.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orv {
namespace {

// The original form's sizes: the least each control takes.
constexpr int kCaptionWidth = 80;
constexpr int kValueWidth = 100;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kEditWidth = 80;
constexpr int kResultWidth = 80;
constexpr int kTextWidth = 110;
constexpr int kBenchWidth = 600;

}  // namespace

TConsolePage::TConsolePage(TStatusLabels& values, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet3"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(10);
  auto value = [&](QWidget* parent, int number, int minWidth) {
    QLabel* l = NewLabel(parent, nullptr, QString(), minWidth);
    l->setObjectName(NumberedName("Label", number));
    values[static_cast<std::size_t>(number)] = l;
    return l;
  };

  auto* modules = new QGridLayout;
  modules->setHorizontalSpacing(8);
  modules->setVerticalSpacing(2);
  for (int m = 1; m <= 8; ++m) {
    modules->addWidget(NewLabel(this, nullptr, QStringLiteral("K6Thread%1=").arg(m), kCaptionWidth), m - 1, 0);
    modules->addWidget(value(this, 110 + m, kValueWidth), m - 1, 1);
    modules->addWidget(NewLabel(this, nullptr, QStringLiteral("K6State%1=").arg(m), kCaptionWidth), m - 1, 2);
    QLabel* state = value(this, 126 + m, kValueWidth);
    HoldTexts(state, {QStringLiteral("FFFFFFFF")});
    modules->addWidget(state, m - 1, 3);
  }
  modules->setColumnStretch(4, 1);
  page->addLayout(modules);

  GroupBox7 = new QGroupBox(QStringLiteral(" TAPI "), this);
  GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
  auto* bench = new QGridLayout(GroupBox7);
  bench->setContentsMargins(8, 6, 8, 8);
  bench->setHorizontalSpacing(6);
  bench->setVerticalSpacing(6);
  const char* buttons[] = {"GetAbState", "SetAbState", "GetLmState", "Process", "GetCnState"};
  // Each button's result, and the returned text of the three queries, on its row.
  const int results[5] = {87, 88, 89, 90, 93};
  const int texts[5] = {91, 0, 92, 0, 94};
  for (int i = 0; i < 5; ++i) {
    bench->addWidget(NewButton(GroupBox7, NumberedName("Button", 75 + i).toLatin1().constData(),
                               QString::fromLatin1(buttons[i]), kButtonWidth, kButtonHeight),
                     i, 0);
    if (i != 3) {
      auto* e = new QLineEdit(GroupBox7);
      e->setObjectName(NumberedName("Edit", 2 + (i < 3 ? i : 4)));
      e->setMinimumWidth(kEditWidth);
      bench->addWidget(e, i, 1);
    }
    bench->addWidget(value(GroupBox7, results[i], kResultWidth), i, 4);
    if (texts[i] != 0) bench->addWidget(value(GroupBox7, texts[i], kTextWidth), i, 5);
  }
  ComboBox2 = new QComboBox(GroupBox7);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  FitsItems(ComboBox2);
  for (const char* s : {"hook_off", "hook_on", "dial", "hold", "un_hold", "park", "un_park", "transfer_set",
                        "transfer_run", "conference"})
    ComboBox2->addItem(QString::fromLatin1(s));
  bench->addWidget(ComboBox2, 1, 2);
  auto* edit5 = new QLineEdit(GroupBox7);
  edit5->setObjectName(QStringLiteral("Edit5"));
  edit5->setMinimumWidth(kEditWidth);
  bench->addWidget(edit5, 1, 3);
  ComboBox3 = new QComboBox(GroupBox7);
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  FitsItems(ComboBox3);
  ComboBox3->addItems({QStringLiteral("co connection"), QStringLiteral("ext connection")});
  bench->addWidget(ComboBox3, 4, 2);
  bench->setColumnStretch(5, 1);
  AtLeast(GroupBox7, kBenchWidth);
  page->addWidget(GroupBox7, 0, Qt::AlignLeft);

  CheckBox8 = new QCheckBox(QStringLiteral("Kreator"), this);
  CheckBox8->setObjectName(QStringLiteral("CheckBox8"));
  page->addWidget(CheckBox8);
  page->addStretch(1);
}

}  // namespace orv
