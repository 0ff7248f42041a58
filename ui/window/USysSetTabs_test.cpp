// The SIP identification list (cell edits, duplicates, paste, the switch) and the P7 page
// (activity, mapping on the manual clock, unregistering), on the real settings blocks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/TestSupport.h"
#include "ui/common/RangeBox.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

class SysSetSipTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(4);
  }
  // Types text into cell (column, row) through the grid's editor and ends the edit with Enter.
  void Type(int column, int row, const QString& text) {
    const QModelIndex cell = form->StringGrid1->model()->index(row - 1, column);
    form->StringGrid1->setCurrentIndex(cell);
    form->StringGrid1->edit(cell);
    QLineEdit* editor = nullptr;  // the open one: a closed editor may wait for its deletion
    for (QLineEdit* e : form->StringGrid1->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(text);  // as typed, Polish letters included (QTest types ASCII only)
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor on a queued call, and the report follows on another.
    SpinEvents(0);
    SpinEvents(0);
  }
  QAction* Paste() const { return form->PopupMenu7->findChild<QAction*>(QStringLiteral("Wklej1")); }
  static void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

TEST_F(SysSetSipTest, AnEditIsStoredAndADuplicateMovesTheCurrentCellAndIsReported) {
  form->SetSipCell(1, 7, QStringLiteral("200"));
  form->SetSipCell(2, 9, QStringLiteral("200"));  // another column: no duplicate
  Type(1, 3, QStringLiteral("200"));
  EXPECT_EQ(GetSipTableNumber(2), "200");
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Znaleziono duplikat wpisu na pozycji 7"));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].flags, kMbOk | kMbIconInformation);
  EXPECT_EQ(shown[0].kind, BoxKind::Standard);
  EXPECT_EQ(form->StringGrid1->currentRow(), 6);
  EXPECT_EQ(form->StringGrid1->currentColumn(), 1);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  SaveScreenshot(form.get(), "TSysSet", "sip-duplicate");

  // Every other column stores into its own field, at most its stored length; an emptied cell is
  // stored empty and reports nothing.
  Type(2, 3, QStringLiteral("Dział sprzedaży - Warszawa"));
  EXPECT_EQ(GetSipTableName(2), "Dział sprzedaży - Wa");
  Type(3, 256, QStringLiteral("12345678901234567890"));
  EXPECT_EQ(GetSipTableExtension(255), "1234567890123456");
  Type(1, 3, QString());
  EXPECT_EQ(GetSipTableNumber(2), "");
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(SysSetSipTest, DoubleClickSwitchesEditingByColumn) {
  form->StringGrid1->setCurrentCell(4, 0);
  form->StringGrid1DblClick();
  EXPECT_EQ(form->StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  form->StringGrid1->setCurrentCell(4, 2);
  form->StringGrid1DblClick();
  EXPECT_TRUE(form->StringGrid1->editTriggers() & QAbstractItemView::DoubleClicked);
  EXPECT_TRUE(form->StringGrid1->editTriggers() & QAbstractItemView::AnyKeyPressed);
}

TEST_F(SysSetSipTest, WklejIsOfferedOnlyForTextAndColumnsOneToThree) {
  struct Case {
    const char* clipboard;
    int column;
    bool enabled;
  } cases[] = {{"123", 1, true}, {"123", 3, true}, {"123", 0, false}, {"", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clipboard) + " @" + std::to_string(c.column));
    SetClipboard(QString::fromLatin1(c.clipboard));
    form->StringGrid1->setCurrentCell(0, c.column);
    form->PopupMenu7Popup();
    EXPECT_EQ(Paste()->isEnabled(), c.enabled);
  }
  // Column 0 pastes nothing even when asked.
  SetClipboard(QStringLiteral("1\r\n2"));
  form->StringGrid1->setCurrentCell(0, 0);
  form->Wklej1Click();
  EXPECT_EQ(form->SipCell(0, 1), QStringLiteral("1"));
  EXPECT_EQ(form->SipCell(1, 1), QString());
  EXPECT_FALSE(form->Zastosuj->isEnabled());
}

TEST_F(SysSetSipTest, PastingFillsRowsDownToTheLastAndDropsTheRest) {
  SetClipboard(QStringLiteral("Ala\r\nBeata\r\nCezary"));
  form->StringGrid1->setCurrentCell(254, 2);
  Paste()->trigger();
  EXPECT_EQ(form->SipCell(2, 255), QStringLiteral("Ala"));
  EXPECT_EQ(form->SipCell(2, 256), QStringLiteral("Beata"));
  EXPECT_EQ(GetSipTableName(254), "Ala");
  EXPECT_EQ(GetSipTableName(255), "Beata");
  for (int r = 1; r <= 254; ++r) ASSERT_EQ(form->SipCell(2, r), QString()) << r;
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(form->Zastosuj->isEnabled());

  // Lines ended by LF alone, as this system's clipboard carries them; an empty line is stored
  // empty and ends nothing.
  SetClipboard(QStringLiteral("501\n\n503\n"));
  form->StringGrid1->setCurrentCell(0, 3);
  form->Wklej1Click();
  EXPECT_EQ(GetSipTableExtension(0), "501");
  EXPECT_EQ(GetSipTableExtension(1), "");
  EXPECT_EQ(GetSipTableExtension(2), "503");
  EXPECT_EQ(form->SipCell(3, 4), QString());
}

TEST_F(SysSetSipTest, APastedDuplicateAsksAndNoStopsTheSearchForThatLineOnly) {
  form->SetSipCell(1, 10, QStringLiteral("300"));
  form->SetSipCell(1, 20, QStringLiteral("300"));
  form->SetSipCell(1, 30, QStringLiteral("301"));
  SetClipboard(QStringLiteral("300\r\n301"));
  boxes.Answer(kIdNo);   // "300" at row 10: the search for "300" ends there
  boxes.Answer(kIdYes);  // "301" at row 30
  form->StringGrid1->setCurrentCell(0, 1);
  form->Wklej1Click();
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Znaleziono duplikat wpisu \"300\" na pozycji 10.\rCzy kontynuować ?"));
  EXPECT_EQ(shown[1].text, QString::fromUtf8("Znaleziono duplikat wpisu \"301\" na pozycji 30.\rCzy kontynuować ?"));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].flags, kMbYesNo | kMbIconInformation);
  EXPECT_EQ(GetSipTableNumber(0), "300");
  EXPECT_EQ(GetSipTableNumber(1), "301");
  EXPECT_EQ(form->StringGrid1->currentRow(), 29);
}

