// The in-place editors of the settings trees and the channel tree's double click and commit, on
// the real settings block: the builders' rules, every channel item's editor, one focus-loss commit
// per editor kind, the boxes a commit shows and what they may not cause.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "core/URecordingSettings.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"
#include "ui/window/USysSetTexts.h"

namespace orv {
namespace {

class SysSetEditorsTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(0);
  }
  // Opens channel c's settings in the tree and double-clicks its item k (1-33).
  void DoubleClick(int c, int k) {
    form->ScrollBar1->setValue(std::min(c - 1, 240));
    form->SpeedButton1Click(c - form->ScrollBar1->value());
    const QModelIndex node = form->ChannelTreeModel->IndexOf(ChannelItemIndex(c, k));
    form->TreeView1->setCurrentIndex(node);
    form->TreeView1->scrollTo(node);
    form->TreeView1DblClick();
  }
  // Item k of channel c as the tree shows it.
  QString Item(int c, int k) { return form->ChannelTreeModel->Text(ChannelItemIndex(c, k)); }
  // The focus leaves the editor for the tree, as a click on it does.
  void LeaveEditor() { form->TreeView1->setFocus(Qt::MouseFocusReason); }
  // The item k (1-33) whose code is `code`.
  static int ItemOf(int code) {
    const auto rows = ChannelItemRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].code == code) return static_cast<int>(i) + 1;
    return 0;
  }
};

TEST_F(SysSetEditorsTest, TheDigitsBoxTakesDigitsAndBackspaceOnly) {
  form->ShowInplaceEdit(form->TreeView1, 10, 10, 80, 5, 3, QString(), QStringLiteral("MiTm"), true, 99, QString());
  ASSERT_NE(form->Edit, nullptr);
  EXPECT_EQ(form->Edit->maxLength(), 5);
  EXPECT_EQ(form->Edit->objectName(), QStringLiteral("MiTm"));
  EXPECT_EQ(Tag(form->Edit), 3);
  EXPECT_EQ(form->Edit->palette().color(QPalette::Base), QColor(255, 255, 225));
  EXPECT_TRUE(form->Edit->hasFocus());
  EXPECT_TRUE(form->Edit->toolTip().isEmpty());
  QTest::keyClicks(form->Edit, QStringLiteral("1a2"));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("12"));
  QTest::keyClick(form->Edit, Qt::Key_Backspace);
  EXPECT_EQ(form->Edit->text(), QStringLiteral("1"));
  // Enter and Escape neither commit nor cancel; a pasted text is a key too.
  QTest::keyClick(form->Edit, Qt::Key_Return);
  QTest::keyClick(form->Edit, Qt::Key_Escape);
  QTest::keyClick(form->Edit, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(form->Edit, QStringLiteral(" -7"));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("17"));
  EXPECT_NE(form->Edit, nullptr);
  EXPECT_FALSE(form->Zastosuj->isEnabled());

  // Without the flag every key passes; a hint is shown when given.
  form->FreeInplaceEditor();
  form->ShowInplaceEdit(form->TreeView1, 10, 10, 80, 16, 3, QStringLiteral("x"), QStringLiteral("FNum"), false, -1,
                        QStringLiteral("podpowiedź"));
  QTest::keyClicks(form->Edit, QStringLiteral("1a2"));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("x1a2"));
  EXPECT_EQ(form->Edit->toolTip(), QString::fromUtf8("podpowiedź"));
  form->FreeInplaceEditor();
  EXPECT_FALSE(form->Zastosuj->isEnabled());  // freed, not committed
}

