// The system page's commands and console, and the apply routine: which operation each button
// calls with which module and card, the discovery's messages, the console sequence and its CTI
// test bench, the 60-second save on a clock the test moves, and the window's last apply.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

std::vector<std::string> Apply() {
  std::vector<std::string> v{"SaveAllSettings()"};
  for (int u = 1; u <= 8; ++u) v.push_back("WriteK6UnitConfig(" + std::to_string(u) + ")");
  return v;
}

class SysSetSystemTabTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(1);
  }
  QLabel* ConsoleLabel(const char* text) {
    for (QLabel* l : form->GroupBox6->findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8(text)) return l;
    return nullptr;
  }
  void Click(const char* label) {
    QLabel* l = ConsoleLabel(label);
    ASSERT_NE(l, nullptr) << label;
    QTest::mouseClick(l, Qt::LeftButton);
  }
  bool ConsoleShown() { return form->PageControl1->isTabVisible(3); }
};

TEST_F(SysSetSystemTabTest, ModuleAndCardCommandsNameTheChosenModule) {
  form->Modul->setCurrentIndex(1);  // "Moduł nagrywania 2"
  form->CardTest[2]->click();       // "K3 Tst"
  form->CardReinit[0]->click();     // "K1 Rni"
  form->Button67->click();
  form->Button68->click();
  form->Button4->click();
  form->Button6->click();
  form->Modul->setCurrentIndex(7);
  form->CardTest[3]->click();
  form->CheckBox2->click();
  form->CheckBox2->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"TestRecorderCard(2,3)", "ReinitRecorderCard(2,1)",
                                                   "ResetPriReceiver(2)", "ResetPriTransmitter(2)",
                                                   "ResetSlotSettings()", "KickWatchdog()", "TestRecorderCard(8,4)",
                                                   "EnablePriCard(8)", "DisablePriCard(8)"}));
  EXPECT_EQ(form->CardTest[2]->text(), QStringLiteral("K3 Tst"));
  EXPECT_EQ(form->CardReinit[0]->text(), QStringLiteral("K1 Rni"));
  EXPECT_EQ(Tag(form->CardTest[2]) & 0x0F, 3);
  EXPECT_EQ(form->CheckBox2->toolTip(), QString::fromUtf8("Karta PRI 1 włączona"));
}

TEST_F(SysSetSystemTabTest, PriSetupOnlyBeepsWhileTheCardIsOn) {
  int beeps = 0;
  SetErrorBeepHook([&] { ++beeps; });
  form->Modul->setCurrentIndex(2);
  SetModulePriCard(3, 1);
  form->Button83->click();
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(ops.Calls().empty());

  SetModulePriCard(3, 0);
  bool opened = false;
  OnModal([&](QDialog* d) {
    opened = true;
    EXPECT_EQ(ops.Calls(), std::vector<std::string>{"RequestPriCardConfig(3)"});
    d->reject();
  });
  form->Button83->click();
  EXPECT_TRUE(opened);
  EXPECT_EQ(beeps, 1);
  SetErrorBeepHook({});
}

TEST_F(SysSetSystemTabTest, ModuleInfoSendsTheFourFieldsPaddedTo32Characters) {
  form->Modul->setCurrentIndex(1);
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Programowanie karty USB"));
    const char* texts[4] = {"A", "BC", "", "12345678"};
    for (int i = 0; i < 4; ++i) {
      auto* e = d->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 1));
      ASSERT_NE(e, nullptr);
      e->setText(QString::fromLatin1(texts[i]));
    }
    d->accept();
  });
  form->Button82->click();
  const std::string text = std::string("A") + std::string(7, ' ') + "BC" + std::string(6, ' ') + std::string(8, ' ') +
                           "12345678";
  ASSERT_EQ(text.size(), 32u);
  EXPECT_EQ(ops.Calls(), std::vector<std::string>{"ProgramUsbCard(2,\"" + text + "\")"});
  ops.Clear();
  OnModal([](QDialog* d) { d->reject(); });
  form->Button82->click();
  EXPECT_TRUE(ops.Calls().empty());
}

