// The editors' grid cells without a window: the clipboard text they make and take, and rows
// removed and added by whole ranges.
#include "ui/billing/UGridCells.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// A grid of three data columns with the given rows ("" cells allowed).
TGridCells Grid(const std::vector<std::vector<std::string>>& rows) {
  // Four columns are the row number and three data columns, hence the + 1 on both indexes below:
  // rows[0][0] goes to column 1, row 1.
  TGridCells g(4);
  // The rows must exist before they are filled, since SetCell ignores a row outside the grid.
  g.SetEntryRows(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      g.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
  g.Renumber();
  return g;
}

// Returns the data cells only. The header and column 0 are left out, so the expected tables below
// say nothing about row numbers.
std::vector<std::vector<std::string>> Rows(const TGridCells& g) {
  std::vector<std::vector<std::string>> out;
  for (int r = 1; r <= g.EntryRows(); ++r) {
    std::vector<std::string> row;
    for (int c = 1; c < g.ColCount(); ++c) row.push_back(g.Cell(c, r));
    out.push_back(row);
  }
  return out;
}

// Both limits are 100, far above what the cases need, so the results show the splitting rules
// alone.
TEST(PasteSplit, LinesAndFields) {
  const struct {
    const char* name;
    std::string text;
    PasteLines lines;
  } cases[] = {
      {"no LF pastes nothing", "a\tb", {}},
      {"CR alone is no line", "a\tb\r", {}},
      {"two lines of two", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a bare LF stays in the last field", "a\tb\n", {{"a", "b\n"}}},
      {"text after the last LF is no line", "a\r\nrest", {{"a"}}},
      {"the first line sets the field count", "a\tb\r\nc\td\te\r\n", {{"a", "b"}, {"c", "d\te"}}},
      {"a shorter line has fewer fields", "a\tb\tc\r\nx\r\n", {{"a", "b", "c"}, {"x"}}},
      {"empty fields", "\t\r\n", {{"", ""}}},
      {"an empty line", "\r\n", {{""}}},
      {"UTF-8 passes whole", "Łódź\tżółw\r\n", {{"Łódź", "żółw"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitPasteText(c.text, 100, 100), c.lines) << c.name;
}

// The first call stops after two lines though a third is there. In the second, the field over the
// limit is dropped and "b" doesn't take it in.
TEST(PasteSplit, OnlyWhatCanReachACell) {
  EXPECT_EQ(SplitPasteText("a\r\nb\r\nc\r\n", 2, 10), (PasteLines{{"a"}, {"b"}}));
  EXPECT_EQ(SplitPasteText("a\tb\tc\r\n", 10, 2), (PasteLines{{"a", "b"}}));
}

// GridRect lists left, top, right, bottom: {3, 2, 3, 2} is the single cell in column 3 of row 2.
// Even one cell ends with CR LF.
TEST(GridClipboard, CopyIsTabsAndCrLf) {
  const TGridCells g = Grid({{"a", "b", "x"}, {"c", "d", "y"}});
  EXPECT_EQ(CopyText(g, GridRect{1, 1, 2, 2}), "a\tb\r\nc\td\r\n");
  EXPECT_EQ(CopyText(g, GridRect{3, 2, 3, 2}), "y\r\n");
}

TEST(GridClipboard, ClearingARange) {
  const struct {
    const char* name;
    GridRect range;
    std::vector<std::vector<std::string>> after;
  } cases[] = {
      {"first of two rows, all columns", {1, 1, 3, 1}, {{"c", "d", "y"}}},
      {"second of two rows, all columns", {1, 2, 3, 2}, {{"a", "b", "x"}}},
      {"both rows leave one empty row", {1, 1, 3, 2}, {{"", "", ""}}},
      {"fewer columns only empty cells", {1, 1, 2, 2}, {{"", "", "x"}, {"", "", "y"}}},
  };
  for (const auto& c : cases) {
    // A new grid for each case, because ClearRange changes the one it gets.
    TGridCells g = Grid({{"a", "b", "x"}, {"c", "d", "y"}});
    ClearRange(g, c.range);
    EXPECT_EQ(Rows(g), c.after) << c.name;
  }
}

TEST(GridClipboard, PasteAppendsOnTheEmptyLastRow) {
  TGridCells g = Grid({{"a", "b", "x"}, {"", "", ""}});
  PasteRules rules;
  // The default limit of 1 would let no row be added, and the second line would be lost.
  rules.rowLimit = 100;
  ASSERT_EQ(PasteModeFor(g, GridRect{1, 2, 1, 2}, 1), PasteMode::Append);
  ApplyPaste(g, GridRect{1, 2, 1, 2}, SplitPasteText("a\tb\r\nc\td\r\n", 100, 3), rules);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<std::string>>{
                         {"a", "b", "x"}, {"a", "b", ""}, {"c", "d", ""}, {"", "", ""}}));
}

TEST(GridClipboard, PasteOverwritesOnlyTheSelection) {
  TGridCells g = Grid({{"a", "b", "x"}, {"c", "d", "y"}, {"e", "f", "z"}});
  PasteRules rules;
  rules.rowLimit = 100;
  // The range starts on row 1 of 3, so the paste overwrites. It is two columns wide and takes "1",
  // "2" and "4", "5"; the third fields have no column in it, and the limit of 2 already cuts off
  // the third line.
  ApplyPaste(g, GridRect{2, 1, 3, 2}, SplitPasteText("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n", 2, 3),
             rules);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<std::string>>{
                         {"a", "1", "2"}, {"c", "4", "5"}, {"e", "f", "z"}}));
}

TEST(GridClipboard, AnAppendStopsAtTheRowLimit) {
  TGridCells g = Grid({{"a", "", ""}, {"", "", ""}});
  PasteRules rules;
  // Leaves room for just one more row than the two the grid starts with.
  rules.rowLimit = 3;
  ApplyPaste(g, GridRect{1, 2, 1, 2}, SplitPasteText("1\r\n2\r\n3\r\n4\r\n", 10, 3), rules);
  // Rows 2 and 3 take lines 1 and 2; the grid is then full and the other lines have no row.
  EXPECT_EQ(g.EntryRows(), 3);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<std::string>>{{"a", "", ""}, {"1", "", ""}, {"2", "", ""}}));
}

TEST(GridClipboard, RefusedFieldsKeepTheirCells) {
  TGridCells g = Grid({{"a", "b", "7"}});
  PasteRules rules;
  rules.rowLimit = 10;
  // Column 3 takes nothing but "9"; the other columns take any text.
  rules.accept = [](int col, std::string_view t) { return col != 3 || t == "9"; };
  // The only row is also the last one, but its key cell holds "a", so this overwrites. "p" and "q"
  // are written, "x" is refused and the "7" stays.
  ApplyPaste(g, GridRect{1, 1, 3, 1}, SplitPasteText("p\tq\tx\r\n", 1, 3), rules);
  EXPECT_EQ(Rows(g), (std::vector<std::vector<std::string>>{{"p", "q", "7"}}));
}

}  // namespace
}  // namespace orv