TEST_F(SysSetEditorsTest, ComboBoxCheckListCheckBoxAndTrackBar) {
  QStringList items;
  for (int i = 0; i < 24; ++i) items << QStringLiteral("item %1").arg(i);
  form->ShowInplaceComboBox(form->TreeView1, 0, 0, 120, 9, 30, 24, items, QStringLiteral("Kryt"), QString());
  ASSERT_NE(form->ComboBox, nullptr);
  EXPECT_EQ(form->ComboBox->count(), 24);
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  EXPECT_FALSE(form->ComboBox->isEditable());
  form->FreeInplaceEditor();
  form->ShowInplaceComboBox(form->TreeView1, 0, 0, 120, 9, 5, 3, items, QStringLiteral("Kryt"), QString());
  EXPECT_EQ(form->ComboBox->count(), 3);  // only the first item-count texts
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  form->FreeInplaceEditor();
  form->ShowInplaceComboBox(form->TreeView1, 0, 0, 120, 9, 2, 0, items, QStringLiteral("Kryt"), QString());
  EXPECT_EQ(form->ComboBox->count(), 0);
  EXPECT_EQ(form->ComboBox->currentIndex(), -1);
  form->FreeInplaceEditor();

  form->ShowInplaceCheckList(form->TreeView1, 0, 0, 90, 9, 5, 4, {"a", "b", "c", "d"}, QStringLiteral("VoPChk"),
                             QString());
  ASSERT_NE(form->CheckList, nullptr);
  ASSERT_EQ(form->CheckList->count(), 4);
  EXPECT_EQ(form->CheckList->height(), 36);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(form->CheckList->item(i)->checkState(), i == 0 || i == 2 ? Qt::Checked : Qt::Unchecked) << i;
  EXPECT_EQ(form->InplaceValue(form->CheckList).bits, 5u);
  form->FreeInplaceEditor();

  form->ShowInplaceCheckBox(form->TreeView1, 40, 30, 9, true, QStringLiteral("Clip"), QString());
  ASSERT_NE(form->CheckBox, nullptr);
  ASSERT_NE(form->Panel, nullptr);
  EXPECT_EQ(form->Panel->geometry(), QRect(30, 42, 256, 18));
  EXPECT_EQ(form->CheckBox->parentWidget(), form->Panel);
  EXPECT_TRUE(form->CheckBox->text().isEmpty());
  EXPECT_TRUE(form->CheckBox->isChecked());
  form->FreeInplaceEditor();
  EXPECT_EQ(form->Panel, nullptr);

  form->ShowInplaceTrackBar(form->TreeView1, 40, 30, 9, 64, QStringLiteral("StLv"), 127, QString());
  ASSERT_NE(form->TrackBar, nullptr);
  EXPECT_EQ(form->Panel->geometry(), QRect(30, 40, 259, 20));
  EXPECT_EQ(form->TrackBar->maximum(), 127);
  EXPECT_EQ(form->TrackBar->minimum(), 0);
  EXPECT_EQ(form->TrackBar->value(), 64);
  EXPECT_TRUE(form->TrackBar->hasFocus());
  form->FreeInplaceEditor();
}

TEST_F(SysSetEditorsTest, RightClickOpensNoMenuOnTheEditors) {
  // A menu that opened would run its own loop: close it from there and remember it.
  int menus = 0;
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++menus;
      popup->close();
    }
  });
  closer.start();
  auto rightClick = [&](QWidget* w) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
    SpinEvents();
    return e.isAccepted();
  };
  form->ShowInplaceEdit(form->TreeView1, 0, 0, 80, 5, 1, QStringLiteral("12"), QStringLiteral("SlTm"), true, 99,
                        QString());
  rightClick(form->Edit);
  form->FreeInplaceEditor();
  form->ShowInplaceComboBox(form->TreeView1, 0, 0, 80, 1, 0, 1, {"a"}, QStringLiteral("Koja"), QString());
  rightClick(form->ComboBox);
  form->FreeInplaceEditor();
  form->ShowInplaceCheckBox(form->TreeView1, 0, 0, 1, false, QStringLiteral("Clip"), QString());
  rightClick(form->CheckBox);
  form->FreeInplaceEditor();
  form->ShowInplaceTrackBar(form->TreeView1, 0, 0, 1, 0, QStringLiteral("StLv"), 127, QString());
  rightClick(form->TrackBar);
  form->FreeInplaceEditor();
  EXPECT_EQ(menus, 0);
  // And the request left the editors: nothing was committed.
  EXPECT_FALSE(form->Zastosuj->isEnabled());
}

