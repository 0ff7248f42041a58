// The tariff table editor and its period rows on a scratch data folder: typing start times and
// amounts, the neighbour check, end times and gap closing, the fields each algorithm opens, the
// binding of tariffs and day types to the table, and a table typed through the window compared
// byte for byte with one an independent Python script builds, and priced by the billing engine.
#include "ui/billing/URozRozl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>
#include <functional>

#include "billing/UBillingCost.h"
#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "core/URozRecEx.h"
#include "core/USettingsStore.h"
#include "tests/support/BillingFormsKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

// Spelled out instead of taken from TStartTimeEdit::kEmpty, so a change of the mask there makes
// these tests fail.
const QString kEmpty = QStringLiteral("  :  ");

// Each test gets its own data folder, message box script and window. The helpers call the window's
// handlers in the order the focus would, so most tests run without an active window; the Tab test
// near the end relies on real focus instead.
class TariffEditorTest : public ::testing::Test {
 protected:
  // The window is built after the members below, so the message script and the data folder are in
  // place before any of its code runs.
  void SetUp() override { form = std::make_unique<TRozRozl>(nullptr); }
  // Destroys the window while the data folder and the message script still exist.
  void TearDown() override { form.reset(); }

  void NewTable(const char* name) {
    // PrepareNew asks for a name with a message box, as ANewTable checks; that message is cleared
    // at the end so the tests count their own from zero.
    form->PrepareNew();
    form->Edit1->setText(QString::fromUtf8(name));
    form->show();
    boxes.Clear();
  }
  // The operator's ways of moving about: the focus enters a control, then it changes.
  void SelectTariff(int t) {
    // The store has to come while the list still points at the old tariff; after the index change
    // the old fields would be written to the new one.
    form->ComboBox1Enter();
    form->ComboBox1->setCurrentIndex(t);
    form->ComboBox1Change();
  }
  void SelectDay(int d) {
    // Storing first keeps the values of the day being left; the click then shows the new day
    // through the button's own signal.
    form->DzienEnter();
    form->Dzien[static_cast<std::size_t>(d)]->click();
  }
  void SetWeek(bool on) {
    form->TydzienEnter();
    // A click toggles, so it is sent only when the state differs. TydzienEnter has by then stored
    // the fields under the old state of the box.
    if (form->Tydzien->isChecked() != on) form->Tydzien->click();
  }
  void SetLocal(int index) {
    // Only the change handler runs here; it stores the whole shown tariff along with the local
    // one.
    form->ComboBox2->setCurrentIndex(index);
    form->ComboBox2Change();
  }
  // Typed into an emptied field, then the field is left.
  void Amount(QLineEdit* f, const char* text) {
    // Emptied first, so the keys are not added to the "0,0000" already shown. The keys pass the
    // field's rule, and AmountExit stands in for the focus leaving.
    f->clear();
    QTest::keyClicks(f, QString::fromUtf8(text));
    form->AmountExit(f);
  }
  void Type(QLineEdit* f, const char* text) {
    // Unlike Amount, the text stays as typed: "0.1" remains "0,1" and is not brought to four
    // decimals before the next store.
    f->clear();
    QTest::keyClicks(f, QString::fromUtf8(text));
  }
  void Start(int row, const char* keys, int caret = 0) {
    // StartTimeEnter remembers the text that a refused time falls back to. Four digits from caret
    // 0 run the check by themselves; a shorter text needs Leave.
    form->StartTimeEnter(row);
    TStartTimeEdit* g = form->GStart[static_cast<std::size_t>(row)];
    g->setCursorPosition(caret);
    QTest::keyClicks(g, QString::fromLatin1(keys));
  }
  void Leave(int row) { form->StartTimeExit(row); }
  // The saved table is, byte for byte, the one the independent Python builder makes of the values
  // typed (written to Python.TRF).
  void ExpectThePythonBuild(const char* saved, const char* typedValues) {
    std::string out;
    // ASSERT macros return only from this helper, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The script's output is shown on failure.
    ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "ui/billing/testdata/tariff_builder.py",
                                  {data / "Python.TRF", typedValues}, &out),
              0)
        << out;
    const auto typed = data.Read(saved);
    const auto built = data.Read("Python.TRF");
    // Both sizes are checked before the loop, which indexes the two files with one counter.
    ASSERT_EQ(typed.size(), kTariffFileSize);
    ASSERT_EQ(built.size(), kTariffFileSize);
    // Compared byte by byte so that a failure names the offset of the first difference.
    for (std::size_t i = 0; i < typed.size(); ++i)
      ASSERT_EQ(typed[i], built[i]) << "first difference at offset " << i;
  }
  // Reads a row's start time; the overload with keys types one.
  QString Start(int row) const { return form->GStart[static_cast<std::size_t>(row)]->text(); }
  QString Stop(int row) const { return form->GStop[static_cast<std::size_t>(row)]->text(); }
  static bool Open(const QLineEdit* f) { return f->isEnabled(); }

  billingforms::DataFolder data;
  ScriptedMessageBox boxes;
  std::unique_ptr<TRozRozl> form;
};

