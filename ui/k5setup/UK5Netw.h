#pragma once
// TK5Netw, "Dostęp sieciowy": the finder of older network modules. A broadcast "rd" gathers the
// modules' settings blocks (up to 16) into a grid; changed cells are written back to the modules
// ("wr", or "rs" at the deepest service level) and the search runs again 5 s later; OK takes the
// selected module's address and data port for the instance.
//
// Service levels: 2 normal; each key typed on "Szukaj" once the typed characters equal the
// finder's service code (a setting, none by default) lowers it: 1 shows every entry in use,
// 0 and -1 all 64 entries of a module, -1 writes "rs" and offers "Domyślna".
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/k5setup/UK5NetwBlock.h"

class QPushButton;
class QTableWidget;
class QTimer;

namespace orv {

// The finder's service code from K5Setup.ini of the data folder ("FinderCode="); empty: none.
std::string K5FinderCode();

class TK5Netw final : public QDialog {
  Q_OBJECT
 public:
  explicit TK5Netw(QWidget* owner);  // FormCreate
  int ShowProfil(std::uint8_t Profil);

  void FormShow();  // the search
  void FormClose();
  void Timer1Timer();
  void BitBtn1Click();
  void BitBtn1KeyPress(QChar key);
  void StringGrid1GetEditText(int row, int col);
  // false: refused (beep, old text back).
  bool StringGrid1SetEditText(int row, int col, const QString& value);
  void BitBtn4Click();
  void BitBtn2Click();
  void Button1Click();

  // Grid rows as the Part counts them: the header and the data rows.
  int RowCount() const;
  QString Cell(int row, int col) const;
  void SetCell(int row, int col, const QString& text);

  std::uint8_t Prof = 0;
  std::int8_t Level = 2;
  QString Haslo;
  QString ValBuf;
  std::array<std::array<std::uint8_t, kNetwBlockSize>, kNetwSlots> Bufor{};
  std::uint8_t BCount = 0;

  QTableWidget* StringGrid1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Szukaj"
  QPushButton* BitBtn2 = nullptr;  // OK
  QPushButton* BitBtn3 = nullptr;  // "Anuluj"
  QPushButton* BitBtn4 = nullptr;  // "Zastosuj"
  QPushButton* Button1 = nullptr;  // "Domyślna"
  QTimer* Timer1 = nullptr;        // the replies, 1,000 ms after the search
  QTimer* Timer2 = nullptr;        // the search again, 5,000 ms after a write

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<TNetwRow> Rows() const;
  void SetRows(const std::vector<TNetwRow>& rows);
  void ClearGrid();
  void SetGridColour();
  void ConfigError();
  void WriteBack();
  void Send(const char* kind, const std::uint8_t* block);
};

}  // namespace orv
