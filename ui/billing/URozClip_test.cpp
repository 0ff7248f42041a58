// The CLIP table editor on a scratch data folder: its rows, key rules and attribute picker, Add
// and its limit, the sort, the clipboard, and the saved file as the billing engine and an
// independent Python reader see it.
#include "ui/billing/URozClip.h"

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
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

using billingforms::OnNextModal;
using Rows = std::vector<std::vector<std::string>>;

// Builds the bytes of a .CLI file in memory, giving all its entries the same attribute. The
// attribute is not checked here, which lets a test ask for a value outside the table, such as 200.
std::vector<std::uint8_t> CliImage(const char* name, const std::vector<std::array<const char*, 2>>& numbers,
                                   std::uint8_t attribute) {
  ClipTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  (void)t.Header.NazwaPliku.Set(name);
  for (const auto& n : numbers) {
    TClipRec r;
    std::memset(&r, 0, sizeof r);
    (void)r.Numer.Set(n[0]);
    (void)r.Nazwa.Set(n[1]);
    r.Atrybut = attribute;
    t.Entries.push_back(r);
  }
  return EncodeClipTable(t);
}

// Gives each test its own data folder, scripted message boxes and editor. The helpers fill and
// read the grid directly, past the key handling, so a test can set up rows without typing them.
class ClipEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TRozClip>(nullptr); }
  void TearDown() override { form.reset(); }

  // Reads the three data columns from row 1 on; the heading row and the row numbers in column 0
  // are left out.
  Rows Grid() const {
    Rows out;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
      out.push_back({form->StringGrid1->Data().Cell(1, r), form->StringGrid1->Data().Cell(2, r),
                     form->StringGrid1->Data().Cell(3, r)});
    return out;
  }
  void SetRows(const Rows& rows) {
    form->StringGrid1->Change([&](TGridCells& g) {
      // Clearing first matters because a row may give fewer than three cells; those it leaves out
      // must be blank, not left from the previous contents.
      g.Clear();
      g.SetEntryRows(static_cast<int>(rows.size()));
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
          g.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
    });
    // SetRows writes columns 1 to 3, so the numbers in column 0 have to be brought up to date
    // separately.
    form->RenumberRows();
  }
  void NewTable(const char* name) {
    // PrepareNew asks for a table name in a message box, so after NewTable a test that counts
    // boxes already finds one.
    form->PrepareNew();
    form->Edit1->setText(QString::fromUtf8(name));
    form->show();
  }
  ClipTableFile Saved(const std::string& file) {
    const auto bytes = data.Read(file);
    ClipTableFile t;
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns a table.
    EXPECT_EQ(DecodeClipTable(bytes.data(), bytes.size(), t), TableCheck::Ok) << file;
    return t;
  }

  billingforms::DataFolder data;
  ScriptedMessageBox boxes;
  std::unique_ptr<TRozClip> form;
};

TEST_F(ClipEditorTest, TheWindow) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Edytor tablicy CLIP"));
  EXPECT_EQ(form->size(), QSize(612, 433));
  EXPECT_EQ(form->StringGrid1->geometry(), QRect(0, 0, 612, 345));
  EXPECT_TRUE(form->StringGrid1->font().bold());
  const char* heads[4] = {"Nr P.", "Prefiks", "Nazwa kierunku", "Atrybut"};
  // The columns take 48 + 200 + 200 + 140 = 588 of the grid's 612 pixels.
  const int widths[4] = {48, 200, 200, 140};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(form->StringGrid1->Cells(c, 0), QString::fromUtf8(heads[c]));
    EXPECT_EQ(form->StringGrid1->columnWidth(c), widths[c]);
  }
  for (const char* n : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "Edit1", "Label1"})
    EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(n)), nullptr) << n;
  EXPECT_EQ(form->BitBtn3->size(), QSize(73, 25));
  EXPECT_EQ(form->BitBtn1->size(), QSize(75, 25));
  EXPECT_EQ(form->Kopiuj1->objectName(), QStringLiteral("Kopiuj1"));
  // The object name has no "n", while the member and the visible text do; both are fixed here.
  EXPECT_EQ(form->Usun1->objectName(), QStringLiteral("Usu1"));
  EXPECT_EQ(form->Usun1->text(), QString::fromUtf8("&Usuń"));
}

