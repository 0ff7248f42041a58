// The pop-up menus of the channel rows and the status lines: every item's operation with its
// channel, module or control code, the monitors' feeds around their windows, the prompt choice,
// live listening, and the real engine behind the pause and the listening.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QLineEdit>
#include <QInputDialog>
#include <QMenu>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "k6/UK6.h"
#include "server/UChannelOperations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/AudioOutputRecorder.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

class SysSetPopupsTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(0);
  }
  void Running() {
    SetSystemStopped(0);  // as the engine shows it, so the refresh keeps the state
    form->Button1Click();  // the recorder answers the start with 0
    ASSERT_FALSE(form->Button1->isEnabled());
    ops.Clear();
  }
  // Opens a menu as a right click on the label does, and picks one of its actions.
  void Pick(QWidget* label, QMenu* menu, const char* action) {
    emit label->customContextMenuRequested(QPoint(2, 2));
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    menu->close();
    a->trigger();
  }
};

TEST_F(SysSetPopupsTest, TheChannelPopupActsOnTheRowsChannel) {
  form->ScrollBar1->setValue(32);
  const struct {
    const char* action;
    const char* call;
  } items[] = {{"RecStart1", "StartChannelRecording(35)"}, {"RecStop1", "StopChannelRecording(35)"},
               {"RecBreak1", "BreakChannelRecording(35)"}, {"RecPause1", "ToggleChannelPause(35)"},
               {"PoziomAudio1", "SetChannelAudioLevel(35)"}, {"PlayStop1", "StopChannelPlayback(35)"},
               {"Podsluch1", "StartLiveListen(35)"},      {"BezPodsluchu1", "StopLiveListen()"},
               {"W8Reset1", "ReloadChannelProgram(35)"}};
  for (const auto& item : items) {
    ops.Clear();
    Pick(form->Kanal[2], form->PopupMenu1, item.action);  // row 3
    EXPECT_EQ(ops.Calls(), std::vector<std::string>{item.call}) << item.action;
  }
  // The same menu on the row's type and times; the DTMF popup on the DTMF label.
  ops.Clear();
  Pick(form->Typ[15], form->PopupMenu1, "RecStart1");
  Pick(form->RTime[0], form->PopupMenu1, "RecStop1");
  Pick(form->PTime[1], form->PopupMenu1, "RecBreak1");
  Pick(form->DTMF[4], form->PopupMenu3, "Wyczysc1");
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartChannelRecording(48)", "StopChannelRecording(33)",
                                                   "BreakChannelRecording(34)", "ClearChannelDtmf(37)"}));
  EXPECT_TRUE(boxes.Shown().empty());
  // The menu holds the Part's items, "System Kanał \"D\"" only on the phone's.
  EXPECT_EQ(form->PopupMenu1->findChild<QAction*>(QStringLiteral("SystemKanaD1")), nullptr);
  EXPECT_NE(form->PopupMenu2->findChild<QAction*>(QStringLiteral("SystemKanaD1")), nullptr);
}

