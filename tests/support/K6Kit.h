#pragma once
// Test pieces for the K6 link: a manual clock, a link core whose sleeps step the manual clock over
// a loop byte link the test feeds and reads, and a reader of the command stream the link sent.
// Header only: used by the link's tests and the simulated unit's tests.
#include <atomic>
#include <chrono>
#include <thread>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/DateTime.h"
#include "k6/UK6Util.h"
#include "tests/peers/K6Sim.h"
#include "tests/support/LoopLink.h"
#include "tests/support/TestSupport.h"

namespace orv::k6test {

// Installs a manual clock for the life of the object; the tick starts at 1,000,000 ms.
struct ClockScope {
  test::ManualClock clock{46000.0 + 1'000'000 / 86400000.0, 1'000'000};
};

// A link core run by the test: its sleeps advance the manual clock.
class SteppedCore final : public TK6CommCore {
 public:
  explicit SteppedCore(test::ManualClock& clock) : clock_(clock) {
    LinkFactory = [this] { return std::make_unique<test::LoopLink>(loop); };
  }
  std::shared_ptr<test::LoopState> loop = std::make_shared<test::LoopState>();
  bool terminated = false;
  // Also sleep this long in real time per sleep, for a peer that answers in real time.
  std::uint32_t realSleepMs = 0;

 protected:
  bool LinkSleep(std::uint32_t ms) override {
    clock_.Advance(ms);
    if (realSleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(realSleepMs));
    return !terminated;
  }
  bool LinkTerminated() const override { return terminated; }

 private:
  test::ManualClock& clock_;
};

// One command as the unit sees it: the stream it is for and the frame.
using SentCommand = peers::K6SimCommand;

// Reads a command stream the server sent as the simulated unit does, with its own reader, not
// the server's decoder: so a framing mistake on the server's side shows.
class CommandParser {
 public:
  explicit CommandParser(const TInstConf& conf) : reader_(Protocols(conf)) {}
  std::vector<SentCommand> Parse(const std::vector<std::uint8_t>& bytes) { return reader_.Feed(bytes); }

 private:
  static std::array<std::uint8_t, 5> Protocols(const TInstConf& conf) {
    std::array<std::uint8_t, 5> p{};
    for (int s = 0; s < kCardSlots; ++s) p[s] = conf.ouSubProt[s];
    return p;
  }
  peers::K6SimCommandReader reader_;
};

}  // namespace orv::k6test
