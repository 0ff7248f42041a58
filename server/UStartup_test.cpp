// The first start-up step leaves every process-wide table at its first values.
#include "server/UStartup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/UMonitorQueues.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k6/UK6Globals.h"

namespace orv {
namespace {

TEST(InitGlobalState, TablesStartAtTheirFirstValues) {
  const auto cwd = std::filesystem::current_path();
  SetK6ReconfigFlag(3, true);
  InitGlobalState();
  std::filesystem::current_path(cwd);

  EXPECT_FALSE(GetDataFolder().empty());
  EXPECT_EQ(GetDataFolder().back(), '/');
  EXPECT_EQ(GetSystemStopped(), 1);
  EXPECT_EQ(GetK5LinkState(), -4);
  EXPECT_EQ(GetChannelPhoneModel(256), 255);
  EXPECT_EQ(GetEngineVersionText(EngineText::K6), "Engine V3.1");
  EXPECT_EQ(GetScriptLanguageVersion(), 0x23);

  for (int m = 1; m <= 8; ++m) EXPECT_FALSE(GetK6ReconfigFlag(m)) << m;
  for (int c : {1, 128, 256}) {
    SCOPED_TRACE(c);
    const TK6AudioChannelState a = GetK6AudioChannelState(c);
    EXPECT_EQ(a.Counter, 0u);
    EXPECT_EQ(a.Flags, 0u);
    EXPECT_EQ(a.Limit, 80000u);
    EXPECT_EQ(a.Value, 120);
    EXPECT_EQ(a.Time, 0.0);
    EXPECT_FLOAT_EQ(a.Tone.Level1, 0.1f);
    EXPECT_FLOAT_EQ(a.Tone.Level2, 0.2f);
    EXPECT_FLOAT_EQ(a.Tone.Window, 3000.0f);
    EXPECT_FLOAT_EQ(a.Tone.Limit, 1000000.0f);
    EXPECT_EQ(a.Tone.Count, 2);
  }

  EXPECT_EQ(SipMonitorQueue().DataSize(), 32768u);
  EXPECT_EQ(SipMonitorQueue().Size(), 128u);
  EXPECT_EQ(RtpMonitorQueue().DataSize(), 32768u);
  EXPECT_EQ(RtpMonitorQueue().Size(), 128u);
  EXPECT_EQ(LanMonitorQueue().DataSize(), 65536u);
  EXPECT_EQ(LanMonitorQueue().Size(), 256u);
}

}  // namespace
}  // namespace orv
