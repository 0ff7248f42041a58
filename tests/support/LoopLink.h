#pragma once
// A byte link whose other end is in the test: what the code under test writes is kept (and given
// to a peer function, whose answer comes back to be read, after a delay on the process clock when
// one is set), and what the test feeds is read. Waits go through LinkWait, so with a manual clock
// hook a time-out is a step of the clock. The state outlives the link object, which the code under
// test owns and may throw away.
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "platform/ByteLink.h"

namespace orv::test {

struct LoopState {
  std::mutex m;
  bool openOk = true;
  bool failWrite = false;
  bool failRead = false;
  int opens = 0;
  int closes = 0;
  std::vector<std::uint8_t> sent;
  std::deque<std::uint8_t> incoming;
  // The other end: given what was written, gives what it answers at once.
  std::function<std::vector<std::uint8_t>(const std::uint8_t*, std::size_t)> peer;
  // What the other end sends unasked, asked for whenever the link looks for bytes.
  std::function<std::vector<std::uint8_t>()> unasked;
  // How long the peer's answers take (ms of the process clock).
  std::function<std::uint32_t()> delayMs;
  // The modem status lines of the other end; none: the link has no lines.
  std::function<std::uint32_t()> lines;
  // Answers on their way: the tick at which they arrive.
  std::deque<std::pair<std::uint64_t, std::vector<std::uint8_t>>> later;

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

class LoopLink final : public TByteLink {
 public:
  explicit LoopLink(std::shared_ptr<LoopState> s) : s_(std::move(s)) {}
  bool Open() override {
    std::lock_guard l(s_->m);
    ++s_->opens;
    open_ = s_->openOk;
    return open_;
  }
  void Close() override {
    std::lock_guard l(s_->m);
    if (open_) ++s_->closes;
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  long Write(const std::uint8_t* data, std::size_t len) override {
    std::lock_guard l(s_->m);
    if (!open_) return -ENOTCONN;
    if (s_->failWrite) return -EIO;
    s_->sent.insert(s_->sent.end(), data, data + len);
    if (s_->peer) {
      std::vector<std::uint8_t> answer = s_->peer(data, len);
      const std::uint32_t delay = s_->delayMs ? s_->delayMs() : 0;
      if (!answer.empty()) s_->later.emplace_back(TickMs() + delay, std::move(answer));
    }
    return static_cast<long>(len);
  }
  long Waiting() override {
    std::lock_guard l(s_->m);
    if (!open_) return -ENOTCONN;
    if (s_->failRead) return -EIO;
    Arrive();
    return static_cast<long>(s_->incoming.size());
  }
  long Read(std::uint8_t* data, std::size_t len) override {
    std::lock_guard l(s_->m);
    if (!open_) return -ENOTCONN;
    if (s_->failRead) return -EIO;
    Arrive();
    std::size_t n = 0;
    while (n < len && !s_->incoming.empty()) {
      data[n++] = s_->incoming.front();
      s_->incoming.pop_front();
    }
    return static_cast<long>(n);
  }
  int WaitReadable(std::uint32_t ms) override {
    std::uint64_t due = 0;
    {
      std::lock_guard l(s_->m);
      if (!open_) return -ENOTCONN;
      Arrive();
      if (!s_->incoming.empty()) return 1;
      if (!s_->later.empty()) due = s_->later.front().first;
    }
    const std::uint64_t now = TickMs();
    if (due != 0 && due - now <= ms) {
      (void)LinkWait(-1, static_cast<std::uint32_t>(due - now));
      return 1;
    }
    (void)LinkWait(-1, ms);
    return 0;
  }
  int ModemLines(std::uint32_t& lines) override {
    std::lock_guard l(s_->m);
    lines = 0;
    if (!s_->lines) return -ENOTTY;
    lines = s_->lines();
    return 0;
  }

 private:
  // Moves the answers whose time has come, and what the peer sends unasked, to the incoming.
  void Arrive() {
    const std::uint64_t now = TickMs();
    while (!s_->later.empty() && s_->later.front().first <= now) {
      const auto& b = s_->later.front().second;
      s_->incoming.insert(s_->incoming.end(), b.begin(), b.end());
      s_->later.pop_front();
    }
    if (s_->unasked) {
      const std::vector<std::uint8_t> b = s_->unasked();
      s_->incoming.insert(s_->incoming.end(), b.begin(), b.end());
    }
  }

  std::shared_ptr<LoopState> s_;
  bool open_ = false;
};

}  // namespace orv::test
