/*
 * Drives the message box by calling ShowMessageBox and by preparing a TWMessage directly.
 * ShowMessageBox blocks until it has a result, so the tests queue a single-shot timer before the
 * call; the timer fires inside the box's own event loop, finds the box with OpenBox and reads it
 * or clicks a button. The fixture installs the message box before a test and uninstalls it
 * afterwards. The worker test needs the opposite order: the calls return first and the box appears
 * once Spin runs the loop.
 */
#include "ui/common/UMessageForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/UMessage.h"
#include "core/UTypy.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Searches the application's top-level widgets, so no pointer to the box has to be handed out. A
// hidden box is skipped: nullptr means that none is on screen.
TWMessage* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = qobject_cast<TWMessage*>(w); b && b->isVisible()) return b;
  return nullptr;
}

class MessageFormTest : public ::testing::Test {
 protected:
  // The application object comes from the test program's Qt environment.
  void SetUp() override {
    ASSERT_NE(qApp, nullptr);
    InstallMessageBox();
  }
  void TearDown() override { UninstallMessageBox(); }
  // Runs the event loop for ms milliseconds.
  static void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

TEST_F(MessageFormTest, TimeOutGivesTheDefaultResult) {
  // -1 is a real answer of IconIndex (no icon), so -2 marks that the timer found no box.
  int seenIcon = -2;
  QTimer::singleShot(5, [&] {
    if (TWMessage* b = OpenBox()) seenIcon = b->IconIndex();
  });
  // 36 is 32 + 4: the question icon, index 2, and the Yes/No buttons. Nobody clicks, so the
  // default 6 comes back after the time-out of 100.
  EXPECT_EQ(ShowMessageBox("Czy zapisać?", "Pytanie", 36, 100, 6), 6);
  EXPECT_EQ(seenIcon, 2);
  EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MessageFormTest, ButtonsGiveTheirResults) {
  struct Case {
    std::uint32_t flags;
    int button;  // 1-3
    int want;
  };
  const Case cases[] = {{0, 1, kIdOk}, {1, 2, kIdCancel}, {3, 1, kIdYes},
                        {3, 2, kIdNo}, {3, 3, kIdCancel}, {4, 2, kIdNo}};
  for (const Case& c : cases) {
    // The lambda may hold c by reference because ShowMessageBox does not return before the box has
    // closed, and c lives until the end of the pass.
    QTimer::singleShot(5, [&] {
      if (TWMessage* b = OpenBox()) (c.button == 1 ? b->BitBtn1 : c.button == 2 ? b->BitBtn2 : b->BitBtn3)->click();
    });
    // The default 99 would come back if the click missed, so a time-out cannot pass for a button.
    EXPECT_EQ(ShowMessageBox("x", "y", c.flags, 2000, 99), c.want) << c.flags << "/" << c.button;
  }
}

TEST_F(MessageFormTest, WithoutATimeOutTheBoxWaitsForAButton) {
  bool openLater = false;
  QTimer::singleShot(300, [&] {
    TWMessage* b = OpenBox();
    openLater = b != nullptr;
    if (b) b->BitBtn1->click();
  });
  // With a time-out of 0 the box must still be open after 300 ms. The click in the timer is what
  // ends this call.
  EXPECT_EQ(ShowMessageBox("Czekam", "Informacja", 64, 0, 5), kIdOk);
  EXPECT_TRUE(openLater);
}

TEST_F(MessageFormTest, ASecondRequestWhileOneIsOpenReturnsZero) {
  int nested = -1;
  // This call runs inside the loop of the first box. Its result 0 differs from its own default 1
  // and from the starting -1, which shows that it returned without being shown.
  QTimer::singleShot(5, [&] { nested = ShowMessageBox("drugi", "Informacja", 64, 50, 1); });
  EXPECT_EQ(ShowMessageBox("pierwszy", "Informacja", 64, 200, 1), 1);
  EXPECT_EQ(nested, 0);
}

// A stop (SIGTERM) while a box without a time-out waits for the operator: the box closes with its
// default result, and a box asked for afterwards is not shown at all.
TEST_F(MessageFormTest, AStopClosesTheOpenBoxWithItsDefaultAndShowsNoMore) {
  bool sawBox = false;
  QTimer::singleShot(20, [&] {
    sawBox = OpenBox() != nullptr;
    SetMessageBoxesStopping(true);
  });
  EXPECT_EQ(ShowMessageBox("Konwersja starej konfiguracji na nową.", "Informacja", 64, 0, 1), 1);
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(OpenBox(), nullptr);
  bool shownLater = false;
  QTimer::singleShot(20, [&] { shownLater = OpenBox() != nullptr; });
  // While stopping is set the call gives its default 7 at once, even without a time-out.
  EXPECT_EQ(ShowMessageBox("Czy zapisać?", "Pytanie", 36, 0, 7), 7);
  // Longer than the timer's 20 ms, so the lambda runs while shownLater still exists.
  Spin(50);
  EXPECT_FALSE(shownLater);
  SetMessageBoxesStopping(false);
}

TEST_F(MessageFormTest, AWorkerIsAnsweredAtOnceAndItsInformationShownLater) {
  test::TempDir dir;
  // Kept so that the last line can put the current directory back before dir goes out of scope.
  const auto cwd = std::filesystem::current_path();
  ASSERT_TRUE(LoadWorkFolderFrom(dir.path()));
  int info = -1, question = -1;
  std::thread worker([&] {
    info = ShowMessageBox("Brak pliku", "Błąd", 16, 100, 1);
    question = ShowMessageBox("Usunąć?", "Pytanie", 36, 0, 7);  // no time-out: would hang if shown
  });
  // The join also orders the threads: info and question are written by the worker and may be read
  // only after it.
  worker.join();  // returns although the GUI thread has not run at all
  EXPECT_EQ(info, 1);
  EXPECT_EQ(question, 7);
  QString shown;
  QTimer::singleShot(30, [&] {
    if (TWMessage* b = OpenBox()) shown = b->Memo1->toPlainText();
  });
  // Long enough for the box to open, be read at 30 ms and close through its own time-out of 100.
  Spin(300);
  EXPECT_EQ(shown, QString::fromUtf8("Brak pliku"));
  EXPECT_EQ(OpenBox(), nullptr);  // closed by its time-out
  std::filesystem::current_path(cwd);
}

TEST_F(MessageFormTest, LayoutFollowsTheMessage) {
  TWMessage box;
  box.Prepare("pierwsza\r\ndruga linia\r\ntrzecia", "Ostrzeżenie", 48, 0, 1);
  const int lineH = QFontMetrics(box.Memo1->font()).height();
  EXPECT_EQ(box.Memo1->height(), 4 * lineH);  // three lines: four line heights
  EXPECT_EQ(box.Memo1->x(), 48);
  EXPECT_EQ(box.IconIndex(), 1);
  // isHidden is asked instead of isVisible because the box itself is never shown; isVisible would
  // be false for its children whatever Prepare did.
  EXPECT_FALSE(box.Image1->isHidden());
  EXPECT_FALSE(box.BitBtn1->isHidden());
  EXPECT_TRUE(box.BitBtn2->isHidden());
  EXPECT_EQ(box.BitBtn1->text(), "OK");
  EXPECT_EQ(box.BitBtn1->y(), box.Memo1->y() + box.Memo1->height() + 8);
  // 25 is the button's height and 8 the margin below it.
  EXPECT_EQ(box.height(), box.BitBtn1->y() + 25 + 8);
  EXPECT_EQ(box.BitBtn1->x(), box.width() / 2 - 75 / 2);  // centred
  EXPECT_GE(box.width(), 75 + 32);

  box.Prepare("Błąd zapisu", "Błąd", 16, 0, 1);
  EXPECT_EQ(box.IconIndex(), 3);
  box.Prepare("Klucz", "Dostęp", 128, 0, 1);
  EXPECT_EQ(box.IconIndex(), 4);

  // The same box is prepared again, so the icon and indent of the earlier messages must be undone:
  // without icon bits the text moves from 48 back to 8.
  box.Prepare("Tak czy nie?", "Pytanie", 3, 0, 6);
  EXPECT_EQ(box.IconIndex(), -1);
  EXPECT_EQ(box.Memo1->x(), 8);
  EXPECT_EQ(box.BitBtn1->text(), "Tak");
  EXPECT_EQ(box.BitBtn2->text(), "Nie");
  EXPECT_EQ(box.BitBtn3->text(), "Anuluj");
  // One width for the three, the design's 75 or what the widest caption needs; 16 between.
  EXPECT_GE(box.BitBtn1->width(), 75);
  EXPECT_EQ(box.BitBtn3->width(), box.BitBtn1->width());
  EXPECT_EQ(box.BitBtn2->x() - box.BitBtn1->x(), box.BitBtn1->width() + 16);
  EXPECT_EQ(box.BitBtn3->x() - box.BitBtn2->x(), box.BitBtn1->width() + 16);
  // Three buttons of 75, two gaps of 16 and the 32 that a single button also gets: 225 + 32 + 32 =
  // 289.
  EXPECT_GE(box.width(), 3 * 75 + 64);
  EXPECT_TRUE(box.BitBtn1->isDefault());
  EXPECT_FALSE(box.grab().isNull());  // a screenshot for review can be taken
}

}  // namespace
}  // namespace orv
