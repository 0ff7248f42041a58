#include "core/UMessage.h"
namespace orv {
int ShowMessageBox(const std::string&, const std::string&, std::uint32_t, std::uint32_t,
                   int defaultResult) {
  return defaultResult;
}
}  // namespace orv
