#pragma once
// The port driver through which the scripts write a byte to an I/O port of the PC. On Windows it
// is the kernel driver "PortDIO", installed, started and removed as a service; here the device is
// the kernel's /dev/port, whose byte at offset n is I/O port n. Reaching it takes the capability
// CAP_SYS_RAWIO (and the device, which not every kernel offers). The three service steps become:
//   install  checks that the device exists and that the process may use it (the capability);
//   start    opens the device and makes it reachable as "\\.\PortDIO" through the device layer
//            (DeviceIo.h), which takes the port-write request (control code 0x9C402414, 3 input
//            bytes: port low, port high, value) and writes the byte at the port's offset;
//   remove   closes the device and takes the name away; the next start installs anew.
//
// The simulation stands in for the device where a test asks for it (SetPortDeviceOverride) or
// the data folder's port map says so (an entry "PortDIO=sim" in ports.map): it accepts the same
// request and keeps the last kPortSimRingSize of them in a ring, so a long run cannot grow it.
//
// Results: install and start return kPortDeviceOk or a negative kPortDevice... code. All calls
// are safe from any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr char kPortDioDeviceName[] = "\\\\.\\PortDIO";
// Device type 40000, function 0x905, buffered, any access.
inline constexpr std::uint32_t kPortDioWriteCode = (40000u << 16) | (0x905u << 2);
static_assert(kPortDioWriteCode == 0x9C402414u);

inline constexpr char kPortDevicePath[] = "/dev/port";
inline constexpr std::size_t kPortSimRingSize = 256;

inline constexpr int kPortDeviceOk = 0;
inline constexpr int kPortDeviceMissing = -1;       // no such device (or not a device)
inline constexpr int kPortDeviceNoCapability = -2;  // the process lacks CAP_SYS_RAWIO
inline constexpr int kPortDeviceNotInstalled = -3;  // start before a successful install
inline constexpr int kPortDeviceOpenFailed = -4;    // the device would not open

// Which device the port driver works.
struct TPortDeviceOptions {
  bool Simulated = false;
  // The real backend: the device, and whether it needs CAP_SYS_RAWIO. Tests of the real backend
  // point it at a plain file and switch the capability check off.
  std::string Path = kPortDevicePath;
  bool CheckRawIo = true;
  // The simulation: false makes its start fail (a driver that does not start).
  bool SimulationStarts = true;
};

// The options a test fixes; nullopt goes back to the data folder's port map.
void SetPortDeviceOverride(std::optional<TPortDeviceOptions> options);
// The test's options when set, else those of the port map of the folder (ending in '/').
TPortDeviceOptions PortDeviceOptionsFor(const std::string& dataFolder);
// The same from the text of a port map: "PortDIO=sim" chooses the simulation.
TPortDeviceOptions PortDeviceOptionsFromMap(std::string_view map);

// True when the calling thread holds CAP_SYS_RAWIO in its effective set.
bool HasRawIoCapability();

// The three service steps (see above). Install remembers the options it checked; start uses
// them. Removing what is not installed does nothing.
int InstallPortDevice(const TPortDeviceOptions& options);
bool PortDeviceInstalled();
int StartPortDevice();
void RemovePortDevice();

// The simulation's requests, oldest first (at most kPortSimRingSize), how many older ones the
// ring let go, and their removal.
struct TPortRequest {
  std::uint32_t Code;
  std::array<std::uint8_t, 3> Input;
};
std::vector<TPortRequest> PortDeviceRequests();
std::uint64_t PortDeviceRequestsDropped();
void ClearPortDeviceRequests();

}  // namespace orv
