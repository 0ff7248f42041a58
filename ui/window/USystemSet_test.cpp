// The system window on real settings blocks, with its engine operations recorded and its boxes
// scripted: the form, Start and Stop, OK and Anuluj, the SIP list, the trees, the status refresh
// of every page, the script debugger and the buttons "RUN[]" presses from a session thread.
#include "ui/window/USystemSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <thread>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "server/UServerTimer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

const QString kStopped = QString::fromUtf8("Ustawienia systemu - system wyłączony");
const QString kRunning = QString::fromUtf8("Ustawienia systemu - system włączony");

std::vector<std::string> Repeat(const std::string& op, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(op + "(" + std::to_string(i) + ")");
  return v;
}

class SysSetTest : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TSysSet>(nullptr); }
  void TearDown() override { form.reset(); }

  // Shown as the tray click shows it; the refresh timer is then stopped so the test runs ticks.
  void Show() {
    form->show();
    form->Timer1->stop();
    ops.Clear();
  }
  QLabel* Label(const char* name) { return form->findChild<QLabel*>(QString::fromLatin1(name)); }
  QString Text(const char* name) { return Label(name)->text(); }
  QString Node1(int index) { return form->ChannelTreeModel->Text(index); }
  QString Node2(int index) { return form->SystemTreeModel->Text(index); }

  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  std::unique_ptr<TSysSet> form;
};

TEST_F(SysSetTest, TheFormItsPagesAndButtons) {
  // The original's size is where the window starts; a font wider than the original's grows it.
  EXPECT_EQ(form->size().expandedTo(QSize(800, 600)), form->size());
  EXPECT_EQ(form->windowTitle(), kStopped);
  ASSERT_EQ(form->PageControl1->count(), 5);
  const char* captions[5] = {"Ustawienia Kanałów", "Ustawienia systemu", "Rozszerzenia P7", "Konsola",
                             "Ustawienia dodatkowe"};
  const char* names[5] = {"TabSheet1", "TabSheet2", "TabSheet5", "TabSheet3", "TabSheet4"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form->PageControl1->tabText(i), QString::fromUtf8(captions[i]));
    EXPECT_EQ(form->PageControl1->widget(i)->objectName(), QString::fromLatin1(names[i]));
    EXPECT_EQ(form->PageControl1->isTabVisible(i), i != 3) << i;
  }
  EXPECT_EQ(form->PageControl1->currentIndex(), 1);
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Button1->isEnabled());
  EXPECT_FALSE(form->Button2->isEnabled());
  EXPECT_FALSE(form->Button5->isEnabled());
  EXPECT_EQ(form->Timer1->interval(), 100);
  EXPECT_FALSE(form->Timer1->isActive());  // until the first showing
  EXPECT_EQ(form->Timer5->interval(), 60000);
  // Every control the handlers and tests reach by name.
  for (const char* n : {"Kanal1", "Kanal16", "LevCh16", "SpeedButton1", "SpeedButton17", "SpeedButton2",
                        "SpeedButton32", "ScrollBar1", "BitBtn10", "Panel1", "ComboBox1", "CheckBox11",
                        "Memo1", "Kopiuj", "TreeView1", "TreeView2", "Modul", "Button18", "Button21",
                        "Button38", "Button54", "Button83", "Label28", "Label98", "Label134", "MIx16",
                        "Image17", "StringGrid1", "Button22", "Button7", "CheckBox7", "K6Status",
                        "StatT4", "TypSQL"})
    EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(n)), nullptr) << n;
  EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("Button9"))->isVisibleTo(form.get()));
  EXPECT_EQ(form->Modul->count(), 8);
  EXPECT_EQ(form->Modul->itemText(7), QString::fromUtf8("Moduł nagrywania 8"));
  EXPECT_EQ(form->CardReset[2]->text(), QStringLiteral("K3 Rst"));
  EXPECT_EQ(Tag(form->CardReset[2]), 19);
  EXPECT_EQ(form->CardReset[2]->toolTip(), QString::fromUtf8("Reset karty 3 moduł nagrywania"));
  EXPECT_EQ(form->ComboBox1->count(), 256);
  EXPECT_EQ(form->ComboBox1->itemText(255), QString::fromUtf8("Kanał 256"));
  EXPECT_EQ(form->StringGrid1->rowCount(), 256);
  EXPECT_EQ(form->SipCell(0, 256), QStringLiteral("256"));
  EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(3)->text(), QString::fromUtf8("Numeru wewnętrzny"));
}

