#pragma once
// The I/O port access of the scripts ("iocontrol1($"): open the port driver's device, write one
// byte to a port with one control request, close it. When the device does not open, the driver
// is started (installed first when it is not) and the open tried once more; a driver that is
// installed but does not start is removed again, so the next attempt installs it anew. The device
// is /dev/port, or the simulation where a test or the port map asks for it (platform/PortDevice.h).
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

// The driver's service steps. Start: install when not installed (giving up when that fails),
// then start; a failed start removes the driver. Install: checks the device and the capability
// for it (the options of the data folder's port map, or a test's). Remove: stops and forgets it.
void StartPortDriver();
bool InstallPortDriver();
void RemovePortDriver();

}  // namespace orv
