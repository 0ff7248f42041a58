/*
 * Shows a TGridCells table in a Qt table view and lets its owner steer keys, mouse and editing
 * through optional hooks. Grid rows count from 1 with the header in row 0, while model rows count
 * from 0 without it, so each crossing between them shifts by one. The model reads and writes the
 * cells directly, the delegate commits every typed character to it, and the view keeps the current
 * cell, the selection and the editing switch. Single cells change through SetCells; changes that
 * add or remove rows go through Change, which resets the model around them.
 */
#include "ui/billing/UStringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

#include "ui/common/PlText.h"
#include "ui/common/TypedKey.h"

namespace orv {

namespace {
// The keys the editor's key hook sees: those that type something, and Enter, which the hooks take
// as a command (on to the next column). Tab, Escape and the control chords are the view's and the
// cell editor's: a Tab commits what was typed and moves on.
bool HookedKey(const QKeyEvent& k) {
  // Enter is listed by key code so that it reaches the hooks whether or not TypesCharacter counts
  // it.
  return TypesCharacter(k) || k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter;
}
}  // namespace

// ---- model ----------------------------------------------------------------------------------

TStringGridModel::TStringGridModel(TGridCells& cells, bool fixedFirstColumn, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells), fixedFirst_(fixedFirstColumn),
      editable_(static_cast<std::size_t>(cells.ColCount()), false) {}

int TStringGridModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows. With three entry rows the
  // model has rows 0 to 2 for grid rows 1 to 3.
  return parent.isValid() ? 0 : cells_.EntryRows();
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cells_.ColCount();
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return Qs(cells_.Cell(index.column(), index.row() + 1));
    case Qt::BackgroundRole:
      if (fixedFirst_ && index.column() == 0) return QApplication::palette().button();
      return {};
    default: return {};
  }
}

// Takes edit-role writes only. The row shift keeps an editor from ever reaching the header row.
bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  cells_.SetCell(index.column(), index.row() + 1, Ss(value.toString()));
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Qs(cells_.Cell(section, 0));
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The fixed column is enabled but neither selectable nor editable, so it looks and acts like a
  // row header.
  if (fixedFirst_ && index.column() == 0) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A cell is editable when its column is switched on and the owner's editableCell, if set,
  // agrees. The predicate is asked on every call, so the answer can change with the contents of
  // the row.
  if (EditableColumn(index.column()) &&
      (!editableCell || editableCell(index.column(), index.row() + 1)))
    f |= Qt::ItemIsEditable;
  return f;
}

// Tells the view to redraw one cell. The row must be an entry row, 1 or more; the header has a
// signal of its own.
void TStringGridModel::AnnounceCell(int col, int row) {
  const QModelIndex i = index(row - 1, col);
  emit dataChanged(i, i);
}

// These open the protected reset calls to the grid, which must use them as a pair around a change
// of rows.
void TStringGridModel::BeginReset() { beginResetModel(); }
void TStringGridModel::EndReset() { endResetModel(); }

void TStringGridModel::SetEditableColumn(int col, bool editable) {
  if (col >= 0 && col < static_cast<int>(editable_.size()))
    editable_[static_cast<std::size_t>(col)] = editable;
}

// A column out of range counts as not editable.
bool TStringGridModel::EditableColumn(int col) const {
  return col >= 0 && col < static_cast<int>(editable_.size()) &&
         editable_[static_cast<std::size_t>(col)];
}

// ---- in-place editor ------------------------------------------------------------------------

TStringGridDelegate::TStringGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* TStringGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("InplaceEdit"));
  e->setFrame(false);
  auto* self = const_cast<TStringGridDelegate*>(this);
  // Commits at each keystroke, so the cells always hold what is on screen. textEdited fires for
  // typing but not for setText, so refreshing the editor cannot start another commit. The signal
  // is not const while this method is, hence the cast.
  connect(e, &QLineEdit::textEdited, self, [self, e] { emit self->commitData(e); });
  return e;
}

void TStringGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* e = static_cast<QLineEdit*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // Each commit announces the cell and the view then refreshes the open editor. Setting an equal
  // text again would throw the cursor to the end while the user types in the middle.
  if (e->text() != text) e->setText(text);
}

void TStringGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

