#pragma once
// Test pieces for the K6 link: a manual clock, a loop byte link the test feeds and reads, a link
// core whose sleeps step the manual clock, and a parser of the command stream the link sent.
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
#include "tests/support/TestSupport.h"

namespace orv::k6test {

// Installs a manual clock for the life of the object; the tick starts at 1,000,000 ms.
struct ClockScope {
  test::ManualClock clock{46000.0 + 1'000'000 / 86400000.0, 1'000'000};
};

// What the loop link shares with the test after the core took the link object.
struct LoopState {
  std::mutex m;
  bool openOk = true;
  bool failWrite = false;
  bool failRead = false;
  int opens = 0;
  int closes = 0;
  std::vector<std::uint8_t> sent;
  std::deque<std::uint8_t> incoming;

  void Feed(const std::vector<std::uint8_t>& b) {
    std::lock_guard l(m);
    incoming.insert(incoming.end(), b.begin(), b.end());
  }
  std::vector<std::uint8_t> TakeSent() {
    std::lock_guard l(m);
    auto out = std::move(sent);
    sent.clear();
    return out;
  }
};

class LoopLink final : public TK6ByteLink {
 public:
  explicit LoopLink(std::shared_ptr<LoopState> s) : s_(std::move(s)) {}
  bool Open() override {
    std::lock_guard l(s_->m);
    ++s_->opens;
    return s_->openOk;
  }
  void Close() override {
    std::lock_guard l(s_->m);
    ++s_->closes;
  }
  long Write(const std::uint8_t* data, std::size_t len) override {
    std::lock_guard l(s_->m);
    if (s_->failWrite) return -5;
    s_->sent.insert(s_->sent.end(), data, data + len);
    return static_cast<long>(len);
  }
  long Waiting() override {
    std::lock_guard l(s_->m);
    if (s_->failRead) return -5;
    return static_cast<long>(s_->incoming.size());
  }
  long Read(std::uint8_t* data, std::size_t len) override {
    std::lock_guard l(s_->m);
    std::size_t n = 0;
    while (n < len && !s_->incoming.empty()) {
      data[n++] = s_->incoming.front();
      s_->incoming.pop_front();
    }
    return static_cast<long>(n);
  }

 private:
  std::shared_ptr<LoopState> s_;
};

// A link core run by the test: its sleeps advance the manual clock.
class SteppedCore final : public TK6CommCore {
 public:
  explicit SteppedCore(test::ManualClock& clock) : clock_(clock) {
    LinkFactory = [this] { return std::make_unique<LoopLink>(loop); };
  }
  std::shared_ptr<LoopState> loop = std::make_shared<LoopState>();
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
struct SentCommand {
  std::uint8_t stream, rozk, chan;
  std::vector<std::uint8_t> data;
};

// Splits a command stream the server sent into commands: main-stream frames are for the system
// (stream 5), envelopes carry card commands in protocol 0 or 8.
class CommandParser final : public TK6ReplySink {
 public:
  explicit CommandParser(const TInstConf& conf) : dec_(*this) {
    TInstConf c = conf;
    for (int s = 0; s < kCardSlots; ++s) c.roSubProt[s] = conf.ouSubProt[s] == 8 ? 8 : 0;
    dec_.SetLayout(c);
    dec_.ResetProtocols();
  }
  std::vector<SentCommand> Parse(const std::vector<std::uint8_t>& bytes) {
    out_.clear();
    dec_.DecodeMain(bytes.data(), bytes.size());
    return out_;
  }
  void DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) override {
    out_.push_back({b ? c : std::uint8_t(5), d.roRozk, d.roChan,
                    std::vector<std::uint8_t>(d.roData, d.roData + d.roCount)});
  }
  void AudioBlock(std::uint8_t, const std::uint8_t*) override {}

 private:
  TK6StreamDecoder dec_;
  std::vector<SentCommand> out_;
};

}  // namespace orv::k6test
