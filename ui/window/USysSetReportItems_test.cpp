// The system tree's items of reports and alarms, the TAPI/CTI link, the database, the VoIP
// modules, the recording filters and the number rules, driven by a double click on the tree and
// committed by the focus leaving the editor, on the real settings block: every item's editor and
// setter, the masked passwords, the driver list, the SMDR kinds, the example boxes, the rule
// syntax check, the formula tester and the numbers refused with the range box.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <functional>

#include "billing/UFilterRules.h"
#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/UFiltrSet.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

// Drives the settings window as an operator would. A test writes a setting through its setter,
// opens the tree item by number, changes the editor and moves the focus back to the tree, which
// commits the value. It then reads the getter, the row's text and the recorded message boxes. The
// item number picks the tree row and is also the Tag of the editor. The text, check and list
// editors are reached through form->Edit, CheckBox, ComboBox and CheckList, and a commit removes
// the editor, so it has to be opened again before it is touched again.
class SysSetReportItemsTest : public SysSetFixture {
 protected:
  // The window is shown because focus changes and row rectangles, on which the helpers rest, need
  // visible, laid out widgets.
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(1);
    SpinEvents(0);
  }
  // The handler takes no argument, so the current index tells it which item was clicked. The
  // parents are expanded first because visualRect gives an empty rectangle for a row inside a
  // collapsed branch, and scrollTo brings the row into the viewport where the editor is placed.
  void DoubleClick(int index) {
    const QModelIndex node = form->SystemTreeModel->IndexOf(index);
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) form->TreeView2->expand(p);
    form->TreeView2->setCurrentIndex(node);
    form->TreeView2->scrollTo(node);
    form->TreeView2DblClick();
  }
  // The commit runs inside this focus change, so callers read the setting on the very next line
  // without spinning events.
  void LeaveEditor() { form->TreeView2->setFocus(Qt::MouseFocusReason); }
  // Double-clicks the item, types the text over the edit box's and leaves it.
  void TypeInto(int index, const QString& text) {
    DoubleClick(index);
    // A fatal assertion leaves only this helper. The calling test goes on, and the streamed index
    // tells which item failed to open.
    ASSERT_NE(form->Edit, nullptr) << index;
    // Clearing first makes an empty text mean an empty value. The keys are sent as keystrokes, so
    // the box's own input limits apply, which setText would partly bypass.
    form->Edit->selectAll();
    form->Edit->del();
    QTest::keyClicks(form->Edit, text);
    LeaveEditor();
  }
  // The whole row, label, padding and value in one string, so the expected texts must match the
  // padding as well.
  QString Node(int index) { return form->SystemTreeModel->Text(index); }
  // The editor covers the value, not the label: it starts where the label ends, 2 above the row.
  void ExpectOverValue(int index, QWidget* carrier) {
    // The label's width is measured with the tree's own font, so the check holds whatever font the
    // platform picks.
    const QModelIndex node = form->SystemTreeModel->IndexOf(index);
    const QRect row = form->TreeView2->visualRect(node);
    const int label = form->TreeView2->fontMetrics().horizontalAdvance(
        QString::fromUtf8(SystemTreeRows()[static_cast<std::size_t>(index)].label));
    // With a row starting at 20 and a label 200 wide, x may lie from 220 to 260. The slack of 40
    // leaves room for the gap between label and value.
    EXPECT_GE(carrier->x(), row.left() + label) << index;
    EXPECT_LE(carrier->x(), row.left() + label + 40) << index;
  }
  // A list too wide for the room right of the label may cover the label, but shows whole.
  void ExpectInView(int index, QWidget* list) {
    // Only the left edge of the row bounds the list on that side, not the end of the label, so a
    // wide list may move left over the label but not out of the viewport.
    const QRect row = form->TreeView2->visualRect(form->SystemTreeModel->IndexOf(index));
    EXPECT_GE(list->x(), row.left()) << index;
    EXPECT_LE(list->geometry().right(), form->TreeView2->viewport()->width()) << index;
    EXPECT_EQ(list->y(), row.top() - 2) << index;
  }
};

// ---- every item against its setting -----------------------------------------------------------

