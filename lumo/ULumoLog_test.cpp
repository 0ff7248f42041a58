#include "lumo/ULumoLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class LumoLogEpisodes : public ::testing::Test {
 protected:
  LumoLogEpisodes() {
    SetLumoLogSink([this](const std::string& s) { lines.push_back(s); });
  }
  ~LumoLogEpisodes() override { SetLumoLogSink({}); }
  test::ManualClock clock;
  std::vector<std::string> lines;
};

TEST_F(LumoLogEpisodes, FirstLineAtOnceThenOneSummaryAMinute) {
  TLumoLogEpisodes e("Odrzucone połączenia");
  EXPECT_TRUE(e.Event("10.0.0.5", "Odrzucono połączenie z 10.0.0.5."));
  for (int i = 0; i < 577; ++i) EXPECT_FALSE(e.Event("10.0.0.5", "Odrzucono połączenie."));
  EXPECT_EQ(lines, std::vector<std::string>{"Odrzucono połączenie z 10.0.0.5."});
  const std::uint64_t due = e.Flush();
  EXPECT_EQ(due, clock.TickMs() + 60000);
  clock.Advance(59999);
  (void)e.Flush();
  EXPECT_EQ(lines.size(), 1u);
  clock.Advance(1);
  (void)e.Flush();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Odrzucone połączenia (10.0.0.5): jeszcze 577 w ciągu ostatniej minuty.");
  // Still going in the next minute: counted again, one more summary.
  clock.Advance(30000);
  (void)e.Event("10.0.0.5", "x");
  clock.Advance(30000);
  (void)e.Flush();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Odrzucone połączenia (10.0.0.5): jeszcze 1 w ciągu ostatniej minuty.");
  // A quiet minute ends the episode without a line; the next event opens a new one.
  clock.Advance(60000);
  EXPECT_EQ(e.Flush(), 0u);
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_TRUE(e.Event("10.0.0.5", "again"));
  EXPECT_EQ(lines.back(), "again");
}

TEST_F(LumoLogEpisodes, PeersAreCountedApartAndTheTableIsBounded) {
  TLumoLogEpisodes e("Nieudane logowania do centrali");
  EXPECT_TRUE(e.Event("a", "first a"));
  EXPECT_TRUE(e.Event("b", "first b"));
  EXPECT_FALSE(e.Event("a", "again a"));
  for (std::size_t i = 2; i < TLumoLogEpisodes::kMaxPeers; ++i)
    EXPECT_TRUE(e.Event("p" + std::to_string(i), "p"));
  // Past the bound, new peers share one entry: one line for all of them.
  EXPECT_TRUE(e.Event("late1", "first late"));
  EXPECT_FALSE(e.Event("late2", "second late"));
  const std::size_t logged = lines.size();
  e.Flush(true);
  EXPECT_EQ(lines.size(), logged + 2);  // a's 1 and the shared entry's 1
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Nieudane logowania do centrali (a): jeszcze 1."),
            lines.end());
  EXPECT_EQ(e.Flush(), 0u);
}

}  // namespace
}  // namespace orv
