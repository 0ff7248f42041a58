// The prefix table editor on a scratch data folder: new and loaded tables, the rows' key rules
// and pickers, Add and its limit, the sort, the clipboard, and the saved file as the billing
// engine's reader and an independent Python reader see it.
#include "ui/billing/URozEdyt.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cstring>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/USettingsStore.h"
#include "tests/support/BillingFormsKit.h"
#include "ui/billing/URozAttr.h"
#include "ui/billing/URozTary.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

using billingforms::OnNextModal;
using Rows = std::vector<std::vector<std::string>>;

// Zeroing the record first gives the digit and text bytes past the set strings a known value, so
// images built from equal arguments are equal byte for byte.
TPrefiksRec Entry(const char* prefix, std::uint8_t tariff, const char* name, std::uint8_t attr = 0,
                  std::uint8_t mn = 0, std::uint8_t mx = 0) {
  TPrefiksRec r;
  std::memset(&r, 0, sizeof r);
  (void)r.Prefiks.Set(prefix);
  r.Taryfa = tariff;
  (void)r.Kierunek.Set(name);
  r.Atrybut = attr;
  r.MinCyfr = mn;
  r.MaxCyfr = mx;
  return r;
}

// Builds the grid that CutAndDeleteOfRows expects on the clipboard. Column 0 holds the row number
// and row 0 the headings, so rows[0][0] lands in column 1, row 1. Seven columns are one number
// column plus six fields.
TGridCells GridCellsOf(const Rows& rows) {
  TGridCells g(7);
  g.SetEntryRows(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      g.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
  return g;
}

// Only the name is put in the zeroed header. The kind identifier and the entry count are left to
// EncodePrefixTable, so a test that wants a wrong kind has to patch the finished bytes, as
// LoadFailures does.
std::vector<std::uint8_t> PrxImage(const char* name, std::vector<TPrefiksRec> entries) {
  PrefixTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  (void)t.Header.NazwaPliku.Set(name);
  t.Entries = std::move(entries);
  return EncodePrefixTable(t);
}

// Each test gets its own scratch folder, message box script and editor. The form is built in
// SetUp, after the folder and the scripted boxes exist, and is dropped in TearDown while both are
// still there.
class PrefixEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TRozEdyt>(nullptr); }
  void TearDown() override { form.reset(); }

  // Returns the six field columns of the entry rows as text. The heading row and the number column
  // are skipped, so tests that care about numbering read column 0 themselves.
  Rows Grid() const {
    Rows out;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 1; c <= 6; ++c) row.push_back(form->StringGrid1->Data().Cell(c, r));
      out.push_back(row);
    }
    return out;
  }
  // Writes the cells directly, past the key and paste rules, which lets a test set up texts an
  // operator could not type, such as a 17-character prefix. A short row leaves its other cells
  // blank: {"5"} sets only the prefix.
  void SetRows(const Rows& rows) {
    form->StringGrid1->Change([&](TGridCells& g) {
      g.Clear();
      g.SetEntryRows(static_cast<int>(rows.size()));
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
          g.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    });
    // The rows are written without column 0, so the numbers have to be made afterwards.
    form->RenumberRows();
  }
  // A new table as the operator starts one, the window shown (not modal).
  void NewTable(const char* name) {
    // PrepareNew shows the note asking for a name, so one box is already recorded when NewTable
    // returns. Tests that count boxes either clear them first or count this one in.
    form->PrepareNew();
    form->Edit1->setText(QString::fromUtf8(name));
    form->show();
  }
  // A decode failure is reported with the file's name but does not stop the test, and the caller
  // then gets whatever was decoded. Callers that index Entries rely on the save having worked.
  PrefixTableFile Saved(const std::string& file) {
    const auto bytes = data.Read(file);
    PrefixTableFile t;
    EXPECT_EQ(DecodePrefixTable(bytes.data(), bytes.size(), t), TableCheck::Ok) << file;
    return t;
  }

  // Declared before the form, so that the folder and the box script outlive it even if TearDown
  // did not run.
  billingforms::DataFolder data;
  ScriptedMessageBox boxes;
  std::unique_ptr<TRozEdyt> form;
};

