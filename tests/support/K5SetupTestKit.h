#pragma once
// What the tests of the K5 setup dialog share: a data folder whose port map sends COM3 to the
// simulated recorder (over its pseudo-terminal, or over a loop link on the manual clock) and
// every other COM port to a device that does not exist, the simulated USB recorder, the scripted
// message box, and the dialog itself, shown without its modal loop and with its timers stopped
// (a test runs a tick by calling the timer's handler).
//
//   class MyPageTest : public K5SetupTest {};
//   TEST_F(MyPageTest, Something) {
//     RecorderOnUsb();
//     TK5Inst& dlg = Open();
//     ASSERT_TRUE(dlg.Konfiguracja_Odczyt(false, false));
//     dlg.OpenPage(kK5PagePorts, "...");
//     EXPECT_EQ(CountCommand(0x20), 144);
//   }
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/USystemStatus.h"
#include "k5/UK5Inst.h"
#include "tests/support/K5LinkFixture.h"
#include "ui/common/KeyState.h"
#include "ui/k5setup/UK5Inst.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv::test {

class K5SetupTest : public K5LinkFixture {
 protected:
  static constexpr std::uint8_t kInst = 1;

  void SetUp() override {
    K5LinkFixture::SetUp();
    ResetKeyStates();
    // Recording is stopped while an installer sets a recorder up: the preview switches the
    // recorder's own data stream.
    SetSystemStopped(1);
    MapPorts("");
    // Pauses (the beeper's) and answer waits move a manual clock: nothing in these tests
    // sleeps; a peer in this process or on a pseudo-terminal answers within the short real look.
    UseManualTime();
  }

  void TearDown() override {
    SetSystemStopped(0);
    dlg.reset();
    boxes.reset();
    ResetKeyStates();
    K5LinkFixture::TearDown();
  }

  // ports.map: COM3 to the device given (none: absent too), every other port to no device.
  void MapPorts(const std::string& com3) {
    std::string map;
    for (int n = 1; n <= 8; ++n)
      map += std::to_string(n) + "=" +
             (n == kComNr && !com3.empty() ? com3 : "/nonexistent/ttyK5-" + std::to_string(n)) +
             "\n";
    WriteText(dir_ / "ports.map", map);
  }

  void SetRec(const std::function<void(TK5InstRec&)>& f, std::uint8_t inst = kInst) {
    ASSERT_TRUE(UpdateK5InstRec(inst, f));
  }

  // The recorder on COM3, on its pseudo-terminal.
  void RecorderOnPty(std::uint8_t inst = kInst) {
    UseSerial(inst);
    MapPorts(sim_.DevicePath());
  }
  // The same over a loop link in this process (for replies that never come).
  void RecorderOnLoop(std::uint8_t inst = kInst, bool modem = false) {
    UseLoop(inst, modem);
    MapPorts(kLoopDevice);
  }
  void RecorderOnUsb(std::uint8_t inst = kInst) {
    UseUsb(inst);
    SetRec([](TK5InstRec& r) { r.ComNr = 0; }, inst);
  }

  // The dialog for the instance, shown and active, its timers stopped.
  TK5Inst& Open(std::uint8_t inst = kInst) {
    if (!boxes) boxes = std::make_unique<ScriptedMessageBox>();
    dlg = std::make_unique<TK5Inst>(nullptr);
    dlg->OpenProfil(inst);
    dlg->Timer1->stop();
    dlg->Timer3->stop();
    dlg->activateWindow();
    (void)QTest::qWaitForWindowActive(dlg.get());
    return *dlg;
  }

  // The commands the recorder received (every try of a request counts).
  int CountCommand(std::uint8_t cmd, int b1 = -1) {
    int n = 0;
    for (const auto& r : sim_.Recorder().Requests())
      if (r.size() > 2 && r[2] == cmd && (b1 < 0 || r[1] == b1)) ++n;
    return n;
  }
  std::vector<int> BlocksOf(std::uint8_t cmd) {
    std::vector<int> out;
    for (const auto& r : sim_.Recorder().Requests())
      if (r.size() > 2 && r[2] == cmd) out.push_back(r[1]);
    return out;
  }

  std::string Journal() const {
    const std::string path = dir_ / "Parvo32.OVL";
    return std::filesystem::exists(path) ? FromAnsi(ReadText(path)) : std::string();
  }

  // The texts of the boxes shown, in order.
  std::vector<QString> BoxTexts() const {
    std::vector<QString> out;
    for (const ShownBox& b : boxes->Shown()) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<ScriptedMessageBox> boxes;
  std::unique_ptr<TK5Inst> dlg;
};

}  // namespace orv::test
