#include "ui/window/UProgramPanel.h"

#include <QHBoxLayout>

#include "ui/window/UWindowLayout.h"

namespace orv {
namespace {
// The original bar's sizes: the least each control takes.
constexpr int kBarHeight = 30;
constexpr int kControlHeight = 24;
}  // namespace

TProgramPanel::TProgramPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setMinimumHeight(kBarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 3, 4, 3);
  row->setSpacing(4);
  row->addWidget(NewLabel(this, nullptr, QString::fromUtf8("Program dla kanału :")));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  FitsItems(ComboBox1, kControlHeight);
  row->addWidget(ComboBox1);
  BitBtn3 = NewButton(this, "BitBtn3", QStringLiteral("&Zapisz"), 56, kControlHeight);
  row->addWidget(BitBtn3);
  CheckBox11 = new QCheckBox(QStringLiteral("Debug"), this);
  CheckBox11->setObjectName(QStringLiteral("CheckBox11"));
  row->addWidget(CheckBox11);
  BitBtn4 = NewButton(this, "BitBtn4", QStringLiteral("Test programu"), 92, kControlHeight);
  row->addWidget(BitBtn4);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMinimumSize(70, kControlHeight);
  row->addWidget(Edit1, 1);
  BitBtn5 = NewButton(this, "BitBtn5", QStringLiteral("Szukaj"), 50, kControlHeight);
  row->addWidget(BitBtn5);
  BitBtn11 = NewButton(this, "BitBtn11", QStringLiteral("Kopiuj program"), 98, kControlHeight);
  row->addWidget(BitBtn11);
  BitBtn12 = NewButton(this, "BitBtn12", QStringLiteral("Wklej program"), 96, kControlHeight);
  row->addWidget(BitBtn12);
}

}  // namespace orv
