#include "platform/PortDevice.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

#include "platform/DeviceIo.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

// An open device, shared by the handles given out: removing the driver while a script still
// holds a handle closes the device when that handle goes.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

bool IsWriteRequest(std::uint32_t code, const std::uint8_t* in, std::size_t inLen) {
  return code == kPortDioWriteCode && in != nullptr && inLen == 3;
}

class RealPortDevice final : public IDevice {
 public:
  explicit RealPortDevice(std::shared_ptr<OpenFile> file) : file_(std::move(file)) {}
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t*,
               std::size_t, std::size_t& returned) override {
    returned = 0;
    if (!IsWriteRequest(code, in, inLen)) return false;
    const off_t port = static_cast<off_t>(in[0] | in[1] << 8);
    return ::pwrite(file_->fd, &in[2], 1, port) == 1;
  }

 private:
  std::shared_ptr<OpenFile> file_;
};

struct SimRing {
  std::array<TPortRequest, kPortSimRingSize> entries{};
  std::size_t first = 0, count = 0;
  std::uint64_t dropped = 0;
};

constinit Mutex g_lock{lock_ranks::kPortDevice};
std::optional<TPortDeviceOptions> g_override GUARDED_BY(g_lock);
std::optional<TPortDeviceOptions> g_installed GUARDED_BY(g_lock);
SimRing g_ring GUARDED_BY(g_lock);

class SimulatedPortDevice final : public IDevice {
 public:
  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t*,
               std::size_t, std::size_t& returned) override {
    returned = 0;
    if (!IsWriteRequest(code, in, inLen)) return false;
    MutexLock g(g_lock);
    SimRing& r = g_ring;
    if (r.count == kPortSimRingSize) {
      r.first = (r.first + 1) % kPortSimRingSize;
      --r.count;
      ++r.dropped;
    }
    r.entries[(r.first + r.count) % kPortSimRingSize] = {code, {in[0], in[1], in[2]}};
    ++r.count;
    return true;
  }
};

}  // namespace

void SetPortDeviceOverride(std::optional<TPortDeviceOptions> options) {
  MutexLock g(g_lock);
  g_override = std::move(options);
}

TPortDeviceOptions PortDeviceOptionsFromMap(std::string_view map) {
  TPortDeviceOptions o;
  while (!map.empty()) {
    const std::size_t end = map.find('\n');
    std::string_view line = map.substr(0, end);
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line == "PortDIO=sim") o.Simulated = true;
  }
  return o;
}

TPortDeviceOptions PortDeviceOptionsFor(const std::string& dataFolder) {
  {
    MutexLock g(g_lock);
    if (g_override) return *g_override;
  }
  std::string text;
  const int fd = ::open((dataFolder + "ports.map").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // A port map is a handful of lines; anything past 64 KB is not one.
    text.resize(65536);
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ::close(fd);
  }
  return PortDeviceOptionsFromMap(text);
}

bool HasRawIoCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_RAWIO / 32].effective & (1u << (CAP_SYS_RAWIO % 32))) != 0;
}

int InstallPortDevice(const TPortDeviceOptions& options) {
  if (!options.Simulated) {
    struct stat st {};
    if (::stat(options.Path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISREG(st.st_mode)))
      return kPortDeviceMissing;
    if (options.CheckRawIo && !HasRawIoCapability()) return kPortDeviceNoCapability;
  }
  MutexLock g(g_lock);
  g_installed = options;
  return kPortDeviceOk;
}

bool PortDeviceInstalled() {
  MutexLock g(g_lock);
  return g_installed.has_value();
}

int StartPortDevice() {
  std::optional<TPortDeviceOptions> o;
  {
    MutexLock g(g_lock);
    o = g_installed;
  }
  if (!o) return kPortDeviceNotInstalled;
  if (o->Simulated) {
    if (!o->SimulationStarts) return kPortDeviceOpenFailed;
    RegisterDevice(kPortDioDeviceName, [] { return std::make_unique<SimulatedPortDevice>(); });
    return kPortDeviceOk;
  }
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(o->Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (file->fd < 0) return kPortDeviceOpenFailed;
  RegisterDevice(kPortDioDeviceName, [file] { return std::make_unique<RealPortDevice>(file); });
  return kPortDeviceOk;
}

void RemovePortDevice() {
  RegisterDevice(kPortDioDeviceName, {});
  MutexLock g(g_lock);
  g_installed.reset();
}

std::vector<TPortRequest> PortDeviceRequests() {
  MutexLock g(g_lock);
  std::vector<TPortRequest> out;
  out.reserve(g_ring.count);
  for (std::size_t i = 0; i < g_ring.count; ++i)
    out.push_back(g_ring.entries[(g_ring.first + i) % kPortSimRingSize]);
  return out;
}

std::uint64_t PortDeviceRequestsDropped() {
  MutexLock g(g_lock);
  return g_ring.dropped;
}

void ClearPortDeviceRequests() {
  MutexLock g(g_lock);
  g_ring = SimRing{};
}

}  // namespace orv