// Every item of the system phone's submenus sends its control code to the row's channel.
TEST_F(SysSetPopupsTest, EveryControlCodeOfThePhonePopup) {
  const struct {
    const char* submenu;
    std::vector<std::pair<const char*, int>> items;
  } menus[] = {
      {"Sterujące",
       {{"SP-Phone", 35}, {"Intercom", 92}, {"Conf", 64}, {"Fwd/Dnd", 67}, {"Save", 69}, {"Message", 70},
        {"Transfer", 32}, {"Pause", 66}, {"Auto Dial/Store", 68}, {"Auto Answer/Mute", 34}, {"Hold", 65},
        {"Redial", 33}}},
      {"Cyfry",
       {{"1", 17}, {"2", 18}, {"3", 19}, {"4", 20}, {"5", 21}, {"6", 22}, {"7", 23}, {"8", 24}, {"9", 25},
        {"0", 26}, {"*", 27}, {"#", 28}}},
      {"Klawisze",
       {{"CO-01", 80}, {"CO-02", 81}, {"CO-03", 82}, {"CO-04", 83}, {"CO-05", 84}, {"CO-06", 85}, {"CO-07", 86},
        {"CO-08", 87}, {"CO-09", 88}, {"CO-10", 89}, {"CO-11", 90}, {"CO-12", 91}}},
      {"Funkcyjne",
       {{"F1", 48}, {"F2", 49}, {"F3", 50}, {"F4", 51}, {"F5", 52}, {"F6", 53}, {"F7", 54}, {"F8", 55}, {"F9", 56},
        {"F10", 57}, {"F11", 58}, {"F12", 59}}},
      {"Rozkazy",
       {{"Hook On", 129}, {"Hook Off", 128}, {"Flash On", 131}, {"Flash Off", 130}, {"Prog On", 133},
        {"Prog Off", 132}, {"Flash 100ms", 145}, {"Flash 200ms", 146}, {"Flash 300ms", 147},
        {"Flash 400ms", 148}, {"Flash 500ms", 149}, {"Flash 600ms", 150}, {"Flash 700ms", 151},
        {"Flash 800ms", 152}, {"Flash 900ms", 153}, {"Watch-Dog (P)", 160}, {"Watch-Dog (P+H)", 161}}},
  };
  const QList<QAction*> top = form->PopupMenu2->actions();
  ASSERT_EQ(top.size(), 7);
  EXPECT_EQ(top[0]->text(), QStringLiteral("Kod"));
  EXPECT_EQ(top[6]->text(), QString::fromUtf8("System Kanał \"D\""));
  form->ScrollBar1->setValue(100);
  emit form->LCD[9]->customContextMenuRequested(QPoint(1, 1));  // row 10: channel 110
  form->PopupMenu2->close();
  for (int m = 0; m < 5; ++m) {
    QMenu* sub = top[m + 1]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), QString::fromUtf8(menus[m].submenu));
    const QList<QAction*> actions = sub->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(menus[m].items.size())) << menus[m].submenu;
    for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
      QAction* a = actions[static_cast<qsizetype>(i)];
      EXPECT_EQ(a->text(), QString::fromUtf8(menus[m].items[i].first));
      EXPECT_EQ(Tag(a), menus[m].items[i].second);
      ops.Clear();
      a->trigger();
      EXPECT_EQ(ops.Calls(),
                std::vector<std::string>{"SendChannelControl(110," + std::to_string(menus[m].items[i].second) + ")"})
          << menus[m].items[i].first;
    }
  }
}

TEST_F(SysSetPopupsTest, KodSendsTheTypedHexadecimalCode) {
  const struct {
    const char* digits;
    bool ok;
    std::vector<std::string> calls;
    bool rangeBox;
  } cases[] = {{"1F", true, {"SendChannelControl(2,31)"}, false},
               {"", true, {"SendChannelControl(2,0)"}, false},
               {"a0", true, {"SendChannelControl(2,160)"}, false},
               {"1FF", true, {}, true},
               {"12", false, {}, false}};
  for (const auto& c : cases) {
    ops.Clear();
    boxes.Clear();
    OnModal([&](QDialog* d) {
      auto* input = qobject_cast<QInputDialog*>(d);
      ASSERT_NE(input, nullptr);
      input->setTextValue(QString::fromLatin1(c.digits));
      if (c.ok) d->accept();
      else d->reject();
    });
    form->PopupAction(QStringLiteral("Kod1"), 2);
    EXPECT_EQ(ops.Calls(), c.calls) << c.digits;
    EXPECT_EQ(boxes.Shown().size(), c.rangeBox ? 1u : 0u) << c.digits;
  }
}

