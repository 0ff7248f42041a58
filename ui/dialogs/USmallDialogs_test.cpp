// The small dialogs: the copy of channel settings on the real recording settings, the prompt
// choice and the USB card texts.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <vector>

#include "core/URecordingSettings.h"
#include "ui/dialogs/UCopy1.h"
#include "ui/dialogs/USetUsb.h"
#include "ui/dialogs/UWavSel.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

// The recording settings block saved and put back.
class CopyTest : public ::testing::Test {
 protected:
  CopyTest() : saved_(kRecordingSettingsSize) { ReadRecordingSettings(saved_.data()); }
  ~CopyTest() override { WriteRecordingSettings(saved_.data()); }
  std::vector<char> saved_;
};

TEST_F(CopyTest, CountsUpFromTheSourceSkippingIt) {
  for (std::uint16_t c = 1; c <= 9; ++c) {
    SetChannelNumber(c, "x");
    SetChannelTriggerLevel(c, 1);
    SetChannelCtiLine(c, "");
  }
  SetChannelNumber(5, "100");
  SetChannelTriggerLevel(5, 42);
  SetChannelCtiLine(5, "L7");
  SetChannelK5Line(5, 254);
  TCopy1 d;
  d.Label2->setText(QStringLiteral("5"));
  d.Edit2->setText(QStringLiteral("8"));
  d.CheckBox6->setChecked(true);
  d.CheckBox22->setChecked(true);
  d.CheckBox2->setChecked(true);
  d.CheckBox12->setChecked(true);  // copied as it is
  d.CheckBox10->setChecked(true);
  d.CheckBox21->setChecked(true);  // 254 + k: only the first fits a byte
  SaveScreenshot(&d, "TCopy1", "range");
  EXPECT_EQ(d.CopyChannelSettings(5), 7);
  const char* const want[] = {"101", "102", "103", "104", "100", "105", "106", "107", "x"};
  for (std::uint16_t c = 1; c <= 9; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(GetChannelNumber(c), want[c - 1]);
    EXPECT_EQ(GetChannelTriggerLevel(c), c <= 8 ? 42 : 1);
    EXPECT_EQ(GetChannelCtiLine(c), c <= 8 ? "L7" : "");
  }
  EXPECT_EQ(GetChannelK5Line(1), 255);
  EXPECT_EQ(GetChannelK5Line(2), 0);  // 256 does not fit: left as it was
}

TEST_F(CopyTest, CountUpPadsToTheSourceLengthAndNeverCuts) {
  EXPECT_EQ(TCopy1::CountUp("099", 1), "100");
  EXPECT_EQ(TCopy1::CountUp("9", 2), "11");
  EXPECT_EQ(TCopy1::CountUp("0007", 3), "0010");
  EXPECT_EQ(TCopy1::CountUp("", 1), "1");
}

TEST_F(CopyTest, ARangeOutsideTheChannelsOrBackwardsCopiesNothingOutside) {
  SetChannelTriggerLevel(3, 9);
  SetChannelTriggerLevel(256, 1);
  SetChannelTriggerLevel(1, 1);
  TCopy1 d;
  d.CheckBox2->setChecked(true);
  d.Edit1->setText(QStringLiteral("9"));
  d.Edit2->setText(QStringLiteral("2"));
  EXPECT_EQ(d.CopyChannelSettings(3), 0);
  d.Edit1->setText(QStringLiteral("0"));
  d.Edit2->setText(QStringLiteral("999"));
  EXPECT_EQ(d.CopyChannelSettings(3), 255);
  EXPECT_EQ(GetChannelTriggerLevel(1), 9);
  EXPECT_EQ(GetChannelTriggerLevel(256), 9);
  EXPECT_EQ(d.CopyChannelSettings(0), 0);
  // The arrows step within their limits; a typed value is kept as typed.
  d.Edit1->setText(QStringLiteral("128"));
  d.UpDown1->findChildren<QToolButton*>()[0]->click();
  EXPECT_EQ(d.Edit1->text(), QStringLiteral("128"));
  d.UpDown2->findChildren<QToolButton*>()[1]->click();
  EXPECT_EQ(d.Edit2->text(), QStringLiteral("256"));
}

TEST(WavSel, ADoubleClickClosesWithTheChosenIndex) {
  {
    TWavSel d;
    EXPECT_EQ(d.WaveIndex, -1);
    d.show();
    QTest::mouseDClick(d.ListBox1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    SpinEvents();
    EXPECT_EQ(d.result(), TWavSel::kOk);
    EXPECT_EQ(d.WaveIndex, -1);  // an empty list: nothing chosen
  }
  TWavSel d;
  d.ListBox1->addItems({QStringLiteral("powitanie"), QStringLiteral("muzyka"), QStringLiteral("zajety")});
  d.show();
  SaveScreenshot(&d, "TWavSel", "prompts");
  const QRect second = d.ListBox1->visualItemRect(d.ListBox1->item(1));
  QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(d.ListBox1->viewport(), Qt::LeftButton, {}, second.center());
  SpinEvents();
  EXPECT_EQ(d.result(), TWavSel::kOk);
  EXPECT_EQ(d.WaveIndex, 1);
  TWavSel closed;
  closed.show();
  closed.reject();
  EXPECT_EQ(closed.result(), TWavSel::kCancel);
}

TEST(SetUsb, TheFourTextsArePaddedToEightAndJoined) {
  TSetUsb d;
  EXPECT_GE(d.width(), 167);  // the design's size, or larger where the font needs it
  EXPECT_GE(d.height(), 124);
  d.Edit1->setText(QStringLiteral("12"));
  d.Edit2->setText(QStringLiteral("AB"));
  d.Edit4->setText(QStringLiteral("X"));
  const std::string t = d.CardText();
  EXPECT_EQ(t, "12      AB              X       ");
  EXPECT_EQ(t.size(), 32u);
  d.Edit3->setText(QStringLiteral("DlugiOpis10"));  // longer texts are not cut
  EXPECT_EQ(d.CardText(), "12      AB      DlugiOpis10X       ");
  SaveScreenshot(&d, "TSetUsb", "texts");
}

}  // namespace
}  // namespace orv
