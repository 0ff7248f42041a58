#pragma once
// K6 units and the eight module slots of the recording settings: discovery of the units on USB,
// registration of one unit in a slot from its connection text, and the transfers of a unit's
// configuration and network set-up between the unit and the settings.
//
// Discovery and registration run only while recording is stopped, under the engine lock, so no
// start competes for the ports; while recording runs they return 0 and change nothing. Each
// inventory runs on a short-lived link thread of its own; every wait for it is bounded (on the
// process clock, through the link wait, so tests step a manual clock). They block the caller.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "k6/UK6Util.h"

namespace orv {

inline constexpr std::int32_t kK6NoUnitFound = -1;
inline constexpr std::int32_t kK6NoFreeSlot = -4;
// The direct USB discovery of the x86 variant: more than one Z6ediv (or one beside other units),
// and no base unit to take slot 1; all eight slots are cleared.
inline constexpr std::int32_t kK6MoreThanOneMain = -5;
inline constexpr std::int32_t kK6FirstNotBase = -6;
inline constexpr std::int32_t kK6SerialBoundElsewhere = -1;
inline constexpr int kK6DirectTries = 10;
inline constexpr std::uint32_t kK6DirectPauseMs = 2500;

// Where the operations look and how long they wait; replaceable for tests.
struct TK6DiscoveryOptions {
  std::string usbSysRoot = "/sys";
  std::string usbDevFolder = "/dev/";
  // The server's end of a LAN link (-1: the unit's UDP port).
  std::string lanLocalAddress = "0.0.0.0";
  std::int32_t lanLocalPort = -1;
  // How long an inventory link may take to start running, and to end.
  std::uint32_t linkRunWaitMs = 10000;
  std::uint32_t linkStopWaitMs = 30000;
  // The recorder's two version texts (k5's ReadK5Versions by default): 0 when read.
  std::function<int(std::uint8_t inst, std::string& version, std::string& serial)> readK5Versions;
  // Replaces the direct USB enumeration (ScanK6UsbD2xx, which fails unless the x86 variant is
  // installed) by a try that succeeds or fails, without the query and order of the units.
  std::function<bool()> directEnumeration;
};
void SetK6DiscoveryOptions(const TK6DiscoveryOptions& options);
TK6DiscoveryOptions GetK6DiscoveryOptions();

// Mode 0: everything; 1: no clearing of channel types or K5AT identifications; 2: no direct
// enumeration. 0 when done (or while recording runs), -4 when a unit found no free slot. With the
// direct enumeration of the x86 variant also its results -2, -3 and -4 (returned at once), and,
// once it found units, -5 or -6 from their order.
std::int32_t DiscoverK6Units(std::uint8_t mode);
// The operator's message for a discovery result -1 to -6 (the Reset button's); empty otherwise.
std::string K6DiscoveryErrorText(std::int32_t code);
// 1 registered, 0 the unit did not answer (or recording runs, or a slot outside 1-8), -1 its
// serial is bound to another slot (nothing of the slot changed).
std::int32_t RegisterK6Unit(std::uint8_t slot, const std::string& connection);
// The USB port numbers of the K6 units found; returns their count.
int ScanK6Usb(std::vector<std::string>& list);

// Slot 1-8 with a running link; false otherwise or when the unit does not answer.
bool ReadK6UnitConfig(std::uint8_t slot);
bool WriteK6UnitConfig(std::uint8_t slot);
bool ReadK6NetworkSetup(std::uint8_t slot, std::uint8_t block1[kK6ConfigBlock],
                        std::uint8_t block2[kK6ConfigBlock]);
bool WriteK6NetworkSetup(std::uint8_t slot, const std::uint8_t block1[kK6ConfigBlock],
                         const std::uint8_t block2[kK6ConfigBlock]);
bool ResetK6Unit(std::uint8_t slot);

}  // namespace orv