TEST_F(SysSetTest, ShowingReadsTheUnitsAndBuildsBothTrees) {
  SetCtiDriver("TestCti");
  SetSipTableOptions(1);
  SetSipTableNumber(0, "601");
  SetSipTableName(255, "Ostatni");
  form->show();
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(ops.Calls(), Repeat("ReadK6UnitConfig", 1, 8));
  EXPECT_EQ(form->TypT4->text(), QStringLiteral("TestCti"));
  EXPECT_EQ(form->ChannelTreeModel->NodeCount(), kChannelTreeNodes);
  EXPECT_EQ(form->ChannelTreeModel->rowCount(), 256);
  EXPECT_EQ(form->SystemTreeModel->NodeCount(), kSystemTreeNodes);
  EXPECT_EQ(form->SystemTreeModel->rowCount(), 15);
  EXPECT_TRUE(form->CheckBox4->isChecked());
  EXPECT_EQ(form->SipCell(1, 1), QStringLiteral("601"));
  EXPECT_EQ(form->SipCell(2, 256), QStringLiteral("Ostatni"));
}

TEST_F(SysSetTest, StartRefusalsAndTheRunningState) {
  Show();
  const struct {
    std::int32_t code;
    const char* text;
  } refusals[] = {{-1, "Niewłaściwa ścieżka dostępu do katalogu nagrań."},
                  {-2, "Niewłaściwa ścieżka dostępu do katalogu bufora nagrań."},
                  {-5, "Niewłaściwa ścieżka dostępu do katalogu komunikatów."},
                  {-6, "Niewłaściwa ścieżka dostępu do katalogu programów sterujących."}};
  for (const auto& r : refusals) {
    boxes.Clear();
    ops.QueueResult("StartRecording", r.code);
    form->Button1->click();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << r.code;
    EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd"));
    EXPECT_EQ(shown[0].text, QString::fromUtf8(r.text));
    EXPECT_EQ(shown[0].Icon(), kMbIconError);
    EXPECT_EQ(shown[0].Buttons(), kMbOk);
    EXPECT_EQ(shown[0].timeoutMs, 30000u);
    EXPECT_EQ(shown[0].defaultResult, kIdOk);
    EXPECT_EQ(form->windowTitle(), kStopped);
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_FALSE(form->Button2->isEnabled());
  }
  // Another code: nothing on the window changes, no box.
  boxes.Clear();
  ops.QueueResult("StartRecording", -3);
  form->Button1->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(form->Button1->isEnabled());

  // Started, with the debug switch given to the engine; W8 Reset only with W8 enabled.
  SetK6Enabled(1);
  SetW8Enabled(0);
  form->CheckBox11->setChecked(true);
  ops.Clear();
  form->Button1->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartRecording(1)"}));
  EXPECT_EQ(form->windowTitle(), kRunning);
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_TRUE(form->Button2->isEnabled());
  EXPECT_FALSE(form->Button3->isEnabled());
  EXPECT_FALSE(form->Button5->isEnabled());
  EXPECT_EQ(form->K6Status->text(), QStringLiteral("Uruchomiony"));

  // Start while running: the running state, no message.
  SetSystemStopped(0);
  SetW8Enabled(1);
  form->Button1Click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(form->Button5->isEnabled());
  EXPECT_EQ(form->W8Status->text(), QStringLiteral("Uruchomiony"));
  form->Timer1Timer();  // the refresh keeps it so
  EXPECT_TRUE(form->Button5->isEnabled());
  EXPECT_EQ(form->windowTitle(), kRunning);

  form->Button2->click();
  EXPECT_EQ(ops.Calls().back(), "StopRecording()");
  EXPECT_EQ(form->windowTitle(), kStopped);
  EXPECT_TRUE(form->Button1->isEnabled());
  EXPECT_TRUE(form->Button3->isEnabled());
  EXPECT_FALSE(form->Button5->isEnabled());
  for (QLabel* l : {form->K6Status, form->W8Status, form->P7Status})
    EXPECT_EQ(l->text(), QStringLiteral("Zatrzymany"));
  SetSystemStopped(1);
}

