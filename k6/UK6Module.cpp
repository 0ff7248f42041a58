/*
 * Picks the object that reaches a module and gives the base class its do-nothing answers.
 * K6ModuleOf reads the active kind afresh on each call, so a module whose kind changes is reached
 * the new way from the next call on. The installed pointer is atomic, so threads load it without a
 * lock.
 */
#include "k6/UK6Module.h"

#include <atomic>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k6/UChannelRecording.h"

namespace orv {
namespace {

// Constant initialisation lets a static constructor elsewhere call through these objects before
// main.
constinit TK6Module gUnreached;
constinit TK6LinkUnit gLinkUnit;
constinit std::atomic<TK6Module*> gUsbModules{nullptr};

}  // namespace

TK6Module& K6ModuleOf(std::uint8_t module) {
  // The range is checked first, so GetModuleActiveKind is not asked about slot 0.
  if (module < 1 || module > kRecK6Modules) return gUnreached;
  if (GetModuleActiveKind(module) == kModuleKindUnit) return gLinkUnit;
  return K6UsbModules();
}

TK6Module& K6UsbModules() {
  TK6Module* usb = gUsbModules.load();
  return usb ? *usb : gUnreached;
}

void SetK6UsbModules(TK6Module* modules) { gUsbModules.store(modules); }

// The rest of TK6Module's own behaviour is written beside the unit's: Restart and Steady in
// UK6.cpp, PlayOff in UChannelLine.cpp, PrepareInstances in UK6Instances.cpp.
void TK6Module::Start(TK6&, std::uint8_t module) { SetModuleComm(module, nullptr); }
void TK6Module::Serve(TK6&, std::uint8_t) {}
void TK6Module::Stop(TK6&, std::uint8_t) {}
void TK6Module::RecOn(std::uint16_t) {}
void TK6Module::RecOff(std::uint16_t) {}
void TK6Module::RecOffWithInfo(std::uint16_t, const TMailRequest&, std::uint8_t) {}
void TK6Module::LineCommand(std::uint16_t, std::uint8_t) {}
void TK6Module::DialDtmf(std::uint16_t, const std::string&) {}
void TK6Module::PlayOn(std::uint16_t, const std::string&) {}
std::int32_t TK6Module::ScanUnits() { return -1; }
std::int32_t TK6Module::QueryUnit(std::uint8_t) { return -1; }

}  // namespace orv
