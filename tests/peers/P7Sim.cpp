#include "tests/peers/P7Sim.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/DeviceIo.h"

namespace orv::peers {

namespace {
constexpr char kDriverName[] = "\\\\.\\Quelda_2";
constexpr std::uint32_t kIoctl = 0x808;
}  // namespace

std::vector<std::uint8_t> P7SimModule::Frame(std::uint16_t address, std::uint8_t line,
                                             std::uint8_t command, std::uint8_t p1,
                                             std::uint8_t p2) {
  std::vector<std::uint8_t> f = {0xD5,
                                 static_cast<std::uint8_t>((address >> 4) & 0xFF),
                                 static_cast<std::uint8_t>(((address & 0x0F) << 4) | (line & 0x0F)),
                                 command,
                                 p1,
                                 p2};
  unsigned sum = 0x55;
  for (const std::uint8_t o : f) sum = ((sum + o) % 256) / 2;
  f.push_back(static_cast<std::uint8_t>(sum));
  return f;
}

std::vector<std::uint8_t> P7SimModule::Info(std::uint8_t status, std::uint8_t ports) const {
  return Frame(address_, 0, 'T', status, ports);
}

std::vector<std::uint8_t> P7SimModule::Line(std::uint8_t line, char command) const {
  return Frame(address_, line, static_cast<std::uint8_t>(command), 0, 0);
}

struct P7Sim::State {
  mutable std::mutex m;
  std::deque<std::uint8_t> queue;
  bool failing = false;
  bool silent = false;
  std::size_t chunk = 8;
  int garble = 0;
  std::size_t cut = 0;
  int opens = 0;
  int requests = 0;
};

namespace {

class Driver final : public IDevice {
 public:
  explicit Driver(std::shared_ptr<P7Sim::State> s) : s_(std::move(s)) {}
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    std::lock_guard l(s_->m);
    ++s_->requests;
    if (s_->failing || code != kIoctl || inLen != 5 || in[0] != 6 || outLen < 9) return false;
    if (s_->silent) return true;
    std::uint8_t reply[9] = {};
    if (s_->garble > 0) {
      --s_->garble;
      reply[0] = 0x0B;
      std::memcpy(out, reply, 9);
      returned = 9;
      return true;
    }
    const std::size_t n = std::min(s_->chunk, s_->queue.size());
    reply[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      reply[1 + i] = s_->queue.front();
      s_->queue.pop_front();
    }
    std::size_t len = n == 0 ? 1 : 9;
    if (s_->cut != 0) {
      len = std::min(len, s_->cut);
      s_->cut = 0;
    }
    std::memcpy(out, reply, len);
    returned = len;
    return true;
  }

 private:
  std::shared_ptr<P7Sim::State> s_;
};

}  // namespace

P7Sim::P7Sim() : state_(std::make_shared<State>()) { SetAbsent(false); }

P7Sim::~P7Sim() { RegisterDevice(kDriverName, nullptr); }

void P7Sim::SetAbsent(bool absent) {
  if (absent) {
    RegisterDevice(kDriverName, nullptr);
    return;
  }
  auto s = state_;
  RegisterDevice(kDriverName, [s]() -> std::unique_ptr<IDevice> {
    {
      std::lock_guard l(s->m);
      ++s->opens;
    }
    return std::make_unique<Driver>(s);
  });
}

void P7Sim::Queue(const std::vector<std::uint8_t>& octets) {
  std::lock_guard l(state_->m);
  state_->queue.insert(state_->queue.end(), octets.begin(), octets.end());
}

std::size_t P7Sim::Queued() const {
  std::lock_guard l(state_->m);
  return state_->queue.size();
}

void P7Sim::SetFailing(bool failing) {
  std::lock_guard l(state_->m);
  state_->failing = failing;
}

void P7Sim::SetSilent(bool silent) {
  std::lock_guard l(state_->m);
  state_->silent = silent;
}

void P7Sim::SetChunk(std::size_t chunk) {
  std::lock_guard l(state_->m);
  state_->chunk = std::clamp<std::size_t>(chunk, 1, 8);
}

void P7Sim::GarbleNext(int n) {
  std::lock_guard l(state_->m);
  state_->garble = n;
}

void P7Sim::CutNext(std::size_t returned) {
  std::lock_guard l(state_->m);
  state_->cut = returned;
}

int P7Sim::Opens() const {
  std::lock_guard l(state_->m);
  return state_->opens;
}

int P7Sim::Requests() const {
  std::lock_guard l(state_->m);
  return state_->requests;
}

}  // namespace orv::peers