TEST_F(SysSetTest, CancelSavesButWritesNoUnitAndOkWritesThem) {
  Show();
  SetChannelControlMode(3, 7);
  form->SettingsChanged();
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  form->BitBtn2->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"SaveAllSettings()"}));
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_FALSE(form->Timer1->isActive());

  Show();
  form->SettingsChanged();
  form->BitBtn1->click();
  std::vector<std::string> want = Repeat("WriteK6UnitConfig", 1, 8);
  want.push_back("SaveAllSettings()");
  EXPECT_EQ(ops.Calls(), want);
  EXPECT_FALSE(form->Timer5->isActive());

  // The apply routine, also Timer5's tick.
  Show();
  form->SettingsChanged();
  form->Zastosuj->click();
  want = {"SaveAllSettings()"};
  for (const auto& w : Repeat("WriteK6UnitConfig", 1, 8)) want.push_back(w);
  EXPECT_EQ(ops.Calls(), want);
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_FALSE(form->Timer5->isActive());
}

TEST_F(SysSetTest, ModuleAndCardButtonsNameTheChosenModule) {
  Show();
  form->Modul->setCurrentIndex(2);
  form->Button10->click();
  form->Button11->click();
  form->CardReset[3]->click();
  form->Modul->setCurrentIndex(7);
  form->CardReset[0]->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"ResetRecorderModule(3)", "RestartRecorderModule(3)",
                                                   "ResetRecorderCard(3,4)", "ResetRecorderCard(8,1)"}));
}

TEST_F(SysSetTest, ResetLooksForUnitsAndShowsWhatWentWrong) {
  Show();
  ops.QueueResult("DiscoverK6Units", -4);
  form->Button3Click();
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Nie można zarejestrować urządzenia K6. Zapełniona tablica adresowania."));
  EXPECT_EQ(shown[0].timeoutMs, 5000u);
  EXPECT_EQ(shown[0].Icon(), kMbIconError);
  form->Button3Click();  // 0: no box
  EXPECT_EQ(boxes.Shown().size(), 1u);
  form->Button5Click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"DiscoverK6Units(0)", "DiscoverK6Units(0)",
                                                   "RestartW8Engine()"}));
}

TEST_F(SysSetTest, SipListCheckSearchAndClear) {
  SetSipTableNumber(2, "601");   // grid row 3
  SetSipTableNumber(6, "601");   // grid row 7
  SetSipTableNumber(4, "0601");  // grid row 5
  SetSipTableName(9, "Biuro");   // grid row 10, column 2
  SetSipTableNumber(19, "Biuro");  // grid row 20, column 1
  Show();

  // Each pair is met from both rows; Yes goes on.
  boxes.Answer(kIdYes);
  boxes.Answer(kIdYes);
  form->Button17->click();
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, BoxKind::Standard);
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Znaleziono duplikat wpisu \"601\" na pozycji 7.\rCzy kontynuować ?"));
  EXPECT_EQ(shown[0].Icon(), kMbIconInformation);
  EXPECT_EQ(shown[0].Buttons(), kMbYesNo);
  EXPECT_EQ(shown[1].text, QString::fromUtf8("Znaleziono duplikat wpisu \"601\" na pozycji 3.\rCzy kontynuować ?"));
  EXPECT_EQ(form->StringGrid1->currentRow(), 2);  // grid row 3 selected last
  // No ends the check at once.
  boxes.Clear();
  boxes.Answer(kIdNo);
  form->Button17->click();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(form->StringGrid1->currentRow(), 6);
  EXPECT_EQ(form->StringGrid1->currentColumn(), 1);

  // Search: exact, row by row, columns 1 to 3.
  boxes.Clear();
  form->Edit11->setText(QStringLiteral("Biuro"));
  form->Button22->click();
  EXPECT_EQ(form->StringGrid1->currentRow(), 9);
  EXPECT_EQ(form->StringGrid1->currentColumn(), 2);
  form->Edit11->setText(QStringLiteral("0601"));
  form->Button22->click();
  EXPECT_EQ(form->StringGrid1->currentRow(), 4);
  EXPECT_TRUE(boxes.Shown().empty());
  form->Edit11->setText(QStringLiteral("60"));
  form->Button22->click();
  shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, BoxKind::Standard);
  EXPECT_EQ(shown[0].text, QStringLiteral("Nie odnaleziono frazy."));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].flags, kMbOk | kMbIconInformation);
  boxes.Clear();
  form->Edit11->setText(QStringLiteral("601"));  // "0601" and the two "601" rows: row 3 first
  form->Button22->click();
  EXPECT_EQ(form->StringGrid1->currentRow(), 2);
  EXPECT_TRUE(boxes.Shown().empty());

  // Clear empties the cells and the table and marks the change.
  form->Button16->click();
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  for (int r = 1; r <= 256; ++r)
    for (int c = 1; c <= 3; ++c) ASSERT_TRUE(form->SipCell(c, r).isEmpty()) << r << "/" << c;
  EXPECT_EQ(GetSipTableNumber(2), "");
  EXPECT_EQ(GetSipTableName(9), "");
  EXPECT_EQ(form->SipCell(0, 3), QStringLiteral("3"));  // the row numbers stay
}

