// The PRI card dialog: the block "Programuj" builds, the wait for the card's configuration on the
// window's timer, and the threshold list that knows only its eight items.
#include "ui/dialogs/UPriSetup.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "core/USystemStatus.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

class PriSetupTest : public ::testing::Test {
 protected:
  PriSetupTest() { InitSystemStatus(); }
  ~PriSetupTest() override { InitSystemStatus(); }
  ScriptedMessageBox boxes;
  RecordingEngineOps ops;
  TPriSetup d;
};

TEST_F(PriSetupTest, TheDefaultsProgramTheirBytesOnEachSide) {
  // The form's design values until the configuration is read.
  EXPECT_EQ(d.Sides[0].code->currentText(), QStringLiteral("NRZ"));
  EXPECT_EQ(d.Sides[1].framing->currentText(), QStringLiteral("Doubleframe format"));
  EXPECT_EQ(d.Sides[0].threshold->currentText(), QStringLiteral("1,36 V"));
  d.Button3->click();  // "Ustawienia domyślne": nothing is sent
  EXPECT_TRUE(ops.Calls().empty());
  EXPECT_EQ(d.Sides[1].code->currentText(), QStringLiteral("HDB3"));
  EXPECT_EQ(d.Sides[1].threshold->currentText(), QStringLiteral("0,62 V"));
  SaveScreenshot(&d, "TPriSetup", "defaults");

  d.RInst = 4;
  d.Button1->click();
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"ProgramPriCard(4,\"F04A8000213000F04A8000213000\")",
                                                   "RequestPriCardConfig(4)"}));
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_EQ(d.Wait, 50);
}

TEST_F(PriSetupTest, EachControlSetsItsBits) {
  struct Case {
    const char* name;
    std::function<void(TPriSetup&)> set;
    std::size_t byte;
    std::uint8_t bits;  // beyond the all-clear block
  };
  const Case cases[] = {
      {"code CMI on Rx", [](TPriSetup& p) { p.Sides[0].code->setCurrentIndex(1); }, 0, 0x10},
      {"framing Annex B on Tx", [](TPriSetup& p) { p.Sides[1].framing->setCurrentIndex(3); }, 9, 0xC0},
      {"threshold \"-\" sets bits 6-4", [](TPriSetup& p) { p.Sides[0].threshold->setCurrentIndex(7); }, 5, 0x70},
      {"Extended HDB3 Error Detection", [](TPriSetup& p) { p.Sides[0].boxes[0]->setChecked(true); }, 0, 0x08},
      {"Multiframe Force Resynchronization on Tx", [](TPriSetup& p) { p.Sides[1].boxes[3]->setChecked(true); }, 8, 0x80},
      {"Automatic Loss of Multiframe", [](TPriSetup& p) { p.Sides[0].boxes[9]->setChecked(true); }, 2, 0x01},
      {"Extended CRC4 to Non CRC4 Interworking on Tx", [](TPriSetup& p) { p.Sides[1].boxes[12]->setChecked(true); }, 10, 0x01},
      {"Receive Equalizer On", [](TPriSetup& p) { p.Sides[0].boxes[13]->setChecked(true); }, 4, 0x08},
  };
  const TPriBlock clear = d.BuildBlock();
  EXPECT_EQ(clear, (TPriBlock{0xC0, 0x0A, 0, 0, 0x21, 0, 0, 0xC0, 0x0A, 0, 0, 0x21, 0, 0}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPriSetup p;
    c.set(p);
    TPriBlock want = clear;
    want[c.byte] |= c.bits;
    EXPECT_EQ(p.BuildBlock(), want);
    // Read back into a fresh dialog, the block gives the same controls.
    TPriSetup q;
    q.ShowBlock(want);
    EXPECT_EQ(q.BuildBlock(), want);
  }
}

TEST_F(PriSetupTest, ATypedThresholdKeepsTheLastChosenItem) {
  QComboBox* t = d.Sides[1].threshold;
  t->setCurrentIndex(5);  // "0,32 V"
  t->lineEdit()->clear();
  QTest::keyClicks(t->lineEdit(), QStringLiteral("0,5 V"));
  QTest::keyClick(t->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(t->count(), 8);  // nothing was added to the list
  EXPECT_EQ(d.BuildBlock()[12], 0x50);
}

TEST_F(PriSetupTest, WaitsFiftyTicksForTheConfiguration) {
  d.ShowModal = [](TPriSetup&) { return TPriSetup::kAbort; };
  EXPECT_EQ(d.UstawPri(2), TPriSetup::kAbort);
  EXPECT_EQ(d.RInst, 2);
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_EQ(d.Timer1->interval(), 100);
  d.Timer1->stop();
  for (int i = 0; i < 49; ++i) d.Timer1Timer();
  EXPECT_TRUE(boxes.Shown().empty());
  d.Timer1->start();
  d.Timer1Timer();  // the fiftieth
  EXPECT_FALSE(d.Timer1->isActive());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Błąd odczytu konfiguracji karty."));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(boxes.Shown()[0].flags, 16u);
  EXPECT_EQ(boxes.Shown()[0].timeoutMs, 30000u);

  // The flag set: the controls show the status bytes (all zero here) and the box says so.
  boxes.Clear();
  d.Button3->click();
  SetModulePriConfigFlag(2, 1);
  d.Wait = 50;
  d.Timer1->start();
  d.Timer1Timer();
  EXPECT_FALSE(d.Timer1->isActive());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Konfiguracja karty odczytana."));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(boxes.Shown()[0].flags, 64u);
  EXPECT_EQ(d.Sides[0].code->currentText(), QStringLiteral("NRZ"));
  EXPECT_FALSE(d.Sides[0].boxes[4]->isChecked());
}

}  // namespace
}  // namespace orv