// Pins the fixed texts, the column headings and the menu's object names. The copy action is the
// odd one: the member is Kopiuj1 but its object name is "test1", matching the handler test1Click.
TEST_F(PrefixEditorTest, TheWindow) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Edytor tablicy prefiksów"));
  EXPECT_EQ(form->StringGrid1->ColCount(), 7);
  const char* heads[7] = {"Nr P.", "Prefiks", "Nazwa kierunku", "Numer taryfy", "Atrybut",
                          "Min Cyfr", "Max Cyfr"};
  const int widths[7] = {48, 128, 128, 78, 96, 54, 54};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(form->StringGrid1->Cells(c, 0), QString::fromUtf8(heads[c]));
    // The design's width, or wider where the heading needs it at the font.
    EXPECT_GE(form->StringGrid1->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("Nazwa tablicy prefiksów"));
  EXPECT_EQ(form->Edit1->maxLength(), 64);
  EXPECT_EQ(form->Kopiuj1->objectName(), QStringLiteral("test1"));
  EXPECT_EQ(form->Usun1->text(), QString::fromUtf8("Usuń"));
  EXPECT_FALSE(form->StringGrid1->Editing());
}

// A new table needs nothing but a name to be saved. The starting blank row is dropped on the way,
// so the file is the bare 76-byte header with a count of 0, and both the C++ decoder and the
// Python reader accept it.
TEST_F(PrefixEditorTest, ANewTableSavedAtOnce) {
  form->PrepareNew();
  // The note comes from PrepareNew itself, before the window is shown, so it can be checked
  // without running the dialog modally.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Proszę podać nazwę tablicy prefiksów."));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconInformation);
  EXPECT_EQ(boxes.Shown()[0].timeoutMs, 0u);
  EXPECT_TRUE(form->Edit1->isEnabled());
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozEdyt"), QStringLiteral("new"));
  form->Edit1->setText(QStringLiteral("Nowa"));
  form->BitBtn1->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Its one row has no prefix: the table holds no entry (an empty prefix would take every number).
  EXPECT_EQ(data.Read("Nowa.PRX").size(), 76u);
  const PrefixTableFile t = Saved("Nowa.PRX");
  EXPECT_EQ(t.Header.NazwaPliku.Get(), "Nowa");
  EXPECT_TRUE(t.Entries.empty());
  EXPECT_EQ(billingforms::PythonRead("prx", data / "Nowa.PRX"), "H|K5PPrx|Nowa|0\n");
}

TEST_F(PrefixEditorTest, RowsWithoutAPrefixAreNotSaved) {
  NewTable("Puste");
  // One row typed as the operator types it; Enter in "Max Cyfr" leaves a new empty row last.
  form->StringGrid1->SetCurrent(1, 1);
  // A double-click on a text column opens the cell's editor at once, while moving on with Enter
  // leaves that to Timer1. The test calls Timer1Timer itself instead of waiting for the timer.
  form->StringGrid1DblClick();
  QTest::keyClicks(form->StringGrid1->InplaceEditor(), QStringLiteral("022"));
  QTest::keyClick(form->StringGrid1->InplaceEditor(), Qt::Key_Return);
  form->Timer1Timer();
  QTest::keyClicks(form->StringGrid1->InplaceEditor(), QStringLiteral("Warszawa"));
  QTest::keyClick(form->StringGrid1->InplaceEditor(), Qt::Key_Return);
  // Enter in the name has moved on to the tariff column, where a picker would be needed. Jumping
  // to column 6 skips the pickers and leaves tariff, attribute and digits blank.
  form->StringGrid1->SetCurrent(6, 1);
  QTest::keyClick(form->StringGrid1, Qt::Key_Return);
  form->Timer1Timer();
  // Enter in the last column found a filled prefix, so it added row 2 and the timer opened its
  // editor. That editor is still open when the rows are replaced below.
  ASSERT_EQ(form->StringGrid1->Data().EntryRows(), 2);
  EXPECT_TRUE(form->StringGrid1->Editing());
  // A direction named without a prefix is no entry either.
  SetRows({Grid()[0], {"", "Reszta", "Taryfa  03", "", "", ""}, {"", "", "", "", "", ""}});
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Of three rows only "022" is written. Its blank tariff, attribute and digit cells are stored as
  // 0, which gives "022|0|Warszawa|0|0|0".
  EXPECT_EQ(billingforms::PythonRead("prx", data / "Puste.PRX"), "H|K5PPrx|Puste|1\nE|022|0|Warszawa|0|0|0\n");
  // The window keeps its rows: only the file leaves them out.
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 3);
}

