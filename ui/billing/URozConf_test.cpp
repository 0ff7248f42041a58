// The billing configuration dialog on real profiles and a scratch data folder: the 581 rows, the
// in-place editors and what they store, the table lists, and the table rows' pop-up menu with
// the table editors it opens.
#include "ui/billing/URozConf.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "billing/UBillingTables.h"
#include "tests/support/BillingFormsKit.h"
#include "ui/billing/URozEdyt.h"
#include "ui/billing/URozRozl.h"
#include "ui/billing/URozSwie.h"
#include "ui/billing/URozClip.h"
#include "ui/common/PlText.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

using billingforms::OnNextModal;

// Rows of plan i and operator i.
int PlanRow(int i, int offset) { return 26 * i + offset; }
// The offsets are rows of operator 0 counted from the top of the whole tree, so OperatorRow(2,
// kOpLocal) is 20 + 426 = 446.
int OperatorRow(int i, int offset) { return 10 * i + offset; }
// Offsets within a plan's block of 26 rows. Correction n stands at kCorrection1 + n - 1, so
// correction 5 of plan 2 is row 52 + 7 + 4 = 63.
constexpr int kName = 2, kPrefixTable = 3, kTariffTable = 4, kHolidayTable = 5, kClipTable = 6,
              kCorrection1 = 7, kLocalPrefix = 15, kCutLocal = 16, kChanges = 20, kChange1 = 21,
              kDate1 = 22, kPlan1 = 23, kChange2 = 24, kDate2 = 25, kPlan2 = 26;
// These are full row numbers for operator 0. The other operators follow at steps of 10.
constexpr int kOpName = 419, kOpMode = 420, kOpPlan = 421, kOpOut = 422, kOpLocal = 426;

// Each test gets a fresh dialog on profile 3 over its own data folder. Tests either change the
// profile directly and then refresh the rows, or work through the editors and read the profile
// back.
class RozConfTest : public ::testing::Test {
 protected:
  // The data folder and the message box script are members, so both already exist when the dialog
  // is built here.
  void SetUp() override {
    form = std::make_unique<TRozConf>(nullptr);
    form->Prepare(3);
    form->show();
  }
  // The dialog goes first, while the data folder and the scripted boxes are still alive.
  void TearDown() override { form.reset(); }

  // Reads the model's text, not the painted row. After a direct change to the profile the text is
  // current only once ShowSettingValues has run.
  QString Row(int row) const { return form->Model->Text(row); }
  // Double-click on a row: its editor opens.
  QWidget* Open(int row) {
    // The double-click handler takes no row, so the selection has to be in place before it is
    // called.
    form->SelectRow(row);
    form->TreeView1DblClick();
    // Null when the row is a heading, which opens no editor.
    return form->OpenEditor();
  }
  // Opens a row's editor and checks its widget type. ASSERT_NE cannot be used in a function that
  // returns a value, so a mismatch is recorded and null comes back; callers have to test the
  // pointer before using it.
  template <typename W>
  W* OpenAs(int row) {
    auto* w = qobject_cast<W*>(Open(row));
    EXPECT_NE(w, nullptr) << row;
    return w;
  }
  // Sets the whole text at once, without key events, so a filter on typed keys is not exercised
  // here. Tests of such filters use QTest::keyClicks instead.
  void TypeAndStore(int row, const QString& text) {
    auto* e = OpenAs<QLineEdit>(row);
    if (!e) return;
    e->setText(text);
    form->StoreEditorValue();
  }
  QStringList Items(QComboBox* c) const {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }
  // Sends a real mouse click to the tree's viewport. The menu is hidden first, so that a visible
  // menu afterwards can only come from this click. The row is selected before its rectangle is
  // asked for, because visualRect is empty for a row under a collapsed parent.
  void RightClick(int row) {
    form->SelectRow(row);
    form->PopupMenu1->hide();
    QTest::mouseClick(form->TreeView1->viewport(), Qt::RightButton, {},
                      form->TreeView1->visualRect(form->Model->IndexOf(row)).center());
  }

  // Members are destroyed in reverse order, so the form has to stay below the data folder and the
  // message box script it runs on.
  billingforms::DataFolder data;
  ScriptedMessageBox boxes;
  std::unique_ptr<TRozConf> form;
};

