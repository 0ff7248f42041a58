// The system window with a simulated K6 unit running under a real supervisor: every page and view
// refreshed from the live blocks and saved as a screenshot; and the window against the real
// engine and client server, where "RUN[]" from a client presses its Start and Stop buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeView>
#include <atomic>
#include <string>
#include <thread>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "tests/support/ClientServerRun.h"
#include "tests/support/K6UnitRun.h"
#include "ui/common/UMessageForm.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/SettingsBlocks.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

// Runs the event loop until fn, run on a thread of its own (as a client session would), returns.
void RunBeside(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  t.join();
}

// A few channels with something to show in each view (besides what the unit itself reports).
void ShowcaseChannels() {
  SetChannelRecordingActive(2, 1);
  SetChannelRecordedSamples(2, 8000 * 754);
  SetChannelPlaybackActive(3, 1);
  SetChannelPlayedSamples(3, 8000 * 12);
  SetScriptRunning(1, 1);
  SetScriptProgramCounter(1, 42);
  SetP7LineState(4, 0x10);
  SetChannelPhoneModel(5, 0);
  const char* lcd[6] = {"Wew. 201   12:31", "Rozmowa z 0221234567", "", "", "", ""};
  for (std::uint8_t i = 0; i < 6; ++i) SetChannelPhoneLcd(5, i, lcd[i]);
  SetChannelPhoneModel(6, 255);
  SetChannelPhoneLcd(6, 0, "Systemowy 202");
  SetChannelDtmf(7, "0221234567#");
  SetChannelClip(7, "601234567");
  for (std::uint16_t c = 1; c <= 16; ++c) {
    SetChannelPabxPairing(c, static_cast<std::uint8_t>(c % 10));
    SetChannelNumber(c, std::to_string(200 + c));
    SetChannelCtiLine(c, "L" + std::to_string(c));
    SetScriptInfo(c, "kanał " + std::to_string(c));
  }
  SetCrmDirection(2, 1);
  SetCrmNumber(2, "601234567");
  SetCrmActive(2, 1);
  SetCrmConnected(2, 1);
  SetCrmStateTime(2, Now());
  SetCrmLecturer(2, 17);
  SetChannelVoipId(1, "sip:201@pbx");
  SetSipTableNumber(0, "201");
  SetSipTableName(0, "Recepcja");
  SetSipTableExtension(0, "201");
  SetSipTableNumber(1, "202");
  SetSipTableName(1, "Księgowość");
  SetSipTableExtension(1, "202");
  SetP7ModuleActive(1, 1);
  SetP7ModuleId(1, 0x12C);
  SetP7ModuleFirstChannel(1, 0);
  SetP7ModulePortCount(1, 8);
  SetP7ModuleStatus(1, '-');
}

