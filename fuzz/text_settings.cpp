// The quelda.inf reader over any bytes: every line is read, logged and stored without reading
// outside the text, and no file is created.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/UTextSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::TTextSettings s;
  orv::SetTextSettingDefaults(s, "/nonexistent/");
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::size_t logged = 0;
  (void)orv::ParseTextSettingsLines(s, in, [&logged](const std::string& l) { logged += l.size(); },
                                    false);
  return 0;
}
