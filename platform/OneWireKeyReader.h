#pragma once
// The key reader on Linux: touch keys on the kernel's 1-Wire bus, behind the device name and the
// requests of the reader (DeviceIo.h).
//
// With a bus master loaded (a DS9490 USB adapter through the modules "wire" and "ds2490", a
// DS2482 I2C bridge through "ds2482", GPIO through "w1-gpio"), every device the kernel finds on
// the bus appears in its sysfs folder (/sys/bus/w1/devices/) as "ff-ssssssssssss" (family code,
// serial number) whose file "id" holds the device's 64-bit ROM id: 8 bytes, family code first,
// check byte last. The bus masters appear beside them as "w1_bus_master<n>". The reader's key id
// is those 8 bytes as they are.
//
// The provider answers the reader's requests from that folder:
//   Open, Close, QueryStart  succeed while a bus master is there;
//   QueryId                  the id of the key on the bus; all ones when there is none. With
//                            several, the one that appeared last (a key not yet dropped by the
//                            kernel's search is older than the key touched after it); the USB
//                            adapter's own id chip (family 0x81) is never a key;
//   ReadMemory               8 bytes of the memory image the registrant gives; refused when it
//                            gives none (a plain adapter holds no memory of its own);
//   anything else            refused (the reader's switched outputs have no 1-Wire form).
// Opening the device fails while no bus master is there, as with a reader that is not plugged in.
//
// All functions are safe from any thread; the folder is read at each request, never cached.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The reader's device name and requests (control code kDeviceControlCode, 5 input bytes: the
// request, then four parameters).
inline constexpr char kKeyReaderDevice[] = "\\\\.\\Quelda_0";
enum class KeyReaderRequest : std::uint8_t {
  Open = 1,
  Close = 2,
  QueryStart = 3,
  QueryId = 4,
  ReadMemory = 10,
};
inline constexpr std::size_t kKeyReaderMemorySize = 256;

inline constexpr char kOneWireSysfsRoot[] = "/sys/bus/w1/devices/";

using OneWireId = std::array<std::uint8_t, 8>;

// What the folder shows now: whether a bus master is there, and the ids of the devices that may
// be keys, in the order of their folder names. A device whose "id" is not 8 bytes is left out.
struct TOneWireBus {
  bool MasterPresent = false;
  std::vector<OneWireId> Keys;
};
TOneWireBus ScanOneWireBus(const std::string& sysfsRoot);

// The reader memory image, asked for at the first memory read of each opening; nullopt when the
// installation keeps none.
using ReaderMemorySource =
    std::function<std::optional<std::array<std::uint8_t, kKeyReaderMemorySize>>()>;

// Makes kKeyReaderDevice the 1-Wire bus of sysfsRoot (ending in '/'), replacing any provider of
// that name. The order in which keys appeared is kept from one opening to the next.
void RegisterOneWireKeyReader(const std::string& sysfsRoot, ReaderMemorySource memory);

}  // namespace orv