// Besides the fixed layout, this checks that one dialog can be prepared again and again, with
// Profil and the caption following the last call.
TEST_F(RozConfTest, TheWindowAndItsCaption) {
  EXPECT_EQ(form->size(), QSize(545, 433));
  EXPECT_EQ(form->TreeView1->geometry(), QRect(0, 0, 545, 393));
  EXPECT_EQ(form->TreeView1->indentation(), 19);
  EXPECT_EQ(form->BitBtn1->geometry(), QRect(187, 400, 75, 25));
  EXPECT_EQ(form->BitBtn2->geometry(), QRect(283, 400, 75, 25));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Konfiguracja rozliczania : Profil 3"));
  EXPECT_EQ(form->Profil, 3);
  // Number 9 is out of range and falls back to profile 0, the default one, which has a caption of
  // its own. Number 8 further down is still accepted as it is.
  form->Prepare(9);
  EXPECT_EQ(form->Profil, 0);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Konfiguracja rozliczania : Profil domyślny"));
  form->Prepare(0);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Konfiguracja rozliczania : Profil domyślny"));
  form->Prepare(8);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Konfiguracja rozliczania : Profil 8"));
}

// Compares the whole tree with a stored listing, one line per row in the form row|depth|text. A
// row added, moved or reworded therefore needs the listing changed too, and the offsets above if
// rows shift.
TEST_F(RozConfTest, TheRowsOfANeverConfiguredProfile) {
  ASSERT_EQ(form->Model->RowCount(), kRozConfRows);
  std::ostringstream got;
  for (int r = 0; r < kRozConfRows; ++r) {
    // Depth is the number of parents up to the top. A top-level row has a negative parent and gets
    // 0.
    int depth = 0;
    for (int p = form->Model->Parent(r); p >= 0; p = form->Model->Parent(p)) ++depth;
    got << r << '|' << depth << '|' << Ss(Row(r)) << '\n';
  }
  // If the listing cannot be opened, the expected text stays empty and the comparison fails, so a
  // missing file cannot pass unnoticed.
  std::ifstream f(test::SourceDir() + "ui/billing/testdata/rozconf_rows.txt");
  std::stringstream want;
  want << f.rdbuf();
  EXPECT_EQ(got.str(), want.str());
  // Rows and records: every value row of a plan points to its letter and option.
  for (int i = 0; i < 16; ++i) {
    // Pozycja is the plan's index and Opcja tells which setting the row holds. Opcja therefore
    // stays 13 for all 16 plans while Pozycja runs from 0 to 15.
    const TConfNodeInfo* n = form->Model->Info(PlanRow(i, kPlan2));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Obszar, 0);
    EXPECT_EQ(n->Pozycja, i);
    EXPECT_EQ(n->Opcja, 13);
    const TConfNodeInfo* o = form->Model->Info(OperatorRow(i, kOpMode));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Obszar, 1);
    EXPECT_EQ(o->Opcja, 8);
    // The heading over the tariff changes carries no record.
    EXPECT_EQ(form->Model->Info(PlanRow(i, kChanges)), nullptr);
  }
  // Row 579 has no record either, yet it opens an editor in a later test. A null record alone does
  // not mark a heading.
  EXPECT_EQ(form->Model->Info(579), nullptr);
  form->SelectRow(PlanRow(0, kName));
  form->TreeView1->expand(form->Model->IndexOf(PlanRow(0, kChanges)));
  form->TreeView1->expand(form->Model->IndexOf(PlanRow(0, kChange1)));
  SaveScreenshot(form.get(), QStringLiteral("TRozConf"), QStringLiteral("plan-A"));
}

