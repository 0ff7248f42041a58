#pragma once
// Stand-in until the message box is built: no box is shown, the default result is returned.
#include <cstdint>
#include <string>

namespace orv {

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                   std::uint32_t timeoutMs, int defaultResult);

}  // namespace orv
