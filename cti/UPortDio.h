#pragma once
// The I/O port access of the scripts ("iocontrol1($"): open the port driver's device, write one
// byte to a port with one control request, close it. The device is the platform's stand-in
// (platform/PortDevice.h); when it cannot be opened the driver is started once and the open tried
// again. No driver file is ever read or installed.
#include <cstdint>
#include <memory>

#include "platform/DeviceIo.h"

namespace orv {

inline constexpr std::uint16_t kParallelPort = 0x378;

// The device, or null when it cannot be opened even after starting the driver. Closed by
// releasing it.
std::unique_ptr<IDevice> OpenPortDriver();
// One request of 3 bytes: port low byte, port high byte, value. False when the device refuses.
bool WritePort(IDevice& device, std::uint16_t port, std::uint8_t value);

}  // namespace orv