struct TextItem {
  // Row number in SystemTreeRows(), and the Tag expected on the editor.
  int index;
  int maxLength;
  // The accessors are wrapped in lambdas so that numbered settings, such as GetRecFilter1Mask(8),
  // have the same signature as the plain ones.
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

TEST_F(SysSetReportItemsTest, EveryTextItemOpensWithItsTextAndStoresTheTypedOne) {
  // Of the runs of eight masks or rules only the first and last are listed. Number n sits at the
  // run's first row + n - 1, so mask 8 of the run at 154 is row 154 + 7 = 161.
  const std::vector<TextItem> items = {
      {89, 255, [] { return GetReportFile(); }, [](auto& t) { SetReportFile(t); }},
      {92, 127, [] { return GetReportSender(); }, [](auto& t) { SetReportSender(t); }},
      {93, 63, [] { return GetReportSmtpHost(); }, [](auto& t) { SetReportSmtpHost(t); }},
      {94, 63, [] { return GetReportSmtpUser(); }, [](auto& t) { SetReportSmtpUser(t); }},
      {95, 63, [] { return GetReportSmtpPassword(); }, [](auto& t) { SetReportSmtpPassword(t); }},
      {97, 127, [] { return GetReportRecipient(); }, [](auto& t) { SetReportRecipient(t); }},
      {98, 127, [] { return GetReportSubject(); }, [](auto& t) { SetReportSubject(t); }},
      {101, 255, [] { return GetAlarmLogFile(); }, [](auto& t) { SetAlarmLogFile(t); }},
      {104, 127, [] { return GetAlarmSender(); }, [](auto& t) { SetAlarmSender(t); }},
      {105, 63, [] { return GetAlarmSmtpHost(); }, [](auto& t) { SetAlarmSmtpHost(t); }},
      {106, 63, [] { return GetAlarmSmtpUser(); }, [](auto& t) { SetAlarmSmtpUser(t); }},
      {107, 63, [] { return GetAlarmSmtpPassword(); }, [](auto& t) { SetAlarmSmtpPassword(t); }},
      {109, 127, [] { return GetAlarmRecipient(); }, [](auto& t) { SetAlarmRecipient(t); }},
      {110, 127, [] { return GetAlarmSubject(); }, [](auto& t) { SetAlarmSubject(t); }},
      {145, 64, [] { return GetCtiTcpHost(); }, [](auto& t) { SetCtiTcpHost(t); }},
      {149, 128, [] { return GetCtiExtensionsDef(); }, [](auto& t) { SetCtiExtensionsDef(t); }},
      {150, 128, [] { return GetCtiTrunksDef(); }, [](auto& t) { SetCtiTrunksDef(t); }},
      {154, 255, [] { return GetRecFilter1Mask(1); }, [](auto& t) { SetRecFilter1Mask(1, t); }},
      {161, 255, [] { return GetRecFilter1Mask(8); }, [](auto& t) { SetRecFilter1Mask(8, t); }},
      {163, 255, [] { return GetRecFilter2Mask(1); }, [](auto& t) { SetRecFilter2Mask(1, t); }},
      {170, 255, [] { return GetRecFilter2Mask(8); }, [](auto& t) { SetRecFilter2Mask(8, t); }},
      {172, 32, [] { return GetSqlHost(); }, [](auto& t) { SetSqlHost(t); }},
      {174, 32, [] { return GetSqlUser(); }, [](auto& t) { SetSqlUser(t); }},
      {175, 32, [] { return GetSqlPassword(); }, [](auto& t) { SetSqlPassword(t); }},
      {183, 16, [] { return GetDefaultCallingNumber(); }, [](auto& t) { SetDefaultCallingNumber(t); }},
      {184, 255, [] { return GetOutgoingNumberRule(1); }, [](auto& t) { SetOutgoingNumberRule(1, t); }},
      {191, 255, [] { return GetOutgoingNumberRule(8); }, [](auto& t) { SetOutgoingNumberRule(8, t); }},
      {193, 16, [] { return GetDefaultDdiNumber(); }, [](auto& t) { SetDefaultDdiNumber(t); }},
      {194, 255, [] { return GetIncomingNumberRule(1); }, [](auto& t) { SetIncomingNumberRule(1, t); }},
      {201, 255, [] { return GetIncomingNumberRule(8); }, [](auto& t) { SetIncomingNumberRule(8, t); }},
      {230, 128, [] { return GetVoipSipLog(); }, [](auto& t) { SetVoipSipLog(t); }},
      {231, 128, [] { return GetVoipRtpLog(); }, [](auto& t) { SetVoipRtpLog(t); }},
      {232, 128, [] { return GetVoipLanLog(); }, [](auto& t) { SetVoipLanLog(t); }},
  };
  for (const TextItem& item : items) {
    // The value goes straight into the setting without a tree refresh, so the editor has to take
    // its text from the setting. For rows 163 and 170 the stage 2 filter must not be in mode 10,
    // or the double click would open the formula tester instead of an edit box.
    item.set("12>34");
    DoubleClick(item.index);
    ASSERT_NE(form->Edit, nullptr) << item.index;
    // The same name and tag that CommitReportCtiFilterItem gets in its TInplaceValue, so a renamed
    // editor would no longer match its commit.
    EXPECT_EQ(form->Edit->objectName(), QStringLiteral("Ust"));
    EXPECT_EQ(Tag(form->Edit), item.index);
    EXPECT_EQ(form->Edit->text(), QStringLiteral("12>34")) << item.index;
    EXPECT_EQ(form->Edit->maxLength(), item.maxLength) << item.index;
    ExpectOverValue(item.index, form->Edit);
    form->Edit->selectAll();
    form->Edit->del();
    // The letter ż takes two bytes in UTF-8, so the getter's byte string also checks the
    // conversion from the box's text.
    form->Edit->insert(QString::fromUtf8("5>ż,6>7"));  // keyClicks types ASCII only
    LeaveEditor();
    // The pointer must be null at once. Otherwise the not-null check of the next round could pass
    // on the old editor.
    EXPECT_EQ(form->Edit, nullptr);
    EXPECT_EQ(item.get(), "5>ż,6>7") << item.index;
  }
  // Masks 2 to 7 and rules 2 to 7 are the k between.
  TypeInto(158, QStringLiteral("555"));
  // Row 158 is 154 + 5 - 1, hence mask 5. In the same way 167 is mask 5 of the run at 163, 186 is
  // rule 3 of the run at 184 and 199 is rule 6 of the run at 194.
  EXPECT_EQ(GetRecFilter1Mask(5), "555");
  TypeInto(167, QStringLiteral("666"));
  EXPECT_EQ(GetRecFilter2Mask(5), "666");
  TypeInto(186, QStringLiteral("3>4"));
  EXPECT_EQ(GetOutgoingNumberRule(3), "3>4");
  TypeInto(199, QStringLiteral("6>7"));
  EXPECT_EQ(GetIncomingNumberRule(6), "6>7");
  // A committed change enables the apply button and starts the timer. The setters alone do
  // neither, as the cancelled formula further down shows.
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
}

// The settings behind these items range from 8 to 32 bits. Reading and writing them as 64-bit
// signed values lets one table serve them all, and each set lambda narrows to its setting's own
// type.
struct NumberItem {
  int index;
  int maxLength;
  // True where the box refuses anything but digits while typing. False where it takes other
  // characters too and the commit converts the leading number.
  bool digits;
  std::function<std::int64_t()> get;
  std::function<void(std::int64_t)> set;
};

TEST_F(SysSetReportItemsTest, NumberItemsOpenWithTheDecimalValueAndStoreTheTypedNumber) {
  const std::vector<NumberItem> items = {
      {88, 4, true, [] { return GetReportInterval(); }, [](std::int64_t v) { SetReportInterval(static_cast<std::uint16_t>(v)); }},
      {118, 5, false, [] { return GetAlarmNoRecordingMinutes(); }, [](std::int64_t v) { SetAlarmNoRecordingMinutes(static_cast<std::uint16_t>(v)); }},
      {141, 8, true, [] { return GetCtiComSpeed(); }, [](std::int64_t v) { SetCtiComSpeed(static_cast<std::uint32_t>(v)); }},
      {146, 5, false, [] { return GetCtiTcpPort(); }, [](std::int64_t v) { SetCtiTcpPort(static_cast<std::uint16_t>(v)); }},
      {173, 5, true, [] { return GetSqlPort(); }, [](std::int64_t v) { SetSqlPort(static_cast<std::uint16_t>(v)); }},
      {182, 2, true, [] { return GetCallingNumberDigits(); }, [](std::int64_t v) { SetCallingNumberDigits(static_cast<std::uint8_t>(v)); }},
      {192, 2, true, [] { return GetDdiDigits(); }, [](std::int64_t v) { SetDdiDigits(static_cast<std::uint8_t>(v)); }},
  };
  for (const NumberItem& item : items) {
    // The value 12 fits the tightest items here, the two digit counts, which hold at most 16 and
    // whose boxes take two characters.
    item.set(12);
    DoubleClick(item.index);
    ASSERT_NE(form->Edit, nullptr) << item.index;
    EXPECT_EQ(form->Edit->text(), QStringLiteral("12")) << item.index;
    EXPECT_EQ(form->Edit->maxLength(), item.maxLength) << item.index;
    form->Edit->selectAll();
    form->Edit->del();
    // In a digits box the x is dropped, leaving 14, which is still within the limit of 16 of the
    // digit counts. In the other boxes the text stays 1x4, and the conversion stops at the x and
    // gives 1.
    QTest::keyClicks(form->Edit, QStringLiteral("1x4"));
    LeaveEditor();
    EXPECT_EQ(item.get(), item.digits ? 14 : 1) << item.index;  // a digits box never takes the x
  }
  // 65535 has all sixteen bits set, so a conversion through a signed 16-bit type would show -1. It
  // also fills the five characters of the box.
  SetSqlPort(65535);
  DoubleClick(173);
  EXPECT_EQ(form->Edit->text(), QStringLiteral("65535"));  // unsigned
  LeaveEditor();
  TypeInto(146, QStringLiteral("5060"));
  EXPECT_EQ(GetCtiTcpPort(), 5060);
  // 115200 does not fit in 16 bits. Cut to that width it would come back as 115200 - 65536 =
  // 49664.
  TypeInto(141, QStringLiteral("115200"));
  EXPECT_EQ(GetCtiComSpeed(), 115200u);
  // The boxes of the whole test count here, so none of the values typed above, not even 1x4, may
  // bring up a message.
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SysSetReportItemsTest, TheNoRecordingAlarmTakesWhatConvertsAndZeroForALeadingLetter) {
  TypeInto(118, QStringLiteral("15"));
  EXPECT_EQ(GetAlarmNoRecordingMinutes(), 15);
  EXPECT_EQ(Node(118), QString::fromUtf8("Alarm, brak rejestracji przez         : 15 minut(y)(e)"));
  // Text that starts with a letter converts to 0, which is within the range, so it is stored
  // without a message, and the row shows 0 as Nie.
  TypeInto(118, QStringLiteral("a15"));
  EXPECT_EQ(GetAlarmNoRecordingMinutes(), 0);
  EXPECT_EQ(Node(118), QString::fromUtf8("Alarm, brak rejestracji przez         : Nie"));
  // Exactly five characters, the box's limit. The conversion takes the leading 30 and ignores the
  // rest.
  TypeInto(118, QStringLiteral("30min"));
  EXPECT_EQ(GetAlarmNoRecordingMinutes(), 30);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SysSetReportItemsTest, NumbersOutsideTheirSettingGetTheRangeBoxAndKeepTheOldValue) {
  struct Case {
    int index;
    const char* typed;
    const char* box;
  };
  // Minus signs are tried only on 118 and 146, since the digits boxes drop them. Items 88 and 141
  // have no case because their boxes are too short to pass their types: four digits end at 9999 in
  // a 16-bit setting, eight at 99999999 in a 32-bit one.
  const Case cases[] = {
      {118, "65536", "Wartość spoza zakresu od 0 do 65535."},
      {118, "-1", "Wartość spoza zakresu od 0 do 65535."},
      {146, "99999", "Wartość spoza zakresu od 0 do 65535."},
      {146, "-5", "Wartość spoza zakresu od 0 do 65535."},
      {173, "65536", "Wartość spoza zakresu od 0 do 65535."},
      {182, "17", "Wartość spoza zakresu od 0 do 16."},
      {192, "99", "Wartość spoza zakresu od 0 do 16."},
  };
  // The seed 7 differs from what a plain cut to 16 bits would leave: 65536 would become 0, -1
  // would become 65535 and 99999 would become 34463. A wrapped value therefore cannot pass for the
  // kept one.
  SetAlarmNoRecordingMinutes(7);
  SetCtiTcpPort(7);
  SetSqlPort(7);
  SetCallingNumberDigits(7);
  SetDdiDigits(7);
  for (const Case& c : cases) {
    // The recorder keeps boxes until it is cleared, so clearing in each round makes the count
    // below belong to a single entry.
    boxes.Clear();
    TypeInto(c.index, QString::fromUtf8(c.typed));
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.index << " " << c.typed;
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.box));
    EXPECT_EQ(boxes.Shown()[0].caption, QString::fromUtf8("Niewłaściwe ustawienie"));
  }
  EXPECT_EQ(GetAlarmNoRecordingMinutes(), 7);
  EXPECT_EQ(GetCtiTcpPort(), 7);
  EXPECT_EQ(GetSqlPort(), 7);
  EXPECT_EQ(GetCallingNumberDigits(), 7);
  EXPECT_EQ(GetDdiDigits(), 7);
  // The limits themselves are taken.
  boxes.Clear();
  // Both ends of the range are inside it: 65535 and 0 for the 16-bit items, 16 and 0 for the digit
  // counts.
  TypeInto(118, QStringLiteral("65535"));
  TypeInto(146, QStringLiteral("0"));
  TypeInto(182, QStringLiteral("16"));
  TypeInto(192, QStringLiteral("0"));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(GetAlarmNoRecordingMinutes(), 65535);
  EXPECT_EQ(GetCtiTcpPort(), 0);
  EXPECT_EQ(GetCallingNumberDigits(), 16);
  EXPECT_EQ(GetDdiDigits(), 0);
}

