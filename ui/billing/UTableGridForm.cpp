#include "ui/billing/UTableGridForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QShowEvent>

#include "ui/billing/UTableFiles.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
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
  setFixedSize(setup.client);
  const int cols = static_cast<int>(setup.columns.size());
  const int panelTop = setup.client.height() - 88;

  StringGrid1 = new TStringGrid(cols, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(0, 0, setup.client.width(), panelTop);
  for (int c = 0; c < cols; ++c) {
    StringGrid1->Data().SetCell(c, 0, setup.columns[static_cast<std::size_t>(c)].header);
    StringGrid1->setColumnWidth(c, setup.columns[static_cast<std::size_t>(c)].width);
  }
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->horizontalHeader()->setFixedHeight(18);

  Label1 = new QLabel(QString::fromUtf8(setup.nameLabel), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, panelTop + 14, 210, 16);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(64);
  Edit1->setGeometry(8, panelTop + 32, 210, 22);
  Label1->setBuddy(Edit1);

  const int by = panelTop + 30;
  const int w = setup.client.width();
  BitBtn3 = Button(this, "BitBtn3", "&Dodaj", QRect(w - 386, by, 73, 25));
  BitBtn4 = Button(this, "BitBtn4", "&Usuń", QRect(w - 309, by, 73, 25));
  BitBtn5 = Button(this, "BitBtn5", "&Sortuj", QRect(w - 232, by, 73, 25));
  BitBtn1 = Button(this, "BitBtn1", "&OK", QRect(w - 158, by, 75, 25));
  BitBtn2 = Button(this, "BitBtn2", "&Anuluj", QRect(w - 80, by, 75, 25));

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
  StringGrid1->keyUp = [this](int key) {
    if (key == Qt::Key_Insert) BitBtn3Click();
  };
  RenumberRows();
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

void TTableGridForm::FormShow() { StringGrid1->SetCol(1); }

// ---- the file --------------------------------------------------------------------------------

void TTableGridForm::LoadTable(const std::string& name) {
  StringGrid1->Change([](TGridCells& c) { c.Clear(); });
  RenumberRows();
  const std::string file = TableFileName(name, setup_.extension);
  const QString shown = Qs(file.empty() ? name + setup_.extension : file);
  std::vector<std::uint8_t> buf(Capacity());
  const std::int64_t n = file.empty() ? -1 : ReadTableFile(name, setup_.extension, buf.data(), buf.size());
  if (n < 0) {
    ShowEditorError(Qs(kReadErrorText) + shown);
    return;
  }
  if (!Load(buf.data(), static_cast<std::size_t>(n))) {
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
  if (image.empty()) return false;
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

void TTableGridForm::RenumberRows() {
  StringGrid1->Change([](TGridCells& c) { c.Renumber(); });
}

void TTableGridForm::CopyClick() {
  const GridRect r = StringGrid1->Selection();
  QGuiApplication::clipboard()->setText(Qs(CopyText(StringGrid1->Data(), r)));
}

void TTableGridForm::CutClick() {
  const GridRect r = StringGrid1->Selection();
  QGuiApplication::clipboard()->setText(Qs(CopyText(StringGrid1->Data(), r)));
  StringGrid1->Change([&](TGridCells& c) { ClearRange(c, r); });
  RenumberRows();
}

void TTableGridForm::DeleteClick() {
  const GridRect r = StringGrid1->Selection();
  QGuiApplication::clipboard()->clear();
  StringGrid1->Change([&](TGridCells& c) { ClearRange(c, r); });
  RenumberRows();
}

bool TTableGridForm::AcceptsPaste(int, std::string_view) const { return true; }

void TTableGridForm::PasteClick() {
  const GridRect r = StringGrid1->Selection();
  const std::string text = Ss(QGuiApplication::clipboard()->text());
  const TGridCells& cells = StringGrid1->Data();
  PasteRules rules;
  rules.keyColumn = 1;
  rules.rowLimit = setup_.rowLimit;
  rules.accept = [this](int col, std::string_view t) { return AcceptsPaste(col, t); };
  const bool append = PasteModeFor(cells, r, rules.keyColumn) == PasteMode::Append;
  const std::size_t maxLines =
      static_cast<std::size_t>(append ? setup_.rowLimit : r.bottom - r.top + 1);
  const PasteLines lines =
      SplitPasteText(text, maxLines, static_cast<std::size_t>(cells.ColCount() - 1));
  StringGrid1->Change([&](TGridCells& c) { ApplyPaste(c, r, lines, rules); });
  RenumberRows();
}

}  // namespace orv