// While a cell is edited the line edit has the focus, so the grid's own key handlers do not see
// its keys; the same hooks are called from here.
bool TStringGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A hook that returns true has used the key up, and the character never reaches the text.
    if (grid_->keyPress && HookedKey(*k) && grid_->keyPress(k->text().at(0))) return true;
  } else if (event->type() == QEvent::KeyRelease) {
    if (grid_->keyUp) grid_->keyUp(static_cast<QKeyEvent*>(event)->key());
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---- view -----------------------------------------------------------------------------------

TStringGrid::TStringGrid(int columns, QWidget* parent, bool fixedFirstColumn)
    : QTableView(parent), cells_(columns), model_(new TStringGridModel(cells_, fixedFirstColumn, this)),
      firstCol_(fixedFirstColumn ? 1 : 0) {
  // The model comes first: the selection model that SetCurrent needs is created with it.
  setModel(model_);
  setItemDelegate(new TStringGridDelegate(this));
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionsClickable(false);
  // Without tracking the viewport reports moves only while a button is held, and the mouseMove
  // hook would miss plain hovering.
  viewport()->setMouseTracking(true);
  connect(this, &QAbstractItemView::doubleClicked, this, [this] {
    if (doubleClick) doubleClick();
  });
  connect(this, &QAbstractItemView::clicked, this, [this] {
    // Editing goes off before the click hook runs, so that the hook can turn it on again for the
    // clicked cell.
    if (autoEditingOff) SetEditing(false);
    if (click) click();
  });
  SetCurrent(firstCol_, 1);
}

QString TStringGrid::Cells(int col, int row) const { return Qs(cells_.Cell(col, row)); }

// Writes the cell, then notifies by kind of row: the header through its own signal, an entry row
// through the model. A row past the entry rows has no model index, so nothing is announced.
void TStringGrid::SetCells(int col, int row, const QString& text) {
  cells_.SetCell(col, row, Ss(text));
  if (row == 0)
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
  else if (row <= cells_.EntryRows())
    model_->AnnounceCell(col, row);
}

void TStringGrid::Change(const std::function<void(TGridCells&)>& fn) {
  const int col = Col(), row = Row();
  const GridRect sel = Selection();
  const bool wasEditing = editing_;
  // The view hears of the change as a whole (rows may come and go anywhere); it then forgets
  // the current cell and the selection, which are put back where rows remain.
  model_->BeginReset();
  fn(cells_);
  model_->EndReset();
  // If the current row was 3 and two rows remain, row 2 becomes current.
  SetCurrent(col, std::min(row, cells_.EntryRows()));
  // The selection must follow SetCurrent, which reduces it to a single cell.
  SetSelection(ClampSelection(cells_, sel, firstCol_));
  // Comes last because moving the current cell may have switched editing off through
  // currentChanged.
  SetEditing(wasEditing);
}

int TStringGrid::Col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : firstCol_;
}

int TStringGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 1;
}

// Moves to the nearest allowed cell and selects it alone. There must be at least one entry row and
// one column after a fixed one, as std::clamp needs its lower bound not to exceed the upper.
void TStringGrid::SetCurrent(int col, int row) {
  col = std::clamp(col, firstCol_, cells_.ColCount() - 1);
  row = std::clamp(row, 1, cells_.EntryRows());
  const QModelIndex i = model_->index(row - 1, col);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  scrollTo(i);
}

// Returns the smallest rectangle around the selected cells, in grid rows, or the current cell when
// nothing is selected. Cells at column 1, row 2 and column 2, row 4 give left 1, top 2, right 2,
// bottom 4.
GridRect TStringGrid::Selection() const {
  const QModelIndexList sel = selectionModel()->selectedIndexes();
  GridRect r{Col(), Row(), Col(), Row()};
  bool first = true;
  for (const QModelIndex& i : sel) {
    if (i.column() < firstCol_) continue;
    const int c = i.column(), w = i.row() + 1;
    if (first) {
      r = GridRect{c, w, c, w};
      first = false;
    } else {
      r.left = std::min(r.left, c);
      r.right = std::max(r.right, c);
      r.top = std::min(r.top, w);
      r.bottom = std::max(r.bottom, w);
    }
  }
  return ClampSelection(cells_, r, firstCol_);
}

void TStringGrid::SetSelection(const GridRect& r0) {
  const GridRect r = ClampSelection(cells_, r0, firstCol_);
  const QItemSelection s(model_->index(r.top - 1, r.left), model_->index(r.bottom - 1, r.right));
  selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
}

// Turning editing on opens no editor yet; the next typed key does. Turning it off closes an open
// one.
void TStringGrid::SetEditing(bool on) {
  if (!on && state() == QAbstractItemView::EditingState) {
    if (QWidget* e = InplaceEditor()) {
      // The text is committed while the editor still exists; NoHint then closes it without moving
      // to another cell.
      commitData(e);
      closeEditor(e, QAbstractItemDelegate::NoHint);
    }
  }
  editing_ = on;
  setEditTriggers(on ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::NoEditTriggers);
}

// Opens the editor at once instead of waiting for a key. A cell whose flags do not allow editing
// opens none.
void TStringGrid::EditCurrent() {
  SetEditing(true);
  edit(currentIndex());
}

QWidget* TStringGrid::InplaceEditor() const {
  // For an item being edited the view hands out its editor.
  return state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr;
}

// Keys without text, such as the arrows, go straight to the view. The others pass the hook first,
// which may take them.
void TStringGrid::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (!text.isEmpty()) {
    if (keyPress && HookedKey(*event) && keyPress(text.at(0))) {
      event->accept();
      return;
    }
    // With editing off a character does nothing (no search by the first letter either).
    if (!editing_ || text.at(0) < QLatin1Char(' ')) {
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void TStringGrid::keyReleaseEvent(QKeyEvent* event) {
  // The hook only observes a release; the view gets the event in any case.
  if (keyUp) keyUp(event->key());
  QTableView::keyReleaseEvent(event);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // A move of the current cell switches editing off.
  if (autoEditingOff && current != previous) SetEditing(false);
}

bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    // The event's position is relative to the viewport; it is mapped to the grid's own
    // coordinates, which include the header.
    mouse_ = viewport()->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (mouseMove) mouseMove(mouse_);
  } else if (event->type() == QEvent::ContextMenu) {
    if (contextMenu) {
      contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
      // With a hook set the menu request ends here; a mouse move, by contrast, still goes on to
      // the view.
      return true;
    }
  }
  return QTableView::viewportEvent(event);
}

}  // namespace orv