// Every editable channel item opens its editor with the stored value, on channel 256 too.
TEST_F(SysSetEditorsTest, EveryChannelItemOpensItsEditor) {
  const int c = 256;
  SetChannelType(c, "K6 VOIP");
  SetChannelControlMode(c, 21);
  SetChannelTriggerLevel(c, 30);
  SetChannelHoldLevel(c, 20);
  SetChannelSilenceOff(c, 7);
  SetChannelPabxPairing(c, 8);
  SetChannelNumber(c, "601");
  SetChannelK5Line(c, 9);
  SetChannelIsdnVoipData(c, 1);
  SetChannelDspFunctions(c, 3);
  SetChannelVoipCtlVlan(c, 100);
  SetChannelVoipCtlCheck(c, 6);
  SetChannelVoipCtlPort1(c, 5060);
  const std::uint8_t ip[4] = {10, 0, 0, 1};
  (void)WriteChannelVoipCtlIp4(ip, c);
  SetChannelVoipId(c, "id256");
  form->RefreshChannelTree(c);
  for (const ChannelEditorRow& row : ChannelEditorRows()) {
    DoubleClick(c, ItemOf(row.code));
    QWidget* editor = form->OpenEditor();
    ASSERT_NE(editor, nullptr) << row.key;
    EXPECT_EQ(editor->objectName(), QString::fromLatin1(row.key));
    EXPECT_EQ(Tag(editor), c) << row.key;
    EXPECT_EQ(form->InplaceValue(editor).kind, row.editor) << row.key;
    EXPECT_EQ(editor->parentWidget() == form->TreeView1->viewport() ||
                  editor->parentWidget()->parentWidget() == form->TreeView1->viewport(),
              true)
        << row.key;
    if (row.editor == InplaceKind::Edit) {
      EXPECT_EQ(form->Edit->maxLength(), row.maxLength) << row.key;
    }
  }
  // A few start values.
  DoubleClick(c, ItemOf(1));
  EXPECT_EQ(form->ComboBox->currentIndex(), 21);
  EXPECT_EQ(form->ComboBox->count(), 24);
  DoubleClick(c, ItemOf(9));
  EXPECT_EQ(form->ComboBox->count(), 256);
  EXPECT_EQ(form->ComboBox->currentText(), QStringLiteral("Port 010"));
  DoubleClick(c, ItemOf(2));
  EXPECT_EQ(form->TrackBar->value(), 30);
  DoubleClick(c, ItemOf(4));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("7"));
  DoubleClick(c, ItemOf(24));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("10.0.0.1"));
  DoubleClick(c, ItemOf(26));
  EXPECT_EQ(form->CheckList->item(0)->text(), QStringLiteral("MAC"));
  EXPECT_EQ(form->InplaceValue(form->CheckList).bits, 6u);
  DoubleClick(c, ItemOf(10));
  EXPECT_TRUE(form->CheckBox->isChecked());
  DoubleClick(c, ItemOf(36));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("id256"));

  // The type and the channel's own node open nothing, and free the open editor.
  DoubleClick(c, ItemOf(0));
  EXPECT_EQ(form->OpenEditor(), nullptr);
  DoubleClick(c, ItemOf(36));
  ASSERT_NE(form->OpenEditor(), nullptr);
  form->TreeView1->setCurrentIndex(form->ChannelTreeModel->IndexOf(ChannelNodeIndex(c)));
  form->TreeView1DblClick();
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_FALSE(form->Zastosuj->isEnabled());
}