// A switch is stored as a byte, so values other than 0 and 1 can be found in it. How such a value
// is shown differs between the items.
struct SwitchItem {
  int index;
  std::function<std::uint8_t()> get;
  std::function<void(std::uint8_t)> set;
  bool onlyOneIsOn;  // the tree and the box take only 1 as on
};

TEST_F(SysSetReportItemsTest, EverySwitchOpensInItsStateAndStoresOneOrZero) {
  // The getters and setters are listed by name because their signatures already fit the function
  // types.
  const std::vector<SwitchItem> items = {
      {90, GetReportEmailEnabled, SetReportEmailEnabled, false},
      {96, GetReportSmtpAuth, SetReportSmtpAuth, false},
      {100, GetAlarmShowMessage, SetAlarmShowMessage, false},
      {102, GetAlarmEmailEnabled, SetAlarmEmailEnabled, false},
      {108, GetAlarmSmtpAuth, SetAlarmSmtpAuth, false},
      {111, GetAlarmOnDiskFull, SetAlarmOnDiskFull, false},
      {112, GetAlarmOnK6Link, SetAlarmOnK6Link, false},
      {113, GetAlarmOnK5Link, SetAlarmOnK5Link, false},
      {114, GetAlarmOnP7Link, SetAlarmOnP7Link, false},
      {115, GetAlarmOnW8Error, SetAlarmOnW8Error, false},
      {116, GetAlarmOnPriSync, SetAlarmOnPriSync, false},
      {117, GetAlarmOnBriSync, SetAlarmOnBriSync, false},
      {119, GetAlarmOnTapiLink, SetAlarmOnTapiLink, true},
      {120, GetAlarmOnDatabaseLink, SetAlarmOnDatabaseLink, true},
  };
  for (const SwitchItem& item : items) {
    // The value 2 tells a test for nonzero from a test for exactly 1: the box opens checked for
    // the first kind and unchecked for items 119 and 120.
    item.set(2);
    DoubleClick(item.index);
    ASSERT_NE(form->CheckBox, nullptr) << item.index;
    EXPECT_EQ(Tag(form->CheckBox), item.index);
    EXPECT_EQ(form->CheckBox->isChecked(), !item.onlyOneIsOn) << item.index;
    // The check box sits on a panel, and it is the panel that is placed over the row, so its
    // position is the one measured.
    ExpectOverValue(item.index, form->Panel);
    // For most items the box is already checked and this changes nothing, yet the 2 must become 1.
    // The commit therefore writes the box's state and does not wait for a change.
    form->CheckBox->setChecked(true);
    LeaveEditor();
    EXPECT_EQ(item.get(), 1) << item.index;
    DoubleClick(item.index);
    EXPECT_TRUE(form->CheckBox->isChecked()) << item.index;
    form->CheckBox->setChecked(false);
    LeaveEditor();
    EXPECT_EQ(item.get(), 0) << item.index;
  }
}

