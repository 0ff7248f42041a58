#include "k6/UK6UsbHooks.h"

#include <atomic>

#include "core/URecordingState.h"
#include "k6/UChannelRecording.h"

namespace orv {
namespace {
constinit std::atomic<const TK6UsbBodies*> gBodies{nullptr};
}  // namespace

void SetK6UsbBodies(const TK6UsbBodies* bodies) { gBodies.store(bodies); }
const TK6UsbBodies* K6UsbBodies() { return gBodies.load(); }

bool K6ModuleOnUsb(std::uint8_t module) {
  return gBodies.load() != nullptr && module >= 1 && module <= 8 &&
         GetModuleActiveKind(module) != kModuleKindUnit;
}

}  // namespace orv