// One focus-loss commit for each kind of editor, through the window.
TEST_F(SysSetEditorsTest, EachEditorKindCommitsWhenItLosesTheFocus) {
  const int c = 35;
  SetChannelType(c, "K6 ANAL");
  SetChannelControlMode(c, 5);
  SetChannelDspFunctions(c, 0);

  DoubleClick(c, ItemOf(7));  // MiTm, edit box
  form->Edit->setText(QStringLiteral("15"));
  LeaveEditor();
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_EQ(GetChannelMinCallTime(c), 15);
  EXPECT_EQ(Item(c, ItemOf(7)), QString::fromUtf8("Czas minimalny rozm.  : 15 s"));
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());

  DoubleClick(c, ItemOf(5));  // Koja, drop-down list
  form->ComboBox->setCurrentIndex(3);
  LeaveEditor();
  EXPECT_EQ(GetChannelPabxPairing(c), 3);
  EXPECT_EQ(Item(c, ItemOf(5)), QString::fromUtf8("Kojarzenie z centralą : Zgodność linii TAPI/CTI"));

  DoubleClick(c, ItemOf(14));  // KompA, check box
  form->CheckBox->setChecked(true);
  LeaveEditor();
  EXPECT_EQ(GetChannelCompression(c), 1);
  EXPECT_EQ(Item(c, ItemOf(14)), QString::fromUtf8("Kompresja nagrań      : Tak"));

  DoubleClick(c, ItemOf(3));  // SpLv, track bar
  form->TrackBar->setValue(127);
  LeaveEditor();
  EXPECT_EQ(GetChannelHoldLevel(c), 127);

  DoubleClick(c, ItemOf(29));  // VoPTra, check list
  form->CheckList->item(1)->setCheckState(Qt::Checked);
  LeaveEditor();
  EXPECT_EQ(GetChannelVoipCtlTransport(c), 2);
  EXPECT_TRUE(boxes.Shown().empty());

  // Double-clicking another node commits the open editor first (its focus goes to the tree).
  DoubleClick(c, ItemOf(8));
  form->Edit->setText(QStringLiteral("9"));
  const QModelIndex other = form->ChannelTreeModel->IndexOf(ChannelItemIndex(c, ItemOf(7)));
  QTest::mouseClick(form->TreeView1->viewport(), Qt::LeftButton, {}, form->TreeView1->visualRect(other).center());
  EXPECT_EQ(GetChannelDelayTime(c), 9);
  EXPECT_EQ(form->OpenEditor(), nullptr);
}

TEST_F(SysSetEditorsTest, AFocusLossOfTheWindowOrOfAListOpeningCommitsNothing) {
  DoubleClick(12, ItemOf(1));
  ASSERT_NE(form->ComboBox, nullptr);
  for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(form->ComboBox, &out);
  }
  EXPECT_NE(form->ComboBox, nullptr);
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  form->ComboBox->setCurrentIndex(form->ComboBox->currentIndex() == 7 ? 0 : 7);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(form->ComboBox, &out);
  EXPECT_EQ(form->ComboBox, nullptr);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
}

// A drop-down list opened and left on its value stores nothing and leaves "Zastosuj" as it was;
// one showing its first item for a stored value beyond the list stores that item.
TEST_F(SysSetEditorsTest, ADropDownLeftUnchangedChangesNothing) {
  const int c = 21;
  SetChannelPabxPairing(c, 2);
  DoubleClick(c, ItemOf(5));  // Koja
  ASSERT_NE(form->ComboBox, nullptr);
  EXPECT_EQ(form->ComboBox->currentIndex(), 2);
  LeaveEditor();
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_EQ(GetChannelPabxPairing(c), 2);
  EXPECT_FALSE(form->Zastosuj->isEnabled());

  SetChannelPabxPairing(c, 200);
  DoubleClick(c, ItemOf(5));
  ASSERT_NE(form->ComboBox, nullptr);
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  LeaveEditor();
  EXPECT_EQ(GetChannelPabxPairing(c), 0);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
}

