#include "core/URecordingControl.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

class RecordingControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearRecordingControl(); }
  void TearDown() override { ClearRecordingControl(); }
};

TEST_F(RecordingControlTest, ChannelValuesAndTheirRange) {
  for (std::uint16_t ch : {1, 128, 256}) {
    SetChannelRecording(ch, 1);
    SetRecIdleDeadline(ch, 0xFFFFFFF0u + ch);
    SetChannelRingDeadline(ch, 0xFFFFFF00u + ch);
    SetCallReleaseTime(ch, 45000.5 + ch);
    EXPECT_EQ(GetChannelRecording(ch), 1);
    EXPECT_EQ(GetRecIdleDeadline(ch), 0xFFFFFFF0u + ch);
    EXPECT_EQ(GetChannelRingDeadline(ch), 0xFFFFFF00u + ch);
    EXPECT_DOUBLE_EQ(GetCallReleaseTime(ch), 45000.5 + ch);
  }
  for (std::uint16_t ch : {0, 257, 65535}) {
    SetChannelRecording(ch, 1);
    SetRecIdleDeadline(ch, 5);
    SetChannelRingDeadline(ch, 5);
    SetCallReleaseTime(ch, 1.0);
    EXPECT_EQ(GetChannelRecording(ch), 0);
    EXPECT_EQ(GetRecIdleDeadline(ch), 0u);
    EXPECT_EQ(GetChannelRingDeadline(ch), 0u);
    EXPECT_DOUBLE_EQ(GetCallReleaseTime(ch), 0.0);
  }
  EXPECT_EQ(GetChannelRecording(2), 0) << "neighbours untouched";
  ClearRecordingControl();
  EXPECT_EQ(GetChannelRecording(128), 0);
  EXPECT_EQ(GetChannelRingDeadline(1), 0u);
  EXPECT_DOUBLE_EQ(GetCallReleaseTime(256), 0.0);
}

TEST_F(RecordingControlTest, HoldMarksOfModuleChannels) {
  SetModuleChannelHoldUntil(8, 32, 45001.25);
  SetModuleChannelHoldValue(8, 32, 2);
  IncModuleChannelHoldFlag(8, 32);
  IncModuleChannelHoldFlag(8, 32);
  EXPECT_DOUBLE_EQ(GetModuleChannelHoldUntil(8, 32), 45001.25);
  EXPECT_EQ(GetModuleChannelHoldValue(8, 32), 2);
  EXPECT_EQ(GetModuleChannelHoldFlag(8, 32), 2);
  EXPECT_EQ(GetModuleChannelHoldValue(8, 31), 0);
  EXPECT_EQ(GetModuleChannelHoldValue(7, 32), 0);
  struct Out {
    std::uint8_t module, channel;
  };
  for (const Out o : {Out{0, 1}, Out{9, 1}, Out{1, 0}, Out{1, 33}}) {
    SetModuleChannelHoldUntil(o.module, o.channel, 1.0);
    SetModuleChannelHoldValue(o.module, o.channel, 1);
    IncModuleChannelHoldFlag(o.module, o.channel);
    EXPECT_DOUBLE_EQ(GetModuleChannelHoldUntil(o.module, o.channel), 0.0);
    EXPECT_EQ(GetModuleChannelHoldValue(o.module, o.channel), 0);
    EXPECT_EQ(GetModuleChannelHoldFlag(o.module, o.channel), 0);
  }
}

}  // namespace
}  // namespace orv