TEST_F(SysSetPopupsTest, TheIsdnMonitorTracesTheOddChannelOfThePairWhileRecordingRuns) {
  SetChannelType(7, "K6 ISDN BRA");
  SetChannelType(8, "K6 ISDN BRA");
  // Stopped: nothing, not even a message.
  form->PopupAction(QStringLiteral("IsdnDebug1"), 8);
  EXPECT_TRUE(ops.Calls().empty());
  EXPECT_TRUE(boxes.Shown().empty());

  Running();
  std::vector<std::string> whileOpen;
  bool visible = false;
  OnWindow([&](QWidget* w) {
    whileOpen = ops.Calls();  // the feed started before the window showed
    visible = w->isVisible();
    EXPECT_TRUE(form->NestedLoopRunning());
    form->Timer1Timer();  // the panel goes on refreshing meanwhile
    form->Timer1->stop();
    w->close();
  });
  form->PopupAction(QStringLiteral("IsdnDebug1"), 8);
  EXPECT_TRUE(visible);
  EXPECT_EQ(whileOpen, std::vector<std::string>{"SelectIsdnTraceChannel(7)"});
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"SelectIsdnTraceChannel(7)", "StopIsdnTrace()"}));
  EXPECT_FALSE(form->NestedLoopRunning());

  // A line that is no ISDN line: the message, no feed.
  ops.Clear();
  SetChannelType(9, "K6 ANAL");
  form->PopupAction(QStringLiteral("IsdnDebug1"), 10);
  EXPECT_TRUE(ops.Calls().empty());
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Podgląd kanału \"D\" jest dostępny tylko dla linii Isdn."));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].flags, kMbIconInformation);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
}

// The real trace selection: the pair's odd channel is traced while the window is open, none after.
TEST_F(SysSetPopupsTest, TheIsdnTraceOfTheEngineWhileTheWindowIsOpen) {
  SetChannelType(255, "K6 ISDN PRA");
  ops.PassThrough("SelectIsdnTraceChannel");
  ops.PassThrough("StopIsdnTrace");
  Running();
  form->ScrollBar1->setValue(240);
  std::uint16_t during = 0;
  OnWindow([&](QWidget* w) {
    during = GetIsdnTraceChannel();
    w->close();
  });
  form->PopupAction(QStringLiteral("IsdnDebug1"), 16);  // channel 256
  EXPECT_EQ(during, 255);
  EXPECT_EQ(GetIsdnTraceChannel(), 0);
}

TEST_F(SysSetPopupsTest, TheVoipMonitorsUseTheChannelsModule) {
  SetChannelType(32, "K6 VOIP");
  SetChannelType(33, "K6 VOIP");
  const struct {
    const char* action;
    int channel;
    std::vector<std::string> calls;
  } cases[] = {{"PodgldSIP1", 32, {"EnableSipMonitor(1)", "DisableSipMonitor(1)"}},
               {"PodgldSIP1", 33, {"EnableSipMonitor(2)", "DisableSipMonitor(2)"}},
               {"PodgldRTP1", 256, {"EnableRtpMonitor(8)", "DisableRtpMonitor(8)"}},
               {"PodgldRAW1", 33, {"EnableRawMonitor(2)", "DisableRawMonitor(2)"}}};
  SetChannelType(256, "K6 VOIP");
  // Stopped: nothing.
  form->PopupAction(QStringLiteral("PodgldSIP1"), 32);
  EXPECT_TRUE(ops.Calls().empty());
  Running();
  for (const auto& c : cases) {
    ops.Clear();
    form->ScrollBar1->setValue(std::min(c.channel - 1, 240));
    OnWindow([&](QWidget* w) {
      EXPECT_EQ(ops.Calls(), std::vector<std::string>{c.calls[0]}) << c.action;
      w->close();
    });
    form->PopupAction(QString::fromLatin1(c.action), c.channel - form->ScrollBar1->value());
    EXPECT_EQ(ops.Calls(), c.calls) << c.action << " " << c.channel;
  }
  // Not a VoIP line: each its own message.
  SetChannelType(40, "K6 ANAL");
  form->ScrollBar1->setValue(39);
  ops.Clear();
  for (const char* a : {"PodgldSIP1", "PodgldRTP1", "PodgldRAW1"}) form->PopupAction(QString::fromLatin1(a), 1);
  EXPECT_TRUE(ops.Calls().empty());
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Podgląd \"SIP\" jest dostępny tylko dla linii VoIP."));
  EXPECT_EQ(shown[1].text, QString::fromUtf8("Podgląd \"RTP\" jest dostępny tylko dla linii VoIP."));
  EXPECT_EQ(shown[2].text, QString::fromUtf8("Podgląd \"RAW\" jest dostępny tylko dla linii VoIP."));
}