// A new table shows one whole-day period in row 0, with zeros in its fields, and one open start
// below it.
TEST_F(TariffEditorTest, ANewTable) {
  form->PrepareNew();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Proszę podać nazwę tablicy taryf."));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Edytor taryf"));
  EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Taryfa  00"));
  EXPECT_EQ(form->ComboBox1->count(), 64);
  // One more than the tariffs: item 0 is "---- brak ----", so tariff n is item n + 1.
  EXPECT_EQ(form->ComboBox2->count(), 65);
  EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("---- brak ----"));
  EXPECT_TRUE(form->Tydzien->isChecked());
  // With the whole week checked no single day can be chosen, yet Monday stays checked as the shown
  // day.
  for (QRadioButton* r : form->Dzien) EXPECT_FALSE(r->isEnabled());
  EXPECT_TRUE(form->Dzien[0]->isChecked());
  EXPECT_TRUE(form->Rozliczanie->currentText().startsWith(QStringLiteral("Typ 1 : ")));
  EXPECT_EQ(form->Rozliczanie->count(), 6);
  EXPECT_EQ(Start(0), QStringLiteral("00:00"));
  EXPECT_EQ(Stop(0), QStringLiteral("23:59"));
  EXPECT_EQ(Start(1), kEmpty);
  // Only the next start can be typed; row 2 waits until row 1 has a valid time.
  EXPECT_TRUE(form->GStart[1]->isEnabled());
  EXPECT_FALSE(form->GStart[2]->isEnabled());
  EXPECT_TRUE(Stop(1).isEmpty());
  for (QLineEdit* f : {form->OkresP[0], form->CenaOP[0], form->OkresD[0], form->CenaOD[0],
                       form->OplatS[0], form->Oplat6[0], form->Jedn, form->Edit54, form->Edit51,
                       form->Edit52})
    EXPECT_EQ(f->text(), QStringLiteral("0,0000")) << f->objectName().toStdString();
  EXPECT_EQ(form->IleOkD[0]->text(), QStringLiteral("0"));
  EXPECT_EQ(form->Edit50->text(), QStringLiteral("0"));
  // A row without a start is blank, not zero, and its fields are closed.
  EXPECT_TRUE(form->OkresP[1]->text().isEmpty());
  EXPECT_FALSE(Open(form->OkresP[1]));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozRozl"), QStringLiteral("new"));
}

// No Leave is called here: typing the fourth digit alone has to run the check, the end times and
// the opening of fields.
TEST_F(TariffEditorTest, StartTimesCheckAtOnce) {
  NewTable("T");
  Start(1, "0800");
  EXPECT_EQ(Start(1), QStringLiteral("08:00"));
  // One minute before the next start: 480 - 1 = 479 minutes.
  EXPECT_EQ(Stop(0), QStringLiteral("07:59"));
  EXPECT_EQ(Stop(1), QStringLiteral("23:59"));
  EXPECT_TRUE(form->GStart[2]->isEnabled());
  EXPECT_TRUE(Open(form->OkresP[1]));
  EXPECT_TRUE(boxes.Shown().empty());

  // Earlier than row 1's 08:00. Row 3 is still blank, so the message names the lower bound only.
  Start(2, "0700");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            QString::fromUtf8("Błąd : Godzina na tym polu musi być większa od godziny 08:00"));
  EXPECT_EQ(boxes.Shown()[0].caption, QString::fromUtf8("Błąd"));
  EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconError);
  // Back to the blank that stood there when the field was entered.
  EXPECT_EQ(Start(2), kEmpty);

  Start(2, "1200");
  Start(3, "1800");
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozRozl"), QStringLiteral("three-periods"));
  boxes.Clear();
  // Typed over "12:00" the field passes through "02:00" and "07:00", but the check runs only after
  // the last digit. Row 3 holds 18:00 now, so both bounds are named.
  Start(2, "0700");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            QString::fromUtf8("Błąd : Godzina na tym polu musi być większa od godziny 08:00\n\r"
                              "     i mniejsza od godziny 18:00"));
  EXPECT_EQ(Start(2), QStringLiteral("12:00"));
  // The refused time leaves the end times as they were, since they are recomputed after 12:00 is
  // put back.
  EXPECT_EQ(Stop(1), QStringLiteral("11:59"));
  EXPECT_EQ(Stop(2), QStringLiteral("17:59"));
  EXPECT_EQ(Stop(3), QStringLiteral("23:59"));
}

TEST_F(TariffEditorTest, StartTimeKeys) {
  NewTable("T");
  // Hours 1 and minutes 3, each followed by a blank, are 10:30 when the field is left.
  Start(1, "1");
  // Starts at caret 3, the tens of minutes, and leaves the units of both parts blank.
  Start(1, "3", 3);
  EXPECT_EQ(Start(1), QStringLiteral("1 :3 "));
  // The caret stopped at 4, so no check has run yet; leaving the field fills the blanks.
  Leave(1);
  EXPECT_EQ(Start(1), QStringLiteral("10:30"));

  const struct {
    const char* name;
    const char* before;
    int caret;
    const char* keys;
    const char* after;
  } cases[] = {
      {"a 2 over 19:30 blanks the second hour digit", "19:30", 0, "2", "2 :30"},
      {"a 2 over 13:30 keeps it", "13:30", 0, "2", "23:30"},
      {"after 2 only 0-3", "2 :30", 1, "93", "23:30"},
      {"tens of hours 0-2 only", "  :  ", 0, "3a-", "  :  "},
      {"tens of minutes 0-5 only", "12:  ", 3, "75", "12:5 "},
      {"at the colon the key is a tens of minutes", "12:00", 2, "4", "12:40"},
      {"at the colon a 7 is no tens of minutes", "12:00", 2, "7", "12:00"},
      {"nothing at the end", "12:00", 5, "1", "12:00"},
      {"Backspace only at the end and the colon", "12:34", 3, "\b", "12:34"},
      {"Backspace at the end", "12:34", 5, "\b", "12:3 "},
  };
  for (const auto& c : cases) {
    TStartTimeEdit* g = form->GStart[1];
    // The text is set directly, without StartTimeEnter. That is enough because no case types a
    // digit into the last place, so the neighbour check does not run.
    g->setText(QString::fromLatin1(c.before));
    g->setCursorPosition(c.caret);
    // The keys go one by one so that '\b' in a case can be sent as a real Backspace key.
    for (const char* k = c.keys; *k; ++k) {
      if (*k == '\b')
        QTest::keyClick(g, Qt::Key_Backspace);
      else
        QTest::keyClicks(g, QString(QLatin1Char(*k)));
    }
    EXPECT_EQ(g->text(), QString::fromLatin1(c.after)) << c.name;
  }
}

