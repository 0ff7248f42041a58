/*
 * Edits a table of holidays, each a date with a short description, in a modal dialog backed by a
 * .SWX file. The left grid holds the working data as text: the add, remove and sort commands
 * change its rows, and saving parses them back. On the right, a year field and a month grid move
 * the day selected in the calendar, and the add command takes that day. NowaTablica starts from a
 * cleared grid, EdycjaTablicy from a file. OK sorts, encodes and writes the dated rows, and closes
 * the dialog if that succeeds.
 */
#include "ui/billing/URozSwie.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/UConvert.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

// Columns of StringGrid1. Its row 0 holds the headings, so entries run from 1 to EntryRows().
constexpr int kColDate = 0, kColText = 1;
// LoadHolidayTable cuts four characters, the length of this extension, off the file name, so the
// two must change together.
constexpr char kExt[] = ".SWX";

// The dates a holiday may carry: whole days of the years 1 to 9999.
bool ShowableDay(TDateTime t) {
  // The extra day lets in a time of day on the last date: 9999-12-31 18:00 passes, midnight after
  // it does not.
  return std::isfinite(t) && t >= EncodeDateTime(1, 1, 1) && t < EncodeDateTime(9999, 12, 31) + 1;
}

QDate ToQDate(TDateTime t) {
  const DateParts p = DecodeDateTime(std::trunc(t));
  return QDate(p.year, p.month, p.day);
}

TDateTime FromQDate(const QDate& d) { return EncodeDateTime(d.year(), d.month(), d.day()); }

QPushButton* Button(QWidget* parent, const char* name, const char* text, int width) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  SetButtonSize(b, QSize(width, 25));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed in a field
  // would then press one of them.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Builds the widgets, connects them, fills them through FormCreate and only then measures texts to