TEST_F(SysSetPopupsTest, TheSystemPhoneMonitorAndTheStatusLineMonitors) {
  SetChannelType(5, "K6 ANAL RW");
  // Opened whether or not recording runs.
  OnWindow([](QWidget* w) { w->close(); });
  form->PopupAction(QStringLiteral("SystemKanaD1"), 5);
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"SelectSystemTraceChannel(5)", "StopSystemTrace()"}));
  ops.Clear();
  form->PopupAction(QStringLiteral("SystemKanaD1"), 6);
  EXPECT_TRUE(ops.Calls().empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            QString::fromUtf8("Podgląd kanału \"D\" jest dostępny tylko dla linii analogowego aparatu systemowego."));

  // The system page's status lines.
  ops.Clear();
  OnWindow([](QWidget* w) { w->close(); });
  Pick(form->K6Status, form->PopupMenu6, "Podgldnagra1");
  OnWindow([](QWidget* w) { w->close(); });
  Pick(form->StatK5, form->PopupMenu5, "Podgldbillingu1");
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartRecMonitor()", "StopRecMonitor()", "StartBilMonitor()",
                                                   "StopBilMonitor()"}));
  // The TAPI/CTI messages only with a driver configured.
  ops.Clear();
  bool opened = false;
  form->PopupAction(QStringLiteral("PodgldkomunikatwTAPICTI1"), 0);
  EXPECT_FALSE(form->NestedLoopRunning());
  SetCtiDriver("TestCti");
  OnWindow([&](QWidget* w) {
    opened = true;
    w->close();
  });
  form->PopupAction(QStringLiteral("PodgldkomunikatwTAPICTI1"), 0);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ops.Calls().empty());
}

// A shut-down while a monitor is open ends its wait; the feed is stopped and the window freed.
TEST_F(SysSetPopupsTest, EndingTheWindowsLoopsClosesAnOpenMonitor) {
  Running();
  SetChannelType(1, "K6 VOIP");
  QPointer<QWidget> window;
  OnWindow([&](QWidget* w) {
    window = w;
    form->EndNestedLoops();
  });
  form->PopupAction(QStringLiteral("PodgldSIP1"), 1);
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"EnableSipMonitor(1)", "DisableSipMonitor(1)"}));
  EXPECT_TRUE(window.isNull());
}

// The prompt list comes from the prompts folder; only a chosen entry plays.
TEST_F(SysSetPopupsTest, PlayStartPlaysOnlyAChosenPrompt) {
  test::TempDir prompts;
  SetPromptsDir(prompts.path());
  test::WriteText(prompts / "alarm.wav", "x");
  test::WriteText(prompts / "powitanie.wav", "x");
  ops.PassThrough("ListWavePrompts");
  const struct {
    int row;  // -1: nothing chosen
    bool ok;
    std::vector<std::string> calls;
  } cases[] = {{1, true, {"ListWavePrompts()", "StartChannelPlayback(20,\"powitanie.wav\")"}},
               {1, false, {"ListWavePrompts()"}},
               {-1, true, {"ListWavePrompts()"}}};
  for (const auto& c : cases) {
    ops.Clear();
    QStringList listed;
    OnModal([&](QDialog* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Wybierz nagranie"));
      auto* list = d->findChild<QListWidget*>(QStringLiteral("ListBox1"));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
      if (c.row < 0) list->clearSelection();
      else list->setCurrentRow(c.row);
      // The list closes with OK by a double click on it; the close box cancels.
      if (c.ok) QMetaObject::invokeMethod(d, "ListBox1DblClick");
      else d->reject();
    });
    form->PopupAction(QStringLiteral("PlayStart1"), 20);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("alarm"), QStringLiteral("powitanie")}));
    EXPECT_EQ(ops.Calls(), c.calls) << c.row << c.ok;
  }
  // No prompts at all: OK plays nothing.
  SetPromptsDir(prompts.path() + "none/");
  ops.Clear();
  OnModal([](QDialog* d) { QMetaObject::invokeMethod(d, "ListBox1DblClick"); });
  form->PopupAction(QStringLiteral("PlayStart1"), 20);
  EXPECT_EQ(ops.Calls(), std::vector<std::string>{"ListWavePrompts()"});
}

