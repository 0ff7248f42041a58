#include "tests/peers/KeyReaderSim.h"

#include <cstring>

#include "core/UKeyReader.h"
#include "platform/DeviceIo.h"

namespace orv::sim {

struct KeyReaderSim::State {
  mutable std::mutex mutex;
  std::vector<std::uint8_t> log;  // the command byte of every request
  bool outputs[3] = {};
  std::optional<std::array<std::uint8_t, 8>> key;
  bool failing = false;
  std::array<std::uint8_t, kReaderMemorySize> memory{};
  std::map<std::uint8_t, int> requests;
};

namespace {

// The check the readers' memory is written with, as the makers write it, apart from the product's
// CRC code: the reflected CRC-32 register (polynomial 0xEDB88320) run bit by bit over bytes 0 to
// 251 from the makers' seed, not complemented at the end; stored most significant byte first.
constexpr std::uint32_t kMakersSeed = 0x5A17C3E9;
constexpr std::size_t kCheckedBytes = 252;

std::uint32_t MakersMemoryCheck(const std::uint8_t* m) {
  std::uint32_t r = kMakersSeed;
  for (std::size_t i = 0; i < kCheckedBytes; ++i) {
    r ^= m[i];
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1u)));
  }
  return r;
}

std::array<std::uint8_t, 8> ParseHex(const std::string& hex) {
  std::array<std::uint8_t, 8> b{};
  for (std::size_t i = 0; i < 8 && 2 * i + 1 < hex.size(); ++i)
    b[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return b;
}

class Device : public IDevice {
 public:
  explicit Device(std::shared_ptr<KeyReaderSim::State> s) : s_(std::move(s)) {}
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    std::lock_guard l(s_->mutex);
    if (code != kDeviceControlCode || inLen != 5) return false;
    ++s_->requests[in[0]];
    s_->log.push_back(in[0]);
    if (s_->failing) return false;
    switch (static_cast<KeyReaderRequest>(in[0])) {
      case KeyReaderRequest::Open:   // also output 1 on
      case KeyReaderRequest::Close:  // also output 1 off
        s_->outputs[0] = in[0] == 1;
        return true;
      case KeyReaderRequest::QueryStart:
        return true;
      case KeyReaderRequest::QueryId: {
        if (outLen < 8) return false;
        std::array<std::uint8_t, 8> id;
        id.fill(0xFF);
        if (s_->key) id = *s_->key;
        std::memcpy(out, id.data(), 8);
        returned = 8;
        return true;
      }
      case KeyReaderRequest::ReadMemory: {
        const std::size_t addr = in[1];
        const std::size_t n = std::min<std::size_t>(8, kReaderMemorySize - addr);
        if (outLen < n) return false;
        std::memcpy(out, s_->memory.data() + addr, n);
        returned = n;
        return true;
      }
    }
    // The switched outputs 2 and 3: 24/25 and 26/27 switch them on and off.
    if (in[0] >= 24 && in[0] <= 27) {
      s_->outputs[in[0] <= 25 ? 1 : 2] = (in[0] & 1) == 0;
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<KeyReaderSim::State> s_;
};

}  // namespace

KeyReaderSim::KeyReaderSim() : state_(std::make_shared<State>()) {
  auto s = state_;
  RegisterDevice(kKeyReaderDevice, [s] { return std::make_unique<Device>(s); });
}

KeyReaderSim::~KeyReaderSim() { RegisterDevice(kKeyReaderDevice, nullptr); }

void KeyReaderSim::SetKey(std::optional<std::string> hexId) {
  std::lock_guard l(state_->mutex);
  if (hexId)
    state_->key = ParseHex(*hexId);
  else
    state_->key.reset();
}

void KeyReaderSim::SetFailing(bool failing) {
  std::lock_guard l(state_->mutex);
  state_->failing = failing;
}

void KeyReaderSim::SetMemory(const std::array<std::string, 4>& installerIds, bool checkOk,
                             bool markerOk) {
  std::lock_guard l(state_->mutex);
  auto& m = state_->memory;
  m.fill(0);
  for (int i = 0; i < 4; ++i) {
    const auto id = ParseHex(installerIds[i]);
    std::memcpy(m.data() + kReaderInstallerIdsOffset + 8 * i, id.data(), 8);
  }
  if (markerOk) m[kReaderMarkerAddress + 7] = 'C';
  std::uint32_t check = MakersMemoryCheck(m.data());
  if (!checkOk) check ^= 1;
  m[252] = static_cast<std::uint8_t>(check >> 24);
  m[253] = static_cast<std::uint8_t>(check >> 16);
  m[254] = static_cast<std::uint8_t>(check >> 8);
  m[255] = static_cast<std::uint8_t>(check);
}

std::uint32_t KeyReaderSim::StoredCheck() const {
  std::lock_guard l(state_->mutex);
  const auto& m = state_->memory;
  return static_cast<std::uint32_t>(m[252]) << 24 | static_cast<std::uint32_t>(m[253]) << 16 |
         static_cast<std::uint32_t>(m[254]) << 8 | m[255];
}

int KeyReaderSim::Requests(std::uint8_t code) const {
  std::lock_guard l(state_->mutex);
  const auto it = state_->requests.find(code);
  return it == state_->requests.end() ? 0 : it->second;
}

std::vector<std::uint8_t> KeyReaderSim::RequestLog() const {
  std::lock_guard l(state_->mutex);
  return state_->log;
}

bool KeyReaderSim::Output(int n) const {
  std::lock_guard l(state_->mutex);
  return n >= 1 && n <= 3 && state_->outputs[n - 1];
}

}  // namespace orv::sim