TEST(SystemWindowRun, EveryPageAndViewWithASimulatedModule) {
  SettingsBlocks blocks;
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  peers::K6SimOptions options;
  options.levelReportMs = 20;
  options.streamAll = true;
  test::K6UnitRun unit(options);
  // Tones of different strength on the first channels, so their level bars move.
  for (int ch = 0; ch < 8; ++ch) unit.Sim().SetChannelTone(ch, 400 + 100 * ch, -3 - 4 * ch);
  ASSERT_TRUE(unit.Start());
  ASSERT_TRUE(test::K6UnitRun::WaitFor([] {
    return GetModuleState(1) == kK6StateRunning && GetK6BytesReceived() > 0 &&
           GetChannelRecLevel(1) > GetChannelRecLevel(8) && GetChannelRecLevel(8) > 0;
  }));
  SetK6Enabled(1);
  SetW8Enabled(1);
  SetCtiDriver("TestCti");
  SetModuleIdentity(1, "K6S00001");
  // The channel types of the unit's cards, as its registration stores them.
  for (std::uint16_t c = 1; c <= 32; ++c) SetChannelType(c, c <= 16 ? "K6 ANAL RW" : "K6 ISDN BRI");
  ShowcaseChannels();

  TSysSet form(nullptr);
  form.show();
  form.Timer1->stop();

  form.PageControl1->setCurrentIndex(1);
  form.Timer1Timer();
  EXPECT_NE(form.StatusLabel(39)->text(), QStringLiteral("0B"));
  EXPECT_EQ(form.StatusLabel(35)->text(), QStringLiteral("04"));  // module 1 runs
  EXPECT_EQ(form.StatusLabel(43)->text().section(QLatin1Char(','), 1), QStringLiteral("0,0,0,0,0,0,0"));
  EXPECT_EQ(form.StatusLabel(111), form.findChild<QLabel*>(QStringLiteral("Label111")));
  form.TreeView2->expandAll();
  EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QStringLiteral("system")).isEmpty());

  form.PageControl1->setCurrentIndex(0);
  const char* views[5] = {"channels-recording", "channels-system-phones", "channels-analogue",
                          "channels-pairing", "channels-tapi"};
  QPushButton* buttons[5] = {form.BitBtn6, form.BitBtn7, form.BitBtn8, form.BitBtn9, form.BitBtn10};
  for (int v = 0; v < 5; ++v) {
    buttons[v]->click();
    form.Timer1Timer();
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QString::fromLatin1(views[v])).isEmpty());
  }
  // The unit's channel types reached the tree.
  EXPECT_TRUE(form.ChannelTreeModel->Text(ChannelItemIndex(1, 1)).contains(QStringLiteral("ANAL")));

  form.TreeView1->show();
  form.TreeView1->expand(form.ChannelTreeModel->IndexOf(ChannelNodeIndex(1)));
  EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QStringLiteral("channel-tree")).isEmpty());
  form.TreeView1->hide();

  form.PageControl1->setCurrentIndex(2);
  form.Timer1Timer();
  EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QStringLiteral("p7")).isEmpty());
  form.PageControl1->setCurrentIndex(3);
  form.Timer1Timer();
  EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QStringLiteral("console")).isEmpty());
  form.PageControl1->setCurrentIndex(4);
  form.Timer1Timer();
  EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("TSysSet"), QStringLiteral("sip")).isEmpty());

  // The boxes the window shows, as the operator sees them.
  TWMessage box;
  box.Prepare(QString::fromUtf8("Niewłaściwa ścieżka dostępu do katalogu nagrań."), QString::fromUtf8("Błąd"),
              kMbIconError, 30000, kIdOk);
  EXPECT_FALSE(SaveScreenshot(&box, QStringLiteral("TWMessage"), QStringLiteral("start-refused")).isEmpty());
  box.Prepare(QStringLiteral("Nierozpoznany rozkaz !!!"), QStringLiteral("Debug Print"), kMbYesNo, 30000, kIdYes);
  EXPECT_FALSE(SaveScreenshot(&box, QStringLiteral("TWMessage"), QStringLiteral("debug-print")).isEmpty());
  if (form.TrayStandIn != nullptr) {
    EXPECT_FALSE(SaveScreenshot(form.TrayStandIn, QStringLiteral("TSysSet"), QStringLiteral("tray-stand-in")).isEmpty());
  }
  EXPECT_TRUE(boxes.Shown().empty());
  form.close();
  EXPECT_TRUE(unit.Stop());
}

const QString kRunning = QString::fromUtf8("Ustawienia systemu - system włączony");
const QString kStopped = QString::fromUtf8("Ustawienia systemu - system wyłączony");

class SystemWindowServerRun : public test::ClientServerSuite {};

TEST_F(SystemWindowServerRun, RunFromAClientPressesStartAndStopOfTheWindow) {
  ScriptedMessageBox boxes;
  test::K6UnitRun unit;
  ASSERT_TRUE(unit.Start());
  TSysSet form(nullptr);
  form.show();
  form.Timer1->stop();
  EXPECT_EQ(form.windowTitle(), kStopped);
  auto client = LoggedIn({&TKontoD::KonfAdm});

  std::string reply;
  RunBeside([&] {
    client->SendLine("RUN[]START");
    reply = client->Line();
  });
  EXPECT_EQ(reply, "OK");
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(GetSystemStopped(), 0);
  EXPECT_EQ(form.windowTitle(), kRunning);
  EXPECT_FALSE(form.Button1->isEnabled());
  form.Timer1Timer();  // and the refresh agrees with the engine
  EXPECT_EQ(form.windowTitle(), kRunning);
  EXPECT_TRUE(form.Button2->isEnabled());

  RunBeside([&] {
    client->SendLine("RUN[]STOP");
    reply = client->Line();
  });
  EXPECT_EQ(reply, "OK");
  EXPECT_EQ(GetSystemStopped(), 1);
  EXPECT_EQ(form.windowTitle(), kStopped);
  form.Timer1Timer();
  EXPECT_TRUE(form.Button1->isEnabled());

  // A refused start shows the window's box to the operator at the server.
  const std::string main = GetRecMainDir(), spare1 = GetRecSpare1Dir(), spare2 = GetRecSpare2Dir();
  SetRecMainDir(Dir() + "brak/");
  SetRecSpare1Dir("");
  SetRecSpare2Dir("");
  RunBeside([&] {
    client->SendLine("RUN[]START");
    reply = client->Line();
  });
  SetRecMainDir(main);
  SetRecSpare1Dir(spare1);
  SetRecSpare2Dir(spare2);
  EXPECT_EQ(reply, "OK");
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Niewłaściwa ścieżka dostępu do katalogu nagrań."));
  EXPECT_EQ(form.windowTitle(), kStopped);
  form.close();
  EXPECT_TRUE(unit.Stop());
}

}  // namespace
}  // namespace orv
