// The holiday table editor on a scratch data folder, with the clock standing on 15 May 2024: the
// date picker, Add and its limit, the sort by date, rows without a date, and the saved file as
// the billing engine and an independent Python reader see it.
#include "ui/billing/URozSwie.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "billing/UBillingTables.h"
#include "core/UConvert.h"
#include "tests/support/BillingFormsKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each test gets a fresh editor without an owner and drives it through its handlers, buttons and
// actions, so no modal loop has to run.
class HolidayEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TRozSwie>(nullptr); }
  // The form goes first, while the clock, the data folder and the message boxes it may use still
  // exist.
  void TearDown() override { form.reset(); }

  // Reads the entry rows as date and description pairs. Row 0 is the header, so the loop starts at
  // 1, and an empty table still gives one pair of empty strings.
  Rows Grid() const {
    Rows out;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
      out.push_back({form->StringGrid1->Data().Cell(0, r), form->StringGrid1->Data().Cell(1, r)});
    return out;
  }
  // PrepareNew raises the prompt for a table name, so a test that counts message boxes after this
  // helper starts with one already shown.
  void NewTable(const char* name) {
    form->PrepareNew();
    form->Edit1->setText(QString::fromUtf8(name));
    form->show();
  }
  // The picker is set first because Add takes its date from there. The description then goes to
  // the current row, so the helper relies on Add leaving the current cell on the row it has just
  // filled.
  void AddDay(int y, int m, int d, const char* text) {
    form->SetPickerDate(EncodeDateTime(y, m, d));
    form->BitBtn3Click();
    form->StringGrid1->SetCells(1, form->StringGrid1->Row(), QString::fromUtf8(text));
  }
  // Decodes a saved file with the billing engine's own reader. EXPECT is used because ASSERT
  // cannot return from a function that has a result; a failed check still hands back the table.
  HolidayTableFile Saved(const std::string& file) {
    const auto bytes = data.Read(file);
    HolidayTableFile t;
    EXPECT_EQ(DecodeHolidayTable(bytes.data(), bytes.size(), t), TableCheck::Ok) << file;
    return t;
  }

  // The clock has to stand before SetUp builds the form, since the picker takes its first date
  // from today.
  test::ManualClock clock{EncodeDateTime(2024, 5, 15, 10, 0, 0)};
  billingforms::DataFolder data;
  ScriptedMessageBox boxes;
  std::unique_ptr<TRozSwie> form;
};

TEST_F(HolidayEditorTest, TheWindowAndThePicker) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Edytor dni świątecznych"));
  EXPECT_EQ(form->StringGrid1->Cells(0, 0), QStringLiteral("Data ( rrrr-mm-dd )"));
  EXPECT_EQ(form->StringGrid1->Cells(1, 0), QString::fromUtf8("Opis święta"));
  EXPECT_EQ(form->StringGrid1->columnWidth(0), 162);
  EXPECT_EQ(form->StringGrid1->columnWidth(1), 162);
  EXPECT_EQ(form->StringGrid2->item(0, 0)->text(), QString::fromUtf8("styczeń"));
  EXPECT_EQ(form->StringGrid2->item(3, 2)->text(), QString::fromUtf8("grudzień"));
  EXPECT_EQ(form->Calendar1->firstDayOfWeek(), Qt::Sunday);
  // The picker starts on today.
  EXPECT_EQ(form->SpinEdit1->value(), 2024);
  // The months fill four rows of three from the left, so May, the fifth, is at row 1, column 1
  // counted from zero.
  EXPECT_EQ(form->StringGrid2->currentRow(), 1);
  EXPECT_EQ(form->StringGrid2->currentColumn(), 1);
  EXPECT_EQ(form->PickerDate(), EncodeDateTime(2024, 5, 15));
  // The year and the month cells move the calendar.
  form->SpinEdit1->setValue(2023);
  // Row 3, column 2 is December; the day stays 15 while the year and the month change.
  form->StringGrid2Click(3, 2);
  EXPECT_EQ(form->PickerDate(), EncodeDateTime(2023, 12, 15));
  EXPECT_EQ(TRozSwie::DateText(EncodeDateTime(2024, 1, 1)), QString::fromUtf8("2024 styczeń 01"));
}