// The two rows are neighbours with labels that differ in one character. The test first sets one
// alone, then sets the second and clears the first, so a mixed-up pair of accessors shows in
// either direction. It relies on both settings starting at 0.
TEST_F(SysSetReportItemsTest, TheK6AndK5LinkAlarmsAreDifferentSwitches) {
  DoubleClick(112);
  form->CheckBox->setChecked(true);
  LeaveEditor();
  EXPECT_EQ(GetAlarmOnK6Link(), 1);
  EXPECT_EQ(GetAlarmOnK5Link(), 0);
  EXPECT_EQ(Node(112), QString::fromUtf8("Alarm, brak komunikacji z K6          : Tak"));
  EXPECT_EQ(Node(113), QString::fromUtf8("Alarm, brak komunikacji z K5          : Nie"));
  DoubleClick(113);
  form->CheckBox->setChecked(true);
  LeaveEditor();
  DoubleClick(112);
  form->CheckBox->setChecked(false);
  LeaveEditor();
  EXPECT_EQ(GetAlarmOnK6Link(), 0);
  EXPECT_EQ(GetAlarmOnK5Link(), 1);
}

// The stored byte is the position in the list, so the order of the texts is part of the stored
// format. Reordering them would change the meaning of saved settings.
struct ListItem {
  int index;
  std::vector<const char*> texts;  // all of them
  std::function<std::uint8_t()> get;
  std::function<void(std::uint8_t)> set;
};

TEST_F(SysSetReportItemsTest, EveryListOpensOnTheStoredChoiceAndStoresTheChosenIndex) {
  const std::vector<const char*> lan = {"Auto", "10 Mbs", "100 Mbs"};
  const std::vector<const char*> modes = {
      "Filtrowanie wyłączone",
      "Zachowaj nagrania dla zdefiniowanych numerów wewnętrznych",
      "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów wewnętrznych",
      "Zachowaj nagrania dla zdefiniowanych numerów wybranych",
      "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów wybranych",
      "Zachowaj nagrania dla zdefiniowanych kodów konta",
      "Zachowaj nagrania z wyjątkiem zdefiniowanych kodów konta",
      "Zachowaj nagrania dla zdefiniowanych numerów ddi/msn",
      "Zachowaj nagrania z wyjątkiem zdefiniowanych numerów ddi/msn",
      "Wymagane potwierdzenie nagrania przez V6uZOR"};
  // Stage 2 has one mode more than stage 1. It comes last, at index 10, and makes the masks of
  // that stage formulas.
  std::vector<const char*> modes2 = modes;
  modes2.push_back("Formuła filtrowania");
  std::vector<ListItem> items = {
      {140, {"Wyłączony", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}, GetCtiComPort, SetCtiComPort},
      {142, {"NONE", "SPACE", "MARK", "EVEN", "ODD"}, GetCtiComParity, SetCtiComParity},
      {143, {"5 bitów", "6 bitów", "7 bitów", "8 bitów"}, GetCtiComDataBits, SetCtiComDataBits},
      {144, {"1 bit", "1.5 bitu", "2 bity"}, GetCtiComStopBits, SetCtiComStopBits},
      {148, {"Wyłączone", "DEBUG", "MULTI_TSP", "DEBUG + MULTI_TSP"}, GetCtiOptions2, SetCtiOptions2},
      {151,
       {"Wyłączone", "Identyfikacja rozmówców", "Stan centrali w bazie",
        "Identyfikacja rozmówców + Stan centrali w bazie", "Identyfikacja rozszerzona",
        "Identyfikacja rozszerzona + Stan centrali w bazie"},
       GetCtiDatabaseLink, SetCtiDatabaseLink},
      {153, modes, GetRecFilter1Mode, SetRecFilter1Mode},
      {162, modes2, GetRecFilter2Mode, SetRecFilter2Mode},
  };
  // Each VoIP module takes three rows in the order LCD, LAN receive, LAN send. Module 1 has 206 to
  // 208 and module 8 has 227 to 229, just before the log item at 230.
  for (std::uint8_t n = 1; n <= 8; ++n) {
    const int lcd = 206 + 3 * (n - 1);
    // The lambdas capture n by value because they run after this loop has ended.
    items.push_back({lcd, {"Auto"}, [n] { return GetVoipModuleLcdMode(n); }, [n](std::uint8_t v) { SetVoipModuleLcdMode(n, v); }});
    items.push_back({lcd + 1, lan, [n] { return GetVoipModuleLanRx(n); }, [n](std::uint8_t v) { SetVoipModuleLanRx(n, v); }});
    items.push_back({lcd + 2, lan, [n] { return GetVoipModuleLanTx(n); }, [n](std::uint8_t v) { SetVoipModuleLanTx(n, v); }});
  }
  for (const ListItem& item : items) {
    const int last = static_cast<int>(item.texts.size()) - 1;
    // The last entry is stored first, so an editor that simply opened on the first entry would be
    // caught. With the single entry Auto the two are the same, and only the out-of-range step
    // below tells anything.
    item.set(static_cast<std::uint8_t>(last));
    DoubleClick(item.index);
    ASSERT_NE(form->ComboBox, nullptr) << item.index;
    EXPECT_EQ(Tag(form->ComboBox), item.index);
    ASSERT_EQ(form->ComboBox->count(), static_cast<int>(item.texts.size())) << item.index;
    for (int i = 0; i <= last; ++i)
      EXPECT_EQ(form->ComboBox->itemText(i), QString::fromUtf8(item.texts[static_cast<std::size_t>(i)])) << item.index;
    EXPECT_EQ(form->ComboBox->currentIndex(), last) << item.index;
    ExpectInView(item.index, form->ComboBox);
    form->ComboBox->setCurrentIndex(0);
    LeaveEditor();
    EXPECT_EQ(item.get(), 0) << item.index;
    // A stored code the list has no entry for opens on the first entry.
    item.set(static_cast<std::uint8_t>(last + 1));
    // For the Auto list the stored code is 1 and the only entry is 0, so committing replaces the
    // unknown code with 0.
    DoubleClick(item.index);
    EXPECT_EQ(form->ComboBox->currentIndex(), 0) << item.index;
    form->ComboBox->setCurrentIndex(last);
    LeaveEditor();
    EXPECT_EQ(item.get(), last) << item.index;
  }
  // The other VoIP modules keep their settings.
  SetVoipModuleLanRx(3, 0);
  SetVoipModuleLanRx(4, 0);
  // 207 + 3 * 2 = 213 is the receive row of module 3. A wrong step between modules would show as a
  // change in module 4 or none in module 3.
  DoubleClick(207 + 3 * 2);
  form->ComboBox->setCurrentIndex(1);
  LeaveEditor();
  EXPECT_EQ(GetVoipModuleLanRx(3), 1);
  EXPECT_EQ(GetVoipModuleLanRx(4), 0);
}

