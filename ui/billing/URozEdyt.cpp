/*
 * Edits a table of number prefixes in a grid, one entry per row. Load turns a file's records into
 * rows through EntryToRow, and Image turns the rows back into file bytes through RowToEntry;
 * sorting passes through both. Enter leads the user from column to column, with two columns filled
 * from picker dialogs and a short timer opening the next cell for typing. The two digit columns
 * are held to the same rule when typed, when pasted and when read back.
 */
#include "ui/billing/URozEdyt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/billing/UBillingNames.h"
#include "ui/billing/URozAttr.h"
#include "ui/billing/URozTary.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {

// The numbers follow the order of the column list given to the base class. Column 0, the row
// number, has no constant as it is never edited.
constexpr int kColPrefix = 1, kColName = 2, kColTariff = 3, kColAttribute = 4, kColMin = 5,
              kColMax = 6;

// Plain ASCII digits only; QChar::isDigit would also take digits of other scripts.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// Passes an empty text and one or two digits, so "" and "07" are fine while "100" and "-1" are
// not. The limit keeps the number at 99 or less, which fits the record's byte.
bool IsDigitCellText(std::string_view text) {
  if (text.size() > 2) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TRozEdyt::TRozEdyt(QWidget* owner)
    : TTableGridForm(owner, Setup{"RozEdyt",
                                  "Edytor tablicy prefiksów",
                                  "Nazwa tablicy prefiksów",
                                  "Proszę podać nazwę tablicy prefiksów.",
                                  ".PRX",
                                  "Maksymalna ilość prefiksów wynosi 4000 i została przekroczona.",
                                  kRowLimit,
                                  {{"Nr P.", 48},
                                   {"Prefiks", 128},
                                   {"Nazwa kierunku", 128},
                                   {"Numer taryfy", 78},
                                   {"Atrybut", 96},
                                   {"Min Cyfr", 54},
                                   {"Max Cyfr", 54}},
                                  "test1",
                                  "Usun1",
                                  "Usuń",
                                  QSize(626, 433)}) {
  // The tariff and attribute columns are left out: they hold names that come from the pickers.
  for (int c : {kColPrefix, kColName, kColMin, kColMax})
    StringGrid1->Model()->SetEditableColumn(c, true);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // One start opens one cell. The delay lets the key that moved the column be finished before the
  // editor appears.
  Timer1->setSingleShot(true);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  StringGrid1->keyPress = [this](QChar k) { return StringGrid1KeyPress(k); };
  StringGrid1->doubleClick = [this] { StringGrid1DblClick(); };
}

// ---- keys and pickers ------------------------------------------------------------------------

bool TRozEdyt::StringGrid1KeyPress(QChar key) {
  // Returning true swallows the key, false lets it through to the cell. The cell's text is the one
  // before this key.
  const int col = StringGrid1->Col();
  const QString cell = StringGrid1->Cells(col, StringGrid1->Row());
  const bool enter = key == QLatin1Char('\r');
  const bool backspace = key == QLatin1Char('\b');
  switch (col) {
    case kColPrefix:
      // Backspace is let through before the length is tested, or a full cell could not be
      // shortened.
      if (backspace) return false;
      if (enter) {
        StringGrid1->SetCol(kColName);
        Timer1->start();
        return true;
      }
      // A cell of 15 characters takes one more; at 16 a further key is swallowed.
      return cell.size() >= 16;
    case kColName:
      if (backspace) return false;
      if (enter) {
        // No timer here, since the tariff cell is not typed into. The next key opens its picker.
        StringGrid1->SetCol(kColTariff);
        return true;
      }
      return cell.size() >= 16;
    case kColTariff:
      StringGrid1DblClick();
      return true;
    case kColAttribute:
      StringGrid1DblClick();
      // The picker's handler has moved on to the Min column, which is typed into, so the timer
      // opens it.
      Timer1->start();
      return true;
    case kColMin:
    case kColMax:
      if (backspace) return false;
      if (enter) {
        if (col == kColMin) {
          StringGrid1->SetCol(kColMax);
        } else {
          // Enter in the last column hands over to BitBtn3Click. The timer then opens whichever
          // cell is current after it.
          BitBtn3Click();
        }
        Timer1->start();
        return true;
      }
      // Comes after Enter and backspace, which are no digits and would be swallowed here.
      if (!IsDigit(key)) return true;
      return cell.size() >= 2;
    default: return true;
  }
}

void TRozEdyt::Timer1Timer() {
  Timer1->stop();
  StringGrid1->EditCurrent();
}

// Opens the cell for typing or runs the picker of its column. Column and row are read before the
// modal picker starts, so the choice goes into the cell it was opened for.
void TRozEdyt::StringGrid1DblClick() {
  const int col = StringGrid1->Col();
  const int row = StringGrid1->Row();
  switch (col) {
    case kColPrefix:
    case kColName:
    case kColMin:
    case kColMax: StringGrid1->EditCurrent(); break;
    case kColTariff: {
      auto picker = std::make_unique<TRozTary>(this);
      picker->Edycja(StringGrid1->Cells(col, row), PozX, PozY);
      picker->exec();
      // The outcome of exec is not looked at: the cell is rewritten from Rezultat however the
      // picker was closed. The remainder keeps the index inside the name list.
      StringGrid1->SetCells(col, row, Qs(TariffNames()[picker->Rezultat() % kTariffNameCount]));
      StringGrid1->SetCol(kColAttribute);
      break;
    }
    case kColAttribute: {
      auto picker = std::make_unique<TRozAttr>(this);
      picker->Edycja(StringGrid1->Cells(col, row), PozX, PozY);
      picker->exec();
      StringGrid1->SetCells(col, row, Qs(AttributeNames[picker->Rezultat() % kAttributeCount]));
      // Only moves the column. When a key led here, StringGrid1KeyPress starts the timer that
      // opens the cell.
      StringGrid1->SetCol(kColMin);
      break;
    }
    default: break;
  }
}

bool TRozEdyt::AcceptsPaste(int col, std::string_view text) const {
  // A digit column takes from the clipboard only what could have been typed into it.
  if (col == kColMin || col == kColMax) return IsDigitCellText(text);
  return true;
}

// ---- rows and entries ------------------------------------------------------------------------

bool TRozEdyt::RowToEntry(int row, TPrefiksRec& e) const {
  const TGridCells& c = StringGrid1->Data();
  // Clears the whole record first, so that no byte left unset carries stray data.
  std::memset(&e, 0, sizeof e);
  (void)e.Prefiks.Set(c.Cell(kColPrefix, row));
  (void)e.Kierunek.Set(c.Cell(kColName, row));
  e.Taryfa = static_cast<std::uint8_t>(TariffIndex(c.Cell(kColTariff, row)));
  e.Atrybut = static_cast<std::uint8_t>(AttributeIndex(c.Cell(kColAttribute, row)));
  const std::string& mn = c.Cell(kColMin, row);
  const std::string& mx = c.Cell(kColMax, row);
  // On false the record is only partly filled, and both callers give up on it.
  if (!IsDigitCellText(mn) || !IsDigitCellText(mx)) return false;
  e.MinCyfr = static_cast<std::uint8_t>(ReadLeadingInteger(mn));
  e.MaxCyfr = static_cast<std::uint8_t>(ReadLeadingInteger(mx));
  return true;
}

// The reverse of RowToEntry. It writes straight to the grid's data, so both callers run it inside
// StringGrid1->Change.
void TRozEdyt::EntryToRow(const TPrefiksRec& e, int row) {
  TGridCells& c = StringGrid1->Data();
  c.SetCell(kColPrefix, row, e.Prefiks.Get());
  c.SetCell(kColName, row, e.Kierunek.Get());
  c.SetCell(kColTariff, row, TariffNames()[e.Taryfa % kTariffNameCount]);
  // The engine takes the tariff number mod 64; an attribute above 15 has no name and shows as 0.
  c.SetCell(kColAttribute, row, AttributeNames[e.Atrybut < kAttributeCount ? e.Atrybut : 0]);
  // Zero means no number given and is shown as an empty cell.
  c.SetCell(kColMin, row, e.MinCyfr ? std::to_string(e.MinCyfr) : std::string());
  c.SetCell(kColMax, row, e.MaxCyfr ? std::to_string(e.MaxCyfr) : std::string());
}

// All rows are read before any is written back, so a row that cannot be read leaves the grid as it
// was.
bool TRozEdyt::SortPrefixes() {
  BusyCursor busy;
  const int n = StringGrid1->Data().EntryRows();
  std::vector<TPrefiksRec> entries(static_cast<std::size_t>(n));
  for (int r = 1; r <= n; ++r) {
    if (!RowToEntry(r, entries[static_cast<std::size_t>(r - 1)])) {
      ShowEditorError(Qs(kSortErrorText));
      return false;
    }
  }
  // Entries that compare equal keep their order, so sorting a sorted table changes nothing.
  std::stable_sort(entries.begin(), entries.end(), [](const TPrefiksRec& a, const TPrefiksRec& b) {
    return ComparePrefix(a.Prefiks.Raw(), b.Prefiks.Raw()) > 0;
  });
  StringGrid1->Change([&](TGridCells&) {
    for (int r = 1; r <= n; ++r) EntryToRow(entries[static_cast<std::size_t>(r - 1)], r);
  });
  return true;
}

// Builds the file's bytes from the grid. An empty result means that a row was refused; there is no
// partial image.
std::vector<std::uint8_t> TRozEdyt::Image(const std::string& tableName) {
  PrefixTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  (void)t.Header.NazwaPliku.Set(tableName);
  const TGridCells& c = StringGrid1->Data();
  for (int r = 1; r <= c.EntryRows(); ++r) {
    // A row without a prefix is no entry: saved, its empty prefix would take every number that
    // no other prefix takes (the empty row the grid always keeps last among them).
    if (c.Cell(kColPrefix, r).empty()) continue;
    TPrefiksRec e;
    if (!RowToEntry(r, e)) return {};
    t.Entries.push_back(e);
  }
  return EncodePrefixTable(t);
}

bool TRozEdyt::Load(const std::uint8_t* data, std::size_t size) {
  int count = 0;
  // A refused header returns before the grid is touched, so the rows shown until then stay.
  if (!ReadListHeader(data, size, TableKind::Prefix, &count)) return false;
  StringGrid1->Change([&](TGridCells& c) {
    c.Clear();
    // A table without entries still gets one empty row to type into.
    c.SetEntryRows(std::max(count, 1));
    for (int i = 0; i < count; ++i) {
      TPrefiksRec e;
      // Entry i goes to grid row i + 1, below the titles. The size is not tested again here, so
      // the count from ReadListHeader must be covered by the data.
      std::memcpy(&e, data + kTableHeaderSize + kPrefixRecSize * static_cast<std::size_t>(i), sizeof e);
      EntryToRow(e, i + 1);
    }
  });
  return true;
}

}  // namespace orv