TEST_F(HolidayEditorTest, ANewTableSavedAtOnceHoldsNoHoliday) {
  form->PrepareNew();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Proszę podać nazwę tablicy świąt."));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozSwie"), QStringLiteral("new"));
  form->Edit1->setText(QString::fromUtf8("Święta"));
  // With a name given, OK saves and closes even though the one row has no date; that row is not
  // counted as a holiday.
  form->BitBtn1Click();
  EXPECT_FALSE(form->isVisible());
  // A table without entries is its header alone, 76 bytes.
  EXPECT_EQ(data.Read("Święta.SWX").size(), 76u);
  EXPECT_EQ(billingforms::PythonRead("swx", data / "Święta.SWX"), "H|K5PSwx|Święta|0\n");
}

TEST_F(HolidayEditorTest, AddSortAndSave) {
  NewTable("Dni");
  AddDay(2024, 12, 25, "Boże Narodzenie");
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 1);  // the empty row was filled
  EXPECT_EQ(form->StringGrid1->Col(), 0);
  AddDay(2024, 1, 1, "Nowy Rok");
  // This description is longer than the 25 characters an entry keeps, so the rows checked below
  // end at "Maja".
  AddDay(2024, 5, 3, "Święto Konstytucji 3 Maja i więcej");
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 3);
  form->BitBtn5->click();
  // The dates were added as December, January, May; sorting as text would put "grudzień" before
  // "maj" and "styczeń", so this order shows that the dates themselves are compared.
  EXPECT_EQ(Grid(), (Rows{{"2024 styczeń 01", "Nowy Rok"},
                          {"2024 maj 03", "Święto Konstytucji 3 Maja"},
                          {"2024 grudzień 25", "Boże Narodzenie"}}));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozSwie"), QStringLiteral("three-holidays"));
  form->BitBtn1->click();
  const HolidayTableFile t = Saved("Dni.SWX");
  ASSERT_EQ(t.Entries.size(), 3u);
  EXPECT_EQ(double{t.Entries[1].Data}, EncodeDateTime(2024, 5, 3));
  // Dates are stored as day numbers: 1 January 2024 is 45292, and 3 May comes 123 days later in a
  // leap year, which gives 45415.
  EXPECT_EQ(billingforms::PythonRead("swx", data / "Dni.SWX"),
            "H|K5PSwx|Dni|3\nE|45292.0|Nowy Rok\nE|45415.0|Święto Konstytucji 3 Maja\n"
            "E|45651.0|Boże Narodzenie\n");
}

TEST_F(HolidayEditorTest, TheLimitAndAWholeTable) {
  NewTable("Pelna");
  for (int i = 0; i < TRozSwie::kHolidayLimit; ++i) {
    // Adding i to a date moves it by whole days, so each of the 256 rows gets a date of its own.
    form->SetPickerDate(EncodeDateTime(2024, 1, 1) + i);
    form->BitBtn3Click();
  }
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 256);
  // The menu action meets the same limit as the button: the row count stays at 256 and an error
  // box appears.
  form->Dodaj1->trigger();
  EXPECT_EQ(form->StringGrid1->Data().EntryRows(), 256);
  // The first box is the name prompt from NewTable, the second the limit message.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, QString::fromUtf8("Maksymalna ilość świąt wynosi 256 i została przekroczona."));
  EXPECT_EQ(boxes.Shown()[1].Icon(), kMbIconError);
  form->BitBtn1Click();
  // The 76 byte header and 256 entries of 34 bytes make 8780.
  EXPECT_EQ(data.Read("Pelna.SWX").size(), 8780u);

  TRozSwie again(nullptr);
  again.PrepareEdit(QStringLiteral("Pelna"));
  EXPECT_EQ(again.StringGrid1->Data().EntryRows(), 256);
  // Grid row 256 is the last entry, 255 days after 1 January, which is 12 September 2024.
  EXPECT_EQ(again.StringGrid1->Cells(0, 256), TRozSwie::DateText(EncodeDateTime(2024, 1, 1) + 255));
  EXPECT_EQ(again.Edit1->text(), QStringLiteral("Pelna"));
}

