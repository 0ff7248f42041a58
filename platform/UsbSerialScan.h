#pragma once
// The serial ports of USB serial interfaces, found in sysfs as the kernel lists them: each tty of
// <root>/class/tty whose device lies under a USB device that carries idVendor and idProduct. The
// root and the device folder are arguments, so tests walk a tree of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct TUsbSerialPort {
  std::string name;     // the tty's name ("ttyUSB0")
  std::string device;   // device folder + name
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

// Every USB serial port, in the order of the tty names.
std::vector<TUsbSerialPort> ListUsbSerialPorts(const std::string& sysRoot, const std::string& devFolder);

}  // namespace orv