// Fills the profile behind the dialog's back and refreshes once, so the expected texts show how
// stored numbers and strings are turned into words.
TEST_F(RozConfTest, ValuesAsTheRowsShowThem) {
  SetProfilePlanName(3, 1, "Biuro");
  SetProfileTariffTable(3, 1, "Ceny");
  SetProfileCutLocalPrefix(3, 1, 1);
  SetProfilePlanChangeDate1(3, 1, EncodeDateTime(2025, 1, 1));
  // Plans are counted from 0, so 3 is shown as Plan D.
  SetProfileNextPlan2(3, 1, 3);
  // Corrections are counted from 1. Number 2 has only a "from" part and is shown as a removal;
  // number 3 has both parts and is shown as a replacement.
  SetProfilePrefixCorrectionFrom(3, 1, 2, "0048");
  SetProfilePrefixCorrectionFrom(3, 1, 3, "00");
  SetProfilePrefixCorrectionTo(3, 1, 3, "+");
  SetProfileOperatorBillingMode(3, 1, 2);
  SetProfileOperatorBillingMode(3, 2, 7);  // no name for it: its number
  // 18 mod 16 is 2, hence Plan C in the check below.
  SetProfileOperatorPlan(3, 1, 18);          // used mod 16
  SetProfileTransferCallMode(3, 1);
  SetProfileLocalCallMode(3, 5);
  form->ShowSettingValues();
  EXPECT_EQ(Row(PlanRow(1, kName)), QStringLiteral("Nazwa planu                           : Biuro"));
  EXPECT_EQ(Row(PlanRow(1, kTariffTable)), QStringLiteral("Tablica taryf                         : Ceny"));
  EXPECT_EQ(Row(PlanRow(1, kCutLocal)), QStringLiteral("Wycinanie prefiksu lokalnego          : Tak"));
  EXPECT_EQ(Row(PlanRow(1, kDate1)), QStringLiteral("Data zmiany planu : 2025-01-01"));
  EXPECT_EQ(Row(PlanRow(1, kPlan2)), QString::fromUtf8("Zmień na plan     : Plan D"));
  // The first change was never set. Its 0 is also the index of the first plan, so the row reads
  // Plan A and not an empty value.
  EXPECT_EQ(Row(PlanRow(1, kPlan1)), QString::fromUtf8("Zmień na plan     : Plan A"));
  // The heading keeps its plain text although the rows under it now hold values.
  EXPECT_EQ(Row(PlanRow(1, kChange2)), QStringLiteral("Zmiana taryf 2"));
  EXPECT_EQ(Row(PlanRow(1, kCorrection1)), QString::fromUtf8("Korekta prefiksów 1                   : "));
  EXPECT_EQ(Row(PlanRow(1, kCorrection1 + 1)),
            QString::fromUtf8("Korekta prefiksów 2                   : 0048 usuń"));
  EXPECT_EQ(Row(PlanRow(1, kCorrection1 + 2)),
            QString::fromUtf8("Korekta prefiksów 3                   : 00 zamień na +"));
  EXPECT_EQ(Row(OperatorRow(1, kOpMode)),
            QString::fromUtf8("Tryb rozliczania dla operatora : Dodaj cenę operatora"));
  EXPECT_EQ(Row(OperatorRow(2, kOpMode)), QString::fromUtf8("Tryb rozliczania dla operatora : 7"));
  EXPECT_EQ(Row(OperatorRow(1, kOpPlan)), QString::fromUtf8("Plan taryfikacji dla operatora : Plan C"));
  EXPECT_EQ(Row(579), QString::fromUtf8("Rozmowy łączone ( transfer ) : Część kosztów na łączącego"));
  EXPECT_EQ(Row(580), QString::fromUtf8("Rozmowy lokalne              : Wg numeru abonenta"));
  // Another profile's values are not this one's.
  EXPECT_EQ(GetProfilePlanName(0, 1), "");
}

// The editor takes both parts of a correction in one line, divided at the first semicolon. Later
// semicolons belong to the second part, so "a;b;c" gives "a" and "b;c". Without a semicolon the
// second part is empty.
TEST_F(RozConfTest, Corrections) {
  const struct {
    const char* text;
    const char* from;
    const char* to;
    const char* shown;
  } cases[] = {
      {"0048;48", "0048", "48", "0048 zamień na 48"},
      {"0", "0", "", "0 usuń"},
      {"", "", "", ""},
      {"a;b;c", "a", "b;c", "a zamień na b;c"},
      {";9", "", "9", ""},
  };
  // All cases go through the same row, so each one also has to replace what the case before it
  // left. The empty text in the third case must clear both parts.
  for (const auto& c : cases) {
    const int row = PlanRow(2, kCorrection1 + 4);  // correction 5 of plan C
    auto* e = OpenAs<QLineEdit>(row);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->objectName(), QStringLiteral("KPr5"));
    EXPECT_EQ(e->maxLength(), 33);
    e->setText(QString::fromUtf8(c.text));
    form->StoreEditorValue();
    EXPECT_EQ(GetProfilePrefixCorrectionFrom(3, 2, 5), c.from) << c.text;
    EXPECT_EQ(GetProfilePrefixCorrectionTo(3, 2, 5), c.to) << c.text;
    EXPECT_EQ(Row(row), QString::fromUtf8("Korekta prefiksów 5                   : ") +
                            QString::fromUtf8(c.shown))
        << c.text;
    // Storing also closes the editor, which lets the next round open a new one.
    EXPECT_EQ(form->OpenEditor(), nullptr);
  }
  // The editor starts with from;to.
  auto* e = OpenAs<QLineEdit>(PlanRow(2, kCorrection1 + 4));
  ASSERT_NE(e, nullptr);
  // The last case stored an empty "from" and "9". The row shows nothing for that pair, but the
  // editor still gives it back in full.
  EXPECT_EQ(e->text(), QStringLiteral(";9"));
}