TEST_F(SysSetSipTest, TheListSwitchKeepsTheOtherFlagBits) {
  SetSipTableOptions(0x06);
  form->CheckBox4->click();
  EXPECT_EQ(GetSipTableOptions(), 0x07);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  form->CheckBox4->click();
  EXPECT_EQ(GetSipTableOptions(), 0x06);
}

class SysSetP7Test : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(2);
  }
  void Module(std::uint8_t n, std::uint16_t id, std::uint8_t first, std::uint8_t ports) {
    SetP7ModuleId(n, id);
    SetP7ModuleFirstChannel(n, first);
    SetP7ModulePortCount(n, ports);
    SetP7ModuleStatus(n, '-');
  }
  QLineEdit* Box(int n) { return form->MIx[static_cast<std::size_t>(n - 1)]; }
  void TypeInto(int n, const QString& keys) {
    Box(n)->setFocus();
    QTest::keyClicks(Box(n), keys);
  }
  void Clear(int n) {
    Box(n)->setFocus();
    Box(n)->end(false);
    while (!Box(n)->text().isEmpty()) QTest::keyClick(Box(n), Qt::Key_Backspace);
  }
  void Tick() { QMetaObject::invokeMethod(form->Timer3, "timeout"); }
  test::ManualClock clock{EncodeDateTime(2024, 3, 4, 12, 0, 0), 1000000};
};

TEST_F(SysSetP7Test, AMappingIsStoredASecondAfterTheLastKey) {
  Module(1, 0x123, 0, 8);
  form->Timer1Timer();
  form->Timer1->stop();
  EXPECT_EQ(Box(1)->text(), QStringLiteral("001"));
  Box(1)->selectAll();
  TypeInto(1, QStringLiteral("1"));
  clock.Advance(600);
  TypeInto(1, QStringLiteral("7"));
  EXPECT_TRUE(form->Timer3->isActive());
  EXPECT_TRUE(form->P7MappingPending(1));
  clock.Advance(999);
  Tick();
  EXPECT_EQ(GetP7ModuleFirstChannel(1), 0);
  // The page's refresh leaves the row being typed alone.
  form->Timer1Timer();
  form->Timer1->stop();
  EXPECT_EQ(Box(1)->text(), QStringLiteral("17"));
  clock.Advance(1);
  Tick();
  EXPECT_EQ(GetP7ModuleFirstChannel(1), 16);
  EXPECT_FALSE(form->P7MappingPending(1));
  EXPECT_FALSE(form->Timer3->isActive());
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  form->Timer1Timer();
  form->Timer1->stop();
  EXPECT_EQ(Box(1)->text(), QStringLiteral("017"));
  EXPECT_EQ(form->MZx[0]->text(), QStringLiteral("..024"));
}