TEST_F(PrefixEditorTest, OkWithoutANameOrAFailedSaveStaysOpen) {
  NewTable("");
  // Drops the note PrepareNew showed, so that the single box counted below is the one from the
  // refused save.
  boxes.Clear();
  form->BitBtn1->click();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Proszę podać nazwę tablicy prefiksów."));

  // Names that are no plain file names are refused before any path is built.
  for (const char* bad : {"../Cennik", "a/b", "a\\b", "..", "a\tb"}) {
    boxes.Clear();
    form->Edit1->setText(QString::fromUtf8(bad));
    // Set anew for each name, so the check at the end of the loop shows that a failed save leaves
    // the typed rows in the window.
    form->StringGrid1->SetCells(1, 1, QStringLiteral("022"));
    form->BitBtn1->click();
    EXPECT_TRUE(form->isVisible()) << bad;
    ASSERT_EQ(boxes.Shown().size(), 1u) << bad;
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd zapisu pliku."));
    EXPECT_EQ(boxes.Shown()[0].caption, QString::fromUtf8("Błąd"));
    EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconError);
    EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("022"));  // the rows are kept
  }
  // Neither the missing name nor the refused ones left a file behind, not even an empty one.
  EXPECT_TRUE(std::filesystem::is_empty(data.dir.path()));
}

TEST_F(PrefixEditorTest, EditingLoadsTheTableByItsFileName) {
  // The header's name differs from the file's on purpose: the editor has to show "Cennik", and
  // saving has to replace "inna nazwa" in the header.
  data.Write("Cennik.PRX", PrxImage("inna nazwa", {Entry("0601", 7, "Komórka", 3, 9, 12),
                                                   Entry("0", 1, "Krajowe", 2)}));
  form->PrepareEdit(QStringLiteral("Cennik"));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(form->Edit1->isEnabled());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("Cennik"));
  // Codes come back as the names the pickers use, 7 as "Taryfa  07" with two blanks and 3 as
  // "Odbiorca". A digit limit of 0 is shown as a blank cell and is stored as 0 again on saving.
  EXPECT_EQ(Grid(), (Rows{{"0601", "Komórka", "Taryfa  07", "Odbiorca", "9", "12"},
                          {"0", "Krajowe", "Taryfa  01", "Klient", "", ""}}));
  EXPECT_EQ(form->StringGrid1->Cells(0, 2), QStringLiteral("2"));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozEdyt"), QStringLiteral("loaded"));
  // Saved back: the header now holds the file's name.
  form->BitBtn1->click();
  EXPECT_EQ(billingforms::PythonRead("prx", data / "Cennik.PRX"),
            "H|K5PPrx|Cennik|2\nE|0601|7|Komórka|3|9|12\nE|0|1|Krajowe|2|0|0\n");
}

