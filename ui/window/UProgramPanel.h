#pragma once
// The bar of the channel program editor (Panel1): the channel list, save, the debug switch, the
// syntax test, search, and copying a program from one channel to another. It lies over the
// status panel's headings while the editor shows; its handlers are the window's
// (USysSetProgram.cpp).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace orv {

class TProgramPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TProgramPanel(QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QPushButton* BitBtn3;   // "&Zapisz"
  QCheckBox* CheckBox11;  // "Debug"
  QPushButton* BitBtn4;   // "Test programu"
  QLineEdit* Edit1;       // the search text
  QPushButton* BitBtn5;   // "Szukaj"
  QPushButton* BitBtn11;  // "Kopiuj program"
  QPushButton* BitBtn12;  // "Wklej program"
};

}  // namespace orv