// Removing a period has to carry the prices of the later ones along; moving the start times alone
// would charge them at the wrong hours.
TEST_F(TariffEditorTest, GapClosingMovesWholeRows) {
  NewTable("T");
  Start(1, "0800");
  Start(2, "1000");
  Start(3, "1200");
  Start(4, "1800");
  Amount(form->OkresP[2], "20");
  Amount(form->OkresP[3], "30");
  Amount(form->OkresP[4], "40");
  Amount(form->OplatS[3], "3");
  // Row 2 cleared: rows 3 and 4 move up with their prices, row 4 is empty, start 5 closes.
  form->StartTimeEnter(2);
  // setText does not call typed, so nothing moves until Leave runs StartTimeExit on the blank
  // field.
  form->GStart[2]->setText(kEmpty);
  Leave(2);
  EXPECT_EQ(Start(2), QStringLiteral("12:00"));
  EXPECT_EQ(Start(3), QStringLiteral("18:00"));
  EXPECT_EQ(Start(4), kEmpty);
  // Row 4 is blank after the move, so start 5 has no predecessor, while start 4 follows the filled
  // row 3.
  EXPECT_FALSE(form->GStart[5]->isEnabled());
  EXPECT_TRUE(form->GStart[4]->isEnabled());
  EXPECT_EQ(form->OkresP[2]->text(), QStringLiteral("30,0000"));
  EXPECT_EQ(form->OplatS[2]->text(), QStringLiteral("3,0000"));
  EXPECT_EQ(form->OkresP[3]->text(), QStringLiteral("40,0000"));
  EXPECT_TRUE(form->OkresP[4]->text().isEmpty());
  EXPECT_FALSE(Open(form->OkresP[4]));
  // Was 09:59 while row 2 began at 10:00; the new neighbour begins at 12:00.
  EXPECT_EQ(Stop(1), QStringLiteral("11:59"));
  EXPECT_EQ(Stop(3), QStringLiteral("23:59"));
  EXPECT_TRUE(Stop(4).isEmpty());
}

TEST_F(TariffEditorTest, AmountsAndCounts) {
  NewTable("T");
  QLineEdit* f = form->OkresP[0];
  // The typed point appears as a comma.
  Type(f, "12.5");
  EXPECT_EQ(f->text(), QStringLiteral("12,5"));
  // A second separator is refused in either form, and so is a letter.
  QTest::keyClicks(f, QStringLiteral(",.x"));
  EXPECT_EQ(f->text(), QStringLiteral("12,5"));
  // 6, 7 and 8 fill the four decimals; the 9 meets seven characters where the rule allows a digit
  // up to six.
  QTest::keyClicks(f, QStringLiteral("6789"));  // four decimals at most
  EXPECT_EQ(f->text(), QStringLiteral("12,5678"));
  f->setCursorPosition(0);
  QTest::keyClicks(f, QStringLiteral("-"));
  EXPECT_EQ(f->text(), QStringLiteral("12,5678"));  // seven characters already
  Type(f, "12,5");
  form->AmountExit(f);
  EXPECT_EQ(f->text(), QStringLiteral("12,5000"));
  Type(f, "");
  form->AmountExit(f);
  EXPECT_EQ(f->text(), QStringLiteral("0,0000"));
  // The rule takes signs anywhere, and the reading stops at the second one.
  Type(f, "-1+2");
  form->AmountExit(f);
  EXPECT_EQ(f->text(), QStringLiteral("-1,0000"));
  // The editor's own amounts take the same keys.
  Type(form->Jedn, "0.25");
  EXPECT_EQ(form->Jedn->text(), QStringLiteral("0,25"));
  // The letters are dropped and a fourth digit finds no room.
  Type(form->Edit50, "1a2b34");
  EXPECT_EQ(form->Edit50->text(), QStringLiteral("123"));

  form->Rozliczanie->setCurrentIndex(1);  // "Typ 2"
  QLineEdit* n = form->IleOkD[0];
  // Emptied without typing, so the field is blank until CountExit writes the 0.
  Type(n, "");
  form->CountExit(0);
  EXPECT_EQ(n->text(), QStringLiteral("0"));
  EXPECT_FALSE(Open(form->OkresD[0]));
  EXPECT_FALSE(Open(form->CenaOD[0]));
  // No CountExit here: the two fields open on the change of the text itself.
  Type(n, "3");
  EXPECT_TRUE(Open(form->OkresD[0]));
  EXPECT_TRUE(Open(form->CenaOD[0]));
  // The field holds two characters, so the last 0 is lost.
  Type(n, "300");
  EXPECT_EQ(n->text(), QStringLiteral("30"));
  Type(n, "x9");
  EXPECT_EQ(n->text(), QStringLiteral("9"));
}

