#pragma once
// Restarting USB devices when a device behind them stops answering: a device is restarted by
// taking its authorisation away and giving it back in sysfs, which makes the kernel drop and
// re-enumerate it. Callers hold the interface, so tests put a recording stand-in in its place.
#include <cstdint>
#include <string>

namespace orv {

// Results: 0 when the walk over the devices finished, -1 no USB device tree, -2 the device list
// cannot be read, else the (positive) errno of the first restart that failed.
class UsbReset {
 public:
  virtual ~UsbReset() = default;
  // Restarts every device with this vendor and product id.
  [[nodiscard]] virtual int RestartDevices(std::uint16_t vendor, std::uint16_t product) = 0;
  // Restarts every USB device of the machine.
  [[nodiscard]] virtual int RestartAllDevices() = 0;
};

// The kernel's USB device tree (/sys/bus/usb/devices, or another root for tests).
class SysfsUsbReset final : public UsbReset {
 public:
  explicit SysfsUsbReset(std::string root = "/sys/bus/usb/devices") : root_(std::move(root)) {}
  int RestartDevices(std::uint16_t vendor, std::uint16_t product) override;
  int RestartAllDevices() override;

 private:
  int Walk(bool all, std::uint16_t vendor, std::uint16_t product);
  std::string root_;
};

}  // namespace orv