// The plan's row and the operator's row edit the same stored value. A change made through either
// one must show in the other without a call to ShowSettingValues.
TEST_F(RozConfTest, TheLocalPrefixIsOneSettingInTwoRows) {
  auto* e = OpenAs<QLineEdit>(PlanRow(2, kLocalPrefix));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->objectName(), QStringLiteral("LocP"));
  // Real key events are needed here, as setText would go past the filter. Of the six keys only the
  // two 2s are kept.
  QTest::keyClicks(e, QStringLiteral("a2b2-x"));  // digits only in a plan's prefixes
  EXPECT_EQ(e->text(), QStringLiteral("22"));
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileLocalPrefix(3, 2), "22");
  EXPECT_EQ(Row(OperatorRow(2, kOpLocal)), QStringLiteral("Prefiks lokalny                : 22"));
  auto* o = OpenAs<QLineEdit>(OperatorRow(2, kOpLocal));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->objectName(), QStringLiteral("LoP"));
  EXPECT_EQ(o->text(), QStringLiteral("22"));
  // Now the other way round: the value is stored through the operator's row and read in the plan's
  // row.
  o->setText(QStringLiteral("58"));
  form->StoreEditorValue();
  EXPECT_EQ(Row(PlanRow(2, kLocalPrefix)), QStringLiteral("Prefiks lokalny                       : 58"));
  // The operator's prefixes take any character.
  auto* m = OpenAs<QLineEdit>(OperatorRow(2, kOpOut));
  ASSERT_NE(m, nullptr);
  QTest::keyClicks(m, QStringLiteral("a1"));
  EXPECT_EQ(m->text(), QStringLiteral("a1"));
  // These three prefix rows drop the letter and stop at six digits, so 1x2345678 becomes 123456.
  for (int row : {PlanRow(0, 17), PlanRow(0, 18), PlanRow(0, 19)}) {
    auto* d = OpenAs<QLineEdit>(row);
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d, QStringLiteral("1x2345678"));
    EXPECT_EQ(d->text(), QStringLiteral("123456")) << row;
  }
}

