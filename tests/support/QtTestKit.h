#pragma once
// The Qt side of the ui test program: one application object on the offscreen platform with the
// fixed font DejaVu Sans (package fonts-dejavu-core), so layouts and screenshots are the same on
// every machine; at the end the program prints where its screenshots are. The test program
// registers it once (ui/QtApp_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

namespace orv {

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