// Checks the table of open fields in RefreshTariffFields, algorithm by algorithm, with the count
// at 0 and at 2.
TEST_F(TariffEditorTest, FieldsOpenByAlgorithm) {
  NewTable("T");
  // Gives row 1 a start; without one its fields would stay closed under each algorithm.
  Start(1, "0800");
  // Jedn, OkresP, CenaOP, IleOkD, OkresD (count 0), OkresD (count 2), OplatS, Oplat6; OkresP
  // coloured as a closed field.
  const struct {
    int alg;
    bool jedn, okresP, cenaOP, ileOkD, dodZero, dodTwo, oplatS, oplat6, grey;
  } cases[] = {
      {0, true, true, false, false, false, false, true, false, false},
      {1, false, true, true, true, false, true, true, false, false},
      {2, true, true, false, false, false, false, true, false, false},
      {3, false, true, false, false, false, false, true, false, true},
      {4, false, true, false, false, false, false, true, true, true},
      {5, false, true, false, true, false, true, true, true, true},
  };
  for (const auto& c : cases) {
    // Changing the index has to refresh the fields through the list's own signal, as no handler is
    // called here.
    form->Rozliczanie->setCurrentIndex(c.alg);
    form->IleOkD[1]->setText(QStringLiteral("0"));
    for (int row : {0, 1}) {
      const auto r = static_cast<std::size_t>(row);
      EXPECT_EQ(Open(form->Jedn), c.jedn) << c.alg;
      EXPECT_EQ(Open(form->OkresP[r]), c.okresP) << c.alg;
      EXPECT_EQ(Open(form->CenaOP[r]), c.cenaOP) << c.alg;
      EXPECT_EQ(Open(form->IleOkD[r]), c.ileOkD) << c.alg;
      EXPECT_EQ(Open(form->OplatS[r]), c.oplatS) << c.alg;
      EXPECT_EQ(Open(form->Oplat6[r]), c.oplat6) << c.alg;
      // OkresP is enabled in all six cases, so only its colour tells the algorithms from index 3
      // on apart.
      EXPECT_EQ(form->OkresP[r]->palette().color(QPalette::Base) == QPalette().color(QPalette::Button),
                c.grey)
          << c.alg;
    }
    EXPECT_EQ(Open(form->OkresD[1]), c.dodZero) << c.alg;
    // Reopens through textChanged; only indexes 1 and 5 use the count, so the other four keep both
    // fields closed.
    form->IleOkD[1]->setText(QStringLiteral("2"));
    EXPECT_EQ(Open(form->OkresD[1]), c.dodTwo) << c.alg;
    EXPECT_EQ(Open(form->CenaOD[1]), c.dodTwo) << c.alg;
    // A row without a start time has every field closed.
    for (QLineEdit* f : {form->OkresP[2], form->CenaOP[2], form->IleOkD[2], form->OkresD[2],
                         form->CenaOD[2], form->OplatS[2], form->Oplat6[2]})
      EXPECT_FALSE(Open(f)) << c.alg;
  }
  form->Rozliczanie->setCurrentIndex(5);
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozRozl"), QStringLiteral("typ6"));
}

// Follows one tariff from a single edited day to the whole week and back, reading the table after
// each store.
TEST_F(TariffEditorTest, TheWholeWeekAndSingleDays) {
  NewTable("T");
  SelectTariff(4);
  // The store on entering happens while the week is still checked; from here on a store reaches
  // the shown day only.
  SetWeek(false);
  SelectDay(2);  // Wednesday
  Start(1, "0800");
  Amount(form->OplatS[1], "1,5");
  SetWeek(true);  // the operator checks it: Wednesday goes to all 8 day types
  // A reference to the window's own table, so the later stores show through it without fetching it
  // again.
  const TTablicaTaryf& t = form->TablicaTar();
  for (int d = 0; d < 8; ++d) {
    // 08:00 as minutes of the day, 8 * 60. The braces copy the field to a plain value before the
    // macro binds a reference to it.
    EXPECT_EQ(int{t.Taryfy[4].Okresy[d][1].PoczatekMin}, 480) << d;
    EXPECT_EQ(float{t.Taryfy2[4][d][1].OplataIni}, 1.5f) << d;
  }
  // Going away and back makes the window read the tariff from the table again and find that its 8
  // day types are equal.
  SelectTariff(0);
  SelectTariff(4);
  EXPECT_TRUE(form->Tydzien->isChecked());
  EXPECT_TRUE(form->Dzien[0]->isChecked());
  EXPECT_EQ(Start(1), QStringLiteral("08:00"));

  // A Saturday change alone leaves the other days as they were.
  SetWeek(false);
  SelectDay(5);
  Amount(form->OplatS[1], "2");
  // Entering the tariff list stores Saturday alone, because the week is no longer checked.
  SelectTariff(0);
  for (int d = 0; d < 8; ++d) EXPECT_EQ(float{t.Taryfy2[4][d][1].OplataIni}, d == 5 ? 2.0f : 1.5f) << d;
  SelectTariff(4);
  // Saturday's 2,0000 differs from the other days, so the box has to come up unchecked and the day
  // buttons open.
  EXPECT_FALSE(form->Tydzien->isChecked());
  EXPECT_TRUE(form->Dzien[5]->isEnabled());
  EXPECT_TRUE(form->Dzien[0]->isChecked());  // tariff 0's whole week left Monday checked
  // Monday is the day shown after the return, so its old fee appears until Saturday is selected
  // again.
  EXPECT_EQ(form->OplatS[1]->text(), QStringLiteral("1,5000"));
  SelectDay(5);
  EXPECT_EQ(form->OplatS[1]->text(), QStringLiteral("2,0000"));
}

TEST_F(TariffEditorTest, SwitchingTariffsStoresTheShownOne) {
  NewTable("T");
  SelectTariff(3);
  Amount(form->Jedn, "0,5");
  form->Edit2->setText(QString::fromUtf8("Trzecia taryfa o długiej nazwie"));
  // Entering the list stores tariff 3 before the index moves to 7.
  SelectTariff(7);
  EXPECT_EQ(float{form->TablicaTar().TablicaJed[3]}, 0.5f);
  // The name comes back shortened: its last word does not fit.
  EXPECT_EQ(form->TablicaTar().TaryfaNazwa[3].Get(), "Trzecia taryfa o długiej");
  EXPECT_EQ(form->Jedn->text(), QStringLiteral("0,0000"));
  // Closing with this button leaves the data folder empty, though the table in memory was changed.
  form->BitBtn2->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(std::filesystem::is_empty(data.dir.path()));
}

