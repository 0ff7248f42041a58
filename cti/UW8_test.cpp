// The W8 thread object: its running flag over the thread's life, and the layout of the table the
// engine keeps of each channel's CTI connection.
#include "cti/UW8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orv {
namespace {

TEST(W8Thread, RunningFlagSpansTheThreadsLife) {
  ASSERT_EQ(GetW8Running(), 0);
  {
    TW8 w8;
    ASSERT_TRUE(w8.Start());
    for (int i = 0; i < 2000 && (GetW8Running() == 0 || w8.Tid() == 0); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(GetW8Running(), 1);
    EXPECT_NE(w8.Tid(), 0);
    w8.Terminate();
    EXPECT_TRUE(w8.WaitFor(5000)) << "a stop is seen within one pass";
    EXPECT_EQ(GetW8Running(), 0);
  }
  TW8 neverStarted;  // freed without running: nothing to wait for
}

TEST(W8Thread, ConnectionTableLayout) {
  TTapiInfoEx ex{};
  ex.TapiStationsEx[255].ConnId = -5;
  ex.TapiStationsEx[255].Calls = 3;
  const auto* b = reinterpret_cast<const std::uint8_t*>(&ex);
  EXPECT_EQ(b[255 * 5], 0xFB);
  EXPECT_EQ(b[255 * 5 + 3], 0xFF);
  EXPECT_EQ(b[255 * 5 + 4], 3);
}

}  // namespace
}  // namespace orv
