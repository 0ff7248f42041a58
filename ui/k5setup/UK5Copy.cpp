#include "ui/k5setup/UK5Copy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace orv {

TK5Copy::TK5Copy(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("TK5Copy"));
  setWindowTitle(QStringLiteral("Kopiuj"));
  auto spin = [this](const char* name, const char* edit) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    if (auto* e = s->findChild<QLineEdit*>()) {
      e->setObjectName(QString::fromLatin1(edit));
      e->setMaxLength(3);
    }
    s->setRange(1, 256);
    s->setValue(1);
    return s;
  };
  Label1 = new QLabel(QStringLiteral("Kopiuj Od"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  UpDown1 = spin("UpDown1", "Edit1");
  Label2 = new QLabel(QStringLiteral("Do"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  UpDown2 = spin("UpDown2", "Edit2");
  BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("&Anuluj"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  Label1->setBuddy(UpDown1);
  Label2->setBuddy(UpDown2);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(12, 12, 12, 6);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(UpDown1, 0, 1);
  layout->addWidget(Label2, 1, 0);
  layout->addWidget(UpDown2, 1, 1);
  layout->setColumnMinimumWidth(0, 74);
  layout->setColumnMinimumWidth(1, 70);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn1, BitBtn2}) buttons->addWidget(b);
  layout->addLayout(buttons, 2, 0, 1, 2);
  resize(200, 96);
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
