#pragma once
// The holiday table editor "Edytor dni świątecznych": one .SWX table in a grid of dates (written
// "yyyy mmmm dd" with the locale's full month names) and descriptions, with a date picker of
// year, month and day beside it from which "&Dodaj" takes the date. Only rows with a date are
// holidays: they alone are sorted and saved.
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <vector>

#include "billing/UBillingTables.h"
#include "ui/billing/UStringGrid.h"

namespace orv {

class TRozSwie : public QDialog {
  Q_OBJECT
 public:
  explicit TRozSwie(QWidget* owner);

  static constexpr int kHolidayLimit = kMaxHolidays;

  int NowaTablica();
  int EdycjaTablicy(const QString& NazwaTablicy);
  void PrepareNew();
  void PrepareEdit(const QString& NazwaTablicy);

  // ---- the Part's handlers
  void BitBtn1Click();  // "&OK"
  void BitBtn2Click();  // "&Anuluj"
  void BitBtn3Click();  // "&Dodaj"
  void BitBtn4Click();  // "&Usuń"
  void BitBtn5Click();  // "&Sortuj"
  void StringGrid1Click();
  void StringGrid1MouseMove();
  void StringGrid2Click(int row, int col);
  void SpinEdit1Change(int year);

  bool SortHolidays();
  // The date the picker shows.
  TDateTime PickerDate() const;
  void SetPickerDate(TDateTime day);

  // "yyyy mmmm dd" and back; false for a text that gives no valid date.
  static QString DateText(TDateTime day);
  static bool DateFromText(const QString& text, TDateTime& day);

  // ---- controls
  TStringGrid* StringGrid1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;  // "Rok"
  QSpinBox* SpinEdit1;
  QTableWidget* StringGrid2;
  QLabel* Label3;  // "Dzień"
  QCalendarWidget* Calendar1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;
  QMenu* PopupMenu1;
  QAction* Dodaj1;
  QAction* Usun1;

 private:
  struct Row {
    TDateTime day;
    std::string text;
  };
  void FormCreate();
  // The dated rows as entries; false when a date text gives no date.
  bool CollectDated(std::vector<Row>& out) const;
  bool SaveHolidayTable(const std::string& name);
  void LoadHolidayTable(const std::string& name);
  void ClearGrid();
  void ShowPickerMonth(int month);
};

}  // namespace orv
