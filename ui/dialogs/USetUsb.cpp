#include "ui/dialogs/USetUsb.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

TSetUsb::TSetUsb(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("SetUsb"));
  setWindowTitle(QStringLiteral("Programowanie karty USB"));
  auto* grid = new QGridLayout(this);
  UseFormSpacing(grid, 4, 2);
  grid->setHorizontalSpacing(2);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  const char* const captions[] = {"Numer :", "Typ :", "Opis 1:", "Opis 2 :"};
  QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), i, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    e->setFont(courier);
    e->setStyleSheet(QStringLiteral("color: blue;"));
    // Eight characters of the card's text each.
    SetFieldWidth(e, 108, QString(8, QLatin1Char('W')));
    grid->addWidget(e, i, 1);
    *edits[i] = e;
  }
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  for (QPushButton* b : {BitBtn1, BitBtn2}) {
    SetButtonWidth(b, 77);
    buttons->addWidget(b);
  }
  grid->setRowMinimumHeight(4, 2);
  grid->addLayout(buttons, 5, 0, 1, 2);
  FixFormSize(this, QSize(167, 124));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kAbort); });
}

std::string TSetUsb::CardText() const {
  QString s;
  for (const QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) s += e->text().leftJustified(8, QLatin1Char(' '));
  return Ss(s);
}

}  // namespace orv
