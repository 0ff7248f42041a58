#pragma once
// What the prefix table editor (TRozEdyt) and the CLIP table editor (TRozClip) share: a modal
// window around one string grid of entries with a name field, the buttons "&OK", "&Anuluj",
// "&Dodaj", "&Usuń", "&Sortuj", and the grid's pop-up menu with the clipboard commands. Each
// editor supplies its columns, row limit, key rules, the conversion of rows to entries and the
// file format.
//
// The window lives for one NowaTablica or EdycjaTablicy call. Nothing is written before "&OK";
// a save that fails keeps the window open with its rows, and so does "&OK" on a new table that
// has no name yet.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "ui/billing/UStringGrid.h"

namespace orv {

struct GridColumn {
  const char* header;
  int width;
};

class TTableGridForm : public QDialog {
  Q_OBJECT
 public:
  // ---- the two ways in (the window is shown modally, then freed by the caller)
  int NowaTablica();
  int EdycjaTablicy(const QString& NazwaTablicy);
  // The same without the modal show (tests drive the window between the two).
  void PrepareNew();
  void PrepareEdit(const QString& NazwaTablicy);

  // ---- commands
  void BitBtn1Click();  // "&OK"
  void BitBtn2Click();  // "&Anuluj"
  void BitBtn3Click();  // "&Dodaj"
  void BitBtn5Click();  // "&Sortuj"
  void DeleteClick();   // "&Usuń"
  void CutClick();      // "Wytnij"
  void CopyClick();     // "Kopiuj"
  void PasteClick();    // "Wklej"
  void RenumberRows();

  // Rows as entries and back. False (and nothing done) when a row holds no valid entry.
  // The sort of "&Sortuj" and of every save; false when it could not collect the rows.
  virtual bool SortRows() = 0;

  // ---- controls
  TStringGrid* StringGrid1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;
  QMenu* PopupMenu1;
  QAction* Dodaj1;
  QAction* Wytnij1;
  QAction* Kopiuj1;
  QAction* Wklej1;
  QAction* Usun1;
  int PozX = 0;
  int PozY = 0;

 protected:
  struct Setup {
    const char* objectName;
    const char* caption;
    const char* nameLabel;
    const char* newTableText;  // "Proszę podać nazwę tablicy ..."
    const char* extension;     // ".PRX"
    const char* limitText;     // Add at the limit
    int rowLimit;              // entry rows Add allows
    std::vector<GridColumn> columns;
    const char* copyItemName;    // the pop-up item "Kopiuj"
    const char* deleteItemName;  // the pop-up item of "&Usuń"
    const char* deleteItemText;
    QSize client;
  };
  TTableGridForm(QWidget* owner, const Setup& setup);

  // The file image of the rows as they stand (sorted by the caller); empty when a row holds no
  // valid entry.
  virtual std::vector<std::uint8_t> Image(const std::string& tableName) = 0;
  // Fills the grid from a file image; false when it is of another kind.
  virtual bool Load(const std::uint8_t* data, std::size_t size) = 0;
  virtual std::size_t Capacity() const = 0;
  // Whether a pasted text may go into a column.
  virtual bool AcceptsPaste(int col, std::string_view text) const;

  void FormShow();
  // Column widths and the window's width for the grid's font (again after a change of font).
  void FitColumns();
  // Renumbered, current cell in column 1 of the last row.
  void GoToLastRow();
  void ShowLimitError();

  const Setup setup_;

 private:
  bool SaveTable(const std::string& name);
  void LoadTable(const std::string& name);
  void showEvent(QShowEvent* event) override;
};

}  // namespace orv
