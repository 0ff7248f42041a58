#pragma once
// The tariff table editor "Edytor taryf": one whole .TRF table (64 tariffs) held by the window,
// shown one tariff and one day type at a time. The upper part edits the tariff's algorithm, free
// time, commissions, pulse price, VAT, name and metering flag and the table's local tariff; the
// period grid below holds the 8 periods of the shown day type as rows of text fields.
//
// Values reach the table only through StoreTariff, which runs when the focus enters the tariff
// list, a day button or "Cały tydzień", when the local tariff changes and on "&OK"; ShowTariff
// fills the fields from the table. While "Cały tydzień" is checked every store writes the shown
// day to all 8 day types. The handlers keep the original form's names (the file's second half,
// URozRozlPeriods.cpp, holds the period rows).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <memory>

#include "billing/UBillingTables.h"

namespace orv {

// A start time "HH:MM" as a masked field of five characters: a blank for every digit not typed,
// the colon fixed, typing overwrites. Each character key goes to the owner's rule first.
class TStartTimeEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr char kEmpty[] = "  :  ";
  explicit TStartTimeEdit(QWidget* parent);

  // (key, caret position) -> true to drop; the rule may change the text before the key lands.
  std::function<bool(QChar key, int caret)> keyRule;
  // After a typed digit has landed.
  std::function<void()> typed;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TRozRozl : public QDialog {
  Q_OBJECT
 public:
  explicit TRozRozl(QWidget* owner);
  ~TRozRozl() override;

  static constexpr int kRows = 8;

  // ---- ways in
  int NowaTablica();
  int EdycjaTablicy(const QString& NazwaTablicy);
  void PrepareNew();
  void PrepareEdit(const QString& NazwaTablicy);

  // ---- binding of the window to the table
  void StoreTariff();
  void ShowTariff(bool DetectWeek);
  bool SaveTariffTable(const std::string& name);
  void LoadTariffTable(const std::string& name);
  TTablicaTaryf& TablicaTar() { return *table_; }
  // The shown tariff and day type.
  int ShownTariff() const;
  int ShownDay() const;

  // ---- event handlers
  void ComboBox1Enter() { StoreTariff(); }
  void ComboBox1Change() { ShowTariff(true); }
  void ComboBox2Change() { StoreTariff(); }
  void DzienEnter() { StoreTariff(); }
  void DzienClick() { ShowTariff(false); }
  void TydzienEnter() { StoreTariff(); }
  // The operator's click (operatorClick) stores the shown day into all 8 first.
  void TydzienClick(bool operatorClick);
  void RozliczanieChange() { RefreshTariffFields(); }
  void BitBtn1Click();
  void BitBtn2Click();
  // Backspace and digits only (free time, counts, the plan digits).
  static bool DigitKeyRule(QChar key);
  // Whether a key is typed into a field (and so goes to the field's rule): a printable character
  // or Backspace, without Ctrl (Ctrl+A and the clipboard chords are the field's own).
  static bool TypedKey(const QKeyEvent& k);

  // ---- the period rows (URozRozlPeriods.cpp)
  void StartTimeEnter(int row);
  // True drops the key.
  bool StartTimeKeyPress(int row, QChar key, int caret);
  void StartTimeChange(int row);
  void StartTimeExit(int row);
  bool AmountKeyPress(QLineEdit* field, QChar key);
  void AmountExit(QLineEdit* field);
  bool CountKeyPress(QChar key) { return !DigitKeyRule(key); }
  void CountChange() { RefreshTariffFields(); }
  void CountExit(int row);
  void RecomputePeriods();
  void RefreshTariffFields();
  // Whether a field is open for input (enabled).
  static bool IsOpen(const QLineEdit* field) { return field->isEnabled(); }

  // ---- controls
  QLabel* Label1;
  QLineEdit* Edit1;  // table name
  QLabel* Label2;
  QComboBox* ComboBox1;  // tariff
  QLabel* Label3;
  QLineEdit* Edit2;  // tariff name
  QLabel* Label4;    // "Taryfa lokalna": a plain label
  QComboBox* ComboBox2;
  QCheckBox* CheckBox1;
  QGroupBox* GroupBox1;  // "Dzień tygodnia"
  std::array<QRadioButton*, 8> Dzien{};
  QCheckBox* Tydzien;
  QLabel* Label5;
  QComboBox* Rozliczanie;
  QLineEdit* Edit50;
  QLineEdit* Edit51;
  QLineEdit* Edit52;
  QLineEdit* Jedn;
  QLineEdit* Edit54;
  QGroupBox* GroupBox2;  // the period grid
  std::array<TStartTimeEdit*, kRows> GStart{};
  std::array<QLineEdit*, kRows> GStop{}, OkresP{}, CenaOP{}, OkresD{}, IleOkD{}, CenaOD{},
      OplatS{}, Oplat6{};
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QString BuforStart;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void BuildUpper(QVBoxLayout* form);
  void BuildPeriodRows(QVBoxLayout* form);  // FormCreate of the rows
  void SetOpen(QLineEdit* field, bool open, bool buttonFace = false);
  void MoveRowUp(int from);  // row from goes to from - 1
  void ClearRowFields(int row);
  int RowOf(const QObject* field) const;
  bool IsAmountField(const QObject* o) const;

  std::unique_ptr<TTablicaTaryf> table_;
  bool filling_ = false;
};

}  // namespace orv
