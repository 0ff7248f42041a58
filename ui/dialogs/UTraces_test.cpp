// The trace windows against the engine's own trace buffers and the test CTI plug-in: the
// system-phone lines, Start and Stop, a D-channel window without a traced channel, the save.
#include "ui/dialogs/UTraces.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "cti/UCtiPlugin.h"
#include "k6/UIsdnTrace.h"
#include "server/UChannelOperations.h"
#include "tests/support/PluginKit.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/UMonitorLines.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/ScriptedMessageBox.h"

namespace orv {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() { ClearTraceBuffers(); }
  ~TraceTest() override {
    StopIsdnTrace();
    StopSystemTrace();
    ClearTraceBuffers();
  }
  static QString Text(const TTraceForm& w) { return w.Memo1->toPlainText(); }
  ScriptedMessageBox boxes;
};

TEST(SystemPhoneLines, GroupsOfSixFromTheSecondByte) {
  struct Case {
    const char* name;
    std::string block;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"six bytes: one line, the last shown as 00", std::string("\x01" "ABCDE", 6),
       {"$41 $42 $43 $44 $45 $00 ABCDE."}},
      {"seven bytes: a second line of zeros", std::string("\x01" "ABCDEF", 7),
       {"$41 $42 $43 $44 $45 $46 ABCDEF", "$00 $00 $00 $00 $00 $00 ......"}},
      {"eight bytes: byte 8 and five zeros", std::string("\x01" "ABCDEFG", 8),
       {"$41 $42 $43 $44 $45 $46 ABCDEF", "$47 $00 $00 $00 $00 $00 G....."}},
      {"0x7F and above show as their characters", std::string("\x01\x7F\xB3\x1F\x20\x39", 6),
       {"$7F $B3 $1F $20 $39 $00 \x7F" "ł. 9."}},
      {"a first zero byte is an empty block", std::string("\0ABC", 4), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemPhoneLines(c.block), c.lines);
  }
}

TEST_F(TraceTest, SystemPhoneWindowShowsEachReadAsItsLines) {
  TSyst w;
  w.Timer1->stop();
  SelectSystemTraceChannel(3);
  ASSERT_TRUE(AppendSystemTraceBuffer(std::string("\x01" "ABCDEFG", 8)));
  w.Timer1Timer();
  EXPECT_EQ(Text(w), QStringLiteral("$41 $42 $43 $44 $45 $46 ABCDEF\n$47 $00 $00 $00 $00 $00 G.....\n"));
  w.Timer1Timer();  // nothing pending: nothing added
  EXPECT_EQ(w.Memo1->document()->blockCount(), 3);
  EXPECT_EQ(w.Timer1->interval(), 5);
  EXPECT_EQ(w.Timer2->interval(), 1000);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd aparatu systemowego"));
  w.Button2->click();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd aparatu systemowego - Stop"));
  w.Button1->click();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd aparatu systemowego - Start"));
  SaveScreenshot(&w, "TSyst", "bytes");
}

