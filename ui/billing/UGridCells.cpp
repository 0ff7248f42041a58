/*
 * Holds a table as a header row and a vector of entry rows, and carries out the range edits on it.
 * Cell and SetCell check the bounds and map grid row r to rows_[r - 1]; copying, emptying and
 * pasting go through them. The range functions expect an ordered rectangle, which ClampSelection
 * produces. A paste runs in two steps: SplitPasteText cuts the text into fields, then ApplyPaste
 * picks its mode through PasteModeFor and writes them. At least one entry row exists at any time.
 */
#include "ui/billing/UGridCells.h"

#include <algorithm>

namespace orv {

namespace {
// Cell returns a reference, so an out-of-range read needs an object that outlives the call.
const std::string kEmpty;
}

// At least two columns, so that there is a data column beside the row numbers. header_ takes its
// size from columns_, which must therefore stay declared before it.
TGridCells::TGridCells(int columns)
    : columns_(std::max(columns, 2)), header_(static_cast<std::size_t>(columns_)) {
  Clear();
}

// The reference may dangle once rows are added or removed; copy the text if it is needed longer.
const std::string& TGridCells::Cell(int col, int row) const {
  if (col < 0 || col >= columns_ || row < 0 || row > EntryRows()) return kEmpty;
  if (row == 0) return header_[static_cast<std::size_t>(col)];
  return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)];
}

void TGridCells::SetCell(int col, int row, std::string text) {
  if (col < 0 || col >= columns_ || row < 0 || row > EntryRows()) return;
  if (row == 0)
    header_[static_cast<std::size_t>(col)] = std::move(text);
  else
    rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)] = std::move(text);
}

void TGridCells::SetEntryRows(int n) {
  rows_.resize(static_cast<std::size_t>(std::max(n, 1)),
               std::vector<std::string>(static_cast<std::size_t>(columns_)));
}

void TGridCells::AppendRow() { rows_.emplace_back(static_cast<std::size_t>(columns_)); }

// Drops the entries but leaves the header texts.
void TGridCells::Clear() {
  rows_.clear();
  AppendRow();
}

void TGridCells::RemoveRows(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, EntryRows());
  if (top > bottom) return;
  // From bounds that are 1-based and inclusive to a half-open range: top 2, bottom 3 erases the
  // indexes 1 and 2.
  rows_.erase(rows_.begin() + (top - 1), rows_.begin() + bottom);
  if (rows_.empty()) AppendRow();
}

void TGridCells::Renumber() {
  for (int r = 1; r <= EntryRows(); ++r) SetCell(0, r, std::to_string(r));
}

// Ordering comes first, and clamping keeps it. A selection outside the grid shrinks to the nearest
// edge: rows 8..9 of a 3-row grid become 3..3. firstCol must not exceed the last column, as
// std::clamp needs ordered limits.
GridRect ClampSelection(const TGridCells& cells, GridRect r, int firstCol) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  const int lastCol = cells.ColCount() - 1;
  const int lastRow = cells.EntryRows();
  r.left = std::clamp(r.left, firstCol, lastCol);
  r.right = std::clamp(r.right, firstCol, lastCol);
  r.top = std::clamp(r.top, 1, lastRow);
  r.bottom = std::clamp(r.bottom, 1, lastRow);
  return r;
}

// A left bound of 0, the row number column, counts as well.
bool SpansAllColumns(const TGridCells& cells, const GridRect& r) {
  return r.left <= 1 && r.right >= cells.ColCount() - 1;
}

std::string CopyText(const TGridCells& cells, const GridRect& r) {
  std::string out;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      if (col > r.left) out += '\t';
      out += cells.Cell(col, row);
    }
    out += "\r\n";
  }
  return out;
}

void ClearRange(TGridCells& cells, const GridRect& r) {
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) cells.SetCell(col, row, std::string());
  if (SpansAllColumns(cells, r)) cells.RemoveRows(r.top, r.bottom);
}

PasteLines SplitPasteText(std::string_view text, std::size_t maxLines, std::size_t maxFields) {
  PasteLines lines;
  const std::size_t firstLf = text.find('\n');
  if (firstLf == std::string_view::npos) return lines;
  const std::string_view first = text.substr(0, firstLf);
  const std::size_t fields =
      static_cast<std::size_t>(std::count(first.begin(), first.end(), '\t')) + 1;
  // fields decides which field takes the rest of a line, keep only how many are returned. With
  // three fields and maxFields 2, "a, b, c" separated by TABs gives a and b; c is dropped, not
  // joined to b.
  const std::size_t keep = std::min(fields, maxFields);

  std::size_t pos = 0;
  while (lines.size() < maxLines) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    std::string_view line = text.substr(pos, lf + 1 - pos);  // with its LF
    pos = lf + 1;
    // The end of the line less a closing CR LF; a bare LF is kept.
    std::string_view rest = line;
    if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\r\n") rest.remove_suffix(2);

    std::vector<std::string> out;
    std::size_t p = 0;
    for (std::size_t j = 0; j < fields && out.size() < keep; ++j) {
      // The last field takes all that is left, further TABs included.
      if (j + 1 == fields) {
        out.emplace_back(rest.substr(std::min(p, rest.size())));
        break;
      }
      const std::size_t tab = line.find('\t', p);
      if (tab == std::string_view::npos || tab >= rest.size()) {
        // No TAB left: this field is the rest of the line and the others are absent.
        out.emplace_back(rest.substr(std::min(p, rest.size())));
        break;
      }
      out.emplace_back(line.substr(p, tab - p));
      p = tab + 1;
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

// Looks only at the top row of the range; the key column may lie outside it.
PasteMode PasteModeFor(const TGridCells& cells, const GridRect& r, int keyColumn) {
  return r.top == cells.EntryRows() && cells.Cell(keyColumn, r.top).empty() ? PasteMode::Append
                                                                            : PasteMode::Overwrite;
}

void ApplyPaste(TGridCells& cells, const GridRect& r, const PasteLines& lines,
                const PasteRules& rules) {
  // Without an accept function every text is written. A refused field still uses up its column, so
  // the fields after it don't shift.
  const auto put = [&](int col, int row, const std::string& text) {
    if (!rules.accept || rules.accept(col, text)) cells.SetCell(col, row, text);
  };
  const int lastCol = cells.ColCount() - 1;
  // Decided once, before any row is added: the added rows would change which row is the last.
  if (PasteModeFor(cells, r, rules.keyColumn) == PasteMode::Append) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const int row = r.top + static_cast<int>(k);
      if (row > cells.EntryRows()) break;  // the grid is full: no row for this line
      const auto& fields = lines[k];
      for (std::size_t j = 0; j < fields.size(); ++j) {
        const int col = r.left + static_cast<int>(j);
        if (col > lastCol) break;
        put(col, row, fields[j]);
      }
      // Makes the row for the next line. It also runs after the last line, so below the limit the
      // grid ends with an empty row again.
      if (cells.EntryRows() < rules.rowLimit) cells.AppendRow();
    }
    return;
  }
  // Overwriting adds no rows, and cells for which the text has no field keep their content.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int row = r.top + static_cast<int>(k);
    if (row > r.bottom) break;
    const auto& fields = lines[k];
    for (std::size_t j = 0; j < fields.size(); ++j) {
      const int col = r.left + static_cast<int>(j);
      if (col > r.right) break;
      put(col, row, fields[j]);
    }
  }
}

}  // namespace orv