// Separates files that are refused from files that are merely short. A wrong kind or an empty file
// gives a message, while a cut-off file loads as far as whole entries reach. In each case the grid
// keeps at least one row.
TEST_F(PrefixEditorTest, LoadFailures) {
  const auto good = PrxImage("x", {Entry("1", 1, "a"), Entry("2", 2, "b"), Entry("3", 3, "c")});
  std::vector<std::uint8_t> other = good;
  // The identifier's text starts at byte 1, so these six bytes turn a valid prefix image into one
  // of another kind and leave the rest as it was.
  std::memcpy(other.data() + 1, "K5PCli", 6);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;  // nullptr: loads
    int rows;
  } cases[] = {
      {"another kind", other, "Niewłaściwy format pliku : T.PRX", 1},
      {"empty file", {}, "Niewłaściwy format pliku : T.PRX", 1},
      {"shorter than its header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), nullptr, 1},
      {"one entry short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), nullptr, 2},
      {"count 0", PrxImage("x", {}), nullptr, 1},
  };
  for (const auto& c : cases) {
    data.Write("T.PRX", c.bytes);
    boxes.Clear();
    // A fresh editor per case keeps rows or a name from one case out of the next.
    TRozEdyt ed(nullptr);
    ed.PrepareEdit(QStringLiteral("T"));
    // With the last byte gone the third entry is incomplete, so two of the three are loaded. Forty
    // bytes do not even fill the 76-byte header, and that leaves the one blank row.
    EXPECT_EQ(ed.StringGrid1->Data().EntryRows(), c.rows) << c.name;
    if (c.message) {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.name;
      EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(ed.Edit1->text(), QString());
      // "&OK" on a table that did not load saves nothing and closes.
      ed.show();
      // The name field stayed empty after the failed load, yet OK neither asks for a name nor
      // writes. The bytes compared below prove that the file that could not be read was not
      // overwritten.
      ed.BitBtn1Click();
      EXPECT_FALSE(ed.isVisible()) << c.name;
      EXPECT_EQ(data.Read("T.PRX"), c.bytes) << c.name;
    } else {
      EXPECT_TRUE(boxes.Shown().empty()) << c.name;
      EXPECT_EQ(ed.Edit1->text(), QStringLiteral("T"));
    }
  }
  // A missing file and names with a path in them end in the same read error. The message repeats
  // the name as it was asked for, with the extension added.
  for (const char* name : {"Brak", "../T", "a/T"}) {
    boxes.Clear();
    TRozEdyt ed(nullptr);
    ed.PrepareEdit(QString::fromUtf8(name));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd odczytu pliku : ") +
                                         QString::fromUtf8(name) + QStringLiteral(".PRX"));
    EXPECT_EQ(ed.StringGrid1->Data().EntryRows(), 1);
  }
}

// The table is found although only the case of its letters differs, and the editor takes over the
// spelling on disk. Saving then goes to that same file, so no second "Cennik.PRX" appears beside
// it.
TEST_F(PrefixEditorTest, AFileNamedInOtherLettersIsTheTablesFile) {
  data.Write("cennik.prx", PrxImage("x", {Entry("9", 9, "z")}));
  form->PrepareEdit(QStringLiteral("Cennik"));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("cennik"));
  form->StringGrid1->SetCells(2, 1, QStringLiteral("zmiana"));
  form->show();
  form->BitBtn1Click();
  EXPECT_FALSE(std::filesystem::exists(data / "Cennik.PRX"));
  EXPECT_EQ(Saved("cennik.prx").Entries[0].Kierunek.Get(), "zmiana");
}