TEST_F(SysSetReportItemsTest, HeadersAndDisplayOnlyItemsOpenNothing) {
  for (int index : {87, 91, 99, 103, 138, 152, 171, 176, 177, 178, 179, 180, 205}) {
    DoubleClick(index);
    EXPECT_EQ(form->OpenEditor(), nullptr) << index;
  }
  // An open editor goes without being stored.
  SetSqlHost("baza");
  DoubleClick(172);
  ASSERT_NE(form->Edit, nullptr);
  // The box now holds unsaved text, and the test does not move the focus out of it. Opening the
  // display-only item below must drop both the box and the text.
  QTest::keyClicks(form->Edit, QStringLiteral("xyz"));
  DoubleClick(176);
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_EQ(GetSqlHost(), "baza");
  EXPECT_TRUE(boxes.Shown().empty());
  // Indexes of the other groups are not these items'.
  for (int index : {0, 1, 14, 52, 85, 122, 203, 204}) {
    // False means that the index is not handled by this group.
    EXPECT_FALSE(form->OpenReportCtiFilterItem(index)) << index;
    // The value is built by hand, with the kind and name of a real text editor, so only the tag
    // can be the ground for refusing it.
    TInplaceValue v;
    v.kind = InplaceKind::Edit;
    v.name = "Ust";
    v.tag = index;
    EXPECT_FALSE(form->CommitReportCtiFilterItem(v)) << index;
  }
}

// ---- passwords -----------------------------------------------------------------------------------

TEST_F(SysSetReportItemsTest, PasswordsOpenMaskedAndStoreTheTypedOne) {
  struct Case {
    int index;
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
  };
  const Case cases[] = {
      {95, [] { return GetReportSmtpPassword(); }, [](auto& t) { SetReportSmtpPassword(t); }},
      {107, [] { return GetAlarmSmtpPassword(); }, [](auto& t) { SetAlarmSmtpPassword(t); }},
      {175, [] { return GetSqlPassword(); }, [](auto& t) { SetSqlPassword(t); }},
  };
  for (const Case& c : cases) {
    c.set("stare-haslo");
    // The setter does not rebuild the rows. Without the refresh the next check would look at a row
    // made before the password was set and could not fail.
    form->RefreshSystemTree();
    EXPECT_FALSE(Node(c.index).contains(QStringLiteral("stare"))) << c.index;
    DoubleClick(c.index);
    ASSERT_NE(form->Edit, nullptr);
    EXPECT_EQ(form->Edit->echoMode(), QLineEdit::Password) << c.index;
    // text() gives the real password even in a masked box, while displayText() gives what is
    // drawn. The first must match the setting and the second must not reveal it.
    EXPECT_EQ(form->Edit->text(), QStringLiteral("stare-haslo"));
    EXPECT_FALSE(form->Edit->displayText().contains(QStringLiteral("stare")));
    EXPECT_TRUE(form->Edit->toolTip().isEmpty());
    if (c.index == 95) SaveScreenshot(form.get(), "TSysSet", "monitoring-password");
    form->Edit->selectAll();
    form->Edit->del();
    QTest::keyClicks(form->Edit, QStringLiteral("nowe-haslo"));
    EXPECT_FALSE(form->Edit->displayText().contains(QStringLiteral("nowe")));
    LeaveEditor();
    EXPECT_EQ(c.get(), "nowe-haslo") << c.index;
    EXPECT_FALSE(Node(c.index).contains(QStringLiteral("nowe"))) << c.index;
    // Eight stars stand for a password of ten characters, so the row does not give away the length
    // either.
    EXPECT_TRUE(Node(c.index).endsWith(QStringLiteral("********"))) << c.index;
  }
  // The other text items are shown as typed.
  DoubleClick(94);
  EXPECT_EQ(form->Edit->echoMode(), QLineEdit::Normal);
  LeaveEditor();
  EXPECT_TRUE(boxes.Shown().empty());
}

// ---- TAPI/CTI --------------------------------------------------------------------------------

// A scratch data folder, which is also the current folder while it lasts; both are put back.
class DataFolderScope {
 public:
  // The old data folder and current folder are taken in the initialisers, before the body switches
  // both to the scratch folder.
  DataFolderScope() : saved_(GetDataFolder()), cwd_(std::filesystem::current_path()) {
    (void)LoadWorkFolderFrom(dir.path());
  }
  // Loading the saved data folder may change the current folder, so the current folder is put back
  // last. An empty saved name means there was no data folder to return to. The body runs before
  // the members are destroyed, so the process has left the scratch folder by the time dir goes.
  ~DataFolderScope() {
    if (!saved_.empty()) (void)LoadWorkFolderFrom(saved_);
    std::filesystem::current_path(cwd_);
  }
  // Public so that tests can put files in it.
  test::TempDir dir;

