#pragma once
// The SIP page of the system window (TabSheet4, "Ustawienia dodatkowe"): the group
// " Identyfikacja kanałów SIP " with the list of 256 SIP numbers, names and extensions, the switch
// that records only the listed numbers, and the clear, check and search buttons. The handlers are
// the window's.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace orv {

class TSipPage : public QWidget {
  Q_OBJECT
 public:
  explicit TSipPage(QWidget* parent = nullptr);

  // Sets the list's column widths, the original's widths at least and as wide as the headings, and
  // makes the list wide enough to show all four.
  void FitColumns(const int (&widths)[4]);

  QGroupBox* GroupBox8;
  QTableWidget* StringGrid1;
  QCheckBox* CheckBox4;
  QPushButton* Button16;  // "Wyczyść"
  QPushButton* Button17;  // "Sprawdź"
  QLineEdit* Edit11;
  QPushButton* Button22;  // "Szukaj"
};

}  // namespace orv
