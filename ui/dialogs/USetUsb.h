#pragma once
// "Programowanie karty USB": the identity texts of a module's USB card.
//
//   TSetUsb d(owner);
//   if (d.exec() == TSetUsb::kOk) ProgramUsbCard(module, d.CardText());
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <string>

namespace orv {

class TSetUsb : public QDialog {
  Q_OBJECT
 public:
  explicit TSetUsb(QWidget* parent = nullptr);

  static constexpr int kOk = 1;
  static constexpr int kAbort = 3;  // "Anuluj"

  QLineEdit* Edit1;  // "Numer :"
  QLineEdit* Edit2;  // "Typ :"
  QLineEdit* Edit3;  // "Opis 1:"
  QLineEdit* Edit4;  // "Opis 2 :"
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // "Anuluj"

  // Number, type, description 1 and 2, each padded on the right with blanks to at least 8
  // characters, joined.
  std::string CardText() const;
};

}  // namespace orv
