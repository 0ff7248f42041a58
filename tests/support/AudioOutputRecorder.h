#pragma once
// A sound output that keeps what it is given, for tests of local listening: every write in order,
// and a switch that makes it report that the last second still plays.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/AudioOutput.h"

namespace orv::test {

class AudioOutputRecorder final : public TAudioOutput {
 public:
  bool Write(const std::uint8_t* data, std::uint32_t len) override {
    std::lock_guard l(m_);
    writes_.emplace_back(data, data + len);
    return true;
  }
  bool Busy() const override { return busy.load(); }

  std::vector<std::vector<std::uint8_t>> Writes() const {
    std::lock_guard l(m_);
    return writes_;
  }
  // Every byte written, in order.
  std::vector<std::uint8_t> All() const {
    std::lock_guard l(m_);
    std::vector<std::uint8_t> out;
    for (const auto& w : writes_) out.insert(out.end(), w.begin(), w.end());
    return out;
  }
  std::atomic<bool> busy{false};

 private:
  mutable std::mutex m_;
  std::vector<std::vector<std::uint8_t>> writes_;
};

}  // namespace orv::test