// Covers how cell texts turn into codes. A name has to match exactly: "Taryfa 05" with one blank,
// "dostawca" with a small letter and "nic" all give 0, while "Dostawca" gives 4 and "Atrybut4"
// gives 15.
TEST_F(PrefixEditorTest, RowsBecomeEntries) {
  NewTable("R");
  SetRows({{"0", "A", "Taryfa  05", "Dostawca", "7", ""},
           {"1", "B", "Taryfa 05", "dostawca", "", "15"},
           {"2", "C", "nic", "", "0", "99"},
           {"12345678901234567", "ąćęłńóśźż", "Taryfa  63", "Atrybut4", "", ""}});
  form->BitBtn1Click();
  const PrefixTableFile t = Saved("R.PRX");
  // The order is by text, not by value: "2" stands before the 16-digit prefix, which in turn
  // stands before "1" because it begins with it and is longer.
  ASSERT_EQ(t.Entries.size(), 4u);
  // Sorted: "2", "12345678901234567" cut to 16, "1", "0".
  EXPECT_EQ(t.Entries[0].Prefiks.Get(), "2");
  EXPECT_EQ(t.Entries[0].Taryfa, 0);  // no tariff name
  EXPECT_EQ(t.Entries[0].Atrybut, 0);
  EXPECT_EQ(t.Entries[0].MaxCyfr, 99);
  EXPECT_EQ(t.Entries[1].Prefiks.Get(), "1234567890123456");
  EXPECT_EQ(t.Entries[1].Kierunek.Get(), "ąćęłńóśźż");
  EXPECT_EQ(t.Entries[1].Taryfa, 63);
  EXPECT_EQ(t.Entries[1].Atrybut, 15);
  EXPECT_EQ(t.Entries[2].Taryfa, 0);  // one blank: no tariff name
  EXPECT_EQ(t.Entries[2].Atrybut, 0);
  EXPECT_EQ(t.Entries[2].MaxCyfr, 15);
  EXPECT_EQ(t.Entries[3].Taryfa, 5);
  EXPECT_EQ(t.Entries[3].Atrybut, 4);
  EXPECT_EQ(t.Entries[3].MinCyfr, 7);
  // The grid was normalised by the sort.
  EXPECT_EQ(Grid()[0], (std::vector<std::string>{"2", "C", "Taryfa  00", "Bez atrybutu", "", "99"}));
}

// Descending text order puts a longer prefix before the shorter one it starts with, so "0048" and
// "0044" come before "004", and "004" before "00". The blank prefix goes last.
TEST_F(PrefixEditorTest, SortIsDescendingByPrefix) {
  NewTable("S");
  SetRows({{"00"}, {"0048"}, {""}, {"004"}, {"0044"}});
  form->BitBtn5->click();
  std::vector<std::string> prefixes;
  for (const auto& r : Grid()) prefixes.push_back(r[0]);
  EXPECT_EQ(prefixes, (std::vector<std::string>{"0048", "0044", "004", "00", ""}));
}

// The ranges read left, top, right, bottom. A range over all six field columns removes its rows,
// and a narrower one only blanks its cells: {1, 2, 5, 2} leaves the "4" in column 6. Removing both
// rows still leaves one blank row.
TEST_F(PrefixEditorTest, CutAndDeleteOfRows) {
  const Rows two = {{"a", "A", "Taryfa  01", "Klient", "1", "2"},
                    {"b", "B", "Taryfa  02", "Domowy", "3", "4"}};
  const struct {
    const char* name;
    bool cut;
    GridRect range;
    Rows after;
  } cases[] = {
      {"cut the first row", true, {1, 1, 6, 1}, {two[1]}},
      {"cut the second row", true, {1, 2, 6, 2}, {two[0]}},
      {"delete the first row", false, {1, 1, 6, 1}, {two[1]}},
      {"delete the second row", false, {1, 2, 6, 2}, {two[0]}},
      {"delete both rows", false, {1, 1, 6, 2}, {{"", "", "", "", "", ""}}},
      {"cut fewer columns", true, {2, 1, 6, 2},
       {{"a", "", "", "", "", ""}, {"b", "", "", "", "", ""}}},
      {"delete fewer columns", false, {1, 2, 5, 2}, {two[0], {"", "", "", "", "", "4"}}},
  };
  for (const auto& c : cases) {
    NewTable("C");
    SetRows(two);
    // A known text beforehand makes the clipboard checks meaningful: a cut has to replace it with
    // the copied cells, and a delete has to leave the clipboard empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form->StringGrid1->SetSelection(c.range);
    if (c.cut)
      form->Wytnij1->trigger();
    else
      form->Usun1->trigger();
    EXPECT_EQ(Grid(), c.after) << c.name;
    // Removing the first row moves the second one up, so its number has to be made again.
    EXPECT_EQ(form->StringGrid1->Cells(0, 1), QStringLiteral("1")) << c.name;
    if (c.cut)
      EXPECT_EQ(QGuiApplication::clipboard()->text(),
                QString::fromStdString(CopyText(GridCellsOf(two), c.range)))
          << c.name;
    else
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()) << c.name;
  }
}