TEST_F(HolidayEditorTest, Delete) {
  NewTable("D");
  // Deleting in an empty table leaves its single blank row, because the grid keeps one entry row.
  form->BitBtn4Click();
  EXPECT_EQ(Grid(), (Rows{{"", ""}}));
  AddDay(2024, 1, 1, "a");
  AddDay(2024, 1, 2, "b");
  AddDay(2024, 1, 3, "c");
  form->StringGrid1->SetCurrent(0, 3);
  form->Usun1->trigger();
  EXPECT_EQ(Grid(), (Rows{{"2024 styczeń 01", "a"}, {"2024 styczeń 02", "b"}}));
  form->StringGrid1->SetCurrent(1, 1);
  form->BitBtn4Click();
  // The first delete takes "a" and moves "b" up to row 1; the second empties the last row left.
  form->BitBtn4Click();
  EXPECT_EQ(Grid(), (Rows{{"", ""}}));
}

TEST_F(HolidayEditorTest, ADatedCellSetsThePickerAndOnlyDatedRowsTakeADescription) {
  NewTable("P");
  AddDay(2021, 11, 11, "Niepodległość");
  // The picker is moved away from the row's date so that the click below has something to change.
  form->SetPickerDate(EncodeDateTime(2024, 5, 15));
  form->StringGrid1->SetCurrent(0, 1);
  form->StringGrid1Click();
  EXPECT_EQ(form->SpinEdit1->value(), 2021);
  EXPECT_EQ(form->StringGrid2->currentRow(), 3);
  EXPECT_EQ(form->StringGrid2->currentColumn(), 1);
  EXPECT_EQ(form->PickerDate(), EncodeDateTime(2021, 11, 11));

  TStringGridModel* m = form->StringGrid1->Model();
  // Model rows count from 0 without the header, so index(0, 1) is the description in grid row 1.
  EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
  form->StringGrid1->SetCurrent(1, 1);
  // Moving the mouse with a dated row's description as the current cell turns editing on.
  form->StringGrid1MouseMove();
  EXPECT_TRUE(form->StringGrid1->Editing());
  form->BitBtn4Click();  // the only row: no date now
  // The flag follows the row's contents: once the date is gone the description can no longer be
  // edited.
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  form->StringGrid1MouseMove();
  EXPECT_FALSE(form->StringGrid1->Editing());
}

TEST_F(HolidayEditorTest, LoadingDamagedAndForeignFiles) {
  HolidayTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  TSwietoRec a{}, b{};
  a.Data = EncodeDateTime(2024, 8, 15, 12, 0, 0);  // a time of day is dropped
  (void)a.Opis.Set("Wniebowzięcie");
  b.Data = 1e300;  // no calendar date
  (void)b.Opis.Set("zepsute");
  t.Entries = {a, b};
  auto bytes = EncodeHolidayTable(t);
  data.Write("Z.SWX", bytes);
  form->PrepareEdit(QStringLiteral("Z"));
  // The entry with an impossible date keeps its description but shows an empty date, so the user
  // still sees it.
  EXPECT_EQ(Grid(), (Rows{{"2024 sierpień 15", "Wniebowzięcie"}, {"", "zepsute"}}));
  form->show();
  form->BitBtn1Click();
  const HolidayTableFile saved = Saved("Z.SWX");
  // Saving drops the undated row, and the remaining date has lost its noon fraction.
  ASSERT_EQ(saved.Entries.size(), 1u);
  EXPECT_EQ(double{saved.Entries[0].Data}, EncodeDateTime(2024, 8, 15));

  // Overwrites the six signature characters, which makes the same bytes a file of another kind.
  std::memcpy(bytes.data() + 1, "K5PTrf", 6);
  data.Write("Obce.SWX", bytes);
  TRozSwie other(nullptr);
  boxes.Clear();
  other.PrepareEdit(QStringLiteral("Obce"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Niewłaściwy format pliku : Obce.SWX"));
  // A refused file leaves the editor with one entry row and no table name.
  EXPECT_EQ(other.StringGrid1->Data().EntryRows(), 1);
  EXPECT_TRUE(other.Edit1->text().isEmpty());

  boxes.Clear();
  TRozSwie missing(nullptr);
  // A name that leads out of the data folder ends in the read error message.
  missing.PrepareEdit(QStringLiteral("../Z"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd odczytu pliku : ../Z.SWX"));
}

}  // namespace
}  // namespace orv
