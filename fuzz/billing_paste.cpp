// Clipboard text as the billing editors paste it: the split into lines and fields, and the paste
// into a grid at a selection, in append and overwrite mode, against a small row limit.
// The first four bytes choose the grid and the selection; the rest is the text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/billing/UGridCells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size < 4) return 0;
  const int rows = 1 + data[0] % 8;
  const int limit = rows + data[1] % 8;
  GridRect sel{1 + data[2] % 3, 1 + data[3] % 8, 1 + (data[2] >> 4) % 3, 1 + (data[3] >> 4) % 8};
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

  TGridCells g(4);
  g.SetEntryRows(rows);
  g.SetCell(1, rows, (data[1] & 0x80) ? "x" : "");
  sel = ClampSelection(g, sel);

  const std::size_t lf = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const PasteLines lines = SplitPasteText(text, 64, 3);
  if (lines.size() > lf || lines.size() > 64) __builtin_trap();
  std::size_t chars = 0;
  for (const auto& l : lines) {
    if (l.size() > 3) __builtin_trap();
    for (const auto& f : l) chars += f.size();
  }
  if (chars > text.size()) __builtin_trap();

  PasteRules rules;
  rules.rowLimit = limit;
  rules.accept = [](int col, std::string_view t) { return col != 3 || t.size() <= 2; };
  const bool append = PasteModeFor(g, sel, 1) == PasteMode::Append;
  ApplyPaste(g, sel, lines, rules);
  if (g.EntryRows() < rows || g.EntryRows() > (append ? limit : rows)) __builtin_trap();
  for (int r = 1; r <= g.EntryRows(); ++r)
    if (g.Cell(3, r).size() > 2) __builtin_trap();

  const std::string copied = CopyText(g, ClampSelection(g, GridRect{1, 1, 3, g.EntryRows()}));
  // Every row ends in CR LF (a cell may hold more LFs of its own).
  if (SplitPasteText(copied, 100000, 3).size() < static_cast<std::size_t>(g.EntryRows()))
    __builtin_trap();
  ClearRange(g, ClampSelection(g, sel));
  if (g.EntryRows() < 1) __builtin_trap();
  return 0;
}
