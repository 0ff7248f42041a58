#include "ui/k5setup/UK5Copy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orv {

TK5Copy::TK5Copy(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("TK5Copy"));
  setWindowTitle(QStringLiteral("Kopiuj"));
  setFixedSize(200, 96);
  auto spin = [this](const char* name, const char* edit, int y) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    if (auto* e = s->findChild<QLineEdit*>()) {
      e->setObjectName(QString::fromLatin1(edit));
      e->setMaxLength(3);
    }
    s->setRange(1, 256);
    s->setValue(1);
    s->setGeometry(90, y, 70, 22);
    return s;
  };
  Label1 = new QLabel(QStringLiteral("Kopiuj Od"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(12, 12, 74, 22);
  UpDown1 = spin("UpDown1", "Edit1", 12);
  Label2 = new QLabel(QStringLiteral("Do"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(12, 38, 74, 22);
  UpDown2 = spin("UpDown2", "Edit2", 38);
  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(12, 66, 84, 24);
  BitBtn2 = new QPushButton(QStringLiteral("&Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(104, 66, 84, 24);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kModalAbort); });
}

void TK5Copy::SetParam(const QString& Kopiuj, std::uint16_t Min, std::uint16_t Max) {
  setWindowTitle(Kopiuj);
  UpDown1->setRange(Min, Max);
  UpDown2->setRange(Min, Max);
  UpDown1->setValue(Min);
  UpDown2->setValue(Max);
}

}  // namespace orv