 private:
  std::string saved_;
  std::filesystem::path cwd_;
};

TEST_F(SysSetReportItemsTest, WithoutDriversTheListOffersNoneAloneAndClearsTheDriver) {
  DataFolderScope data;
  test::WriteText(data.dir / "notes.txt", "x");
  SetCtiDriver("Stary");
  // W8 is switched on beforehand to show that choosing no driver does not switch it off, although
  // choosing one switches it on.
  SetW8Enabled(1);
  form->TypT4->setText(QStringLiteral("Stary"));
  DoubleClick(139);
  ASSERT_NE(form->ComboBox, nullptr);
  ASSERT_EQ(form->ComboBox->count(), 1);
  EXPECT_EQ(form->ComboBox->itemText(0), QStringLiteral("( brak )"));
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  // Nobody touched the list, yet leaving it stores the shown entry. Opening the item while the
  // stored driver is missing is therefore enough to clear the name.
  LeaveEditor();
  EXPECT_EQ(GetCtiDriver(), "");
  EXPECT_TRUE(form->TypT4->text().isEmpty());
  EXPECT_EQ(GetW8Enabled(), 1);  // the W8 switch stays as it was
  EXPECT_EQ(Node(139), QString::fromUtf8("Sterownik TAPI/CTI          : --"));
}

TEST_F(SysSetReportItemsTest, TheDriverListOffersTheDataFoldersDriversAndStoresTheChosenOne) {
  DataFolderScope data;
  // The extension matches in either case, must come last in the name and belongs to a file:
  // beta.cti.bak and the folder folder.cti are left out.
  for (const char* f : {"Zeta.cti", "alfa.CTI", "beta.cti.bak", "readme.txt"}) test::WriteText(data.dir / f, "x");
  std::filesystem::create_directory(data.dir / "folder.cti");
  // A name the setting cannot hold whole is not offered.
  std::string tooLong(65, 'd'), longest(64, 'e');
  // Without the extension the names are 65 and 64 characters long, and 64 is the longest that is
  // offered.
  tooLong.append(".cti");
  longest.append(".cti");
  test::WriteText(data.dir / tooLong, "x");
  test::WriteText(data.dir / longest, "x");
  SetCtiDriver("Zeta");
  DoubleClick(139);
  ASSERT_NE(form->ComboBox, nullptr);
  // The entry for no driver plus three names without their extension, sorted regardless of case:
  // by character codes Zeta would come before alfa.
  ASSERT_EQ(form->ComboBox->count(), 4);
  EXPECT_EQ(form->ComboBox->itemText(0), QStringLiteral("( brak )"));
  EXPECT_EQ(form->ComboBox->itemText(1), QStringLiteral("alfa"));
  EXPECT_EQ(form->ComboBox->itemText(2), QString(64, QLatin1Char('e')));
  EXPECT_EQ(form->ComboBox->itemText(3), QStringLiteral("Zeta"));
  EXPECT_EQ(form->ComboBox->currentIndex(), 3);
  SaveScreenshot(form.get(), "TSysSet", "cti-drivers");
  // A driver added while the list is open does not move the choice.
  test::WriteText(data.dir / "aaa.cti", "x");
  // Listed afresh, aaa would now take position 1. A commit that read the folder again and used the
  // position would store aaa instead of alfa.
  form->ComboBox->setCurrentIndex(1);
  LeaveEditor();
  EXPECT_EQ(GetCtiDriver(), "alfa");
  // Storing a driver also switches W8 on and puts the name in the TypT4 box and in the text of row
  // 5, so one commit touches several places.
  EXPECT_EQ(GetW8Enabled(), 1);
  EXPECT_EQ(form->TypT4->text(), QStringLiteral("alfa"));
  EXPECT_EQ(Node(139), QString::fromUtf8("Sterownik TAPI/CTI          : alfa"));
  EXPECT_EQ(Node(5), QString::fromUtf8("W8 ( call center )       : Tak + sterownik TAPI/CTI ( alfa )"));
}

TEST_F(SysSetReportItemsTest, AVanishedDriverOpensOnNoneAndStoresTheEmptyName) {
  DataFolderScope data;
  test::WriteText(data.dir / "Inny.cti", "x");
  SetCtiDriver("Zniknal");
  form->TypT4->setText(QStringLiteral("Zniknal"));
  DoubleClick(139);
  ASSERT_NE(form->ComboBox, nullptr);
  // The entry for no driver and Inny. The stored name matches neither, and the list falls back to
  // the first entry instead of adding the missing name.
  EXPECT_EQ(form->ComboBox->count(), 2);
  EXPECT_EQ(form->ComboBox->currentIndex(), 0);
  LeaveEditor();
  EXPECT_EQ(GetCtiDriver(), "");
  EXPECT_TRUE(form->TypT4->text().isEmpty());
  EXPECT_EQ(GetW8Enabled(), 0);
}

TEST_F(SysSetReportItemsTest, SmdrKindsStoreTheirBitsAndAnyKindSwitchesK5On) {
  // 0x05 has bits 0 and 2 set, so the first and third kinds open checked.
  SetCtiOptions1(0x05);
  DoubleClick(147);
  ASSERT_NE(form->CheckList, nullptr);
  ASSERT_EQ(form->CheckList->count(), 7);
  ExpectInView(147, form->CheckList);
  const char* kinds[] = {"Miejskie", "Wewnętrzne", "SMDR_z_TAPI", "Śledzenie", "Nieodebrane", "Niedoszłe", "Logowanie"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(form->CheckList->item(i)->text(), QString::fromUtf8(kinds[i]));
    EXPECT_EQ(form->CheckList->item(i)->checkState(), i == 0 || i == 2 ? Qt::Checked : Qt::Unchecked) << i;
  }
  // Entry i stands for bit i: entries 4 and 6 give 16 + 64 = 80. The kinds checked before are
  // cleared, so the commit must replace the old bits rather than add to them.
  for (int i = 0; i < 7; ++i)
    form->CheckList->item(i)->setCheckState(i == 4 || i == 6 ? Qt::Checked : Qt::Unchecked);
  SaveScreenshot(form.get(), "TSysSet", "cti-smdr-kinds");
  LeaveEditor();
  EXPECT_EQ(GetCtiOptions1(), 80);
  EXPECT_EQ(GetK5Enabled(), 1);
  EXPECT_EQ(Node(147), QString::fromUtf8("Obsługa SMDR przez TAPI/CTI : Nieodebrane+Logowanie"));
  // Clearing every kind leaves the K5 service on.
  DoubleClick(147);
  for (int i = 0; i < 7; ++i) form->CheckList->item(i)->setCheckState(Qt::Unchecked);
  LeaveEditor();
  EXPECT_EQ(GetCtiOptions1(), 0);
  EXPECT_EQ(GetK5Enabled(), 1);
}