TEST_F(SysSetTest, ClearingAnEmptySipListChangesNothing) {
  Show();
  form->Button16->click();
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_FALSE(form->Timer5->isActive());
}

TEST_F(SysSetTest, ChannelTreeRefreshesOneChannelUpTo256OrAll) {
  Show();
  EXPECT_EQ(Node1(204), QString::fromUtf8("Kanał 07"));
  EXPECT_EQ(Node1(205), QString::fromUtf8("Typ                   : "));
  EXPECT_EQ(Node1(237), QString::fromUtf8("Identyfikator kanału  : "));
  const QModelIndex item = form->ChannelTreeModel->IndexOf(237);
  EXPECT_EQ(item.data(TTextTreeModel::kNodeDataRole).toInt(), (6 << 8) | 36);  // NodeInfo[6][36]
  EXPECT_EQ(form->ChannelTreeModel->IndexOf(204).data(TTextTreeModel::kNodeDataRole), QVariant());
  EXPECT_EQ(item.parent(), form->ChannelTreeModel->IndexOf(204));
  EXPECT_EQ(item.row(), 32);

  for (std::uint16_t c : {1, 254, 255, 256}) SetChannelVoipId(c, "id" + std::to_string(c));
  QSignalSpy changed(form->ChannelTreeModel, &QAbstractItemModel::dataChanged);
  form->RefreshChannelTree(256);
  EXPECT_EQ(Node1(ChannelItemIndex(256, 33)), QString::fromUtf8("Identyfikator kanału  : id256"));
  EXPECT_EQ(Node1(ChannelItemIndex(255, 33)), QString::fromUtf8("Identyfikator kanału  : "));
  ASSERT_EQ(changed.count(), 1);  // one row changed, one row repainted
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), form->ChannelTreeModel->IndexOf(ChannelItemIndex(256, 33)));
  form->RefreshChannelTree(255);  // channel 255 only, not every channel
  EXPECT_EQ(Node1(ChannelItemIndex(255, 33)), QString::fromUtf8("Identyfikator kanału  : id255"));
  EXPECT_EQ(Node1(ChannelItemIndex(254, 33)), QString::fromUtf8("Identyfikator kanału  : "));
  form->RefreshChannelTree(0);
  form->RefreshChannelTree(257);
  EXPECT_EQ(Node1(ChannelItemIndex(1, 33)), QString::fromUtf8("Identyfikator kanału  : "));
  changed.clear();
  form->RefreshChannelTreeAll();
  EXPECT_EQ(Node1(ChannelItemIndex(1, 33)), QString::fromUtf8("Identyfikator kanału  : id1"));
  EXPECT_EQ(Node1(ChannelItemIndex(254, 33)), QString::fromUtf8("Identyfikator kanału  : id254"));
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(SysSetTest, SystemTreeAndTheServiceLabels) {
  SetW8Enabled(1);
  SetCtiDriver("D");
  SetK6Enabled(1);
  SetCtiOptions1(5);
  Show();
  EXPECT_EQ(Node2(5), QString::fromUtf8("W8 ( call center )       : Tak + sterownik TAPI/CTI ( D )"));
  EXPECT_EQ(Node2(147), QString::fromUtf8("Obsługa SMDR przez TAPI/CTI : Miejskie+SMDR_z_TAPI"));
  EXPECT_EQ(Node2(140), QString::fromUtf8("Połączenie RS232 Port       : --"));
  EXPECT_EQ(Node2(0), QString::fromUtf8("Usługi"));
  EXPECT_EQ(Node2(86), QStringLiteral("Konta  : >"));
  EXPECT_EQ(form->StatT4->text(), QStringLiteral("Uruchomione"));
  EXPECT_EQ(form->StatW8->text(), QStringLiteral("Uruchomione"));
  EXPECT_EQ(form->StatK6->text(), QStringLiteral("Uruchomione"));
  EXPECT_EQ(form->StatK5->text(), QStringLiteral("Zatrzymane"));
  EXPECT_EQ(form->StatP7->text(), QStringLiteral("Zatrzymane"));
  SetCtiDriver("");
  form->RefreshSystemTree();
  EXPECT_EQ(Node2(5), QString::fromUtf8("W8 ( call center )       : Tak"));
  EXPECT_EQ(form->StatT4->text(), QStringLiteral("Zatrzymane"));
  EXPECT_EQ(form->SystemTreeModel->IndexOf(95).parent(), form->SystemTreeModel->IndexOf(91));
}