TEST_F(TariffEditorTest, TableWideValues) {
  NewTable("W");
  SelectTariff(5);
  Amount(form->Jedn, "0,25");
  Amount(form->Edit54, "23");
  // Stores tariff 5 with 0,25 and 23 before tariff 9 is shown and gets other values.
  SelectTariff(9);
  Amount(form->Jedn, "0,30");
  Amount(form->Edit54, "8");
  // Also stores tariff 9, which the checks on Jednostka and Podatek below depend on.
  SetLocal(13);
  // Item 13 is tariff 12, as item 0 stands for no local tariff; the table keeps the item number,
  // 13.
  EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("Taryfa  12"));
  EXPECT_EQ(form->TablicaTar().TaryfaLocal, 13);
  // The table-wide price and VAT are those of the tariff stored last, 0,30 and 8 from tariff 9,
  // not tariff 5's.
  EXPECT_EQ(float{form->TablicaTar().Jednostka}, 0.30f);
  EXPECT_EQ(float{form->TablicaTar().Podatek}, 8.0f);
  SetLocal(0);
  EXPECT_EQ(form->TablicaTar().TaryfaLocal, 0);
  // A click on the label "Taryfa lokalna" does nothing.
  QTest::mouseClick(form->Label4, Qt::LeftButton);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(std::filesystem::is_empty(data.dir.path()));
}

TEST_F(TariffEditorTest, LoadingKeepsTheCountAndShowsForeignBytes) {
  TTablicaTaryf t;
  InitTariffTable(t, "Stara");
  // A count that differs from the 0 of a newly typed table, so the check after saving can tell
  // whether it was kept.
  t.TaryfaHeader.IleTaryfWPliku = 5;
  t.Taryfy[0].Algorytm = 1;
  // Only day type 3 gets the value; one differing day is enough for the window not to take the
  // tariff as a whole week.
  t.Taryfy[0].Okresy[3][0].OkresZal = 60;  // Thursday differs: no whole week
  std::vector<std::uint8_t> bytes = EncodeTariffTable(t);
  data.Write("Stara.TRF", bytes);
  form->PrepareEdit(QStringLiteral("Stara"));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("Stara"));
  // An existing table is saved under its own name, so the name cannot be edited.
  EXPECT_FALSE(form->Edit1->isEnabled());
  EXPECT_FALSE(form->Tydzien->isChecked());
  EXPECT_TRUE(form->Rozliczanie->currentText().startsWith(QStringLiteral("Typ 2")));
  form->show();
  SaveScreenshot(form.get(), QStringLiteral("TRozRozl"), QStringLiteral("loaded"));
  form->BitBtn1Click();
  EXPECT_FALSE(form->isVisible());
  const auto saved = data.Read("Stara.TRF");
  ASSERT_EQ(saved.size(), kTariffFileSize);
  // The count set to 5 above has gone through loading, the window and saving unchanged.
  EXPECT_EQ(saved[72], 5);

  // Another kind: its bytes are shown, the name stays empty, "&OK" saves nothing.
  std::memcpy(bytes.data() + 1, "K5PPrx", 6);
  data.Write("Obca.TRF", bytes);
  // A second window, so nothing loaded into the first can make the checks pass.
  TRozRozl other(nullptr);
  boxes.Clear();
  other.PrepareEdit(QStringLiteral("Obca"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Niewłaściwy format pliku : Obca.TRF"));
  EXPECT_TRUE(other.Edit1->text().isEmpty());
  // The algorithm set above is shown although the kind was refused, so the file's content did
  // reach the fields.
  EXPECT_TRUE(other.Rozliczanie->currentText().startsWith(QStringLiteral("Typ 2")));
  other.show();
  other.BitBtn1Click();
  EXPECT_FALSE(other.isVisible());
  // Compared with the altered bytes as written above: "&OK" closed the window without touching the
  // file.
  EXPECT_EQ(data.Read("Obca.TRF"), std::vector<unsigned char>(bytes.begin(), bytes.end()));

  // A short file fills the table from its start.
  data.Write("Krotka.TRF", std::vector<std::uint8_t>(saved.begin(), saved.begin() + 2000));
  TRozRozl shortOne(nullptr);
  boxes.Clear();
  shortOne.PrepareEdit(QStringLiteral("Krotka"));
  EXPECT_TRUE(boxes.Shown().empty());
  // Thursday's first period lies within the 2000 bytes that were kept.
  EXPECT_EQ(float{shortOne.TablicaTar().Taryfy[0].Okresy[3][0].OkresZal}, 60.0f);
  EXPECT_EQ(float{shortOne.TablicaTar().TablicaJed[0]}, 0.0f);

  TRozRozl missing(nullptr);
  boxes.Clear();
  // The name points into a folder that does not exist, so reading fails, and the message gives the
  // name with its extension.
  missing.PrepareEdit(QStringLiteral("a/b"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd odczytu pliku : a/b.TRF"));
}

// In both failures the window has to stay open, since closing it would lose the typed table.
TEST_F(TariffEditorTest, OkWithoutANameOrAFailedSaveStaysOpen) {
  NewTable("");
  form->BitBtn1->click();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Proszę podać nazwę tablicy taryf."));
  boxes.Clear();
  // Not empty, so it passes the check for a name and fails only when the file is written.
  form->Edit1->setText(QStringLiteral(".."));
  form->BitBtn1->click();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd zapisu pliku."));
}

// Guards two paths: the rules must judge the text as it will be without the selection, and Ctrl
// chords and Delete must reach the field.
TEST_F(TariffEditorTest, TypedKeysReplaceTheSelectionAndControlKeysPassTheRules) {
  NewTable("T");
  form->Rozliczanie->setCurrentIndex(1);  // "Typ 2": the count field open
  struct Case {
    const char* name;
    QLineEdit* field;
    const char* before;
    int selStart, selLength;  // -1: no selection, the caret at selLength
    std::function<void(QLineEdit*)> keys;
    const char* after;
  };
  // The inner function keeps only the pointer, which is enough because it is given string
  // literals.
  const auto typed = [](const char* text) {
    return [text](QLineEdit* f) { QTest::keyClicks(f, QString::fromLatin1(text)); };
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [k, m](QLineEdit* f) { QTest::keyClick(f, k, m); };
  };
  // In "12,5678" with the four decimals selected, a rule looking at the whole text would see seven
  // characters and refuse the 9. AmountKeyPress sees "12," with the caret at 3 and lets it pass,
  // which gives "12,9".
  const Case cases[] = {
      {"digits over a selected amount", form->OkresP[0], "0,0000", 0, 6, typed("60"), "60"},
      {"digits over the selected decimals", form->CenaOP[0], "12,5678", 3, 4, typed("9"), "12,9"},
      {"a fifth decimal is still refused", form->CenaOP[0], "12,5678", -1, 7, typed("9"), "12,5678"},
      {"a comma over a selected comma", form->Edit52, "12,5", 2, 2, typed(","), "12,"},
      {"a point over a selection is the comma", form->Edit54, "23,0000", 0, 7, typed("8.5"), "8,5"},
      {"free time over its selection", form->Edit50, "0", 0, 1, typed("15"), "15"},
      {"a count over its selection", form->IleOkD[0], "0", 0, 1, typed("7"), "7"},
      {"Ctrl+A selects, then digits", form->Edit51, "0,0000", -1, 0,
       [](QLineEdit* f) {
         // The chord has to select, not arrive as a typed "a"; the 3 then replaces the whole
         // "0,0000".
         QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(f, QStringLiteral("3"));
       },
       "3"},
      {"Delete in an amount", form->OplatS[0], "12,5", -1, 0, key(Qt::Key_Delete), "2,5"},
      {"Delete in the free time", form->Edit50, "120", -1, 0, key(Qt::Key_Delete), "20"},
      {"Delete in a count", form->IleOkD[0], "12", -1, 1, key(Qt::Key_Delete), "1"},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, because several cases share a field and would otherwise start from
    // the last result.
    c.field->setText(QString::fromLatin1(c.before));
    if (c.selStart >= 0)
      c.field->setSelection(c.selStart, c.selLength);
    else
      c.field->setCursorPosition(c.selLength);
    c.keys(c.field);
    EXPECT_EQ(c.field->text(), QString::fromLatin1(c.after)) << c.name;
  }
}

// An operator who moves with Tab and types over what Tab selected: the table saved is the one
// the values typed describe, byte for byte.
const char kTabbedTable[] = R"({"name": "Klik", "count": 0, "local": 0, "last": 1, "tariffs": [
 {"t": 0, "alg": 0, "free": 15, "pz": 0.1, "pp": 10, "vat": 23, "jed": 0.25, "name": "", "tele": 0,
  "days": {"all": [[0, 60, 0, 0, 0, 0, 0.5, 0], [480, 30, 0, 0, 0, 0, 0.7, 0]]}},
 {"t": 1, "alg": 1, "free": 0, "pz": 0, "pp": 0, "vat": 8, "jed": 0, "name": "Druga", "tele": 0,
  "days": {"all": [[0, 60, 0.2, 1, 30, 0.1, 0, 0]]}}]})";