// ---- example boxes ---------------------------------------------------------------------------

TEST_F(SysSetReportItemsTest, ExampleBoxesComeWordForWordBeforeTheEditor) {
  const QString extensions = QString::fromUtf8(
      "Przykładowy wpis definicji :\r\n"
      "* - dowolna numeracja ( tak jak z TAPI/CTI )\r\n"
      "1??,2? - numery od 100 do 199 i od 20 do 29\r\n"
      "11?,15?,3?? - numery od 110 do 119 i od 150 do 159 i od 300 do 399");
  const QString trunks = QString::fromUtf8(
      "Przykładowy wpis definicji :\r\n"
      "* - dowolna numeracja ( tak jak z TAPI/CTI )\r\n"
      "01,02,03,04 - linie 01 i 02 i 03 i 04\r\n"
      "0?,10,11,12 - linie od 00 do 09 i 10 i 11 i 12");
  const QString mask = QString::fromUtf8(
      "Przykładowy wpis maski :\r\n"
      "100,108 - numery 100 i 108\r\n"
      "[200..259] - zakres numerów od 200 do 259\r\n"
      "100,108,[200..259] - numery 100 i 108 oraz zakres od 200 do 259");
  const QString rule = QString::fromUtf8(
      "Przykładowy wpis przelicznika numeracji :\r\n"
      "221234567>101,221234568>102 - numer 221234567 zamieniany na 101, a numer 221234568 na 102\r\n"
      "8-->2++,99->33+ - numery od 800 do 899 zamieniane na od 200 do 299, a od 990 do 999 na od 330 do 339\r\n"
      "1>600,2>601,3>602 - cyfra 1 zamieniana na numer 600, cyfra 2 na 601, a cyfra 3 na 602");
  // The first and last row of each run are checked, which catches a range that is one short at
  // either end. The stage 2 rows need a filter mode other than the formula one.
  const std::pair<int, QString> cases[] = {{149, extensions}, {150, trunks}, {154, mask}, {161, mask},
                                           {163, mask},       {170, mask},   {184, rule}, {201, rule}};
  int editorsOpenDuringBox = 0;
  // The callback runs while the box is up. An editor already open at that moment would lose the
  // focus to the box, and losing the focus commits it.
  boxes.OnShow([&](const ShownBox&) { editorsOpenDuringBox += form->OpenEditor() != nullptr ? 1 : 0; });
  for (const auto& [index, text] : cases) {
    boxes.Clear();
    DoubleClick(index);
    ASSERT_EQ(boxes.Shown().size(), 1u) << index;
    const ShownBox b = boxes.Shown()[0];
    EXPECT_EQ(b.text, text) << index;
    EXPECT_EQ(b.caption, QStringLiteral("Informacja"));
    EXPECT_EQ(b.flags, 64u);
    EXPECT_EQ(b.timeoutMs, 30000u);
    EXPECT_EQ(b.defaultResult, 1);
    EXPECT_EQ(b.kind, BoxKind::Timed);
    ASSERT_NE(form->Edit, nullptr) << index;
    // The commit hangs on the editor losing the focus, so it must hold the focus once the box is
    // closed.
    EXPECT_TRUE(form->Edit->hasFocus());
    LeaveEditor();
  }
  EXPECT_EQ(editorsOpenDuringBox, 0);
  // The examples are examples: their own rules pass the syntax check.
  std::string number;
  // Starts as true, so the check passes only if the call itself reports no error. With an empty
  // number the call serves purely as a syntax check.
  bool error = true;
  (void)TranslateNumber("221234567>101,221234568>102,8-->2++,99->33+,1>600,2>601,3>602", number, error);
  EXPECT_FALSE(error);
  // The pattern 8-- matches 8 and two more digits, and the pluses take those digits over: 845
  // gives 2, 4 and 5.
  number = "845";
  (void)TranslateNumber("8-->2++,99->33+", number, error);
  EXPECT_EQ(number, "245");
  // The first rule does not match a number starting with 9, so the second applies: 99- takes the 4
  // and 33+ gives 334.
  number = "994";
  (void)TranslateNumber("8-->2++,99->33+", number, error);
  EXPECT_EQ(number, "334");
}

// ---- number rules --------------------------------------------------------------------------------

TEST_F(SysSetReportItemsTest, ARuleWithABadSyntaxIsStoredAndTheOperatorIsTold) {
  struct Case {
    int index;
    const char* typed;
    bool error;
  };
  // The wildcards on both sides of a rule must be equal in number, and an empty text, having no
  // rules, is correct.
  const Case cases[] = {
      {184, "800", true},                // no ">"
      {194, "8-->2+", true},             // two "-", one "+"
      {185, "8-->2++,9>x", true},        // a letter in a later rule
      {195, "", false},                  // empty
      {186, "8-->2++,99->33+", false},
      {196, "123456789>101", false},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    TypeInto(c.index, QString::fromUtf8(c.typed));
    const std::vector<ShownBox> shown = boxes.Shown();
    // The first box comes when the item opens, the second when the focus leaves and the rule is
    // checked.
    ASSERT_EQ(shown.size(), c.error ? 2u : 1u) << c.typed;  // the example box, then the syntax
    if (c.error) {
      EXPECT_EQ(shown[1].text, QString::fromUtf8("Błąd składni, proszę poprawić."));
      EXPECT_EQ(shown[1].caption, QString::fromUtf8("Błąd"));
      EXPECT_EQ(shown[1].flags, 16u);
      EXPECT_EQ(shown[1].timeoutMs, 30000u);
      EXPECT_EQ(shown[1].defaultResult, 1);
    }
  }
  // Unlike a number outside its range, a faulty rule replaces the old value. Rows 184 and 185 are
  // outgoing rules 1 and 2, and 194 is incoming rule 1.
  EXPECT_EQ(GetOutgoingNumberRule(1), "800");
  EXPECT_EQ(GetIncomingNumberRule(1), "8-->2+");
  EXPECT_EQ(GetOutgoingNumberRule(2), "8-->2++,9>x");
  // Opening the item again shows the text as it was stored, so it can be mended.
  DoubleClick(184);
  ASSERT_NE(form->Edit, nullptr);
  EXPECT_EQ(form->Edit->text(), QStringLiteral("800"));
  SaveScreenshot(form.get(), "TSysSet", "isdn-number-rule");
  LeaveEditor();
}

