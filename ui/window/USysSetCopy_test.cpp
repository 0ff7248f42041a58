// Copying channel settings in the channel tree: the "Kopiuj" dialog with its range and "+1"
// numbering, and a channel node dropped onto another, on the real settings block.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "core/URecordingSettings.h"
#include "tests/support/QtTestKit.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UCopy1.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

class SysSetCopyTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(0);
  }
  // Opens the channel tree at channel c and clicks its node, as the operator does before "Kopiuj".
  void ClickChannel(int c) {
    form->ScrollBar1->setValue(std::min(c - 1, 240));
    form->SpeedButton1Click(c - form->ScrollBar1->value());
    form->TreeView1->setCurrentIndex(form->ChannelTreeModel->IndexOf(ChannelNodeIndex(c)));
    form->TreeView1Click();
  }
  // Presses "Kopiuj" and fills the dialog: range, the checked boxes, then OK or Anuluj.
  void Copy(const char* from, const char* to, std::vector<const char*> checked, bool ok = true,
            const char* screenshot = nullptr) {
    OnModal([=, this](QDialog* d) {
      auto* dialog = qobject_cast<TCopy1*>(d);
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->setText(QString::fromLatin1(from));
      dialog->Edit2->setText(QString::fromLatin1(to));
      for (const char* name : checked) dialog->findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
      shownSource = dialog->Label2->text();
      if (screenshot != nullptr) SaveScreenshot(dialog, "TCopy1", QString::fromLatin1(screenshot));
      (ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
    });
    form->Kopiuj->click();
  }
  QString shownSource;
};

TEST_F(SysSetCopyTest, TheDialogCopiesTheCheckedSettingsToTheRangeWithoutTheSource) {
  SetChannelNumber(1, "200");
  SetChannelCtiLine(1, "0100");
  SetChannelK5Line(1, 7);
  SetChannelTriggerLevel(1, 33);
  SetChannelHoldLevel(1, 44);
  ClickChannel(1);
  EXPECT_TRUE(form->Kopiuj->isVisible());
  Copy("1", "3", {"CheckBox2", "CheckBox6", "CheckBox22", "CheckBox10", "CheckBox21", "CheckBox12", "CheckBox23"},
       true, "channel-1-to-3");
  EXPECT_EQ(shownSource, QStringLiteral("1"));
  // The source itself is skipped; the "+1" count goes with each channel written.
  EXPECT_EQ(GetChannelNumber(1), "200");
  EXPECT_EQ(GetChannelNumber(2), "201");
  EXPECT_EQ(GetChannelNumber(3), "202");
  EXPECT_EQ(GetChannelNumber(4), "");
  EXPECT_EQ(GetChannelCtiLine(2), "0101");
  EXPECT_EQ(GetChannelCtiLine(3), "0102");
  EXPECT_EQ(GetChannelK5Line(2), 8);
  EXPECT_EQ(GetChannelK5Line(3), 9);
  EXPECT_EQ(GetChannelTriggerLevel(3), 33);
  EXPECT_EQ(GetChannelHoldLevel(3), 0) << "not checked";
  // The tree shows the copies, and the apply is scheduled.
  EXPECT_EQ(form->ChannelTreeModel->Text(ChannelItemIndex(3, 1)), Qs(ChannelItemText(3, 1)));
  bool shown = false;
  for (int k = 1; k <= kChannelItems; ++k)
    shown = shown || form->ChannelTreeModel->Text(ChannelItemIndex(3, k)).contains(QStringLiteral("202"));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
}