TEST_F(SysSetTest, SystemPageRefresh) {
  Show();
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9), 50000);
  SetSystemStopped(0);
  SetK5Enabled(1);
  SetK5LinkState(-3);
  SetP7Enabled(1);
  SetP7ReplyTick(49750);
  SetCtiResult(-7);
  SetSqlState(2);
  SetSqlServerInfo("MariaDB 10.11");
  SetCallerIdFromDatabase(1);
  SetK6BytesReceived(5000000000ull);
  SetK6CommandsReceived(1234567);
  SetK6BytesSent(1023);
  SetK6CommandsSent(999);
  SetK6RateTick(48000);
  SetK6WindowBytesReceived(300000);
  SetK6WindowBytesSent(20000);
  SetModuleKind(1, 'P');
  SetModuleKind(2, 'R');
  SetModuleSyncCount(1, 11);
  SetModuleSyncCount(2, 22);
  SetModuleErrorFlags(2, 0xAB);
  SetModuleLinkState(1, 1);
  SetModuleState(1, 4);
  SetModuleState(2, 3);
  SetDriveUsage(DriveUsage::Recordings, 91);
  SetDriveUsage(DriveUsage::Buffer, 76);
  SetDriveUsage(DriveUsage::Data, 75);
  SetModulePriCard(1, 1);
  form->Timer1Timer();

  EXPECT_EQ(form->K5Status->text(), QString::fromUtf8("Błąd komunikacji"));
  EXPECT_EQ(form->P7Status->text(), QStringLiteral("250ms"));
  EXPECT_EQ(form->T4Status->text(), QStringLiteral("-7"));
  EXPECT_EQ(form->StatSQL->text(), QStringLiteral("Uruchomione"));
  EXPECT_EQ(form->SQLStatus->text(), QString::fromUtf8("Połączony"));
  EXPECT_EQ(form->TypSQL->text(), QStringLiteral("MariaDB 10.11"));
  EXPECT_EQ(Text("Label39"), QStringLiteral("4,6566GB"));
  EXPECT_EQ(Text("Label40"), QStringLiteral("1,2346M"));
  EXPECT_EQ(Text("Label8"), QStringLiteral("1023B"));
  EXPECT_EQ(Text("Label11"), QStringLiteral("999"));
  EXPECT_EQ(Text("Label41"), QStringLiteral("150kB/s"));  // 300,000 bytes in 2,000 ms
  EXPECT_EQ(Text("Label10"), QStringLiteral("10kB/s"));
  EXPECT_EQ(Text("Label43"), QStringLiteral("11,0,0,0,0,0,0,0"));  // 'R' shows 0
  EXPECT_EQ(Text("Label105"), QStringLiteral("0,0,0,0,0,0,0,0"));
  EXPECT_EQ(Text("Label28"), QStringLiteral("0100,0000,0000,0000,0000,0000,0000,0000"));
  EXPECT_TRUE(Label("Label28")->toolTip().startsWith(QStringLiteral("RX_No_Sync TX_Sync_OK ,")));
  EXPECT_EQ(Text("Label35"), QStringLiteral("04"));
  EXPECT_EQ(Label("Label35")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(Label("Label36")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Text("Label78"), QStringLiteral("91%"));
  EXPECT_EQ(Label("Label78")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Label("Label77")->palette().color(QPalette::WindowText), QColor(255, 0, 255));
  EXPECT_EQ(Label("Label76")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(Text("Label17"), QStringLiteral("0"));
  // The PRI box follows the chosen module without pressing its click handler.
  EXPECT_TRUE(form->CheckBox2->isChecked());
  EXPECT_TRUE(ops.Calls().empty());

  // The console page shows bound units only.
  form->PageControl1->setCurrentIndex(3);
  ASSERT_EQ(form->PageControl1->currentIndex(), 3);
  form->Timer1Timer();
  EXPECT_EQ(Text("Label111"), QStringLiteral("-"));
  EXPECT_EQ(Text("Label112"), QStringLiteral("22"));
  EXPECT_EQ(Text("Label128"), QStringLiteral("000000AB"));
  SetSystemStopped(1);
}

TEST_F(SysSetTest, P7PageRefresh) {
  Show();
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9), 50000);
  form->PageControl1->setCurrentIndex(2);
  SetP7ModuleActive(1, 1);
  SetP7ModuleId(1, 0x1AB);
  SetP7ModuleFirstChannel(1, 4);
  SetP7ModulePortCount(1, 8);
  SetP7ModuleStatus(1, '-');
  SetP7ModuleTimeout(1, 40000);  // has not answered in time
  SetP7Enabled(1);
  SetSystemStopped(0);
  form->Timer1Timer();
  EXPECT_TRUE(form->MAc[0]->isChecked());
  EXPECT_EQ(form->MIx[0]->text(), QStringLiteral("005"));
  EXPECT_EQ(form->MZx[0]->text(), QStringLiteral("..012"));
  EXPECT_EQ(form->MId[0]->text(), QStringLiteral("1AB"));
  EXPECT_EQ(form->MId[0]->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(form->MPr[0]->text(), QStringLiteral("08"));
  EXPECT_EQ(form->MTp[0]->text(), QString::fromUtf8("\"K5-\" Polaryzacja, dzwonienie, wybieranie dekadowe"));
  EXPECT_EQ(form->MIx[1]->text(), QStringLiteral("???"));
  EXPECT_EQ(form->MZx[1]->text(), QStringLiteral("..???"));
  EXPECT_EQ(form->MPr[1]->text(), QStringLiteral("??"));
  EXPECT_EQ(form->MTp[1]->text(), QStringLiteral("??"));
  EXPECT_EQ(form->MId[1]->text(), QString());
  // While a typed first channel waits to be stored, its row is left alone; the others are not.
  form->MIx[0]->setText(QStringLiteral("1"));
  form->MIxChange(1, QStringLiteral("1"));
  form->MIx[1]->setText(QStringLiteral("7"));
  form->Timer1Timer();
  EXPECT_EQ(form->MIx[0]->text(), QStringLiteral("1"));
  EXPECT_EQ(form->MIx[1]->text(), QStringLiteral("???"));
  form->Timer3->stop();
  SetSystemStopped(1);
}

