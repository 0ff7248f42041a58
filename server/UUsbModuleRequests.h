#pragma once
// The module and card requests of the engine operations as the x86 variant carries them out on
// the K6 modules it reaches over USB: x86/ installs its bodies here once at start-up,
// before any engine thread runs; without them (the default build) the requests have no device
// action and the recording start has no device check. Each body gets the caller's numbers as
// they came and checks them itself.
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

struct TUsbModuleRequests {
  void (*KickWatchdog)() = nullptr;
  void (*ResetModule)(std::uint8_t module) = nullptr;
  void (*ResetCard)(std::uint8_t module, std::uint8_t card) = nullptr;
  void (*ReinitCard)(std::uint8_t module, std::uint8_t card) = nullptr;
  void (*TestCard)(std::uint8_t module, std::uint8_t card) = nullptr;
  void (*ResetPriReceiver)(std::uint8_t module) = nullptr;
  void (*ResetPriTransmitter)(std::uint8_t module) = nullptr;
  void (*SetChannelAudioLevel)(std::uint16_t channel) = nullptr;
  // After the PRI-card flag was cleared / the PRI configuration flag was cleared.
  void (*DisablePriCard)(std::uint8_t module) = nullptr;
  void (*RequestPriCardConfig)(std::uint8_t module) = nullptr;
  void (*ProgramPriCard)(std::uint8_t module, const std::uint8_t (&config)[14]) = nullptr;
  void (*ProgramUsbCard)(std::uint8_t module, std::string_view description) = nullptr;
  // The display text of a module (the scripts' "disp_lcd(").
  void (*WriteModuleText)(std::uint8_t module, const std::string& text) = nullptr;
  // Asked by the recording start after its folder checks: 0 to go on, else the refusal code.
  std::int32_t (*StartCheck)() = nullptr;
  // The engine's shut-down, once every thread that can call the driver (the engine threads, the
  // client sessions) has ended: the USB driver library is let go.
  void (*ReleaseDriver)() = nullptr;
};

// Installs the bodies (nullptr: none); the owner keeps them alive while installed.
void SetUsbModuleRequests(const TUsbModuleRequests* requests);
// The installed bodies; an all-empty table when none are.
const TUsbModuleRequests& UsbModuleRequests();

// The display text of module 1-8 through the installed body; nothing without one.
void WriteModuleDisplayText(std::uint8_t module, const std::string& text);

}  // namespace orv
