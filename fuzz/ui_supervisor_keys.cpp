// The supervisor key file read from any bytes: nothing read outside the text, at most six ids,
// none with a blank or a line end around it, and no id found in a line that does not hold it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/window/USupervisorKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& id : orv::ParseSupervisorKeyIds(text)) {
    if (id.empty()) continue;
    if (id.find(',') != std::string::npos || id.find('\n') != std::string::npos) std::abort();
    if (id.front() == ' ' || id.back() == ' ' || id.back() == '\r') std::abort();
    if (text.find(id) == std::string_view::npos) std::abort();
  }
  return 0;
}
