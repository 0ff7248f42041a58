#pragma once
// The Qt side of the ui test program: one application object on the offscreen platform with the
// font a desktop gives by default (DejaVu Sans, package fonts-dejavu-core, at 10 pt), so layouts
// and screenshots are the same on every machine and show what a person sees; at the end the
// program prints where its screenshots are. The test program registers it once
// (ui/QtApp_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <functional>
#include <memory>

namespace orv {

// The one place that says which font the windows are tested and photographed in: the desktop's
// default, or that font scaled (1.25: a font 25 % larger).
inline constexpr double kDesktopFontPoints = 10.0;
QFont DesktopFont(double scale = 1.0);

// Sets the application's font to DesktopFont(scale) for its lifetime (windows made meanwhile
// get it), then puts the previous font back.
class ScopedDesktopFont {
 public:
  explicit ScopedDesktopFont(double scale);
  ~ScopedDesktopFont();
  ScopedDesktopFont(const ScopedDesktopFont&) = delete;
  ScopedDesktopFont& operator=(const ScopedDesktopFont&) = delete;

 private:
  QFont saved_;
};

class QtTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  int argc_ = 1;
  char name_[16] = "orv_ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Runs the event loop for about ms milliseconds (queued calls, timers of the forms). Only for
// letting queued work run; never to wait for a time to pass.
void SpinEvents(int ms = 0);

// Runs the event loop until done() holds or limitMs passes (a loaded machine may be slow to fire
// a form's timers); whether it holds. The limit only bounds the wait, it is never what a test
// checks.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000);

}  // namespace orv
