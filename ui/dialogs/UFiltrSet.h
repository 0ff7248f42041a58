#pragma once
// "Tester formuł filtrowania": edits one recording filter formula and tries it on a made-up call
// with the filter-rule engine that decides which recordings are kept. A help page explains the
// formula syntax.
//
//   TFiltrSet d(owner);
//   if (d.FormulaEdit(text) == 1) text = d.Formula;
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "core/URozRecEx.h"

namespace orv {

class TFiltrSet : public QDialog {
  Q_OBJECT
 public:
  explicit TFiltrSet(QWidget* parent = nullptr);

  QString Formula;  // given to and taken from the dialog

  QLineEdit* Edit1;      // the formula
  QPushButton* Button1;  // "Test formuły"
  QLabel* Label1;        // the verdict
  QComboBox* ComboBox1;  // the field of the test number
  QLineEdit* Edit2;      // the test number
  QComboBox* ComboBox2;  // "Wychodząca", "Przychodząca"
  QLineEdit* Edit3;      // "Odbiornik DTMF-u"
  QPushButton* Button2;  // OK
  QPushButton* Button3;  // "Anuluj"
  QPushButton* Button4;  // "Pomoc"
  QPlainTextEdit* Memo1;  // the help page

  // Sets Formula and Edit1, shows the dialog modally; 1 OK, 2 cancel.
  int FormulaEdit(const QString& formula);
  std::function<int(TFiltrSet&)> ShowModal;

  // The made-up call of the test controls.
  TRozRecEx TestCall() const;
  // The verdict text of a result; empty for a result without one.
  static QString VerdictText(int result);
  static QString HelpText();

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
};

}  // namespace orv