// Add looks at the last row's prefix before anything else. If it is blank the cursor only moves
// there, even in a full table. The limit and its message come into play only when a row would
// really have to be added.
TEST_F(PrefixEditorTest, AddAndItsLimit) {
  NewTable("L");
  form->BitBtn3Click();  // the only row is empty: nothing added
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 1);
  form->StringGrid1->SetCells(1, 1, QStringLiteral("022"));
  form->BitBtn3Click();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 2);
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  EXPECT_EQ(form->StringGrid1->Col(), 1);

  // Fills the grid to the limit with one-cell rows and blanks the last prefix, the one case where
  // Add on a full table is not an error.
  Rows full(TRozEdyt::kRowLimit, std::vector<std::string>{"1"});
  full.back()[0] = "";
  SetRows(full);
  // Starts well away from the last row, so the jump to it can be seen.
  form->StringGrid1->SetCurrent(3, 5);
  form->BitBtn3Click();  // an empty last prefix: only moves there
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), TRozEdyt::kRowLimit);
  EXPECT_EQ(form->StringGrid1->Row(), TRozEdyt::kRowLimit);
  EXPECT_TRUE(boxes.Shown().size() == 1u);  // only the new-table note
  // With the last prefix filled, Add would need a row beyond the limit. This time it goes through
  // the menu action, which has to obey the same rule as the button's handler.
  form->StringGrid1->SetCells(1, TRozEdyt::kRowLimit, QStringLiteral("9"));
  form->Dodaj1->trigger();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), TRozEdyt::kRowLimit);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text,
            QString::fromUtf8("Maksymalna ilość prefiksów wynosi 4000 i została przekroczona."));
  EXPECT_EQ(boxes.Shown()[1].Icon(), kMbIconError);
  // The Insert key adds as well.
  form->StringGrid1->SetCells(1, TRozEdyt::kRowLimit, QString());
  SetRows({{"5"}});
  // The Insert key acts on release, so a simulated key press alone would not test it. The prefix
  // "5" is filled, and therefore a second row is added.
  QTest::keyRelease(form->StringGrid1, Qt::Key_Insert);
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 2);
}

// Copied cells are parted by tabs and each row ends in CR LF. Pasting the two rows at row 3 fills
// rows 3 and 4 and leaves a blank row 5 at the end, numbered like the others.
TEST_F(PrefixEditorTest, CopyAndPaste) {
  NewTable("P");
  SetRows({{"a", "b", "Taryfa  01"}, {"c", "d"}, {}});
  form->StringGrid1->SetSelection(GridRect{1, 1, 2, 2});
  form->test1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\nc\td\r\n"));
  form->StringGrid1->SetCurrent(1, 3);
  form->Wklej1->trigger();
  EXPECT_EQ(Grid(), (Rows{{"a", "b", "Taryfa  01", "", "", ""},
                          {"c", "d", "", "", "", ""},
                          {"a", "b", "", "", "", ""},
                          {"c", "d", "", "", "", ""},
                          {"", "", "", "", "", ""}}));
  EXPECT_EQ(form->StringGrid1->Cells(0, 5), QStringLiteral("5"));
}