TEST_F(SysSetSystemTabTest, DiscoveryMessagesAndTheRebuild) {
  const char* texts[6] = {
      "Błąd inicjowania nagrywania rozmów : nie wykryto urządzenia K6.",
      "Błąd inicjowania nagrywania rozmów : błąd dostępu do urządzenia K6 lub sterownika.",
      "\tDo komputera podłączono za dużo urządzeń K6.\r\n\r\nOprogramowanie obsługuje aktualnie tylko 8 urządzenia K6. ",
      "Nie można zarejestrować urządzenia K6. Zapełniona tablica adresowania.",
      ("Błąd, serwer obsługuje tylko jedno urządzenie Z6ediv. Rozbudowę systemu można przeprowadzić "
       "tylko z pomocą urządzeń K6."),
      "Błąd, pierwsze urządzenie K6 musi być urządzeniem bazowym. Nie można zainstalować tylko rozszerzeń."};
  form->BitBtn8->click();  // some view and page of the panel
  form->ScrollBar1->setValue(16);
  for (int code = -1; code >= -6; --code) {
    boxes.Clear();
    // What the discovery changed shows in both trees and the panel afterwards.
    const std::string type = "K6 ANAL " + std::to_string(-code);
    SetChannelType(17, type);
    SetK6Enabled(static_cast<std::uint8_t>(-code % 2));
    ops.QueueResult("DiscoverK6Units", code);
    form->Button3->click();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << code;
    EXPECT_EQ(shown[0].text, QString::fromUtf8(texts[-code - 1])) << code;
    EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd"));
    EXPECT_EQ(shown[0].flags, kMbIconError);
    EXPECT_EQ(shown[0].timeoutMs, 5000u);
    EXPECT_EQ(form->ChannelTreeModel->Text(ChannelItemIndex(17, 1)), QString::fromUtf8("Typ                   : ") + QString::fromStdString(type));
    EXPECT_EQ(form->Typ[0]->text(), QStringLiteral("ANAL"));
    EXPECT_EQ(form->StatK6->text(), -code % 2 ? QStringLiteral("Uruchomione") : QStringLiteral("Zatrzymane"));
    EXPECT_EQ(form->ViewMode(), 2);
  }
}

// A change at 12:00:00 and more at 12:00:50 are saved once, at 12:01:00.
TEST_F(SysSetSystemTabTest, TheApplyComesSixtySecondsAfterTheFirstChange) {
  test::ManualClock clock(EncodeDateTime(2024, 3, 4, 12, 0, 0), 1000000);
  form->SettingsChanged();
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  clock.Advance(50000);
  form->SettingsChanged();
  form->SettingsChanged();
  auto tick = [&] { QMetaObject::invokeMethod(form->Timer5, "timeout"); };
  tick();  // 12:00:50: not yet
  EXPECT_TRUE(ops.Calls().empty());
  EXPECT_TRUE(form->Timer5->isActive());
  clock.Advance(9999);
  tick();
  EXPECT_TRUE(ops.Calls().empty());
  clock.Advance(1);  // 12:01:00
  tick();
  EXPECT_EQ(ops.Calls(), Apply());
  EXPECT_FALSE(form->Timer5->isActive());
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  // The next change starts a new minute.
  ops.Clear();
  clock.Advance(5000);
  form->SettingsChanged();
  clock.Advance(59999);
  tick();
  EXPECT_TRUE(ops.Calls().empty());
  clock.Advance(1);
  tick();
  EXPECT_EQ(ops.Calls(), Apply());
}