// The control mode on an analogue card that needs the ISDN and a pairing: two boxes, mode 0; the
// focus changes the boxes cause do not commit the editor again, and it is freed after them.
TEST_F(SysSetEditorsTest, ACommitThatShowsBoxesRunsOnce) {
  const int c = 4;
  SetChannelType(c, "K6 ANAL");
  SetChannelPabxPairing(c, 0);
  DoubleClick(c, ItemOf(1));
  QPointer<QWidget> editor = form->ComboBox;
  ASSERT_NE(editor, nullptr);
  form->ComboBox->setCurrentIndex(15);
  int during = 0;
  boxes.OnShow([&](const ShownBox&) {
    ++during;
    // While the box is open the editor is detached and its field clear, but not yet freed.
    EXPECT_EQ(form->ComboBox, nullptr);
    EXPECT_FALSE(editor.isNull());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(editor, &out);
    form->CommitSetting(editor);
  });
  LeaveEditor();
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(during, 2);
  EXPECT_EQ(shown[0].text, QString::fromUtf8(kRuleAnalogMode));
  EXPECT_EQ(shown[1].text, QString::fromUtf8(kRulePairing));
  for (const ShownBox& b : shown) {
    EXPECT_EQ(b.caption, QString::fromUtf8("Niewłaściwe ustawienie"));
    EXPECT_EQ(b.flags, kMbIconInformation);
    EXPECT_EQ(b.timeoutMs, 30000u);
    EXPECT_EQ(b.defaultResult, 1);
  }
  EXPECT_EQ(GetChannelControlMode(c), 0);
  EXPECT_EQ(Item(c, ItemOf(1)), QString::fromUtf8("Sterowanie kanału     : Kanał wyłączony"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(editor.isNull());
}

TEST_F(SysSetEditorsTest, AVlanOrPortOutsideItsLimitsGetsTheRangeBoxAndKeepsTheOldValue) {
  const int c = 200;
  SetChannelVoipAudioVlan(c, 12);
  SetChannelVoipCtlPort2(c, 5060);
  DoubleClick(c, ItemOf(30));
  QTest::keyClicks(form->Edit, QStringLiteral("5000"));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("1250"));  // four digits at most
  form->Edit->setText(QStringLiteral("5000"));
  LeaveEditor();
  DoubleClick(c, ItemOf(28));
  form->Edit->setText(QStringLiteral("70000"));
  LeaveEditor();
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Wartość spoza zakresu od 0 do 4095."));
  EXPECT_EQ(shown[1].text, QStringLiteral("Wartość spoza zakresu od 0 do 65535."));
  EXPECT_EQ(GetChannelVoipAudioVlan(c), 12);
  EXPECT_EQ(GetChannelVoipCtlPort2(c), 5060);
  EXPECT_EQ(Item(c, ItemOf(30)), QString::fromUtf8("Numer VLAN  głosu     : 12"));
  EXPECT_TRUE(form->Zastosuj->isEnabled());  // the commit ran, and schedules the apply as always
}

TEST_F(SysSetEditorsTest, AnAddressThatStopsEarlyLeavesTheRestZero) {
  const int c = 9;
  const std::uint8_t old[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  (void)WriteChannelVoipAudioMac(old, c);
  DoubleClick(c, ItemOf(31));
  EXPECT_EQ(form->Edit->text(), QStringLiteral("AA-BB-CC-DD-EE-FF"));
  form->Edit->setText(QStringLiteral("12-34-zz"));
  LeaveEditor();
  std::uint8_t mac[6] = {};
  (void)ReadChannelVoipAudioMac(c, mac);
  EXPECT_EQ(std::vector<std::uint8_t>(mac, mac + 6), (std::vector<std::uint8_t>{0x12, 0x34, 0, 0, 0, 0}));
  EXPECT_EQ(Item(c, ItemOf(31)), QString::fromUtf8("Numer MAC   głosu     : 12-34-00-00-00-00"));
}

TEST_F(SysSetEditorsTest, ScreenshotsOfEachEditorKind) {
  const int c = 18;
  SetChannelType(c, "K6 VOIP");
  SetChannelVoipCtlCheck(c, 3);
  SetChannelTriggerLevel(c, 40);
  form->RefreshChannelTree(c);
  const struct {
    int code;
    const char* state;
  } shots[] = {{6, "editor-edit"}, {1, "editor-combo"}, {10, "editor-checkbox"}, {2, "editor-trackbar"},
               {26, "editor-checklist"}};
  for (const auto& s : shots) {
    DoubleClick(c, ItemOf(s.code));
    ASSERT_NE(form->OpenEditor(), nullptr) << s.state;
    SaveScreenshot(form.get(), "TSysSet", s.state);
    form->FreeInplaceEditor();
  }
}

}  // namespace
}  // namespace orv