TEST_F(SysSetTest, ChannelPageViews) {
  Show();
  form->PageControl1->setCurrentIndex(0);
  form->ScrollBar1->setValue(240);
  ASSERT_EQ(form->FirstChannel(), 241);
  const std::uint16_t c = 245;  // row 5
  SetChannelRecordingActive(c, 1);
  SetChannelRecPaused(c, 1);
  SetChannelRecordedSamples(c, 28800000);
  SetChannelPlaybackActive(c, 1);
  SetChannelPlayAutoStop(c, 1);
  SetChannelPlayedSamples(c, 800000);
  SetScriptRunning(c, 1);
  SetScriptProgramCounter(c, 7);
  SetP7LineState(c, 0x81);
  SetChannelK5Line(c, 9);
  std::uint8_t k5[256] = {};
  k5[9] = 3;
  WriteK5LineStates(k5);
  SetChannelRecLevel(c, 0x4000);
  SetChannelLevelMax(c, 0xFF00);
  SetListenChannel(245);
  SetIsdnTraceChannel(245);
  form->Timer1Timer();
  EXPECT_EQ(form->Kanal[4]->text(), QStringLiteral("K245:"));
  EXPECT_EQ(form->Kanal[15]->text(), QStringLiteral("K256:"));
  EXPECT_EQ(form->RTime[4]->text(), QStringLiteral("01:00'00\""));
  EXPECT_EQ(form->RTime[4]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(form->RTime[4]->font().italic());
  EXPECT_TRUE(form->RTime[4]->font().underline());
  EXPECT_EQ(form->PTime[4]->text(), QStringLiteral("00:01'40\""));
  EXPECT_EQ(form->PTime[4]->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_EQ(form->CData[4]->text(), QStringLiteral("R _ 007 "));
  EXPECT_EQ(form->MData[4]->text(), QStringLiteral("Dzwonienie"));
  EXPECT_EQ(form->RData[4]->text(), QStringLiteral("Dzwonienie"));
  EXPECT_EQ(form->LevCh[4]->value(), 0x40);
  EXPECT_EQ(form->Kanal[4]->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(form->Kanal[5]->palette().color(QPalette::WindowText), QColor(0, 0, 255));  // B2 of the line
  EXPECT_EQ(form->Kanal[6]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  SetTag(form->LevCh[4], 2);  // the maximum level fills the bar from 128 up
  form->Timer1Timer();
  EXPECT_EQ(form->LevCh[4]->value(), 128);

  SetChannelControlMode(c, 30);
  SetChannelPabxPairing(c, 6);
  SetChannelNumber(c, "201");
  SetChannelCtiLine(c, "L5");
  SetScriptInfo(c, "informacja");
  form->BitBtn9->click();
  form->Timer1Timer();
  EXPECT_EQ(form->DTMF[4]->text(), QStringLiteral("30"));
  EXPECT_EQ(form->SData[4]->text(), QString::fromUtf8(" powiązanie K5@=010  Nr=201  Lm=L5"));
  EXPECT_EQ(form->Info[4]->text(), QStringLiteral("informacja"));

  form->BitBtn10->click();
  form->Timer1Timer();
  EXPECT_EQ(form->DTMF[4]->text(), QStringLiteral("Nr = 201 i Lm = L5"));
  EXPECT_TRUE(form->SData[4]->text().startsWith(QStringLiteral("   ")));
  EXPECT_EQ(form->SData[0]->text(), QStringLiteral("---"));

  SetChannelDtmf(c, "123#");
  SetChannelClip(c, "0221234567");
  form->BitBtn8->click();
  form->Timer1Timer();
  EXPECT_EQ(form->DTMF[4]->text(), QStringLiteral("123#"));
  EXPECT_EQ(form->SData[4]->text(), QStringLiteral("0221234567"));

  SetChannelPhoneModel(c, 0);
  SetChannelPhoneLcd(c, 0, "LINIA 1");
  form->BitBtn7->click();
  form->Timer1Timer();
  EXPECT_TRUE(form->LCD[4]->text().startsWith(QStringLiteral("LINIA 1")));
  EXPECT_EQ(form->LCD[4]->text().count(QLatin1Char('\n')), 5);
  EXPECT_EQ(form->LCD[4]->width(), 121);
  EXPECT_EQ(form->LCD[4]->y(), 25 * 4 + 57);
  EXPECT_EQ(form->LCD[4]->toolTip(), QStringLiteral("KX-T7235X lub KX-T7436"));
}

TEST_F(SysSetTest, ScriptDebuggerBoxes) {
  Show();
  SetScriptError(9, 1);
  SetScriptMessage(9, "Nierozpoznany rozkaz !!!");
  form->Timer1Timer();  // debugging off: no box, the flag stays
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ops.Calls().empty());

  SetScriptDebug(1);
  SetScriptDebugPause(9, 1);
  SetScriptDebugPause(12, 1);
  form->CheckBox11->setChecked(true);
  boxes.Answer(kIdYes);
  boxes.Answer(kIdNo);
  form->Timer1Timer();
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd"));
  EXPECT_EQ(shown[0].text, QStringLiteral("Nierozpoznany rozkaz !!!"));
  EXPECT_EQ(shown[0].flags, kMbYesNo | kMbIconError);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
  EXPECT_EQ(shown[0].defaultResult, kIdYes);
  EXPECT_EQ(shown[1].caption, QStringLiteral("Debug Print"));
  EXPECT_EQ(shown[1].flags, kMbYesNo);
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"ClearW8ChannelError(9)", "SetW8DebugChannel(0)",
                                                   "ClearW8ChannelState(9)"}));
  EXPECT_FALSE(form->CheckBox11->isChecked());

  // A box that cannot be shown (another one is open) still clears the flag.
  boxes.Clear();
  ops.Clear();
  ops.PassThrough("ClearW8ChannelError");
  ops.PassThrough("ClearW8ChannelState");
  SetScriptDebugPause(9, 0);
  SetScriptError(9, 0);
  SetScriptError(12, 1);
  int nested = -1;
  boxes.OnShow([&](const ShownBox&) {
    boxes.OnShow({});
    form->Timer1Timer();  // a second report while the first box is open
    nested = static_cast<int>(boxes.Shown().size());
  });
  form->Timer1Timer();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(GetScriptError(12), 0);
  EXPECT_EQ(GetScriptDebugPause(12), 0);
  SetScriptDebug(0);
}