TEST_F(ClipEditorTest, ANewTableSavedAtOnce) {
  form->PrepareNew();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Proszę podać nazwę tablicy CLIP."));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozClip"), QStringLiteral("new"));
  form->Edit1->setText(QStringLiteral("Klienci"));
  form->BitBtn1Click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // A new table is not empty: its single blank row is saved as an entry, so the file is a 76-byte
  // header plus one 35-byte record.
  EXPECT_EQ(data.Read("Klienci.CLI").size(), 76u + 35u);
  EXPECT_EQ(billingforms::PythonRead("cli", data / "Klienci.CLI"), "H|K5PCli|Klienci|1\nE|||0\n");
}

TEST_F(ClipEditorTest, EditingAndSavingBack) {
  data.Write("Klienci.CLI", CliImage("x", {{"0221234", "Żabka"}, {"06", "Komórki"}}, 5));
  form->PrepareEdit(QStringLiteral("Klienci"));
  EXPECT_TRUE(boxes.Shown().empty());
  // The file holds them in its order: "06" before "0221234".
  EXPECT_EQ(Grid(), (Rows{{"06", "Komórki", "Współpracownik"}, {"0221234", "Żabka", "Współpracownik"}}));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozClip"), QStringLiteral("loaded"));
  // The rows are out of order on purpose, and "nic" is no attribute name. Saving must sort them
  // and store attribute 0 for "nic" and for the blank one.
  SetRows({{"06", "Komórki", "nic"}, {"0601", "Orange", "Ukryty"}, {"", "Reszta", ""},
           {"060", "Sieć", "Kontakt"}});
  form->BitBtn1->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(billingforms::PythonRead("cli", data / "Klienci.CLI"),
            "H|K5PCli|Klienci|4\nE|0601|Orange|11\nE|060|Sieć|10\nE|06|Komórki|0\nE||Reszta|0\n");
  // The engine takes the same entries, the longest number first.
  const auto bytes = data.Read("Klienci.CLI");
  // The billing tables are shared, so the lock is held from loading until the lookups are done and
  // the tables are cleared again.
  std::lock_guard lock(BillingTablesLock());
  ASSERT_EQ(LoadBillingTableImage(0, 1, TableKind::Clip, bytes.data(), bytes.size()), TableLoad::Ok);
  // The result is the position of the first entry whose number begins the caller's number.
  // "0601555" finds "0601" at 0, "0609" finds "060" at 1, and "123" fits just the empty prefix at
  // 3.
  EXPECT_EQ(FindClipEntry(0, 1, "0601555"), 0);
  EXPECT_EQ(FindClipEntry(0, 1, "0609"), 1);
  EXPECT_EQ(FindClipEntry(0, 1, "123"), 3);
  ClearBillingTables();
}

TEST_F(ClipEditorTest, LoadFailuresAndShortFiles) {
  auto good = CliImage("x", {{"1", "a"}, {"2", "b"}}, 1);
  auto other = good;
  // Swaps the six signature characters "K5PCli" for those of another table kind and leaves the
  // other bytes as they were, so the signature alone must cause the refusal.
  std::memcpy(other.data() + 1, "K5PPrx", 6);
  auto damaged = CliImage("x", {{"3", "c"}}, 200);
  // Just a wrong kind is reported. Cutting 10 bytes off the two-entry file leaves one whole
  // record, and since the greater number is stored first, the one that survives is "2". A file
  // without a full header, or with no entries, opens as one blank row without a message.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool formatError;
    Rows rows;
  } cases[] = {
      {"another kind", other, true, {{"", "", ""}}},
      {"shorter than the count", std::vector<std::uint8_t>(good.begin(), good.end() - 10), false,
       {{"2", "b", "Kontrahent"}}},
      {"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), false,
       {{"", "", ""}}},
      {"count 0", CliImage("x", {}, 0), false, {{"", "", ""}}},
      {"an attribute above 15", damaged, false, {{"3", "c", "Bez atrybutu"}}},
  };
  for (const auto& c : cases) {
    data.Write("T.CLI", c.bytes);
    boxes.Clear();
    // A fresh editor for each case, so rows of the previous file can't pass for loaded ones.
    TRozClip ed(nullptr);
    ed.PrepareEdit(QStringLiteral("T"));
    Rows got;
    for (int r = 1; r < ed.StringGrid1->RowCount(); ++r)
      got.push_back({ed.StringGrid1->Data().Cell(1, r), ed.StringGrid1->Data().Cell(2, r),
                     ed.StringGrid1->Data().Cell(3, r)});
    EXPECT_EQ(got, c.rows) << c.name;
    ASSERT_EQ(boxes.Shown().size(), c.formatError ? 1u : 0u) << c.name;
    if (c.formatError) {
      EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Niewłaściwy format pliku : T.CLI"));
    }
  }
}