TEST_F(TariffEditorTest, AnOperatorWhoTabsAndTypesSavesWhatWasTyped) {
  NewTable("Klik");
  form->activateWindow();
  // Focus and Tab work only in an active window, so the test stops here if the window does not
  // become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The first amount by a click and Ctrl+A, every other one as Tab selects it.
  QTest::mouseClick(form->Edit50, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), form->Edit50);
  QTest::keyClick(form->Edit50, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form->Edit50->selectedText(), QStringLiteral("0"));

  enum Move { Tab, BackTab, Down };
  // One stop of the walk: the widget that must have the focus, what is typed there, and the key
  // that leaves it.
  struct Step {
    QWidget* at;       // where the focus must be
    const char* keys;  // typed there (nullptr: nothing)
    Move then;
  };
  // Checks the focus before each step, so a closed field that Tab fails to skip, or an open one it
  // passes by, is reported with its step number. The ASSERT leaves only this function, not the
  // test.
  const auto walk = [](const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      QWidget* focus = QApplication::focusWidget();
      ASSERT_EQ(focus, s.at) << "step " << i << ": the focus is on "
                             << (focus ? focus->objectName().toStdString() : "nothing");
      // Nothing is cleared first: the keys land on whatever Tab selected, and each must replace
      // it.
      if (s.keys) QTest::keyClicks(focus, QString::fromLatin1(s.keys));
      if (s.then == Down)
        QTest::keyClick(focus, Qt::Key_Down);
      else
        QTest::keyClick(focus, Qt::Key_Tab, s.then == BackTab ? Qt::ShiftModifier : Qt::NoModifier);
    }
  };
  // Tariff 0, "Typ 1": a pulse price, VAT, both commissions, free time, a second period at 08:00.
  walk({{form->Edit50, "15", Tab},
        {form->Edit51, "0.1", Tab},
        {form->Edit52, "10", Tab},
        {form->Jedn, "0.25", Tab},
        {form->Edit54, "23", Tab},
        {form->GStart[0], nullptr, Tab},
        {form->OkresP[0], "60", Tab},
        {form->OplatS[0], "0.5", Tab},
        {form->GStart[1], "0800", Tab},
        {form->OkresP[1], "30", Tab},
        {form->OplatS[1], "0.7", Tab},
        {form->GStart[2], nullptr, Tab},
        {form->BitBtn1, nullptr, Tab},
        {form->BitBtn2, nullptr, Tab},
        {form->Edit1, nullptr, Tab},
        // Entering the list stores tariff 0; Down shows tariff 1.
        {form->ComboBox1, nullptr, Down}});
  // Down in the focused list moved it one tariff on.
  EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
  // No handler was called by hand: the focus entering the list stored tariff 0 before Down moved
  // on.
  EXPECT_EQ(float{form->TablicaTar().TablicaJed[0]}, 0.25f);
  // Tariff 1, "Typ 2": the count opens the additional period, reached back with Shift+Tab.
  walk({{form->ComboBox1, nullptr, Tab},
        {form->Edit2, "Druga", Tab},
        {form->ComboBox2, nullptr, Tab},
        {form->CheckBox1, nullptr, Tab},
        {form->Rozliczanie, nullptr, Down},
        {form->Rozliczanie, nullptr, Tab},
        {form->Tydzien, nullptr, Tab},
        {form->Edit50, nullptr, Tab},
        {form->Edit51, nullptr, Tab},
        {form->Edit52, nullptr, Tab},
        {form->Edit54, "8", Tab},
        {form->GStart[0], nullptr, Tab},
        {form->OkresP[0], "60", Tab},
        {form->CenaOP[0], "0.2", Tab},
        {form->IleOkD[0], "1", Tab},
        {form->CenaOD[0], "0.1", BackTab},
        {form->IleOkD[0], nullptr, BackTab},
        {form->OkresD[0], "30", Tab},
        {form->IleOkD[0], nullptr, Tab},
        {form->CenaOD[0], nullptr, Tab},
        {form->OplatS[0], nullptr, Tab},
        {form->GStart[1], nullptr, Tab}});
  // Typed as "30"; the four decimals show that leaving with Tab ran AmountExit.
  EXPECT_EQ(form->OkresD[0]->text(), QStringLiteral("30,0000"));
  SaveScreenshot(form.get(), QStringLiteral("TRozRozl"), QStringLiteral("tabbed"));
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  ASSERT_FALSE(form->isVisible());
  // No message appeared in the whole walk, neither for a start time nor on saving.
  EXPECT_TRUE(boxes.Shown().empty());

  ASSERT_NO_FATAL_FAILURE(ExpectThePythonBuild("Klik.TRF", kTabbedTable));
}

