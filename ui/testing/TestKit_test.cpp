// The test kit itself: what the scripted box records and answers, the engine-operation recorder
// and the screenshot writer.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <thread>

#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

// The one queued answer goes to the first box. After that a box with a time-out returns its
// default, and the standard box returns kIdOk.
TEST(ScriptedMessageBox, RecordsBothBoxesAndAnswersFromTheQueueThenByTimeOut) {
  ScriptedMessageBox boxes;
  // kIdNo differs from the first box's default of kIdYes, so the result proves that the queue goes
  // before the default.
  boxes.Answer(kIdNo);
  EXPECT_EQ(ShowTimedBox(QStringLiteral("Czy kontynuować ?"), QStringLiteral("Błąd"),
                         kMbYesNo | kMbIconError, 30000, kIdYes),
            kIdNo);
  EXPECT_EQ(ShowTimedBox(QStringLiteral("a"), QStringLiteral("b"), kMbIconInformation, 5000, 1), 1);
  EXPECT_EQ(ShowStandardBox(QStringLiteral("Nie odnaleziono frazy."), QStringLiteral("Informacja"),
                            kMbIconInformation),
            kIdOk);
  // The engine's own boxes (core's ShowMessageBox) land here too.
  EXPECT_EQ(ShowMessageBox("silnik", "Informacja", kMbIconInformation, 100, 1), 1);

  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, BoxKind::Timed);
  EXPECT_EQ(shown[0].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(shown[0].text, QStringLiteral("Czy kontynuować ?"));
  EXPECT_EQ(shown[0].Icon(), kMbIconError);
  EXPECT_EQ(shown[0].Buttons(), kMbYesNo);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
  EXPECT_EQ(shown[0].defaultResult, kIdYes);
  EXPECT_EQ(shown[0].result, kIdNo);
  EXPECT_EQ(shown[1].result, 1);
  // A default returned through the time-out is not counted as unanswered, so of the four boxes
  // just the standard one makes up the count of 1 below.
  EXPECT_FALSE(shown[1].unanswered);
  EXPECT_EQ(shown[2].kind, BoxKind::Standard);
  EXPECT_TRUE(shown[2].unanswered);  // no time-out and nothing queued
  EXPECT_EQ(shown[3].text, QStringLiteral("silnik"));
  EXPECT_EQ(boxes.Unanswered(), 1);
}

TEST(ScriptedMessageBox, KeepsTheOneBoxRuleAndAnswersWorkersAtOnce) {
  ScriptedMessageBox boxes;
  int nested = -1;
  // The handler runs while the first box is still open, so its own call asks for a second box at
  // the same time. The test on the text keeps it from nesting again.
  boxes.OnShow([&](const ShownBox& b) {
    if (b.text == QStringLiteral("pierwszy"))
      nested = ShowTimedBox(QStringLiteral("drugi"), QStringLiteral("x"), 0, 100, 1);
  });
  EXPECT_EQ(ShowTimedBox(QStringLiteral("pierwszy"), QStringLiteral("x"), 0, 100, 1), 1);
  // 0 is what the refused second box returns. As nested starts at -1, the 0 also proves that the
  // handler ran.
  EXPECT_EQ(nested, 0);
  int fromWorker = -1;
  std::thread worker([&] { fromWorker = ShowTimedBox(QStringLiteral("w"), QStringLiteral("x"), kMbYesNo, 0, kIdNo); });
  // The join must come before fromWorker is read, or the read would race with the worker's write.
  worker.join();
  EXPECT_EQ(fromWorker, kIdNo);
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);  // the question from a worker is never shown
  EXPECT_EQ(shown[0].text, QStringLiteral("pierwszy"));
}

TEST(RecordingEngineOps, TracesCallsAndAnswersFromItsScript) {
  RecordingEngineOps ops;
  ops.QueueResult("StartRecording", -2);
  EXPECT_EQ(EngineOps().StartRecording(1), -2);
  // The queued -2 served one call only.
  EXPECT_EQ(EngineOps().StartRecording(0), 0);  // the queue is used up: the default
  ops.SetResult("WriteK6UnitConfig", 1);
  EXPECT_TRUE(EngineOps().WriteK6UnitConfig(3));
  EXPECT_TRUE(EngineOps().ResetRecorderCard(2, 4));  // module requests answer "done"
  EngineOps().StopRecording();
  // The trace keeps the order of the calls and their arguments, whether the answer was queued, set
  // or a default.
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"StartRecording(1)", "StartRecording(0)",
                                                   "WriteK6UnitConfig(3)", "ResetRecorderCard(2,4)",
                                                   "StopRecording()"}));
  EXPECT_EQ(ops.Count("StartRecording"), 2);
  // The start of a name is enough here: "Write" finds WriteK6UnitConfig(3).
  EXPECT_EQ(ops.CallsOf("Write"), (std::vector<std::string>{"WriteK6UnitConfig(3)"}));
  // Strings are quoted with inner quotes escaped, true is written as 1, and no space follows a
  // comma. The expected traces in these tests rely on this form.
  EXPECT_EQ(engine_ops_detail::Args(std::string("a\"b"), 7, true), "\"a\\\"b\",7,1");
}

TEST(RecordingEngineOps, PassThroughRunsTheEngine) {
  RecordingEngineOps ops;
  // A call passed through to the engine is still recorded.
  ops.PassThrough("RestartRecorderModule");
  EngineOps().RestartRecorderModule(0);  // outside 1-8: the engine itself ignores it
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"RestartRecorderModule(0)"}));
}

TEST(Screenshots, WriteAPngNamedByFormAndState) {
  QLabel label(QStringLiteral("Zażółć gęślą jaźń"));
  label.resize(200, 30);
  const QString path = SaveScreenshot(&label, QStringLiteral("TestKit"), QStringLiteral("label"));
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith(QStringLiteral("/screenshots/TestKit-label.png")));
  const QImage img(path);
  EXPECT_EQ(img.size(), QSize(200, 30));
  // A form name with a path in it gives an empty result instead of a file name.
  EXPECT_TRUE(SaveScreenshot(&label, QStringLiteral("../x"), QStringLiteral("y")).isEmpty());
}

}  // namespace
}  // namespace orv