TEST_F(SysSetCopyTest, RangesAndNumbering) {
  struct Case {
    const char* name;
    int source;
    const char* number;
    const char* from;
    const char* to;
    bool plusOne;
    std::vector<std::pair<int, std::string>> expect;  // channel, its number afterwards
  } cases[] = {
      {"as it is", 5, "200", "4", "6", false, {{4, "200"}, {5, "200"}, {6, "200"}, {7, ""}}},
      {"zero-padded", 1, "0100", "2", "3", true, {{2, "0101"}, {3, "0102"}}},
      {"never cut", 1, "99", "2", "3", true, {{2, "100"}, {3, "101"}}},
      {"above 256 skipped", 250, "7", "254", "300", true, {{254, "8"}, {255, "9"}, {256, "10"}}},
      {"backwards: nothing", 1, "200", "10", "5", false, {{5, ""}, {7, ""}, {10, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBlocks::Zero();
    form->Timer5->stop();
    form->Zastosuj->setEnabled(false);
    SetChannelNumber(static_cast<std::uint16_t>(c.source), c.number);
    ClickChannel(c.source);
    Copy(c.from, c.to, c.plusOne ? std::vector<const char*>{"CheckBox6", "CheckBox22"}
                                 : std::vector<const char*>{"CheckBox6"});
    for (const auto& [channel, number] : c.expect)
      EXPECT_EQ(GetChannelNumber(static_cast<std::uint16_t>(channel)), number) << channel;
    // Even a range that copies nothing ends in the apply.
    EXPECT_TRUE(form->Zastosuj->isEnabled());
  }
}

TEST_F(SysSetCopyTest, AnulujCopiesNothingAndSchedulesNothing) {
  SetChannelNumber(1, "200");
  ClickChannel(1);
  Copy("1", "256", {"CheckBox6"}, false);
  for (std::uint16_t c = 2; c <= 256; ++c) ASSERT_EQ(GetChannelNumber(c), "") << c;
  EXPECT_FALSE(form->Zastosuj->isEnabled());
  EXPECT_FALSE(form->Timer5->isActive());
}

// The channel tree's drag: only channel nodes move, and a drop copies all thirty settings but the
// VLANs between two different channels of 1-128.
class SysSetDragTest : public SysSetCopyTest {
 protected:
  static void FillChannel(std::uint16_t c) {
    SetChannelControlMode(c, 3);
    SetChannelSilenceOff(c, 4);
    SetChannelTriggerLevel(c, 5);
    SetChannelHoldLevel(c, 6);
    SetChannelPabxPairing(c, 7);
    SetChannelNumber(c, "5001");
    SetChannelMinCallTime(c, 8);
    SetChannelDelayTime(c, 9);
    SetChannelTransferTestTime(c, 10);
    SetChannelK5Line(c, 11);
    SetChannelIsdnVoipData(c, 1);
    SetChannelCompression(c, 2);
    SetChannelDynamicCompression(c, 1);
    SetChannelCtiLine(c, "L12");
    SetChannelAnalogClip(c, 1);
    SetChannelDspFunctions(c, 13);
    SetChannelVoipProtocol(c, 2);
    const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6}, ip4[4] = {10, 0, 0, 9};
    std::uint8_t ip6[16];
    for (int i = 0; i < 16; ++i) ip6[i] = static_cast<std::uint8_t>(0xF0 + i);
    EXPECT_TRUE(WriteChannelVoipCtlMac(mac, c));
    EXPECT_TRUE(WriteChannelVoipCtlIp4(ip4, c));
    EXPECT_TRUE(WriteChannelVoipCtlIp6(ip6, c));
    SetChannelVoipCtlCheck(c, 1);
    SetChannelVoipCtlPort1(c, 5060);
    SetChannelVoipCtlPort2(c, 5061);
    SetChannelVoipCtlTransport(c, 2);
    EXPECT_TRUE(WriteChannelVoipAudioMac(mac, c));
    EXPECT_TRUE(WriteChannelVoipAudioIp4(ip4, c));
    EXPECT_TRUE(WriteChannelVoipAudioIp6(ip6, c));
    SetChannelVoipAudioCheck(c, 1);
    SetChannelVoipAudioTransport(c, 1);
    SetChannelVoipId(c, "sip:5001@pbx");
    SetChannelVoipCtlVlan(c, 100);
    SetChannelVoipAudioVlan(c, 200);
  }
  // Everything the drag copies, as one comparable text.
  static std::string Copied(std::uint16_t c) {
    std::string s;
    for (int v : std::initializer_list<int>{GetChannelControlMode(c), GetChannelSilenceOff(c), GetChannelTriggerLevel(c), GetChannelHoldLevel(c),
                  GetChannelPabxPairing(c), GetChannelMinCallTime(c), GetChannelDelayTime(c),
                  GetChannelTransferTestTime(c), GetChannelK5Line(c), GetChannelIsdnVoipData(c),
                  GetChannelCompression(c), GetChannelDynamicCompression(c), GetChannelAnalogClip(c),
                  GetChannelDspFunctions(c), GetChannelVoipProtocol(c), GetChannelVoipCtlCheck(c),
                  static_cast<int>(GetChannelVoipCtlPort1(c)), static_cast<int>(GetChannelVoipCtlPort2(c)),
                  GetChannelVoipCtlTransport(c), GetChannelVoipAudioCheck(c), GetChannelVoipAudioTransport(c)})
      s += std::to_string(v) + ",";
    s += GetChannelNumber(c) + "," + GetChannelCtiLine(c) + "," + GetChannelVoipId(c);
    std::uint8_t b[16];
    for (auto read : {ReadChannelVoipCtlMac, ReadChannelVoipCtlIp4, ReadChannelVoipCtlIp6, ReadChannelVoipAudioMac,
                      ReadChannelVoipAudioIp4, ReadChannelVoipAudioIp6}) {
      std::fill(std::begin(b), std::end(b), 0);
      (void)read(c, b);
      for (std::uint8_t x : b) s += "," + std::to_string(x);
    }
    return s;
  }
  // Drops the node `dragged` onto the node `target` through the tree's viewport, as a drag ends.
  bool Drop(int dragged, int target) {
    const QModelIndex at = form->ChannelTreeModel->IndexOf(target);
    form->TreeView1->scrollTo(at);
    const QPoint p = form->TreeView1->visualRect(at).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-orvanta-channel-node"), QByteArray::number(dragged));
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->TreeView1->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->TreeView1->viewport(), &drop);
    return drop.isAccepted();
  }
};

TEST_F(SysSetDragTest, ADropCopiesEverySettingButTheVlansAndSchedulesTheApply) {
  FillChannel(5);
  const std::string before7 = Copied(7);
  ClickChannel(7);
  EXPECT_TRUE(Drop(ChannelNodeIndex(5), ChannelNodeIndex(7)));
  EXPECT_NE(Copied(7), before7);
  EXPECT_EQ(Copied(7), Copied(5));
  EXPECT_EQ(GetChannelVoipCtlVlan(7), 0);
  EXPECT_EQ(GetChannelVoipAudioVlan(7), 0);
  EXPECT_EQ(form->ChannelTreeModel->Text(ChannelItemIndex(7, 2)), Qs(ChannelItemText(7, 2)));
  EXPECT_TRUE(form->Zastosuj->isEnabled());
  EXPECT_TRUE(form->Timer5->isActive());
  SaveScreenshot(form.get(), "TSysSet", "channel-tree-after-drag");
}

TEST_F(SysSetDragTest, DropsThatCopyNothing) {
  struct Case {
    const char* name;
    int dragged, target;
  } cases[] = {
      {"130 onto 5", ChannelNodeIndex(130), ChannelNodeIndex(5)},
      {"5 onto 130", ChannelNodeIndex(5), ChannelNodeIndex(130)},
      {"5 onto its own item", ChannelNodeIndex(5), ChannelItemIndex(5, 3)},
      {"5 onto an item of 7", ChannelNodeIndex(5), ChannelItemIndex(7, 3)},
      {"5 onto itself", ChannelNodeIndex(5), ChannelNodeIndex(5)},
  };
  FillChannel(5);
  FillChannel(130);
  const std::string empty = Copied(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickChannel(c.target / kChannelNodeStride + 1);
    (void)Drop(c.dragged, c.target);
    EXPECT_EQ(Copied(7), empty);
    EXPECT_EQ(GetChannelNumber(5), "5001");
    EXPECT_EQ(GetChannelVoipCtlVlan(130), 100);
    EXPECT_FALSE(form->Zastosuj->isEnabled());
  }
  // Items are not dragged at all; channels 127 and 128 are.
  EXPECT_FALSE(form->TreeView1DragOver(ChannelItemIndex(5, 1)));
  EXPECT_TRUE(form->TreeView1DragOver(ChannelNodeIndex(130)));
  EXPECT_FALSE(Drop(ChannelItemIndex(5, 1), ChannelNodeIndex(7)));
  FillChannel(128);
  form->TreeView1EndDrag(ChannelNodeIndex(128), ChannelNodeIndex(127));
  EXPECT_EQ(Copied(127), Copied(128));
  EXPECT_TRUE(form->Zastosuj->isEnabled());
}

}  // namespace
}  // namespace orv