// A table list is built from the files in the data folder: the extension is matched without regard
// to case and cut off the name, and "( brak )" comes first.
TEST_F(RozConfTest, TableLists) {
  // A.PRX and B.prx must both reach the prefix list, while the tariff table and the text file must
  // stay out of it.
  for (const char* f : {"A.PRX", "B.prx", "C.TRF", "notes.txt"}) test::WriteText(data / f, "x");
  SetProfilePrefixTable(3, 0, "B");
  form->ShowSettingValues();
  auto* c = OpenAs<QComboBox>(PlanRow(0, kPrefixTable));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->objectName(), QStringLiteral("PrefT"));
  EXPECT_FALSE(c->isEditable());
  EXPECT_EQ(Items(c), (QStringList{QStringLiteral("( brak )"), QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(c->currentText(), QStringLiteral("B"));
  SaveScreenshot(form.get(), QStringLiteral("TRozConf"), QStringLiteral("table-list"));
  // Index 0 is "( brak )", so index 1 is table A.
  c->setCurrentIndex(1);
  form->StoreEditorValue();
  EXPECT_EQ(GetProfilePrefixTable(3, 0), "A");

  // A name in other letters is no item: the list offers "( brak )", and leaving stores it.
  SetProfileTariffTable(3, 0, "c");
  auto* t = OpenAs<QComboBox>(PlanRow(0, kTariffTable));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Items(t), (QStringList{QStringLiteral("( brak )"), QStringLiteral("C")}));
  EXPECT_EQ(t->currentIndex(), 0);
  form->StoreEditorValue();
  // The entry for no table is stored as its own text, not as an empty name.
  EXPECT_EQ(GetProfileTariffTable(3, 0), "( brak )");
  EXPECT_EQ(Row(PlanRow(0, kTariffTable)), QStringLiteral("Tablica taryf                         : ( brak )"));

  auto* h = OpenAs<QComboBox>(PlanRow(0, kHolidayTable));
  ASSERT_NE(h, nullptr);
  // No holiday table was written to the folder, so the fixed entry stands alone.
  EXPECT_EQ(Items(h), QStringList{QStringLiteral("( brak )")});
  std::vector<std::string> list;
  EXPECT_EQ(form->ListTableFiles("*.CLI", list), 1);
  EXPECT_EQ(list, std::vector<std::string>{"( brak )"});
  // Creates K1000 to K1299, more names than the list may hold.
  for (int i = 0; i < 300; ++i) test::WriteText(data / ("K" + std::to_string(1000 + i) + ".CLI"), "x");
  (void)form->ListTableFiles("*.CLI", list);
  EXPECT_EQ(list.size(), 256u);  // "( brak )" and 255 names
  // With "( brak )" at 0, K1000 stands at 1 and K1254 at 255. The names after it are left out.
  EXPECT_EQ(list[255], "K1254");
}

// Goes through the remaining kinds of editor, each time checking the stored value and the row
// text, then the two ways in which nothing is stored.
TEST_F(RozConfTest, ChoicesSwitchesAndDates) {
  auto* p2 = OpenAs<QComboBox>(PlanRow(4, kPlan2));
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->objectName(), QStringLiteral("PZm2"));
  EXPECT_EQ(p2->count(), 16);
  p2->setCurrentIndex(3);
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileNextPlan2(3, 4), 3);
  // The two changes are separate settings, so storing the second must leave the first at 0.
  EXPECT_EQ(GetProfileNextPlan1(3, 4), 0);
  EXPECT_EQ(Row(PlanRow(4, kPlan2)), QString::fromUtf8("Zmień na plan     : Plan D"));
  EXPECT_EQ(Row(PlanRow(4, kChange2)), QStringLiteral("Zmiana taryf 2"));

  auto* d = OpenAs<QCalendarWidget>(PlanRow(4, kDate1));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->objectName(), QStringLiteral("DZm1"));
  // A date that was never set opens the calendar on this day.
  EXPECT_EQ(d->selectedDate(), QDate(1899, 12, 30));
  d->setSelectedDate(QDate(2025, 7, 1));
  SaveScreenshot(form.get(), QStringLiteral("TRozConf"), QStringLiteral("date-editor"));
  form->StoreEditorValue();
  EXPECT_EQ(GetProfilePlanChangeDate1(3, 4), EncodeDateTime(2025, 7, 1));
  EXPECT_EQ(Row(PlanRow(4, kDate1)), QStringLiteral("Data zmiany planu : 2025-07-01"));

  auto* s = OpenAs<QCheckBox>(PlanRow(4, kCutLocal));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->text().isEmpty());
  s->setChecked(true);
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileCutLocalPrefix(3, 4), 1);
  // Cutting the local prefix is shared like the prefix itself: it was ticked in plan row 104 + 16
  // = 120 and shows in operator row 40 + 427 = 467.
  EXPECT_EQ(Row(OperatorRow(4, 427)), QStringLiteral("Wycinanie prefiksu lokalnego   : Tak"));

  auto* mode = OpenAs<QComboBox>(OperatorRow(4, kOpMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->objectName(), QStringLiteral("Mode"));
  mode->setCurrentIndex(1);
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileOperatorBillingMode(3, 4), 1);

  // Rows 579 and 580 belong to the profile as a whole, so their getters take no plan or operator.
  auto* x = OpenAs<QComboBox>(579);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->objectName(), QStringLiteral("XTrans"));
  x->setCurrentIndex(1);
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileTransferCallMode(3), 1);
  auto* l = OpenAs<QComboBox>(580);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->objectName(), QStringLiteral("XLocal"));
  EXPECT_EQ(l->currentIndex(), 0);
  // Stores without touching the list, which must leave the value at 0.
  form->StoreEditorValue();
  EXPECT_EQ(GetProfileLocalCallMode(3), 0);

  // Headings open nothing; a second double-click drops the open editor unstored.
  EXPECT_EQ(Open(PlanRow(4, kChanges)), nullptr);
  EXPECT_EQ(Open(0), nullptr);
  auto* n = OpenAs<QLineEdit>(PlanRow(4, kName));
  ASSERT_NE(n, nullptr);
  n->setText(QStringLiteral("porzucone"));
  // Opening another row by double-click discards the typed text. Moving the focus away, tested
  // next, stores it, so the two paths must stay distinct.
  Open(OperatorRow(4, kOpName));
  EXPECT_EQ(GetProfilePlanName(3, 4), "");
}