// ---- the outside references ------------------------------------------------------------------

// One tariff of the table typed below, as the Python builder takes it.
const char kTypedTable[] = R"({"name": "Ceny", "count": 0, "local": 3, "last": 7, "tariffs": [
 {"t": 0, "alg": 0, "free": 0, "pz": 0.1, "pp": 10, "vat": 23, "jed": 0.25, "name": "Impulsy z opłatą",
  "tele": 0, "days": {"all": [[0, 60, 0, 0, 0, 0, 0.5, 0]]}},
 {"t": 1, "alg": 0, "free": 0, "pz": 0, "pp": 0, "vat": 0, "jed": 0.25, "name": "", "tele": 0,
  "days": {"all": [[0, 60, 0, 0, 0, 0, 0, 0]]}},
 {"t": 2, "alg": 4, "free": 0, "pz": 0, "pp": 0, "vat": 0, "jed": 0, "name": "", "tele": 0,
  "days": {"all": [[0, 0, 0, 0, 0, 0, 0, 0.6], [480, 0, 0, 0, 0, 0, 0, 1.2]]}},
 {"t": 3, "alg": 0, "free": 10, "pz": 0, "pp": 0, "vat": 8, "jed": 0.25, "name": "", "tele": 0,
  "days": {"all": [[0, 60, 0, 0, 0, 0, 1, 0]]}},
 {"t": 4, "alg": 1, "free": 0, "pz": 0, "pp": 0, "vat": 0, "jed": 0, "name": "", "tele": 0,
  "days": {"all": [[0, 60, 0.2, 1, 30, 0.1, 0, 0]]}},
 {"t": 5, "alg": 3, "free": 0, "pz": 0.1, "pp": 10, "vat": 0, "jed": 0, "name": "", "tele": 0,
  "days": {"all": [[0, 0, 0, 0, 0, 0, 1, 0]]}},
 {"t": 6, "alg": 0, "free": 0, "pz": 0, "pp": 0, "vat": 0, "jed": 0.25, "name": "", "tele": 1,
  "days": {"all": [[0, 60, 0, 0, 0, 0, 0, 0]]}},
 {"t": 7, "alg": 4, "free": 0, "pz": 0, "pp": 0, "vat": 0, "jed": 0, "name": "Sobota", "tele": 0,
  "days": {"all": [[0, 0, 0, 0, 0, 0, 0, 0.6]], "5": [[0, 0, 0, 0, 0, 0, 0, 2.0]]}}]})";