// A field goes into the grid only once its row is ended by LF. A lone LF is kept as part of the
// last field, and CR LF is taken off.
TEST_F(PrefixEditorTest, PasteCases) {
  const struct {
    const char* name;
    const char* text;
    Rows after;
  } cases[] = {
      {"no LF pastes nothing", "x\ty", {{"", "", "", "", "", ""}}},
      {"a bare LF stays in the last field", "x\ty\n",
       {{"x", "y\n", "", "", "", ""}, {"", "", "", "", "", ""}}},
      {"a fourth field goes to Atrybut", "1\t2\tTaryfa  03\tKlient\r\n",
       {{"1", "2", "Taryfa  03", "Klient", "", ""}, {"", "", "", "", "", ""}}},
      {"digit columns take what could be typed", "1\t2\t3\t4\t12\t7\r\n2\t\t\t\tab\t123\r\n",
       {{"1", "2", "3", "4", "12", "7"}, {"2", "", "", "", "", ""}, {"", "", "", "", "", ""}}},
  };
  for (const auto& c : cases) {
    NewTable("P");
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
    form->Wklej1Click();
    EXPECT_EQ(Grid(), c.after) << c.name;
  }
  // A digit cell can then only hold a number, so a save always goes through.
  form->BitBtn1Click();
  EXPECT_FALSE(form->isVisible());
}

// Follows one row through both text columns. The prefix stops at 16 characters. Enter closes the
// editor and starts Timer1, and only the timer's handler opens the editor in the next column.
TEST_F(PrefixEditorTest, KeysInTheTextColumns) {
  NewTable("K");
  form->StringGrid1->SetCurrent(1, 1);
  form->StringGrid1->EditCurrent();
  QWidget* ed = form->StringGrid1->InplaceEditor();
  ASSERT_NE(ed, nullptr);
  QTest::keyClicks(ed, QStringLiteral("12345678901234567"));
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("1234567890123456"));
  QTest::keyClick(ed, Qt::Key_Backspace);
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("123456789012345"));
  // Enter goes on to the direction name, whose editor opens on Timer1.
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->Col(), 2);
  EXPECT_FALSE(form->StringGrid1->Editing());
  EXPECT_TRUE(form->Timer1->isActive());
  form->Timer1Timer();
  EXPECT_TRUE(form->StringGrid1->Editing());
  // The editor is asked for again after the timer, because the pointer from the prefix cell need
  // not be the editor of this cell.
  ed = form->StringGrid1->InplaceEditor();
  ASSERT_NE(ed, nullptr);
  QTest::keyClicks(ed, QString::fromUtf8("Warszawa"));
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->Cells(2, 1), QStringLiteral("Warszawa"));
  EXPECT_EQ(form->StringGrid1->Col(), 3);
  EXPECT_FALSE(form->StringGrid1->Editing());
  // The tariff is chosen from a picker, so Enter into column 3 starts no timer and opens no text
  // editor.
  EXPECT_FALSE(form->Timer1->isActive());
  // Without editing, a letter types nothing.
  form->StringGrid1->SetCurrent(1, 1);
  QTest::keyClick(form->StringGrid1, Qt::Key_A);
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("123456789012345"));
}

TEST_F(PrefixEditorTest, KeysInTheDigitColumns) {
  NewTable("K");
  for (int col : {5, 6}) {
    form->StringGrid1->SetCurrent(col, 1);
    form->StringGrid1->EditCurrent();
    QWidget* ed = form->StringGrid1->InplaceEditor();
    ASSERT_NE(ed, nullptr);
    // Characters other than digits are dropped and the third digit finds the cell full, so
    // "a1-b2.3" ends as "12" in both columns.
    QTest::keyClicks(ed, QStringLiteral("a1-b2.3"));
    EXPECT_EQ(form->StringGrid1->Cells(col, 1), QStringLiteral("12")) << col;
  }
  // Enter in "Max Cyfr" adds the next row (the prefix is filled) and opens its prefix.
  form->StringGrid1->SetCells(1, 1, QStringLiteral("022"));
  form->StringGrid1->SetCurrent(6, 1);
  // The key goes to the grid here, not to an open editor, so Enter has to work in both states. The
  // active timer shows that the new row's prefix editor is about to open.
  QTest::keyClick(form->StringGrid1, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 2);
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  EXPECT_EQ(form->StringGrid1->Col(), 1);
  EXPECT_TRUE(form->Timer1->isActive());
}

