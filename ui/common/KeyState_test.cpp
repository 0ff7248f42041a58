// The key-state tracker: a key counts as held when it is down and was pressed since the last
// look at it; the application's own key events feed it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "ui/common/KeyState.h"

namespace orv {
namespace {

TEST(KeyState, HeldMeansDownAndPressedSinceTheLastLook) {
  ResetKeyStates();
  EXPECT_FALSE(KeyHeld(Qt::Key_Shift)) << "never pressed";
  KeyStatePress(Qt::Key_Shift);
  EXPECT_TRUE(KeyHeld(Qt::Key_Shift));
  EXPECT_FALSE(KeyHeld(Qt::Key_Shift)) << "still down, but not pressed again since that look";
  KeyStatePress(Qt::Key_Shift);
  KeyStateRelease(Qt::Key_Shift);
  EXPECT_FALSE(KeyHeld(Qt::Key_Shift)) << "pressed, but up again";
  KeyStatePress(Qt::Key_A);
  EXPECT_FALSE(KeyHeld(Qt::Key_B)) << "one key says nothing of another";
  ResetKeyStates();
  EXPECT_FALSE(KeyHeld(Qt::Key_A));
}

TEST(KeyState, TheApplicationsKeyEventsFeedTheTracker) {
  ResetKeyStates();
  InstallKeyStateTracker();
  InstallKeyStateTracker();  // once is enough; a second call changes nothing
  QLineEdit edit;
  edit.show();
  QTest::keyPress(&edit, Qt::Key_Escape);
  EXPECT_TRUE(KeyHeld(Qt::Key_Escape));
  QTest::keyPress(&edit, Qt::Key_Escape);
  QTest::keyRelease(&edit, Qt::Key_Escape);
  EXPECT_FALSE(KeyHeld(Qt::Key_Escape));
  QTest::keyPress(&edit, Qt::Key_X);
  QEvent away(QEvent::ApplicationDeactivate);
  QApplication::sendEvent(qApp, &away);
  EXPECT_FALSE(KeyHeld(Qt::Key_X)) << "the application lost the keyboard";
}

}  // namespace
}  // namespace orv
