#pragma once
// The x86 variant of the server: at start-up (before the server is created) its program installs
// the USB modules that the supervisor steps, the channel operations and the slot preparation
// reach for every kind but 'R' (k6/UK6Module.h), and the bodies of the engine operations and the
// module display text (server/UUsbModuleRequests.h). The engine behind them is built
// when the server prepares the K6 slots, from the settings file "K6Usb.inf" of the data folder:
//   UsbIds=0403:6001,0403:6010     the vendor:product ids of the modules' USB chips (hexadecimal)
//   Device=ftdi                    ftdi (libftdi1) or sim (the simulated module program)
//   SimSocket=/run/k6usb.sock      with Device=sim: the program's socket
// A missing file keeps the defaults (libftdi1 and the usual FTDI ids).
#include <istream>
#include <string>

#include "x86/UUsbModules.h"

namespace orv::x86 {

inline constexpr char kUsbSettingsFile[] = "K6Usb.inf";

// Lines "key=value"; unknown keys, blank lines and lines starting with ';' or '#' are passed over;
// an id that does not read as two hexadecimal 16-bit numbers is left out.
TUsbSettings ParseUsbSettings(std::istream& in);
TUsbSettings LoadUsbSettings(const std::string& folder);
std::unique_ptr<TUsbDriver> MakeUsbDriver(const TUsbSettings& settings);

// Installs the modules and bodies; the engine is made from the data folder's settings when first
// needed.
void RegisterX86Variant();
// Installs them over a given engine (tests); nullptr removes them all.
void RegisterUsbEngine(TUsbEngine* engine);
// The engine they use, nullptr before one is made.
TUsbEngine* UsbEngine();

}  // namespace orv::x86