TEST_F(SysSetSystemTabTest, TheConsoleOpensOnTheLabelSequence) {
  const char* order[6] = {"Nagrania suma =",    "Nowa rejestracja =", "Nowe nagrania =",
                          "Nowe rozmowy =",     "Rejestracja suma =", "Rozmowy suma ="};
  EXPECT_FALSE(ConsoleShown());
  // A wrong label in the middle starts it over.
  for (int i = 0; i < 3; ++i) Click(order[i]);
  Click(order[4]);
  Click(order[3]);
  Click(order[5]);
  EXPECT_FALSE(ConsoleShown());
  EXPECT_EQ(Tag(form->GroupBox6), 0);
  // The first label starts it whatever the state was; every label once, in order, opens it.
  Click(order[0]);
  Click(order[1]);
  for (int i = 0; i < 6; ++i) Click(order[i]);
  EXPECT_TRUE(ConsoleShown());
  EXPECT_FALSE(form->GroupBox6->isVisible());
  EXPECT_EQ(Tag(form->GroupBox6), 0);

  SetConsoleWizard(1);
  form->PageControl1->setCurrentIndex(3);
  EXPECT_TRUE(form->CheckBox8->isChecked());
  form->CheckBox8->click();
  EXPECT_EQ(GetConsoleWizard(), 0);
  form->CheckBox8->click();
  EXPECT_EQ(GetConsoleWizard(), 1);
  SaveScreenshot(form.get(), "TSysSet", "console-opened");

  form->PageControl1->setCurrentIndex(1);
  form->Button34->click();  // "Zamknij"
  EXPECT_FALSE(ConsoleShown());
  EXPECT_TRUE(form->GroupBox6->isVisible());
}

TEST_F(SysSetSystemTabTest, TheCtiTestBenchShowsResultsAndTexts) {
  auto edit = [&](const char* name, const char* text) {
    auto* e = form->TabSheet3->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(e, nullptr) << name;
    e->setText(QString::fromLatin1(text));
  };
  auto label = [&](int n) { return form->StatusLabel(n)->text(); };
  edit("Edit2", "201");
  edit("Edit3", "202");
  edit("Edit5", "arg");
  edit("Edit4", "L1");
  edit("Edit6", "203");
  form->ComboBox2->setCurrentIndex(9);
  form->ComboBox3->setCurrentIndex(1);
  ops.QueueResult("GetCtiExtensionState", 5);
  ops.QueueResult("SetCtiExtensionState", 6);
  ops.QueueResult("GetCtiLineState", 7);
  ops.QueueResult("CtiProcessOnce", 8);
  ops.QueueResult("GetCtiConnectionState", 9);
  for (const char* b : {"Button75", "Button76", "Button77", "Button78", "Button79"})
    form->TabSheet3->findChild<QPushButton*>(QString::fromLatin1(b))->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"GetCtiExtensionState(\"201\")",
                                                   "SetCtiExtensionState(\"202\",9,\"arg\")",
                                                   "GetCtiLineState(\"L1\")", "CtiProcessOnce()",
                                                   "GetCtiConnectionState(\"203\",1)"}));
  EXPECT_EQ(label(87), QStringLiteral("5"));
  EXPECT_EQ(label(88), QStringLiteral("6"));
  EXPECT_EQ(label(89), QStringLiteral("7"));
  EXPECT_EQ(label(90), QStringLiteral("8"));
  EXPECT_EQ(label(93), QStringLiteral("9"));
  // The real operations without a plug-in: -1 and no text.
  ops.Clear();
  for (const char* op : {"GetCtiExtensionState", "GetCtiConnectionState"}) ops.PassThrough(op);
  form->TabSheet3->findChild<QPushButton*>(QStringLiteral("Button75"))->click();
  form->TabSheet3->findChild<QPushButton*>(QStringLiteral("Button79"))->click();
  EXPECT_EQ(label(87), QStringLiteral("-1"));
  EXPECT_EQ(label(91), QString());
  EXPECT_EQ(label(93), QStringLiteral("-1"));
  EXPECT_EQ(label(94), QString());
}

// Closing for good while recording runs and a change waits to be applied: Stop first, then the
// apply, so nothing changed in the window is lost.
TEST_F(SysSetSystemTabTest, DestroyingTheWindowStopsRecordingThenAppliesWhatIsPending) {
  SetSystemStopped(0);
  form->Button1Click();
  form->SettingsChanged();
  form->BitBtn2->click();  // "Anuluj" leaves the apply pending
  ASSERT_TRUE(form->Timer5->isActive());
  ops.Clear();
  form.reset();
  std::vector<std::string> want{"StopRecording()"};
  for (const std::string& s : Apply()) want.push_back(s);
  EXPECT_EQ(ops.Calls(), want);
  SetSystemStopped(1);
}

TEST_F(SysSetSystemTabTest, NothingPendingNothingApplied) {
  ops.Clear();
  form.reset();
  EXPECT_TRUE(ops.Calls().empty());
}

}  // namespace
}  // namespace orv
