#pragma once
// Stand-in for the PortDIO kernel driver, through which the scripts write a byte to an I/O port
// of the PC. Linux gives a server process no such port, and no driver is ever installed, started
// or removed here: the device "\\.\PortDIO" is a simulation that accepts the port-write request
// (control code 0x9C402414, 3 input bytes: port low, port high, value) and records each one.
// Starting the "driver" registers the simulation with the device layer (DeviceIo.h); a test can
// take it away to see the path of a driver that does not start.
#include <array>
#include <cstdint>
#include <vector>

namespace orv {

inline constexpr char kPortDioDeviceName[] = "\\\\.\\PortDIO";
// Device type 40000, function 0x905, buffered, any access.
inline constexpr std::uint32_t kPortDioWriteCode = (40000u << 16) | (0x905u << 2);
static_assert(kPortDioWriteCode == 0x9C402414u);

struct TPortRequest {
  std::uint32_t Code;
  std::array<std::uint8_t, 3> Input;
};

// Registers the simulated device unless the simulation is switched off; true when the device can
// be opened afterwards.
bool StartPortDeviceSim();
// Removes the device; the next open fails until it is started again.
void StopPortDeviceSim();
// Whether StartPortDeviceSim may register it (on by default).
void SetPortDeviceSimAvailable(bool available);

// The requests the simulation accepted, oldest first, and their removal.
std::vector<TPortRequest> PortDeviceRequests();
void ClearPortDeviceRequests();

}  // namespace orv
