#include "cti/UPortDio.h"

#include "core/UTypy.h"
#include "platform/PortDevice.h"

namespace orv {

bool InstallPortDriver() {
  return InstallPortDevice(PortDeviceOptionsFor(GetDataFolder())) == kPortDeviceOk;
}

void RemovePortDriver() { RemovePortDevice(); }

void StartPortDriver() {
  if (!PortDeviceInstalled() && !InstallPortDriver()) return;
  if (StartPortDevice() != kPortDeviceOk) RemovePortDriver();
}

std::unique_ptr<IDevice> OpenPortDriver() {
  if (auto d = OpenDevice(kPortDioDeviceName)) return d;
  StartPortDriver();
  return OpenDevice(kPortDioDeviceName);
}

bool WritePort(IDevice& device, std::uint16_t port, std::uint8_t value) {
  const std::uint8_t in[3] = {static_cast<std::uint8_t>(port & 0xFF),
                              static_cast<std::uint8_t>(port >> 8), value};
  std::size_t returned = 0;
  return device.Control(kPortDioWriteCode, in, sizeof in, nullptr, 0, returned);
}

}  // namespace orv
