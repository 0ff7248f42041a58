#include "platform/PortDevice.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/DeviceIo.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

struct Recorded {
  Mutex Lock{lock_ranks::kPortDevice};
  std::vector<TPortRequest> Requests GUARDED_BY(Lock);
};
Recorded& R() {
  static Recorded r;
  return r;
}
std::atomic<bool> g_available{true};

class PortDeviceSim final : public IDevice {
 public:
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t*,
               std::size_t, std::size_t& returned) override {
    returned = 0;
    if (code != kPortDioWriteCode || in == nullptr || inLen != 3) return false;
    MutexLock g(R().Lock);
    R().Requests.push_back({code, {in[0], in[1], in[2]}});
    return true;
  }
};

}  // namespace

bool StartPortDeviceSim() {
  if (!g_available.load()) return false;
  RegisterDevice(kPortDioDeviceName, [] { return std::make_unique<PortDeviceSim>(); });
  return true;
}

void StopPortDeviceSim() { RegisterDevice(kPortDioDeviceName, {}); }

void SetPortDeviceSimAvailable(bool available) { g_available.store(available); }

std::vector<TPortRequest> PortDeviceRequests() {
  MutexLock g(R().Lock);
  return R().Requests;
}

void ClearPortDeviceRequests() {
  MutexLock g(R().Lock);
  R().Requests.clear();
}

}  // namespace orv