// Here no test code calls StoreEditorValue; the loss of focus alone has to trigger it.
TEST_F(RozConfTest, AnEditorStoresWhenTheFocusLeavesIt) {
  form->activateWindow();
  // Qt gives the keyboard focus only to widgets of the active window, so without this wait the
  // focus checks would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  auto* n = OpenAs<QLineEdit>(PlanRow(5, kName));
  ASSERT_NE(n, nullptr);
  // The editor must take the focus on opening, or moving it to the tree would be no loss of focus
  // for the editor.
  ASSERT_TRUE(n->hasFocus());
  n->setText(QStringLiteral("Centrala"));
  form->TreeView1->setFocus();
  EXPECT_EQ(GetProfilePlanName(3, 5), "Centrala");
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_EQ(form->Model->LastFlushed(), 1);  // only the changed row was repainted

  // A list keeps its editor while its drop-down is open.
  auto* c = OpenAs<QComboBox>(OperatorRow(5, kOpPlan));
  ASSERT_NE(c, nullptr);
  // The drop-down takes the focus from the list. That loss must not count as leaving, or the
  // editor would close before a choice could be made.
  c->showPopup();
  EXPECT_EQ(form->OpenEditor(), c);
  c->hidePopup();
  c->setCurrentIndex(6);
  form->BitBtn2->setFocus();  // leaving for a button stores it too
  EXPECT_EQ(GetProfileOperatorPlan(3, 5), 6);
}

// An editor writes into the profile as soon as it is stored. Closing the dialog with BitBtn2
// afterwards does not take the value back.
TEST_F(RozConfTest, CancelKeepsTheStoredValues) {
  TypeAndStore(PlanRow(0, kName), QStringLiteral("Zostaje"));
  form->BitBtn2->click();
  EXPECT_EQ(form->result(), 3);
  EXPECT_EQ(GetProfilePlanName(3, 0), "Zostaje");
}

// The menu belongs to the four table rows of a plan. Which of its items are enabled depends on
// whether the plan names a table.
TEST_F(RozConfTest, TheTableRowsMenu) {
  // Plan 1 has no tariff table yet, so only a new one can be made.
  RightClick(PlanRow(1, kTariffTable));
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  EXPECT_TRUE(form->Nowa1->isEnabled());
  EXPECT_FALSE(form->Edytuj1->isEnabled());
  EXPECT_FALSE(form->Usun1->isEnabled());
  EXPECT_EQ(form->SelectedRow(), PlanRow(1, kTariffTable));
  // The option is the row's offset less 2: the tariff table at offset 4 gives 2. The menu's
  // handlers work from this pair.
  EXPECT_EQ(form->POpcja, 2);
  EXPECT_EQ(form->PPozycja, 1);
  SaveScreenshot(form->PopupMenu1, QStringLiteral("TRozConf"), QStringLiteral("menu"));
  // None of these rows holds a table: two names, a heading, a prefix and a setting of the whole
  // profile.
  for (int row : {PlanRow(1, kName), OperatorRow(1, kOpName), PlanRow(1, 1), PlanRow(1, kLocalPrefix), 579}) {
    RightClick(row);
    EXPECT_FALSE(form->PopupMenu1->isVisible()) << row;
  }
  // The rows are not refreshed and no such file exists, yet both items become enabled below. What
  // counts is the name in the profile, not the row's text or the file.
  SetProfileClipTable(3, 1, "Klienci");
  RightClick(PlanRow(1, kClipTable));
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  EXPECT_TRUE(form->Edytuj1->isEnabled());
  EXPECT_TRUE(form->Usun1->isEnabled());
  form->PopupMenu1->hide();
}

