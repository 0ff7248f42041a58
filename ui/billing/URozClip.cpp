/*
 * Edits a CLIP table as text cells in a grid and converts the rows to TClipRec records for sorting
 * and saving. RowToEntry and EntryToRow are the two halves of that conversion; Image, Load and
 * SortClipEntries work through them. Column 0 holds the row number, so entry i of a file or vector
 * sits in grid row i + 1. Key presses and double-clicks are routed here by column, and the
 * attribute column opens a TRozAttr picker.
 */
#include "ui/billing/URozClip.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/billing/UBillingNames.h"
#include "ui/billing/URozAttr.h"
#include "ui/billing/UTableFiles.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/PlText.h"

namespace orv {

namespace {
constexpr int kColNumber = 1, kColName = 2, kColAttribute = 3;
}

TRozClip::TRozClip(QWidget* owner)
    : TTableGridForm(owner, Setup{"RozClip",
                                  "Edytor tablicy CLIP",
                                  "Nazwa tablicy CLIP",
                                  "Proszę podać nazwę tablicy CLIP.",
                                  ".CLI",
                                  "Maksymalna ilość numerów CLIP wynosi 2047 i została przekroczona.",
                                  kRowLimit,
                                  {{"Nr P.", 48}, {"Prefiks", 200}, {"Nazwa kierunku", 200}, {"Atrybut", 140}},
                                  "Kopiuj1",
                                  "Usu1",
                                  "&Usuń",
                                  QSize(612, 433)}) {
  QFont bold = StringGrid1->font();
  bold.setBold(true);
  StringGrid1->setFont(bold);
  FitColumns();
  StringGrid1->Model()->SetEditableColumn(kColNumber, true);
  StringGrid1->Model()->SetEditableColumn(kColName, true);
  StringGrid1->keyPress = [this](QChar k) { return StringGrid1KeyPress(k); };
  StringGrid1->doubleClick = [this] { StringGrid1DblClick(); };
}

bool TRozClip::StringGrid1KeyPress(QChar key) {
  const int col = StringGrid1->Col();
  const QString cell = StringGrid1->Cells(col, StringGrid1->Row());
  const bool enter = key == QLatin1Char('\r');
  switch (col) {
    case kColNumber:
    case kColName:
      // Returning true swallows the key and false lets it through to the cell. Backspace has to
      // pass before the length test, or a full cell of 16 characters could not be shortened.
      if (key == QLatin1Char('\b')) return false;
      if (enter) {
        StringGrid1->SetCol(col + 1);
        return true;
      }
      return cell.size() >= 16;
    case kColAttribute:
      // Whatever key is pressed on the attribute opens the picker. Enter then goes on to
      // BitBtn3Click, so a table can be typed row after row from the keyboard.
      StringGrid1DblClick();
      if (enter) BitBtn3Click();
      return true;
    default: return true;
  }
}

void TRozClip::StringGrid1DblClick() {
  const int col = StringGrid1->Col();
  const int row = StringGrid1->Row();
  if (col == kColNumber || col == kColName) {
    StringGrid1->EditCurrent();
  } else if (col == kColAttribute) {
    auto picker = std::make_unique<TRozAttr>(this);
    picker->Edycja(StringGrid1->Cells(col, row), PozX, PozY);
    picker->exec();
    // The cell is written even when the picker is closed without a choice. It then gets back the
    // preselected name, or entry 0 if its text was no attribute name. The remainder keeps the
    // index inside the table.
    StringGrid1->SetCells(col, row, Qs(AttributeNames[picker->Rezultat() % kAttributeCount]));
  }
}

// Turns the order of ComparePrefix round, so that the sort puts the greater number first: "0601",
// "060", "06", then the empty prefix. A longer prefix thus stands before the shorter one it begins
// with.
int TRozClip::CompareClipEntries(const TClipRec& a, const TClipRec& b) {
  const int c = ComparePrefix(a.Numer.Raw(), b.Numer.Raw());
  return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

void TRozClip::RowToEntry(int row, TClipRec& e) const {
  const TGridCells& c = StringGrid1->Data();
  // Clear the whole record first, so that bytes the setters leave alone are zero and not
  // leftovers.
  std::memset(&e, 0, sizeof e);
  (void)e.Numer.Set(c.Cell(kColNumber, row));
  (void)e.Nazwa.Set(c.Cell(kColName, row));
  e.Atrybut = static_cast<std::uint8_t>(AttributeIndex(c.Cell(kColAttribute, row)));
}

void TRozClip::EntryToRow(const TClipRec& e, int row) {
  TGridCells& c = StringGrid1->Data();
  c.SetCell(kColNumber, row, e.Numer.Get());
  c.SetCell(kColName, row, e.Nazwa.Get());
  // A damaged attribute above 15 shows as entry 0, as any text that is no name would.
  c.SetCell(kColAttribute, row, AttributeNames[e.Atrybut < kAttributeCount ? e.Atrybut : 0]);
}

bool TRozClip::SortClipEntries() {
  BusyCursor busy;
  const int n = StringGrid1->Data().EntryRows();
  std::vector<TClipRec> entries(static_cast<std::size_t>(n));
  for (int r = 1; r <= n; ++r) RowToEntry(r, entries[static_cast<std::size_t>(r - 1)]);
  // Entries with equal numbers keep their grid order because the sort is stable. The rows pass
  // through TClipRec, so an attribute text that is no name comes back as the name of entry 0.
  std::stable_sort(entries.begin(), entries.end(), [](const TClipRec& a, const TClipRec& b) {
    return CompareClipEntries(a, b) < 0;
  });
  StringGrid1->Change([&](TGridCells&) {
    for (int r = 1; r <= n; ++r) EntryToRow(entries[static_cast<std::size_t>(r - 1)], r);
  });
  return true;
}

std::vector<std::uint8_t> TRozClip::Image(const std::string& tableName) {
  ClipTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  (void)t.Header.NazwaPliku.Set(tableName);
  const int n = StringGrid1->Data().EntryRows();
  t.Entries.resize(static_cast<std::size_t>(n));
  for (int r = 1; r <= n; ++r) RowToEntry(r, t.Entries[static_cast<std::size_t>(r - 1)]);
  return EncodeClipTable(t);
}

bool TRozClip::Load(const std::uint8_t* data, std::size_t size) {
  int count = 0;
  if (!ReadListHeader(data, size, TableKind::Clip, &count)) return false;
  StringGrid1->Change([&](TGridCells& c) {
    c.Clear();
    // A table without entries still gets one blank row to type in.
    c.SetEntryRows(std::max(count, 1));
    for (int i = 0; i < count; ++i) {
      TClipRec e;
      // Records are copied out byte by byte because data need not be aligned for TClipRec. Nothing
      // here compares the offset with size, so count must already fit the bytes present.
      std::memcpy(&e, data + kTableHeaderSize + kClipRecSize * static_cast<std::size_t>(i), sizeof e);
      EntryToRow(e, i + 1);
    }
  });
  return true;
}

}  // namespace orv
