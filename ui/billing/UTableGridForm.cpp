/*
 * Builds the modal table editor from a Setup and runs its commands; buttons, pop-up items and the
 * Insert key share the same handlers. The rows live in the cells of StringGrid1, and the add, cut,
 * delete and paste handlers change them through Change and then renumber. PrepareNew or
 * PrepareEdit has to run before the window is shown; the second fills the grid through LoadTable
 * and the virtual Load. On the way back BitBtn1Click leads to SaveTable, which sorts, takes the
 * bytes from the virtual Image and writes them.
 */
#include "ui/billing/UTableGridForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/billing/UTableFiles.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* text, int width) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  SetButtonSize(b, QSize(width, 25));
  // QDialog would otherwise pick one of these buttons as its default, and Enter in the name field
  // would press it.
  b->setAutoDefault(false);
  return b;
}

QAction* Item(QMenu* menu, const char* name, const char* text) {
  QAction* a = menu->addAction(QString::fromUtf8(text));
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

TTableGridForm::TTableGridForm(QWidget* owner, const Setup& setup)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      setup_(setup) {
  setObjectName(QString::fromLatin1(setup.objectName));
  setWindowTitle(QString::fromUtf8(setup.caption));
  const int cols = static_cast<int>(setup.columns.size());
  // The grid over the whole width; under it a panel of the design's 88 pixels (or what the font
  // needs) with the table's name on the left and the buttons on the right.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  StringGrid1 = new TStringGrid(cols, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  for (int c = 0; c < cols; ++c) StringGrid1->Data().SetCell(c, 0, setup.columns[static_cast<std::size_t>(c)].header);
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  form->addWidget(StringGrid1, 1);

  // The table's name over its field; the buttons on the field's line, at the right.
  auto* panel = new QWidget(this);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(8, 14, 5, 8);
  column->setSpacing(2);
  Label1 = new QLabel(QString::fromUtf8(setup.nameLabel), panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(panel);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(64);
  SetFieldWidth(Edit1, 210);
  Label1->setBuddy(Edit1);
  column->addWidget(Label1);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addWidget(Edit1);
  row->addStretch(1);
  BitBtn3 = Button(panel, "BitBtn3", "&Dodaj", 73);
  BitBtn4 = Button(panel, "BitBtn4", "&Usuń", 73);
  BitBtn5 = Button(panel, "BitBtn5", "&Sortuj", 73);
  BitBtn1 = Button(panel, "BitBtn1", "&OK", 75);
  BitBtn2 = Button(panel, "BitBtn2", "&Anuluj", 75);
  // The design's gaps: 4 pixels between the list's buttons, 1 before "&OK", 5 before "&Anuluj".
  const std::pair<QPushButton*, int> buttons[] = {{BitBtn3, 0}, {BitBtn4, 4}, {BitBtn5, 4}, {BitBtn1, 1}, {BitBtn2, 5}};
  for (const auto& [b, gap] : buttons) {
    if (gap > 0) row->addSpacing(gap);
    row->addWidget(b);
  }
  column->addLayout(row);
  column->addStretch(1);
  // Taken after the last child is in the layout, since the hint counts only what is there: a hint
  // of 80 gives 88, one of 95 stays 95.
  panel->setFixedHeight(std::max(88, panel->sizeHint().height()));
  form->addWidget(panel);
  // Needs the grid and the panel in the layout already, because it ends by fixing the window's
  // size from them.
  FitColumns();

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Dodaj1 = Item(PopupMenu1, "Dodaj1", "&Dodaj");
  PopupMenu1->addSeparator();
  Wytnij1 = Item(PopupMenu1, "Wytnij1", "Wytnij");
  Kopiuj1 = Item(PopupMenu1, setup.copyItemName, "Kopiuj");
  Wklej1 = Item(PopupMenu1, "Wklej1", "Wklej");
  Usun1 = Item(PopupMenu1, setup.deleteItemName, setup.deleteItemText);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(Dodaj1, &QAction::triggered, this, [this] { BitBtn3Click(); });
  connect(Wytnij1, &QAction::triggered, this, [this] { CutClick(); });
  connect(Kopiuj1, &QAction::triggered, this, [this] { CopyClick(); });
  connect(Wklej1, &QAction::triggered, this, [this] { PasteClick(); });
  connect(Usun1, &QAction::triggered, this, [this] { DeleteClick(); });

  StringGrid1->mouseMove = [this](QPoint p) {
    PozX = p.x();
    PozY = p.y();
  };
  StringGrid1->contextMenu = [this](QPoint global) { PopupMenu1->popup(global); };
  // Insert acts when the key is released and does the same as the add button, the row limit
  // included.
  StringGrid1->keyUp = [this](int key) {
    if (key == Qt::Key_Insert) BitBtn3Click();
  };
  RenumberRows();
}

void TTableGridForm::FitColumns() {
  // A column of the design's width, or wider where its heading needs it; the heading row as high
  // as the design's 18 pixels or the font.
  QHeaderView* head = StringGrid1->horizontalHeader();
  const QFontMetrics fm(head->font());
  const int margin = head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
  for (std::size_t c = 0; c < setup_.columns.size(); ++c) {
    const GridColumn& col = setup_.columns[c];
    // The margin counts on both sides: a heading of 50 pixels with a margin of 4 needs 58, so a
    // design width of 40 becomes 58 while one of 70 stays.
    const int need = fm.horizontalAdvance(QString::fromUtf8(col.header)) + 2 * margin;
    StringGrid1->setColumnWidth(static_cast<int>(c), std::max(col.width, need));
  }
  head->setFixedHeight(std::max(18, fm.height() + 2));
  // The window as wide as the design's, and wider by what the columns grew.
  int gridW = setup_.client.width();
  // Only the growth is added: one column widened from 40 to 58 makes the grid 18 pixels wider than
  // the design's client width.
  for (std::size_t c = 0; c < setup_.columns.size(); ++c)
    gridW += StringGrid1->columnWidth(static_cast<int>(c)) - setup_.columns[c].width;
  // The minimum is put on the grid, not the window; it reaches the window through the layout's
  // size hint, which FixFormSize compares with the design size. It must therefore be set before
  // that call.
  StringGrid1->setMinimumWidth(gridW);
  FixFormSize(this, setup_.client);
}

// ---- ways in ---------------------------------------------------------------------------------

void TTableGridForm::PrepareNew() {
  PrepareTableName(Edit1, false);
  StringGrid1->Change([](TGridCells& c) { c.Clear(); });
  RenumberRows();
  ShowEditorInfo(QString::fromUtf8(setup_.newTableText));
  Edit1->setFocus();
}

void TTableGridForm::PrepareEdit(const QString& NazwaTablicy) {
  // Empties and disables the name field first. LoadTable fills it only after a successful load, so
  // after a failed one it stays empty and BitBtn1Click closes the window without writing.
  PrepareTableName(Edit1, true);
  LoadTable(Ss(NazwaTablicy));
}

int TTableGridForm::NowaTablica() {
  PrepareNew();
  return exec();
}

int TTableGridForm::EdycjaTablicy(const QString& NazwaTablicy) {
  PrepareEdit(NazwaTablicy);
  return exec();
}

void TTableGridForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Keeps the row and moves the current cell to column 1, the first one past the fixed row numbers.
void TTableGridForm::FormShow() { StringGrid1->SetCol(1); }

// ---- the file --------------------------------------------------------------------------------

void TTableGridForm::LoadTable(const std::string& name) {
  // The old rows go before the file is looked up, so each early return below leaves an empty,
  // numbered grid.
  StringGrid1->Change([](TGridCells& c) { c.Clear(); });
  RenumberRows();
  const std::string file = TableFileName(name, setup_.extension);
  // A refused name has no file name, so the error message falls back to the name as it was given.
  const QString shown = Qs(file.empty() ? name + setup_.extension : file);
  // The buffer is as large as the editor's format allows; bytes of a file beyond Capacity() are
  // not read.
  std::vector<std::uint8_t> buf(Capacity());
  const std::int64_t n = file.empty() ? -1 : ReadTableFile(name, setup_.extension, buf.data(), buf.size());
  if (n < 0) {
    ShowEditorError(Qs(kReadErrorText) + shown);
    return;
  }
  if (!Load(buf.data(), static_cast<std::size_t>(n))) {
    // Cleared a second time, so that rows a failing Load had already put in do not stay on view.
    StringGrid1->Change([](TGridCells& c) { c.Clear(); });
    RenumberRows();
    ShowEditorError(Qs(kFormatErrorText) + shown);
    return;
  }
  RenumberRows();
  // The table's name is the file's name less its extension, not the name in the header.
  Edit1->setText(Qs(file.substr(0, file.size() - 4)));
}

bool TTableGridForm::SaveTable(const std::string& name) {
  // A sort that cannot collect the rows has said so; the rows are then saved as they stand.
  (void)SortRows();
  const std::vector<std::uint8_t> image = Image(name);
  // An empty image means that a row holds no valid entry. Leaving here keeps the file on disk as
  // it was.
  if (image.empty()) return false;
  // Both -1 and a write of no bytes count as failure, which keeps the window open with its rows.
  return WriteTableFile(name, setup_.extension, image.data(), image.size()) > 0;
}

// ---- commands --------------------------------------------------------------------------------

void TTableGridForm::BitBtn1Click() {
  const auto save = [this](const std::string& name) { return SaveTable(name); };
  if (SaveNamedTable(Edit1, setup_.newTableText, save)) accept();
}

void TTableGridForm::BitBtn2Click() { reject(); }

void TTableGridForm::BitBtn3Click() {
  const TGridCells& c = StringGrid1->Data();
  // A row is added only when column 1 of the last row is filled; otherwise the command just goes
  // to that row, so repeated use does not pile up empty rows. With a limit of 100, a filled row 99
  // leads to row 100, and a filled row 100 to the limit message. The current cell moves to the
  // last row in each case.
  if (!c.Cell(1, c.EntryRows()).empty()) {
    if (c.EntryRows() >= setup_.rowLimit) {
      ShowLimitError();
    } else {
      StringGrid1->Change([](TGridCells& cells) { cells.AppendRow(); });
    }
  }
  GoToLastRow();
}

void TTableGridForm::ShowLimitError() { ShowEditorError(QString::fromUtf8(setup_.limitText)); }

void TTableGridForm::GoToLastRow() {
  RenumberRows();
  StringGrid1->SetCurrent(1, StringGrid1->Data().EntryRows());
}

void TTableGridForm::BitBtn5Click() { (void)SortRows(); }

// Column 0 is ordinary cell data, so its numbers do not follow by themselves when rows come, go or
// move.
void TTableGridForm::RenumberRows() {
  StringGrid1->Change([](TGridCells& c) { c.Renumber(); });
}

void TTableGridForm::CopyClick() {
  const GridRect r = StringGrid1->Selection();
  QGuiApplication::clipboard()->setText(Qs(CopyText(StringGrid1->Data(), r)));
}

void TTableGridForm::CutClick() {
  // Taken once, before the change, so that the text copied and the cells cleared are the same
  // rectangle.
  const GridRect r = StringGrid1->Selection();
  QGuiApplication::clipboard()->setText(Qs(CopyText(StringGrid1->Data(), r)));
  StringGrid1->Change([&](TGridCells& c) { ClearRange(c, r); });
  RenumberRows();
}

void TTableGridForm::DeleteClick() {
  const GridRect r = StringGrid1->Selection();
  // Unlike CutClick, deleting empties the clipboard: text copied earlier can no longer be pasted.
  QGuiApplication::clipboard()->clear();
  StringGrid1->Change([&](TGridCells& c) { ClearRange(c, r); });
  RenumberRows();
}

// The default lets every text into every column; an editor with stricter columns overrides it.
bool TTableGridForm::AcceptsPaste(int, std::string_view) const { return true; }

void TTableGridForm::PasteClick() {
  const GridRect r = StringGrid1->Selection();
  const std::string text = Ss(QGuiApplication::clipboard()->text());
  const TGridCells& cells = StringGrid1->Data();
  PasteRules rules;
  rules.keyColumn = 1;
  rules.rowLimit = setup_.rowLimit;
  rules.accept = [this](int col, std::string_view t) { return AcceptsPaste(col, t); };
  // The mode is settled on the cells as they are before the paste, because the line limit for
  // splitting depends on it.
  const bool append = PasteModeFor(cells, r, rules.keyColumn) == PasteMode::Append;
  // Appending may bring up to the row limit; otherwise the selection bounds it, both ends
  // included: rows 3 to 5 take 5 - 3 + 1 = 3 lines.
  const std::size_t maxLines =
      static_cast<std::size_t>(append ? setup_.rowLimit : r.bottom - r.top + 1);
  // Column 0 takes no pasted text, hence one less than the column count: a grid of 4 columns
  // allows 3.
  const PasteLines lines =
      SplitPasteText(text, maxLines, static_cast<std::size_t>(cells.ColCount() - 1));
  // ApplyPaste gets the same rectangle and rules that chose the mode and the limit above; change
  // them together.
  StringGrid1->Change([&](TGridCells& c) { ApplyPaste(c, r, lines, rules); });
  RenumberRows();
}

}  // namespace orv