// ---- filters -----------------------------------------------------------------------------------

TEST_F(SysSetReportItemsTest, InFormulaModeAStage2MaskOpensTheFormulaTester) {
  // Mode 10 is the last entry of the stage 2 list, the filter formula.
  SetRecFilter2Mode(10);
  // Row 165 is 163 + 3 - 1, hence mask 3. The text in mask 4 shows whether a store lands one place
  // too far.
  SetRecFilter2Mask(3, "Numer=100");
  SetRecFilter2Mask(4, "stays");
  form->RefreshSystemTree();

  // Cancelled: the formula stays, nothing is scheduled.
  QString opened;
  // The handler is set before the double click because the dialog is modal: DoubleClick does not
  // return until a button in here has closed it.
  OnModal([&](QDialog* d) {
    auto* tester = qobject_cast<TFiltrSet*>(d);
    ASSERT_NE(tester, nullptr);
    opened = tester->Edit1->text();
    // The text is changed before cancelling, so the test proves that an edit is thrown away and
    // not merely that nothing was edited.
    tester->Edit1->setText(QStringLiteral("Numer=999"));
    tester->Button3->click();
  });
  DoubleClick(165);
  EXPECT_EQ(opened, QStringLiteral("Numer=100"));
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_EQ(GetRecFilter2Mask(3), "Numer=100");
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_FALSE(form->Timer5->isActive());
  EXPECT_TRUE(boxes.Shown().empty());

  // Accepted: stored, shown in the tree, and the apply is scheduled.
  OnModal([&](QDialog* d) {
    auto* tester = qobject_cast<TFiltrSet*>(d);
    ASSERT_NE(tester, nullptr);
    tester->Edit1->setText(QStringLiteral("Numer=200"));
    SaveScreenshot(tester, "TSysSet", "filter-formula-tester");
    // Button2 accepts the formula and Button3 above cancels it. An accepted text is stored
    // directly from the dialog, without an editor in the tree or a focus change.
    tester->Button2->click();
  });
  DoubleClick(165);
  EXPECT_EQ(GetRecFilter2Mask(3), "Numer=200");
  EXPECT_EQ(GetRecFilter2Mask(4), "stays");
  // The test does not refresh the tree here, so accepting has to update the row itself.
  EXPECT_EQ(Node(165), QString::fromUtf8("Maska filtrowania  3 : Numer=200"));
  EXPECT_EQ(form->OpenEditor(), nullptr);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  EXPECT_TRUE(boxes.Shown().empty());
  // The tester is gone once it closed.
  SpinEvents(0);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFiltrSet*>(w), nullptr);

  // Stage 1 masks never open the tester.
  boxes.Clear();
  // Row 156 is mask 3 of stage 1. With stage 2 still in formula mode it must show the example box
  // and the plain editor.
  DoubleClick(156);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(form->Edit, nullptr);
  LeaveEditor();
}

TEST_F(SysSetReportItemsTest, OutsideFormulaModeAStage2MaskIsAnEditedMask) {
  // Mode 9 is the last one before the formula mode, so the same row 165 that opened the tester
  // must now open an edit box.
  SetRecFilter2Mode(9);
  SetRecFilter2Mask(3, "100,108");
  DoubleClick(165);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QString::fromUtf8("Przykładowy wpis maski :")));
  ASSERT_NE(form->Edit, nullptr);
  EXPECT_EQ(form->Edit->text(), QStringLiteral("100,108"));
  // Nothing is selected or cleared first, so the result also shows that the box opens with the
  // cursor after the text and no selection that typing would replace.
  QTest::keyClicks(form->Edit, QStringLiteral(",[200..259]"));
  LeaveEditor();
  EXPECT_EQ(GetRecFilter2Mask(3), "100,108,[200..259]");
  // The mode list, for the screenshot of the group.
  DoubleClick(162);
  ASSERT_NE(form->ComboBox, nullptr);
  EXPECT_EQ(form->ComboBox->currentIndex(), 9);
  SaveScreenshot(form.get(), "TSysSet", "filter-mode");
  LeaveEditor();
}

// ---- the trace folder, the database and the VoIP group ------------------------------------

TEST_F(SysSetReportItemsTest, TheDChannelTraceFolderFollowsTheFolderRule) {
  DataFolderScope data;
  const std::string existing = data.dir / "slady";
  std::filesystem::create_directory(existing);
  // The stored folder ends in a slash. It is added when missing and not doubled when the operator
  // typed it, as the next entry shows.
  TypeInto(181, QString::fromStdString(existing));
  EXPECT_EQ(GetDChannelTraceDir(), existing + "/");
  TypeInto(181, QString::fromStdString(existing + "/"));
  EXPECT_EQ(GetDChannelTraceDir(), existing + "/");
  // A folder that does not exist is replaced by the data folder without a message being checked
  // here.
  TypeInto(181, QString::fromStdString(data.dir / "nie-ma"));
  EXPECT_EQ(GetDChannelTraceDir(), GetDataFolder());
  EXPECT_EQ(GetDChannelTraceDir(), data.dir.path());
  // An empty text is kept empty and does not fall back to the data folder as a missing folder
  // does.
  TypeInto(181, QString());
  EXPECT_EQ(GetDChannelTraceDir(), "");
}

TEST_F(SysSetReportItemsTest, ScreenshotsOfTheOtherGroupsEditors) {
  SetAlarmOnK6Link(1);
  DoubleClick(112);
  ASSERT_NE(form->CheckBox, nullptr);
  SaveScreenshot(form.get(), "TSysSet", "alarms-switch");
  LeaveEditor();
  SetSqlPort(3306);
  DoubleClick(173);
  ASSERT_NE(form->Edit, nullptr);
  SaveScreenshot(form.get(), "TSysSet", "mysql-port");
  LeaveEditor();
  SetVoipModuleLanTx(2, 2);
  // Row 211 is 206 + 3 * 1 + 2, the send row of module 2. Leaving the list untouched must store
  // the same 2 again.
  DoubleClick(211);
  ASSERT_NE(form->ComboBox, nullptr);
  SaveScreenshot(form.get(), "TSysSet", "voip-lan");
  LeaveEditor();
  EXPECT_EQ(GetVoipModuleLanTx(2), 2);
}

}  // namespace
}  // namespace orv