TEST_F(SysSetP7Test, RowsEditedWithinOneSecondAreAllStored) {
  Module(1, 0x101, 0, 8);
  Module(2, 0x102, 8, 8);
  Box(1)->selectAll();
  TypeInto(1, QStringLiteral("33"));
  clock.Advance(400);
  Box(2)->selectAll();
  TypeInto(2, QStringLiteral("65"));
  clock.Advance(600);
  Tick();
  EXPECT_EQ(GetP7ModuleFirstChannel(1), 32);
  EXPECT_TRUE(form->P7MappingPending(2));
  EXPECT_TRUE(form->Timer3->isActive());
  EXPECT_EQ(form->Timer3->interval(), 400);
  clock.Advance(400);
  Tick();
  EXPECT_EQ(GetP7ModuleFirstChannel(2), 64);
  EXPECT_FALSE(form->Timer3->isActive());
}

TEST_F(SysSetP7Test, EmptiedOutOfRangeAndNonDigitInput) {
  Module(1, 0x101, 40, 8);
  Box(1)->setText(QStringLiteral("041"));
  TypeInto(1, QStringLiteral("x-1"));  // only digits reach the box; three at most
  EXPECT_EQ(Box(1)->text(), QStringLiteral("041"));
  struct Case {
    const char* typed;
    int stored;  // -1: the range box, the old value kept
  } cases[] = {{"", 255}, {"256", 255}, {"1", 0}, {"0", -1}, {"257", -1}, {"999", -1}, {"000", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    SetP7ModuleFirstChannel(1, 40);
    Clear(1);
    TypeInto(1, QString::fromLatin1(c.typed));
    EXPECT_TRUE(form->P7MappingPending(1));
    clock.Advance(1000);
    Tick();
    const auto shown = boxes.Shown();
    if (c.stored < 0) {
      EXPECT_EQ(GetP7ModuleFirstChannel(1), 40);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, RangeBoxText(1, 256));
      EXPECT_EQ(shown[0].caption, QString::fromUtf8(kRangeBoxCaption));
    } else {
      EXPECT_EQ(GetP7ModuleFirstChannel(1), c.stored);
      EXPECT_TRUE(shown.empty());
    }
  }
  // The placeholder of a module without ports may be deleted; that stores nothing.
  Module(2, 0x102, 9, 0);
  form->Timer1Timer();
  form->Timer1->stop();
  EXPECT_EQ(Box(2)->text(), QStringLiteral("???"));
  Box(2)->end(false);
  QTest::keyClick(Box(2), Qt::Key_Backspace);
  EXPECT_EQ(Box(2)->text(), QStringLiteral("??"));
  clock.Advance(1000);
  Tick();
  EXPECT_EQ(GetP7ModuleFirstChannel(2), 9);
}

TEST_F(SysSetP7Test, ActiveNeedsAnIdentifier) {
  Module(1, 0, 0, 0);
  Module(2, 0x2A5, 16, 8);
  form->MAc[0]->click();
  EXPECT_FALSE(form->MAc[0]->isChecked());
  EXPECT_EQ(GetP7ModuleActive(1), 0);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  form->MAc[1]->click();
  EXPECT_TRUE(form->MAc[1]->isChecked());
  EXPECT_EQ(GetP7ModuleActive(2), 1);
  form->MAc[1]->click();
  EXPECT_EQ(GetP7ModuleActive(2), 0);
}

TEST_F(SysSetP7Test, UnregisteringAsksAndClearsTheSlotOnYesOnly) {
  Module(3, 0x2A5, 16, 8);
  SetP7ModuleActive(3, 1);
  auto click = [&] { QTest::mouseClick(form->Image[2], Qt::LeftButton); };
  boxes.Answer(kIdNo);
  click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const auto box = boxes.Shown()[0];
  EXPECT_EQ(box.text, QString::fromUtf8("Czy wyrejestrować rozszerzenie ?"));
  EXPECT_EQ(box.caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(box.flags, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(box.timeoutMs, 30000u);
  EXPECT_EQ(box.defaultResult, kIdNo);
  EXPECT_EQ(GetP7ModuleId(3), 0x2A5);
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  click();  // no answer queued: the time-out's No
  EXPECT_EQ(GetP7ModuleId(3), 0x2A5);

  form->Timer1Timer();
  form->Timer1->stop();
  SaveScreenshot(form.get(), "TSysSet", "p7-extensions");
  // A mapping being typed for the module goes with it.
  Box(3)->selectAll();
  TypeInto(3, QStringLiteral("5"));
  ASSERT_TRUE(form->P7MappingPending(3));
  boxes.Answer(kIdYes);
  click();
  EXPECT_EQ(GetP7ModuleActive(3), 0);
  EXPECT_EQ(GetP7ModuleId(3), 0);
  EXPECT_EQ(GetP7ModuleFirstChannel(3), 0);
  EXPECT_EQ(GetP7ModulePortCount(3), 0);
  EXPECT_EQ(GetP7ModuleStatus(3), 0);
  EXPECT_FALSE(form->P7MappingPending(3));
  EXPECT_TRUE(form->Zastosuj->isEnabled());
}

}  // namespace
}  // namespace orv
