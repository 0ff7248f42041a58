#pragma once
// The string grid of the billing editors: the cells of UGridCells.h shown by a table view, with
// the header row as the view's header and column 0 (the row numbers) drawn as a fixed column.
// Addressed as the editors address it: Cells(col, row) with row 0 the header and rows 1..n the
// entries. Cell editing is off at rest; the editor switches it on for one cell at a time. Every
// key that types something (Backspace too) and Enter go first to the editor's key hook, whether
// the in-place editor is open or not; Tab, Escape and the control chords do not.
#include <QAbstractTableModel>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>

#include "ui/billing/UGridCells.h"

namespace orv {

class TStringGrid;

class TStringGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TStringGridModel(TGridCells& cells, bool fixedFirstColumn, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void AnnounceCell(int col, int row);
  // Around a change of whole rows or ranges of cells.
  void BeginReset();
  void EndReset();
  void SetEditableColumn(int col, bool editable);
  bool EditableColumn(int col) const;
  // A further test of a cell before editing (the holiday grid edits only dated rows).
  std::function<bool(int col, int row)> editableCell;

 private:
  TGridCells& cells_;
  bool fixedFirst_;
  std::vector<bool> editable_;
};

// The in-place editor: a frameless line edit whose keys pass the grid's key hook first, and whose
// every change reaches the cell at once (the key rules read the cell while it is typed).
class TStringGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TStringGridDelegate(TStringGrid* grid);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TStringGrid* grid_;
};

class TStringGrid : public QTableView {
  Q_OBJECT
 public:
  // fixedFirstColumn: column 0 holds the row numbers (not selectable, drawn as fixed).
  TStringGrid(int columns, QWidget* parent, bool fixedFirstColumn = true);

  TGridCells& Data() { return cells_; }
  const TGridCells& Data() const { return cells_; }
  TStringGridModel* Model() const { return model_; }

  // ---- cells, as the editors address them
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  int RowCount() const { return cells_.RowCount(); }
  int ColCount() const { return cells_.ColCount(); }
  // Runs fn on the cells and tells the view what changed.
  void Change(const std::function<void(TGridCells&)>& fn);

  // ---- current cell and selection
  int Col() const;
  int Row() const;
  void SetCurrent(int col, int row);
  void SetCol(int col) { SetCurrent(col, Row()); }
  // The selected rectangle (the current cell when nothing else is selected).
  GridRect Selection() const;
  void SetSelection(const GridRect& r);

  // ---- cell editing: off at rest; on lets the current cell be edited
  bool Editing() const { return editing_; }
  void SetEditing(bool on);
  // Switches editing on and opens the in-place editor on the current cell.
  void EditCurrent();
  // The open in-place editor, or nullptr.
  QWidget* InplaceEditor() const;

  // The last mouse position over the grid, in its own coordinates.
  QPoint MousePos() const { return mouse_; }

  // Whether a click and any move of the current cell switch editing off (the prefix and CLIP
  // grids); otherwise the owner alone decides.
  bool autoEditingOff = true;

  // ---- hooks of the owning form
  // A key with a character (the in-place editor's keys included); true drops it.
  std::function<bool(QChar key)> keyPress;
  std::function<void(int key)> keyUp;
  std::function<void()> doubleClick;
  std::function<void()> click;
  std::function<void(QPoint pos)> mouseMove;
  std::function<void(QPoint globalPos)> contextMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class TStringGridDelegate;
  TGridCells cells_;
  TStringGridModel* model_;
  bool editing_ = false;
  int firstCol_;
  QPoint mouse_;
};

}  // namespace orv