// Deleting asks first, then removes the file and clears the name in the chosen plan only.
TEST_F(RozConfTest, DeletingATable) {
  test::WriteText(data / "Cennik.PRX", "x");
  SetProfilePrefixTable(3, 0, "Cennik");
  SetProfilePrefixTable(3, 1, "Cennik");
  form->ShowSettingValues();
  RightClick(PlanRow(0, kPrefixTable));
  // The answer has to be queued before the action, because the box is answered while the action is
  // still running.
  boxes.Answer(kIdNo);
  form->Usun1->trigger();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Czy usunąć tablicę \"Cennik.PRX\" ?"));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconQuestion);
  EXPECT_EQ(boxes.Shown()[0].Buttons(), kMbYesNo);
  EXPECT_EQ(boxes.Shown()[0].timeoutMs, 0u);
  EXPECT_TRUE(std::filesystem::exists(data / "Cennik.PRX"));
  EXPECT_EQ(GetProfilePrefixTable(3, 0), "Cennik");
  boxes.Answer(kIdYes);
  // No new right-click comes before this call, so the handler works on the row chosen by the
  // earlier one.
  form->Usun1Click();
  EXPECT_FALSE(std::filesystem::exists(data / "Cennik.PRX"));
  EXPECT_EQ(Row(PlanRow(0, kPrefixTable)), QStringLiteral("Tablica prefiksów                     : ( brak )"));
  EXPECT_EQ(GetProfilePrefixTable(3, 1), "Cennik");  // another plan keeps its name

  // A name that is no plain file name deletes nothing and asks nothing.
  test::WriteText(data / "x.CLI", "x");
  SetProfileClipTable(3, 2, "../x");
  RightClick(PlanRow(2, kClipTable));
  // Forgets the boxes shown so far, so that the check for none covers only the call below.
  boxes.Clear();
  // With Yes waiting, a question asked by mistake would be confirmed at once and would show up in
  // the checks.
  boxes.Answer(kIdYes);
  form->Usun1Click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(GetProfileClipTable(3, 2), "../x");
}