TEST_F(TraceTest, DChannelWindowReadsOnlyWhileAChannelIsTracedAndKeepsWhatCameWhileStopped) {
  TIsdn w;
  w.Timer1->stop();
  ASSERT_TRUE(AppendIsdnTraceBuffer("SETUP\r\n"));
  w.Timer1Timer();  // no channel traced: nothing read
  EXPECT_TRUE(Text(w).isEmpty());
  EXPECT_EQ(IsdnTraceBufferLength(), 7u);

  SelectIsdnTraceChannel(17);  // empties the buffer
  ASSERT_TRUE(AppendIsdnTraceBuffer("14:00:01 RX SETUP CRV=5\r\n"));
  w.Timer1Timer();
  EXPECT_EQ(Text(w), QStringLiteral("14:00:01 RX SETUP CRV=5\n"));

  w.Button2->click();  // "Stop"
  EXPECT_FALSE(w.Timer1->isActive());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd kanału D - Stop"));
  ASSERT_TRUE(AppendIsdnTraceBuffer("14:00:02 TX CONNECT\r\n"));
  ASSERT_TRUE(AppendIsdnTraceBuffer("14:00:03 RX CONNECT ACK\r\n"));
  w.Button1->click();  // "Start"
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd kanału D - Start"));
  w.Timer1->stop();
  w.Timer1Timer();
  EXPECT_EQ(Text(w), QStringLiteral("14:00:01 RX SETUP CRV=5\n14:00:02 TX CONNECT\n14:00:03 RX CONNECT ACK\n"));
  EXPECT_EQ(w.size(), QSize(390, 439));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  SaveScreenshot(&w, "TIsdn", "trace");

  // "Zapisz": the lines as Windows-1250 text; a cancelled dialog writes nothing.
  test::TempDir dir;
  const std::string file = dir / "trace.txt";
  w.SaveDialog1 = [](QWidget*) { return QString(); };
  w.Button5->click();
  EXPECT_FALSE(std::filesystem::exists(file));
  w.SaveDialog1 = [&](QWidget*) { return QString::fromStdString(file); };
  ASSERT_TRUE(AppendIsdnTraceBuffer("\xA3\xF3" "d\x9F\r\n"));  // Windows-1250, as the engine writes
  w.Timer1Timer();
  w.Button5->click();
  EXPECT_EQ(test::ReadText(file),
            "14:00:01 RX SETUP CRV=5\r\n14:00:02 TX CONNECT\r\n14:00:03 RX CONNECT ACK\r\n\xA3\xF3" "d\x9F\r\n");
  EXPECT_TRUE(boxes.Shown().empty());
  // A file that cannot be written (its folder is gone, or the name is a folder) is named as
  // failed, as the other windows name a failed write.
  for (const std::string& bad : {dir / "gone/trace.txt", dir.path()}) {
    boxes.Clear();
    w.SaveDialog1 = [&](QWidget*) { return QString::fromStdString(bad); };
    QTest::mouseClick(w.Button5, Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 1u) << bad;
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8("Błąd zapisu pliku.")) << bad;
    EXPECT_EQ(boxes.Shown()[0].caption, QString::fromUtf8("Błąd")) << bad;
    EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconError) << bad;
  }
  w.Button4->click();  // "Wyczyść"
  EXPECT_TRUE(Text(w).isEmpty());
}

TEST_F(TraceTest, CtiWindowStartsWithWhatArrivesAfterItOpened) {
  test::TempDir dir;
  const std::string folder = dir.path();
  test::InstallPlugin(ORV_TEST_CTI_PLUGIN, folder, "TestCti.cti");
  TTapi w;
  w.Timer1->stop();
  w.Timer1Timer();  // no plug-in: -1, nothing shown
  EXPECT_TRUE(Text(w).isEmpty());
  ASSERT_GT(LoadCtiPlugin(folder, "TestCti"), 0);
  {
    test::TestCti cti(folder + "TestCti.cti");
    cti.Command("debug CTI: linia 5 zaj\xEAta\r");  // Windows-1250, with its own line break
    w.show();  // reads once and drops it
    EXPECT_NE(cti.Log().find("CTIGetDebug 0 16384"), std::string::npos);
    EXPECT_TRUE(Text(w).isEmpty());
    w.Timer1Timer();
    EXPECT_EQ(Text(w), QStringLiteral("CTI: linia 5 zajęta\n"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd komunikatów CTI/TAPI - Start"));
    SaveScreenshot(&w, "TTapi", "debug");
    w.Button3->click();  // "Koniec"
    EXPECT_FALSE(w.isVisible());
    w.FormDeactivate();
    EXPECT_FALSE(w.Timer2->isActive());
  }
  UnloadCtiPlugin();
}

}  // namespace
}  // namespace orv