// Types eight tariffs, compares the file with the script's, then prices the same calls with both
// tables. Each SelectTariff stores the tariff just typed, so the values of one block reach the
// table at the start of the next.
TEST_F(TariffEditorTest, ATypedTableIsTheOneThePythonScriptBuildsAndPricesTheCostCases) {
  NewTable("Ceny");
  // Tariff 0: pulses of 60 s at 0,25, an initial fee and both commissions.
  Amount(form->OkresP[0], "60");
  Amount(form->OplatS[0], "0,5");
  Amount(form->Jedn, "0,25");
  // Left without AmountExit, so the store has to read "0,1", "10" and "23" as they stand.
  Type(form->Edit51, "0.1");
  Type(form->Edit52, "10");
  Type(form->Edit54, "23");
  form->Edit2->setText(QString::fromUtf8("Impulsy z opłatą"));
  SelectTariff(1);
  Amount(form->OkresP[0], "60");
  Amount(form->Jedn, "0,25");
  SelectTariff(2);  // "Typ 5", a dearer minute from 08:00
  // The algorithm comes first, because the price per 60 seconds is open only under indexes 4 and
  // 5.
  form->Rozliczanie->setCurrentIndex(4);
  Amount(form->Oplat6[0], "0,6");
  // The start has to come before the price: without it row 1 has no period and its fields are
  // closed.
  Start(1, "0800");
  Amount(form->Oplat6[1], "1,2");
  SelectTariff(3);  // 10 s free
  Amount(form->OkresP[0], "60");
  Amount(form->Jedn, "0,25");
  Amount(form->OplatS[0], "1");
  Type(form->Edit50, "10");
  Type(form->Edit54, "8");
  SelectTariff(4);  // "Typ 2": one additional period of 30 s at 0,10, then 60 s at 0,20
  form->Rozliczanie->setCurrentIndex(1);
  Amount(form->OkresP[0], "60");
  Amount(form->CenaOP[0], "0,2");
  // The count has to come before the two amounts below, which stay closed while it is 0.
  Type(form->IleOkD[0], "1");
  form->CountExit(0);
  Amount(form->OkresD[0], "30");
  Amount(form->CenaOD[0], "0,1");
  SelectTariff(5);  // "Typ 4": the initial fee and the commissions
  form->Rozliczanie->setCurrentIndex(3);
  Amount(form->OplatS[0], "1");
  Type(form->Edit51, "0,1");
  Type(form->Edit52, "10");
  SelectTariff(6);  // metering pulses
  form->CheckBox1->setChecked(true);
  Amount(form->OkresP[0], "60");
  Amount(form->Jedn, "0,25");
  SelectTariff(7);  // "Typ 5", dearer on Saturdays
  form->Rozliczanie->setCurrentIndex(4);
  Amount(form->Oplat6[0], "0,6");
  Type(form->Edit2, "Sobota");
  // Entering the box stores 0,6 to all 8 day types while the week is still checked; Saturday then
  // gets its own 2.
  SetWeek(false);
  SelectDay(5);
  Amount(form->Oplat6[0], "2");
  // Stores Saturday as well. Item 3 is the "local" value 3 that the script is given.
  SetLocal(3);
  form->BitBtn1->click();
  ASSERT_FALSE(form->isVisible());

  ASSERT_NO_FATAL_FAILURE(ExpectThePythonBuild("Ceny.TRF", kTypedTable));

  // Both priced by the billing engine: numbers 1t... go to tariff t.
  PrefixTableFile prx;
  std::memset(&prx.Header, 0, sizeof prx.Header);
  (void)prx.Header.NazwaPliku.Set("P");
  for (int t = 0; t <= 7; ++t) {
    TPrefiksRec r;
    // Fields not set below have to be zero.
    std::memset(&r, 0, sizeof r);
    (void)r.Prefiks.Set("1" + std::to_string(t));
    // Prefix "1t" leads to tariff t, so the called number alone picks the tariff.
    r.Taryfa = static_cast<std::uint8_t>(t);
    prx.Entries.push_back(r);
  }
  data.Write("P.PRX", EncodePrefixTable(prx));
  SetProfilePrefixTable(0, 0, "P");
  // 3 June 2024 is a Monday; the Saturday case uses 1 June.
  const TDateTime monday = EncodeDateTime(2024, 6, 3, 10, 0, 0);
  // Costs are in ten-thousandths of a złoty. Tariff 0 for 125 s: 3 pulses at 0,25 and the 0,50 fee
  // make 1,25; plus 0,10 is 1,35, plus 10 percent is 1,485, so 14850. Its VAT of 23 is not in the
  // figure. The split call counts 60 s at 0,6 and 90 s at 1,2 a minute, 0,6 + 1,8 = 2,4, so 24000.
  const struct {
    const char* name;
    int tariff;
    TDateTime start;
    std::uint16_t seconds;
    std::uint16_t ttx;
    std::int64_t cost;
    std::uint16_t pulses;
  } cases[] = {
      {"Typ 1: 125 s is 3 pulses, fee and commissions", 0, monday, 125, 0, 14850, 3},
      {"Typ 1: 60 s is 2 pulses", 1, monday, 60, 0, 5000, 2},
      {"a last half-minute stays in its period", 2, EncodeDateTime(2024, 6, 3, 7, 59, 30), 90, 0, 9000, 0},
      {"a call across a period change is split", 2, EncodeDateTime(2024, 6, 3, 7, 59, 10), 150, 0, 24000, 0},
      {"free time", 3, monday, 10, 0, 0, 0},
      {"beyond the free time, with the fee", 3, monday, 70, 0, 15000, 2},
      {"Typ 2: one additional period, then basic ones", 4, monday, 95, 0, 5000, 0},
      {"commissions", 5, monday, 30, 0, 12100, 0},
      {"metering pulses", 6, monday, 30, 12, 30000, 12},
      {"no metering: priced by time", 6, monday, 125, 2047, 7500, 3},
      {"Saturday's own price", 7, EncodeDateTime(2024, 6, 1, 10, 0, 0), 60, 0, 20000, 0},
      {"Monday's price", 7, monday, 60, 0, 6000, 0},
  };
  // Pricing with the script's file as well shows that the expected costs do not rest on the
  // editor's own output.
  for (const char* table : {"Ceny", "Python"}) {
    SetProfileTariffTable(0, 0, table);
    // Held from loading to the last priced call, as BillCallLocked works on the tables just
    // loaded; released at the end of each pass.
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(data.dir.path());
    // Any message so far, such as one from loading the tables, becomes a failure with its text.
    for (const auto& b : boxes.Shown()) ADD_FAILURE() << b.text.toStdString();
    for (const auto& c : cases) {
      // A fresh record for each case, so no cost or pulse count is carried over.
      TRozRecEx r = ZeroRozRec();
      r.TypRozmowy = kTypOutgoing;
      r.DataRozmowy = c.start;
      r.CzasTrwania = c.seconds;
      r.LicznikTTX = c.ttx;
      (void)r.NumerWybrany.Set("1" + std::to_string(c.tariff) + "1234567");
      (void)BillCallLocked(r);
      // Checked before the cost: a wrong tariff here explains a wrong price below.
      EXPECT_EQ(r.NumerTaryfy, c.tariff) << table << ": " << c.name;
      EXPECT_EQ(std::int64_t{r.CenaRozmowy}, c.cost) << table << ": " << c.name;
      EXPECT_EQ(std::uint16_t{r.LicznikImp}, c.pulses) << table << ": " << c.name;
    }
  }
  std::lock_guard lock(BillingTablesLock());
  // The loaded tables outlive the window, so they are cleared lest later tests price calls with
  // them.
  ClearBillingTables();
}

}  // namespace
}  // namespace orv
