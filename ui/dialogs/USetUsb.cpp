#include "ui/dialogs/USetUsb.h"

#include <QFont>
#include <QLabel>

#include "ui/common/PlText.h"

namespace orv {

TSetUsb::TSetUsb(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("SetUsb"));
  setWindowTitle(QStringLiteral("Programowanie karty USB"));
  setFixedSize(167, 124);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  const char* const captions[] = {"Numer :", "Typ :", "Opis 1:", "Opis 2 :"};
  QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(QString::fromLatin1(captions[i]), this);
    l->setGeometry(4, 6 + i * 22, 48, 16);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    e->setFont(courier);
    e->setStyleSheet(QStringLiteral("color: blue;"));
    e->setGeometry(54, 4 + i * 22, 108, 20);
    *edits[i] = e;
  }
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(4, 96, 77, 24);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(86, 96, 77, 24);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kAbort); });
}

std::string TSetUsb::CardText() const {
  QString s;
  for (const QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) s += e->text().leftJustified(8, QLatin1Char(' '));
  return Ss(s);
}

}  // namespace orv