TEST_F(ClipEditorTest, SortIsDescendingByNumber) {
  NewTable("S");
  // Each row gives a number alone. The blank attributes come back as "Bez atrybutu", because
  // sorting turns the text into records and back.
  SetRows({{"06"}, {"0601"}, {""}, {"060"}});
  form->BitBtn5Click();
  EXPECT_EQ(Grid(), (Rows{{"0601", "", "Bez atrybutu"},
                          {"060", "", "Bez atrybutu"},
                          {"06", "", "Bez atrybutu"},
                          {"", "", "Bez atrybutu"}}));
  TClipRec a{}, b{};
  (void)a.Numer.Set("0601");
  (void)b.Numer.Set("06");
  EXPECT_EQ(TRozClip::CompareClipEntries(a, b), -1);
  EXPECT_EQ(TRozClip::CompareClipEntries(b, a), 1);
  EXPECT_EQ(TRozClip::CompareClipEntries(a, a), 0);
}

TEST_F(ClipEditorTest, CutAndDelete) {
  const Rows two = {{"1", "a", "Klient"}, {"2", "b", "Domowy"}};
  // A range reads left column, top row, right column, bottom row. Ranges over columns 1 to 3
  // remove whole rows, and removing them all leaves one blank row. A range over columns 2 and 3
  // blanks those cells but keeps the rows and their numbers.
  const struct {
    const char* name;
    bool cut;
    GridRect range;
    Rows after;
  } cases[] = {
      {"cut the first row", true, {1, 1, 3, 1}, {two[1]}},
      {"cut the second row", true, {1, 2, 3, 2}, {two[0]}},
      {"delete the first row", false, {1, 1, 3, 1}, {two[1]}},
      {"delete the second row", false, {1, 2, 3, 2}, {two[0]}},
      {"cut the only rows", true, {1, 1, 3, 2}, {{"", "", ""}}},
      {"delete fewer columns", false, {2, 1, 3, 2}, {{"1", "", ""}, {"2", "", ""}}},
  };
  for (const auto& c : cases) {
    // Each case starts again from the same two rows, as the one before has changed them.
    NewTable("C");
    SetRows(two);
    form->StringGrid1->SetSelection(c.range);
    if (c.cut)
      form->Wytnij1Click();
    else
      form->BitBtn4->click();
    EXPECT_EQ(Grid(), c.after) << c.name;
  }
}

TEST_F(ClipEditorTest, AddAndItsLimit) {
  NewTable("L");
  // Filling all 2047 rows with a number leaves no blank row for Add to use.
  Rows full(TRozClip::kRowLimit, std::vector<std::string>{"1", "", ""});
  SetRows(full);
  form->BitBtn3Click();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), TRozClip::kRowLimit);
  // The first box is the name request of NewTable, so the limit message is the second, at index 1.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].caption, QString::fromUtf8("Błąd"));
  EXPECT_EQ(boxes.Shown()[1].Icon(), kMbIconError);
  // With the last row blank, Add moves to that row's first column instead of adding one. The table
  // stays at 2047 rows, and no further box appears.
  full.back()[0] = "";
  SetRows(full);
  form->StringGrid1->SetCurrent(2, 3);
  form->BitBtn3Click();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), TRozClip::kRowLimit);
  EXPECT_EQ(form->StringGrid1->Row(), TRozClip::kRowLimit);
  EXPECT_EQ(form->StringGrid1->Col(), 1);
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(ClipEditorTest, ClipboardCases) {
  NewTable("P");
  SetRows({{"a", "b", "Klient"}, {"c", "d", ""}, {}});
  // Copies columns 1 and 2 of two rows. Cells are parted by a tab and each row ends in CR LF, the
  // last one too.
  form->StringGrid1->SetSelection(GridRect{1, 1, 2, 2});
  form->Kopiuj1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\nc\td\r\n"));
  // Row 3 is blank, so the paste appends: the two copied rows land in rows 3 and 4 with a blank
  // attribute, and a new blank row follows.
  form->StringGrid1->SetCurrent(1, 3);
  form->Wklej1Click();
  EXPECT_EQ(Grid(), (Rows{{"a", "b", "Klient"}, {"c", "d", ""}, {"a", "b", ""}, {"c", "d", ""}, {"", "", ""}}));

  // A row of text counts once it ends in LF, so "1\t2" alone pastes nothing. Just the pair CR LF
  // is stripped as a row end; after a bare LF the character stays in the last cell. Fields beyond
  // the third column are lost.
  const struct {
    const char* name;
    const char* text;
    Rows after;
  } cases[] = {
      {"no LF pastes nothing", "1\t2", {{"", "", ""}}},
      {"a bare LF stays", "1\t2\n", {{"1", "2\n", ""}, {"", "", ""}}},
      {"a fourth field is dropped", "1\t2\tKlient\tnadmiar\r\n", {{"1", "2", "Klient"}, {"", "", ""}}},
  };
  for (const auto& c : cases) {
    NewTable("P");
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
    form->Wklej1->trigger();
    EXPECT_EQ(Grid(), c.after) << c.name;
  }
  // Overwrite on a filled row: only the selection is written.
  SetRows({{"x", "y", "Klient"}, {"z", "w", ""}});
  // The selection is one column wide and two rows high, so it takes "P" and "R"; the second field
  // of each line and the whole third line have no place.
  form->StringGrid1->SetSelection(GridRect{2, 1, 2, 2});
  QGuiApplication::clipboard()->setText(QStringLiteral("P\tQ\r\nR\tS\r\nT\tU\r\n"));
  form->Wklej1Click();
  EXPECT_EQ(Grid(), (Rows{{"x", "P", "Klient"}, {"z", "R", ""}}));
}