// A character key and a double-click both lead to the picker of the current column, and closing
// the picker moves one column on whether or not something was chosen.
TEST_F(PrefixEditorTest, PickersFromKeysAndDoubleClicks) {
  NewTable("K");
  form->StringGrid1->SetCurrent(3, 1);
  bool tariffShown = false, attrShown = false;
  // The callback has to be set before the key is sent, since the key does not return until the
  // modal picker closes. A failed ASSERT leaves only the callback, hence the flags that are
  // checked outside it.
  OnNextModal([&](QWidget* w) {
    auto* p = qobject_cast<TRozTary*>(w);
    ASSERT_NE(p, nullptr);
    tariffShown = true;
    EXPECT_EQ(p->Rezultat(), 0);
    SaveScreenshot(p, QStringLiteral("TRozTary"), QStringLiteral("from-grid"));
    p->ListBox1->setCurrentRow(7);
    p->ListBox1DblClick();
  });
  QTest::keyClick(form->StringGrid1, Qt::Key_X);
  EXPECT_TRUE(tariffShown);
  EXPECT_EQ(form->StringGrid1->Cells(3, 1), QStringLiteral("Taryfa  07"));
  EXPECT_EQ(form->StringGrid1->Col(), 4);

  OnNextModal([&](QWidget* w) {
    auto* p = qobject_cast<TRozAttr*>(w);
    ASSERT_NE(p, nullptr);
    attrShown = true;
    p->close();  // no choice: the cell's own value stays (none: entry 0)
  });
  // Closed without a choice, the picker still writes the name of its starting value. The blank
  // attribute counts as 0, so the cell changes from blank to "Bez atrybutu".
  form->StringGrid1DblClick();
  EXPECT_TRUE(attrShown);
  EXPECT_EQ(form->StringGrid1->Cells(4, 1), QStringLiteral("Bez atrybutu"));
  EXPECT_EQ(form->StringGrid1->Col(), 5);

  // A double-click on the tariff preselects the cell's own tariff.
  form->StringGrid1->SetCurrent(3, 1);
  OnNextModal([&](QWidget* w) {
    auto* p = qobject_cast<TRozTary*>(w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Rezultat(), 7);
    p->close();
  });
  form->StringGrid1DblClick();
  EXPECT_EQ(form->StringGrid1->Cells(3, 1), QStringLiteral("Taryfa  07"));
}

// Closes the circle from grid to lookup: the saved bytes go through the engine's own loader, and
// numbers are then looked up in the loaded table.
TEST_F(PrefixEditorTest, TheEngineReadsWhatTheEditorSaves) {
  NewTable("Ceny");
  SetRows({{"022", "Warszawa", "Taryfa  01", "Klient", "9", "9"},
           {"0", "Krajowe", "Taryfa  02", "", "", ""},
           {"", "Reszta", "Taryfa  03", "", "", ""}});
  form->BitBtn1Click();
  const auto bytes = data.Read("Ceny.PRX");
  // The engine's tables are shared, so the lock is held from loading through the lookups to the
  // clearing at the end.
  std::lock_guard lock(BillingTablesLock());
  ASSERT_EQ(LoadBillingTableImage(0, 0, TableKind::Prefix, bytes.data(), bytes.size()), TableLoad::Ok);
  const auto& prx = PlanTables(0, 0).Prx;
  // "022123456" begins with both "022" and "0" and has to take the longer one, which the sort put
  // at index 0. "0123" fits only "0".
  EXPECT_EQ(FindPrefixEntry(0, 0, "022123456"), 0);
  EXPECT_EQ(prx.Wpisy[FindPrefixEntry(0, 0, "0123")].Kierunek.Get(), "Krajowe");
  // The row without a prefix was not saved: a number no prefix takes stays without one.
  EXPECT_EQ(prx.Header.IleWpisow, 2);
  EXPECT_EQ(FindPrefixEntry(0, 0, "123"), -1);
  // Empties the shared tables again, so that tests running later in the same process do not find
  // this one loaded.
  ClearBillingTables();
}

}  // namespace
}  // namespace orv