// Runs the menu for each kind of table. The editors are modal, so their checks run inside a
// callback set up beforehand.
TEST_F(RozConfTest, NewAndEditOpenTheEditorOfTheKind) {
  const struct {
    int option;
    const char* form;
  } kinds[] = {{1, "RozEdyt"}, {2, "RozRozl"}, {3, "RozSwie"}, {4, "RozClip"}};
  for (const auto& k : kinds) {
    // The options 1 to 4 are the table rows at offsets 3 to 6.
    RightClick(PlanRow(6, 2 + k.option));
    QString seen;
    bool nameOpen = false;
    // Must be registered before the action: the action returns only after the dialog has closed,
    // and it is this callback that closes it. Results are carried out through the captured
    // variables.
    OnNextModal([&](QWidget* w) {
      ASSERT_NE(w, nullptr);
      seen = w->objectName();
      nameOpen = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))->isEnabled();
      static_cast<QDialog*>(w)->reject();
    });
    form->Nowa1->trigger();
    EXPECT_EQ(seen, QString::fromLatin1(k.form));
    EXPECT_TRUE(nameOpen);
  }
  EXPECT_EQ(GetProfilePrefixTable(3, 6), "");  // a new table binds to no plan

  // "&Edytuj" opens the plan's table, its name fixed.
  TPrefiksRec r{};
  (void)r.Prefiks.Set("0");
  // A table with a single entry whose prefix is "0", enough to recognise it in the grid.
  PrefixTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  t.Entries = {r};
  billingforms::DataFolder* d = &data;
  d->Write("Cennik.PRX", EncodePrefixTable(t));
  SetProfilePrefixTable(3, 6, "Cennik");
  RightClick(PlanRow(6, kPrefixTable));
  QString name;
  OnNextModal([&](QWidget* w) {
    auto* ed = qobject_cast<TRozEdyt*>(w);
    ASSERT_NE(ed, nullptr);
    name = ed->Edit1->text();
    EXPECT_FALSE(ed->Edit1->isEnabled());
    // Grid row 0 holds the column titles, so the first entry's prefix is at column 1, row 1.
    EXPECT_EQ(ed->StringGrid1->Cells(1, 1), QStringLiteral("0"));
    SaveScreenshot(ed, QStringLiteral("TRozEdyt"), QStringLiteral("from-menu"));
    ed->reject();
  });
  form->Edytuj1->trigger();
  EXPECT_EQ(name, QStringLiteral("Cennik"));

  // A profile's name that is no plain file name: the editor says it cannot read it.
  SetProfileHolidayTable(3, 6, "../../etc/x");
  RightClick(PlanRow(6, kHolidayTable));
  boxes.Clear();
  // Closes the editor so that the call below can return; the message about the file is a separate,
  // scripted box.
  OnNextModal([&](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  form->Edytuj1Click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd odczytu pliku : ../../etc/x.SWX"));
}

// TablesChanged must report a different table chosen, a table saved or a table deleted, and must
// stay false for other settings, an unchanged choice or a cancelled editor.
TEST_F(RozConfTest, WhatCountsAsAChangeOfTheBillingTables) {
  TPrefiksRec r{};
  (void)r.Prefiks.Set("0");
  PrefixTableFile t;
  std::memset(&t.Header, 0, sizeof t.Header);
  t.Entries = {r};
  const struct {
    const char* name;
    // Only stored here; the loop below runs it after the starting state has been set up.
    std::function<void()> act;
    bool changed;
  } cases[] = {
      {"a plan's name", [&] { TypeAndStore(PlanRow(0, kName), QStringLiteral("Biuro")); }, false},
      {"another prefix table chosen for a plan",
       [&] {
         auto* c = OpenAs<QComboBox>(PlanRow(0, kPrefixTable));
         c->setCurrentIndex(0);  // "( brak )"
         form->StoreEditorValue();
       },
       true},
      {"the same table chosen again",
       [&] {
         OpenAs<QComboBox>(PlanRow(0, kPrefixTable));
         form->StoreEditorValue();
       },
       false},
      {"a table's editor cancelled",
       [&] {
         RightClick(PlanRow(0, kPrefixTable));
         OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
         form->Edytuj1->trigger();
       },
       false},
      {"a table edited and saved",
       [&] {
         RightClick(PlanRow(0, kPrefixTable));
         // Nothing is edited before BitBtn1 is clicked, so saving counts as a change even when the
         // content stays the same.
         OnNextModal([](QWidget* w) { static_cast<TRozEdyt*>(w)->BitBtn1->click(); });
         form->Edytuj1->trigger();
       },
       true},
      {"a table deleted",
       [&] {
         RightClick(PlanRow(0, kPrefixTable));
         boxes.Answer(kIdYes);
         form->Usun1->trigger();
       },
       true},
  };
  for (const auto& c : cases) {
    // Each case starts from the same file, name and freshly prepared dialog. Otherwise a deleted
    // table or a flag raised by one case would reach the next.
    data.Write("Cennik.PRX", EncodePrefixTable(t));
    SetProfilePrefixTable(3, 0, "Cennik");
    form->Prepare(3);
    form->ShowSettingValues();
    c.act();
    EXPECT_EQ(form->TablesChanged(), c.changed) << c.name;
  }
}

// Uses no fixture, because the function under test creates and runs the dialog itself.
TEST(BillingConfigEntry, ShowBillingConfigOpensTheProfileModally) {
  billingforms::DataFolder data;
  SetProfilePlanName(5, 0, "Piąty");
  QString caption, row;
  OnNextModal([&](QWidget* w) {
    auto* d = qobject_cast<TRozConf*>(w);
    ASSERT_NE(d, nullptr);
    // Caption and row are copied while the dialog is open and compared after the call, without
    // touching the dialog again.
    caption = d->windowTitle();
    row = d->Model->Text(2);
    d->BitBtn1->click();
  });
  ShowBillingConfig(nullptr, 5);
  EXPECT_EQ(caption, QStringLiteral("Konfiguracja rozliczania : Profil 5"));
  EXPECT_EQ(row, QString::fromUtf8("Nazwa planu                           : Piąty"));
}

}  // namespace
}  // namespace orv