TEST_F(ClipEditorTest, AnAppendedPasteStopsAtTheLimit) {
  NewTable("P");
  // 2045 filled rows and one blank make 2046. Pasting at row 2046 puts "a" there and "b" in row
  // 2047, and "c" and "d" are dropped at the limit.
  Rows rows(TRozClip::kRowLimit - 2, std::vector<std::string>{"1", "", ""});
  rows.push_back({"", "", ""});
  SetRows(rows);
  form->StringGrid1->SetCurrent(1, TRozClip::kRowLimit - 1);
  QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
  form->Wklej1Click();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), TRozClip::kRowLimit);
  EXPECT_EQ(form->StringGrid1->Cells(1, TRozClip::kRowLimit), QStringLiteral("b"));
  form->BitBtn1Click();
  EXPECT_EQ(Saved("P.CLI").Entries.size(), static_cast<std::size_t>(TRozClip::kRowLimit));
}

TEST_F(ClipEditorTest, KeysAndThePicker) {
  NewTable("K");
  form->StringGrid1->SetCurrent(1, 1);
  form->StringGrid1DblClick();
  QWidget* ed = form->StringGrid1->InplaceEditor();
  ASSERT_NE(ed, nullptr);
  // Types 17 characters; the last is refused because the cell already holds 16.
  QTest::keyClicks(ed, QStringLiteral("06012345678901234"));
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("0601234567890123"));
  QTest::keyClick(ed, Qt::Key_Backspace);
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), QStringLiteral("060123456789012"));
  // The first Enter comes from inside the cell editor, so it ends editing as well as moving on to
  // column 2. The next one goes to the grid itself.
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->Col(), 2);
  EXPECT_FALSE(form->StringGrid1->Editing());
  QTest::keyClick(form->StringGrid1, Qt::Key_Return);
  EXPECT_EQ(form->StringGrid1->Col(), 3);
  // Enter on the attribute opens the picker, then adds the next row.
  bool shown = false;
  // The handler has to be set before the key is sent, since the key press doesn't return until the
  // picker is closed. The handler closes it by choosing row 10, Kontakt.
  OnNextModal([&](QWidget* w) {
    auto* p = qobject_cast<TRozAttr*>(w);
    ASSERT_NE(p, nullptr);
    shown = true;
    SaveScreenshot(p, QStringLiteral("TRozAttr"), QStringLiteral("from-grid"));
    p->ListBox1->setCurrentRow(10);
    p->ListBox1KeyPress(QLatin1Char('\r'));
  });
  QTest::keyClick(form->StringGrid1, Qt::Key_Return);
  EXPECT_TRUE(shown);
  EXPECT_EQ(form->StringGrid1->Cells(3, 1), QStringLiteral("Kontakt"));
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 2);
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  // A click switches editing off.
  form->StringGrid1->SetCurrent(2, 1);
  form->StringGrid1DblClick();
  EXPECT_TRUE(form->StringGrid1->Editing());
  // Sends the grid's clicked signal directly, so the result doesn't depend on mouse coordinates.
  emit form->StringGrid1->clicked(form->StringGrid1->currentIndex());
  EXPECT_FALSE(form->StringGrid1->Editing());
}

}  // namespace
}  // namespace orv