// fix the sizes. FixFormSize comes last because it needs the finished layout.
TRozSwie::TRozSwie(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("RozSwie"));
  setWindowTitle(QString::fromUtf8("Edytor dni świątecznych"));

  StringGrid1 = new TStringGrid(2, this, false);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setMinimumSize(346, 312);
  StringGrid1->setColumnWidth(0, 162);
  StringGrid1->setColumnWidth(1, 162);
  StringGrid1->verticalHeader()->setDefaultSectionSize(18);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->autoEditingOff = false;
  StringGrid1->Model()->SetEditableColumn(kColText, true);
  // The description of a row without a date cannot be edited.
  StringGrid1->Model()->editableCell = [this](int, int row) {
    return !StringGrid1->Data().Cell(kColDate, row).empty();
  };
  StringGrid1->click = [this] { StringGrid1Click(); };
  StringGrid1->mouseMove = [this](QPoint) { StringGrid1MouseMove(); };
  StringGrid1->doubleClick = [this] {
    // A double click opens the editor only while editing is on, which StringGrid1MouseMove decides
    // from the current cell.
    if (StringGrid1->Editing()) StringGrid1->edit(StringGrid1->currentIndex());
  };

  Label2 = new QLabel(QStringLiteral("Rok"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setRange(1, 9999);
  SetFieldWidth(SpinEdit1, 80, QStringLiteral("9999"));

  StringGrid2 = new QTableWidget(4, 3, this);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  StringGrid2->horizontalHeader()->hide();
  StringGrid2->verticalHeader()->hide();
  StringGrid2->horizontalHeader()->setDefaultSectionSize(84);
  StringGrid2->verticalHeader()->setDefaultSectionSize(19);
  StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  // No scroll bars are needed: the grid gets a fixed size below that holds all twelve months.
  StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  Label3 = new QLabel(QString::fromUtf8("Dzień"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Calendar1 = new QCalendarWidget(this);
  Calendar1->setObjectName(QStringLiteral("Calendar1"));
  Calendar1->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
  Calendar1->setFirstDayOfWeek(Qt::Sunday);
  // SpinEdit1 and StringGrid2 choose the year and month in place of the calendar's own navigation
  // bar.
  Calendar1->setNavigationBarVisible(false);
  Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // "niedz." is wider than a seventh of the calendar at the dialog's font: the day names a point
  // smaller fit whole.
  QTextCharFormat dayNames = Calendar1->headerTextFormat();
  dayNames.setFontPointSize(font().pointSizeF() - 1);
  Calendar1->setHeaderTextFormat(dayNames);
  Calendar1->setMinimumSize(Calendar1->minimumSizeHint().expandedTo(QSize(254, 154)));

  Label1 = new QLabel(QString::fromUtf8("Nazwa tablicy świąt"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(64);
  SetFieldWidth(Edit1, 200);
  Label1->setBuddy(Edit1);

  BitBtn3 = Button(this, "BitBtn3", "&Dodaj", 73);
  BitBtn4 = Button(this, "BitBtn4", "&Usuń", 73);
  BitBtn5 = Button(this, "BitBtn5", "&Sortuj", 73);
  BitBtn1 = Button(this, "BitBtn1", "&OK", 75);
  BitBtn2 = Button(this, "BitBtn2", "&Anuluj", 75);

  // The holidays on the left; the year, its months and the month's days on the right; the
  // table's name and the buttons under them.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  top->addWidget(StringGrid1, 1);
  auto* side = new QVBoxLayout;
  side->setContentsMargins(14, 8, 10, 0);
  side->setSpacing(2);
  side->addWidget(Label2);
  side->addWidget(SpinEdit1, 0, Qt::AlignLeft);
  side->addSpacing(6);
  side->addWidget(StringGrid2);
  side->addSpacing(6);
  side->addWidget(Label3);
  side->addWidget(Calendar1, 1);
  top->addLayout(side);
  form->addLayout(top, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 10, 9, 10);
  bottom->setSpacing(4);
  auto* name = new QVBoxLayout;
  name->setSpacing(2);
  name->addWidget(Label1);
  name->addWidget(Edit1);
  bottom->addLayout(name);
  bottom->addSpacing(10);
  for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5}) bottom->addWidget(b, 0, Qt::AlignBottom);
  bottom->addSpacing(7);
  for (QPushButton* b : {BitBtn1, BitBtn2}) bottom->addWidget(b, 0, Qt::AlignBottom);
  bottom->addStretch(1);
  form->addLayout(bottom);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Dodaj1 = PopupMenu1->addAction(QStringLiteral("&Dodaj"));
  Dodaj1->setObjectName(QStringLiteral("Dodaj1"));
  Usun1 = PopupMenu1->addAction(QString::fromUtf8("&Usuń"));
  Usun1->setObjectName(QStringLiteral("Usun1"));
  StringGrid1->contextMenu = [this](QPoint global) { PopupMenu1->popup(global); };

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(Dodaj1, &QAction::triggered, this, [this] { BitBtn3Click(); });
  connect(Usun1, &QAction::triggered, this, [this] { BitBtn4Click(); });
  // This signal also comes when code sets the value, which is why SetPickerDate blocks it.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int y) { SpinEdit1Change(y); });
  connect(StringGrid2, &QTableWidget::cellClicked, this,
          [this](int r, int c) { StringGrid2Click(r, c); });
  // Has to run before the widths are worked out: the headings measured below are read from the
  // grid's row 0, which FormCreate fills.
  FormCreate();
  // The two columns of the design's 162 pixels, or wider where a heading needs it.
  const QFontMetrics hm(StringGrid1->horizontalHeader()->font());
  const int headMargin = 2 * StringGrid1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, StringGrid1);
  for (int c : {kColDate, kColText})
    StringGrid1->setColumnWidth(c, std::max(162, hm.horizontalAdvance(StringGrid1->Cells(c, 0)) + headMargin));
  // Keeps the 22 pixels that 346 leaves beyond two columns of 162. If the description column grows
  // to 180, the minimum becomes 22 + 162 + 180 = 364.
  StringGrid1->setMinimumWidth(346 - 2 * 162 + StringGrid1->columnWidth(kColDate) + StringGrid1->columnWidth(kColText));
  // The months: three columns of the design's 84 pixels or the widest name, four rows of 19 or
  // the font's line, the grid as large as they are.
  const QFontMetrics fm(StringGrid2->font());
  int monthW = 84;
  for (int m = 1; m <= 12; ++m) monthW = std::max(monthW, fm.horizontalAdvance(Qs(LongMonthName(m))) + 8);
  const int rowH = std::max(19, fm.height() + 3);
  StringGrid2->horizontalHeader()->setDefaultSectionSize(monthW);
  StringGrid2->verticalHeader()->setDefaultSectionSize(rowH);
  const int frame = 2 * StringGrid2->frameWidth();
  // The frame is counted on both sides. Columns of 84, rows of 19 and a frame 1 wide give 254 by
  // 78.
  StringGrid2->setFixedSize(3 * monthW + frame, 4 * rowH + frame);
  FixFormSize(this, QSize(624, 400));
}

void TRozSwie::FormCreate() {
  StringGrid1->SetCells(kColDate, 0, QStringLiteral("Data ( rrrr-mm-dd )"));
  StringGrid1->SetCells(kColText, 0, QString::fromUtf8("Opis święta"));
  for (int m = 1; m <= 12; ++m) {
    auto* item = new QTableWidgetItem(Qs(LongMonthName(m)));
    // Months run left to right, three to a row: August gives 7 / 3 = 2 and 7 % 3 = 1, so row 2,
    // column 1. StringGrid2Click reverses this and ShowPickerMonth repeats it, so all three must
    // agree. The table takes ownership of the item.
    StringGrid2->setItem((m - 1) / 3, (m - 1) % 3, item);
  }
  SetPickerDate(std::trunc(Now()));
}

// ---- the picker ------------------------------------------------------------------------------

TDateTime TRozSwie::PickerDate() const { return FromQDate(Calendar1->selectedDate()); }

// Brings all three parts of the picker to one day. The day must be one that DecodeDateTime can
// split; its time of day is dropped.
void TRozSwie::SetPickerDate(TDateTime day) {
  const QDate d = ToQDate(day);
  Calendar1->setCurrentPage(d.year(), d.month());
  Calendar1->setSelectedDate(d);
  // Without the block a changed year would run SpinEdit1Change, which would select the day a
  // second time.
  const QSignalBlocker block(SpinEdit1);
  SpinEdit1->setValue(d.year());
  ShowPickerMonth(d.month());
}

void TRozSwie::ShowPickerMonth(int month) {
  // Moving the current cell does not emit cellClicked, so StringGrid2Click is not run from here.
  StringGrid2->setCurrentCell((month - 1) / 3, (month - 1) % 3);
}

void TRozSwie::SpinEdit1Change(int year) {
  const QDate cur = Calendar1->selectedDate();
  // A day that the month of the new year lacks (29 February) becomes its last day.
  const QDate first(year, cur.month(), 1);
  // From 29 February 2024 to 2023, min(29, 28) gives the 28th. The month stays, so StringGrid2
  // needs no update.
  const QDate d(year, cur.month(), std::min(cur.day(), first.daysInMonth()));
  Calendar1->setCurrentPage(year, cur.month());
  Calendar1->setSelectedDate(d);
}

void TRozSwie::StringGrid2Click(int row, int col) {
  // Row 2, column 1 gives 3 * 2 + 1 + 1 = 8, August.
  const int month = 3 * row + col + 1;
  const QDate cur = Calendar1->selectedDate();
  const QDate first(cur.year(), month, 1);
  // The day is held within the new month: 31 March with April clicked becomes 30 April. The year
  // stays, so SpinEdit1 is left alone.
  const QDate d(cur.year(), month, std::min(cur.day(), first.daysInMonth()));
  Calendar1->setCurrentPage(cur.year(), month);
  Calendar1->setSelectedDate(d);
}

// Clicking a date shows it in the picker. Text that DateFromText rejects, such as an empty cell,
// leaves the picker as it was.
void TRozSwie::StringGrid1Click() {
  const int row = StringGrid1->Row();
  if (StringGrid1->Col() != kColDate) return;
  TDateTime day = 0;
  if (!DateFromText(StringGrid1->Cells(kColDate, row), day)) return;
  SetPickerDate(day);
}

void TRozSwie::StringGrid1MouseMove() {
  // The description is typed in place: editing is on while the current cell is a description
  // of a row that has a date.
  const int row = StringGrid1->Row();
  const bool on = StringGrid1->Col() == kColText &&
                  !StringGrid1->Data().Cell(kColDate, row).empty();
  // Mouse moves come in quick succession, so the grid is told only when the state really changes.
  if (on != StringGrid1->Editing()) StringGrid1->SetEditing(on);
}

// ---- dates as text ---------------------------------------------------------------------------

QString TRozSwie::DateText(TDateTime day) {
  // An unshowable day becomes empty text, and the rest of the dialog treats a row with an empty
  // date as undated.
  if (!ShowableDay(day)) return {};
  return Qs(FormatDateYMonD(std::trunc(day)));
}

// Works in two steps, splitting the text into numbers and then encoding them; either can fail. The
// result in day counts only when true is returned.
bool TRozSwie::DateFromText(const QString& text, TDateTime& day) {
  std::uint16_t y = 0, m = 0, d = 0;
  if (!ParseDateYMonD(Ss(text), y, m, d)) return false;
  DateParts p;
  p.year = y;
  p.month = m;
  p.day = d;
  return EncodeDateTime(p, day);
}

// ---- commands --------------------------------------------------------------------------------

void TRozSwie::BitBtn3Click() {
  const TGridCells& c = StringGrid1->Data();
  // A last row without a date is reused, keeping its description, so the limit is checked only
  // when a row has to be added.
  if (!c.Cell(kColDate, c.EntryRows()).empty()) {
    if (c.EntryRows() >= kHolidayLimit) {
      ShowEditorError(QString::fromUtf8("Maksymalna ilość świąt wynosi 256 i została przekroczona."));
      return;
    }
    StringGrid1->Change([](TGridCells& cells) { cells.AppendRow(); });
  }
  // The count is read again because AppendRow may have changed it. With headings in row 0, it is
  // also the index of the last entry.
  const int last = StringGrid1->Data().EntryRows();
  StringGrid1->SetCells(kColDate, last, DateText(PickerDate()));
  StringGrid1->SetCurrent(kColDate, last);
}

void TRozSwie::BitBtn4Click() {
  const int row = StringGrid1->Row();
  StringGrid1->Change([row](TGridCells& c) { c.RemoveRows(row, row); });
}

// The result can be dropped because SortHolidays shows its own error message.
void TRozSwie::BitBtn5Click() { (void)SortHolidays(); }

// Gathers the dated rows in grid order, skipping undated ones. One date that cannot be parsed
// fails the whole call and leaves out with just the rows before it, so callers must not use it
// after false.
bool TRozSwie::CollectDated(std::vector<Row>& out) const {
  const TGridCells& c = StringGrid1->Data();
  out.clear();
  for (int r = 1; r <= c.EntryRows(); ++r) {
    const std::string& date = c.Cell(kColDate, r);
    if (date.empty()) continue;
    TDateTime day = 0;
    if (!DateFromText(Qs(date), day)) return false;
    out.push_back(Row{day, c.Cell(kColText, r)});
  }
  return true;
}

bool TRozSwie::SortHolidays() {
  BusyCursor busy;
  std::vector<Row> dated;
  // Parsing everything first means a bad date leaves the grid untouched.
  if (!CollectDated(dated)) {
    ShowEditorError(Qs(kSortErrorText));
    return false;
  }
  // Stable, so holidays sharing a date keep their order in the grid; duplicates are not removed.
  std::stable_sort(dated.begin(), dated.end(),
                   [](const Row& a, const Row& b) { return a.day < b.day; });
  // Rows without a date are no holidays: they keep their descriptions after the dated ones.
  std::vector<std::string> undated;
  // The undated descriptions must be copied out before Change, which overwrites rows from 1 up.
  const TGridCells& c = StringGrid1->Data();
  for (int r = 1; r <= c.EntryRows(); ++r)
    if (c.Cell(kColDate, r).empty()) undated.push_back(c.Cell(kColText, r));
  // Each entry row is in exactly one of the two lists, so together they refill the same number of
  // rows: three dated and two undated fill rows 1 to 5.
  StringGrid1->Change([&](TGridCells& cells) {
    int r = 1;
    for (const Row& h : dated) {
      cells.SetCell(kColDate, r, Ss(DateText(h.day)));
      // The description as it will be stored: 25 characters of the file's code page.
      ShortString<25> s;
      (void)s.Set(h.text);
      // Reading back from s shows the user any shortening. Undated descriptions below stay whole,
      // since they are not saved.
      cells.SetCell(kColText, r++, s.Get());
    }
    for (const std::string& t : undated) {
      cells.SetCell(kColDate, r, std::string());
      cells.SetCell(kColText, r++, t);
    }
  });
  return true;
}

// Sorting first puts the records in date order and cuts the descriptions in the grid. If a date
// cannot be parsed, SortHolidays reports it and CollectDated then fails on the same row, so no
// second message is needed here.
bool TRozSwie::SaveHolidayTable(const std::string& name) {
  (void)SortHolidays();
  std::vector<Row> dated;
  if (!CollectDated(dated)) return false;
  HolidayTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  (void)t.Header.NazwaPliku.Set(name);
  for (const Row& h : dated) {
    TSwietoRec e;
    // Clearing the record first leaves zeros in the bytes that the two assignments do not write,
    // instead of leftover memory.
    std::memset(&e, 0, sizeof e);
    e.Data = h.day;
    (void)e.Opis.Set(h.text);
    t.Entries.push_back(e);
  }
  const std::vector<std::uint8_t> image = EncodeHolidayTable(t);
  // An empty image means there is nothing to write, so the function returns before WriteTableFile
  // is called.
  if (image.empty()) return false;
  return WriteTableFile(name, kExt, image.data(), image.size()) > 0;
}

void TRozSwie::ClearGrid() {
  StringGrid1->Change([](TGridCells& c) { c.Clear(); });
}

// Clears the grid before reading, so after either error it holds no rows of an earlier table and
// Edit1 keeps its text.
void TRozSwie::LoadHolidayTable(const std::string& name) {
  ClearGrid();
  const std::string file = TableFileName(name, kExt);
  const QString shown = Qs(file.empty() ? name + kExt : file);
  std::vector<std::uint8_t> buf(kHolidayFileSize);
  // A name that yields no file name skips the read and takes the same error path as a failed one.
  const std::int64_t n = file.empty() ? -1 : ReadTableFile(name, kExt, buf.data(), buf.size());
  if (n < 0) {
    ShowEditorError(Qs(kReadErrorText) + shown);
    return;
  }
  int count = 0;
  if (!ReadListHeader(buf.data(), static_cast<std::size_t>(n), TableKind::Holiday, &count)) {
    ShowEditorError(Qs(kFormatErrorText) + shown);
    return;
  }
  StringGrid1->Change([&](TGridCells& c) {
    // A table with no entries still gets one blank row, which BitBtn3Click fills with the first
    // date.
    c.SetEntryRows(std::max(count, 1));
    for (int i = 0; i < count; ++i) {
      TSwietoRec e;
      // Records follow the header back to back, so i = 2 starts two record sizes after it. Copying
      // avoids reading a TSwietoRec in place, where the byte buffer may not be aligned for it.
      std::memcpy(&e, buf.data() + kTableHeaderSize + kHolidayRecSize * static_cast<std::size_t>(i),
                  sizeof e);
      // Record i goes to row i + 1, below the headings. A stored date outside the showable range
      // appears empty, so that row is not written at the next save.
      c.SetCell(kColDate, i + 1, Ss(DateText(e.Data)));
      c.SetCell(kColText, i + 1, e.Opis.Get());
    }
  });
  // The name is not empty here, as that case ended in the read error above. "ABC.SWX" is shown as
  // "ABC".
  Edit1->setText(Qs(file.substr(0, file.size() - 4)));
}

void TRozSwie::PrepareNew() {
  PrepareTableName(Edit1, false);
  ClearGrid();
  ShowEditorInfo(QString::fromUtf8("Proszę podać nazwę tablicy świąt."));
  Edit1->setFocus();
}

void TRozSwie::PrepareEdit(const QString& NazwaTablicy) {
  PrepareTableName(Edit1, true);
  LoadHolidayTable(Ss(NazwaTablicy));
}

// Returns the dialog code: Accepted after a successful save, Rejected when the user cancels or
// closes the window.
int TRozSwie::NowaTablica() {
  PrepareNew();
  return exec();
}

// The dialog opens even if the table could not be read; the user then sees the error first and a
// cleared grid after it.
int TRozSwie::EdycjaTablicy(const QString& NazwaTablicy) {
  PrepareEdit(NazwaTablicy);
  return exec();
}

void TRozSwie::BitBtn1Click() {
  const auto save = [this](const std::string& name) { return SaveHolidayTable(name); };
  // When saving fails the dialog stays open with its rows, so the user can correct them and try
  // again.
  if (SaveNamedTable(Edit1, "Proszę podać nazwę tablicy świąt.", save)) accept();
}

// Edits live only in the grid until SaveHolidayTable runs, so closing here leaves the file as it
// was.
void TRozSwie::BitBtn2Click() { reject(); }

}  // namespace orv