// The real engine: an idle channel's pause is cleared and the item stays unchecked; a recording
// channel's is toggled, and the popup shows it.
TEST_F(SysSetPopupsTest, RecPauseFollowsTheEnginesFlag) {
  ops.PassThrough("ToggleChannelPause");
  QAction* pause = form->PopupMenu1->findChild<QAction*>(QStringLiteral("RecPause1"));
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(pause->isCheckable());
  SetChannelRecPaused(3, 1);  // left over on a channel that does not record
  Pick(form->Kanal[2], form->PopupMenu1, "RecPause1");
  EXPECT_EQ(GetChannelRecPaused(3), 0);
  EXPECT_FALSE(pause->isChecked());
  Pick(form->Kanal[2], form->PopupMenu1, "RecPause1");
  EXPECT_FALSE(pause->isChecked());

  SetChannelRecordingActive(4, 1);
  Pick(form->Kanal[3], form->PopupMenu1, "RecPause1");
  EXPECT_EQ(GetChannelRecPaused(4), 1);
  EXPECT_TRUE(pause->isChecked());
  // Opening the popup on another row shows that row's state.
  emit form->Kanal[2]->customContextMenuRequested(QPoint(1, 1));
  EXPECT_FALSE(pause->isChecked());
  form->PopupMenu1->close();
  emit form->Kanal[3]->customContextMenuRequested(QPoint(1, 1));
  EXPECT_TRUE(pause->isChecked());
  form->PopupMenu1->close();
  SetChannelRecordingActive(4, 0);
}

TEST_F(SysSetPopupsTest, ListeningWithoutASoundOutputGivesTheMessage) {
  ops.QueueResult("StartLiveListen", 0);
  form->PopupAction(QStringLiteral("Podsluch1"), 12);
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Problemy z systemem dźwiękowym komputera, podsłuch niedostępny."));
  EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd"));
  EXPECT_EQ(shown[0].flags, kMbIconError);
  EXPECT_EQ(shown[0].timeoutMs, 60000u);

  // The real operation with an output that cannot be opened (a machine without a sound card):
  // the message, no channel listened to, and the row is not marked. A K6 supervisor is there to
  // take the channel, as in a running engine.
  TK6 k6;
  k6.OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
  k6.Prepare();
  boxes.Clear();
  ops.PassThrough("StartLiveListen");
  ops.PassThrough("StopLiveListen");
  SetListenOutputFactory([] { return std::shared_ptr<TListenSink>(); });
  Pick(form->RTime[11], form->PopupMenu1, "Podsluch1");
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(LiveListenChannel(), 0);
  form->Timer1Timer();
  EXPECT_FALSE(form->RTime[11]->font().underline());
  // With an output that opens, the row listened to is underlined, and no box.
  boxes.Clear();
  SetListenOutputFactory([] { return std::make_shared<test::AudioOutputRecorder>(); });
  Pick(form->RTime[11], form->PopupMenu1, "Podsluch1");
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(LiveListenChannel(), 12);
  form->Timer1Timer();
  EXPECT_TRUE(form->RTime[11]->font().underline());
  Pick(form->RTime[11], form->PopupMenu1, "BezPodsluchu1");
  EXPECT_EQ(LiveListenChannel(), 0);
  form->Timer1Timer();
  EXPECT_FALSE(form->RTime[11]->font().underline());
  SetListenOutputFactory({});
  k6.Finish();
}

}  // namespace
}  // namespace orv
