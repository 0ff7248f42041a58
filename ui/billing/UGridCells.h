#pragma once
// The cells of a billing editor's string grid and what the editors do with whole ranges of them:
// copy, cut, delete and paste through the clipboard's plain text, rows added and removed. No Qt
// here (the view in UStringGrid.h shows these cells), so the paste can be fuzzed on its own.
//
// Coordinates are those of the editors' grids: row 0 is the header, rows 1..n the entries (n is
// at least 1: an empty table shows one empty row); column 0 holds the row number, columns 1..c-1
// the entry fields. Texts are UTF-8.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A rectangle of cells, all four bounds included.
struct GridRect {
  int left = 1, top = 1, right = 1, bottom = 1;
  bool operator==(const GridRect&) const = default;
};

class TGridCells {
 public:
  explicit TGridCells(int columns);

  int ColCount() const { return columns_; }
  // Header row included: entries + 1.
  int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
  int EntryRows() const { return static_cast<int>(rows_.size()); }

  // Row 0 is the header. Out of range reads as empty and writes nothing.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);

  // n entry rows (at least 1): rows kept, new ones empty.
  void SetEntryRows(int n);
  void AppendRow();
  // One empty entry row.
  void Clear();
  // Removes entry rows top..bottom; the rows below move up. None left: one empty row.
  void RemoveRows(int top, int bottom);
  // Column 0 gets 1..n.
  void Renumber();

 private:
  int columns_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// The selection as the editors use it: within the columns firstCol.. (the data columns by
// default) and the entry rows, ordered.
GridRect ClampSelection(const TGridCells& cells, GridRect r, int firstCol = 1);
// True when the rectangle covers every data column (1..c-1).
bool SpansAllColumns(const TGridCells& cells, const GridRect& r);

// The clipboard text of a range: row by row, cells separated by TAB, every row ended by CR LF.
std::string CopyText(const TGridCells& cells, const GridRect& r);
// Empties the cells of the range and, when it spans all data columns, removes its rows (what Cut
// does after the copy and Delete does; the caller renumbers).
void ClearRange(TGridCells& cells, const GridRect& r);

// Clipboard text split as the editors paste it: one line per LF (text after the last LF is not
// a line; no LF, no lines); the number of fields is the TABs of the first line plus one. Each
// field runs to the next TAB, the last one to the end of its line less a closing CR LF (a bare LF
// stays in it). A line with fewer TABs has fewer fields. At most maxLines lines and maxFields
// fields per line are returned (the rest could never reach a cell).
using PasteLines = std::vector<std::vector<std::string>>;
PasteLines SplitPasteText(std::string_view text, std::size_t maxLines, std::size_t maxFields);

struct PasteRules {
  int keyColumn = 1;  // the append mode needs this cell of the last row empty
  int rowLimit = 1;   // the grid never grows past this many entry rows
  // Whether a text may go into a column; a refused field leaves its cell as it was.
  std::function<bool(int col, std::string_view text)> accept;
};

enum class PasteMode { Append, Overwrite };
// Append when the range starts on the last row and its key cell is empty.
PasteMode PasteModeFor(const TGridCells& cells, const GridRect& r, int keyColumn);
// Pastes the lines at the range (the caller renumbers). Append: line k into row top + k, fields up
// to the last column, a new row after each line while the limit allows (a full grid takes no more
// lines). Overwrite: only the cells of the range.
void ApplyPaste(TGridCells& cells, const GridRect& r, const PasteLines& lines,
                const PasteRules& rules);

}  // namespace orv