TEST_F(SysSetTest, RunPressesTheButtonsOnTheWindowsThread) {
  Show();
  SetK6Enabled(1);
  std::atomic<bool> done{false};
  std::thread session([&] {
    PressSystemButton(SystemButton::Start);
    PressSystemButton(SystemButton::W8Reset);
    PressSystemButton(SystemButton::Reset);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  session.join();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartRecording(0)", "RestartW8Engine()",
                                                   "DiscoverK6Units(0)"}));
  EXPECT_EQ(form->windowTitle(), kRunning);
  done = false;
  std::thread stop([&] {
    PressSystemButton(SystemButton::Stop);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  stop.join();
  EXPECT_EQ(form->windowTitle(), kStopped);
  // Once the window is gone, "RUN[]" goes back to the stand-in.
  form.reset();
  SetSystemStopped(1);
}

TEST_F(SysSetTest, TrayShowsTheWindowAndAnimates) {
  EXPECT_FALSE(form->isVisible());
  ASSERT_TRUE(form->TrayIcon1 != nullptr || form->TrayStandIn != nullptr);
  if (form->TrayStandIn != nullptr) {
    auto* b = form->TrayStandIn->findChild<QPushButton*>(QStringLiteral("TrayButton"));
    ASSERT_NE(b, nullptr);
    b->click();
  } else {
    form->TrayIcon1Click();
  }
  EXPECT_TRUE(form->isVisible());
  auto* step = form->findChild<QTimer*>(QStringLiteral("TrayAnimation"));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->interval(), 500);
  EXPECT_FALSE(step->isActive());
  form->SetTrayAnimation(true);
  EXPECT_TRUE(step->isActive());
  EXPECT_EQ(form->TrayFrame(), 0);
  for (int frame : {1, 2, 3, 1}) {
    QMetaObject::invokeMethod(step, "timeout");
    EXPECT_EQ(form->TrayFrame(), frame);
  }
  form->SetTrayAnimation(false);
  EXPECT_EQ(form->TrayFrame(), 0);
}

TEST_F(SysSetTest, DestroyingTheWindowStopsRecording) {
  Show();
  SetSystemStopped(0);
  form->Button1Click();
  ASSERT_TRUE(form->Button2->isEnabled());
  form.reset();
  EXPECT_EQ(ops.Calls().back(), "StopRecording()");
  SetSystemStopped(1);
}

}  // namespace
}  // namespace orv
