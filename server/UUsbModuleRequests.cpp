#include "server/UUsbModuleRequests.h"

#include <atomic>

namespace orv {
namespace {
constinit std::atomic<const TUsbModuleRequests*> gRequests{nullptr};
const TUsbModuleRequests kNone{};
}  // namespace

void SetUsbModuleRequests(const TUsbModuleRequests* requests) { gRequests.store(requests); }

const TUsbModuleRequests& UsbModuleRequests() {
  const TUsbModuleRequests* r = gRequests.load();
  return r ? *r : kNone;
}

void WriteModuleDisplayText(std::uint8_t module, const std::string& text) {
  if (const auto fn = UsbModuleRequests().WriteModuleText) fn(module, text);
}

}  // namespace orv
