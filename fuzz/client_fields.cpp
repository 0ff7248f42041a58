// The remote-administration fields of the client protocol: the "|" field reader (every field
// count up to 8), the MOUSE and KEY fields, the plain-name check and the pointer mapping. None may
// read outside its input; the fields must give back the line they were split from.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Desktop.h"
#include "server/UClientFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t count = 1; count <= 8; ++count) {
    const auto fields = orv::SplitClientFields(text, count);
    if (fields.size() != count) __builtin_trap();
    // Joined again with "|", the fields that the line had are the line.
    std::string joined = fields[0];
    std::size_t present = 1;
    for (std::size_t i = 1; i < count && joined.size() < text.size(); ++i, ++present)
      joined += "|" + fields[i];
    if (joined != text) __builtin_trap();
    for (const auto& f : fields) {
      (void)orv::ClientFieldNumber(f);
      (void)orv::ClientFieldFlag(f);
    }
  }
  const std::string line(text);
  if (const auto m = orv::ParseMouseLine("MOUSE" + line)) {
    for (std::int32_t size : {1, 768, 1024, 1920}) {
      const float scale = 65535.0f / static_cast<float>(size);
      const std::int32_t px = orv::AbsoluteToPixel(orv::AbsoluteInputValue(m->X, scale), size);
      if (px < 0 || px >= size) __builtin_trap();
    }
  }
  (void)orv::ParseKeyLine("KEY" + line);
  (void)orv::ParseMouseLine(text);
  (void)orv::ParseKeyLine(text);
  if (orv::IsPlainClientName(text) &&
      (text.find('/') != std::string_view::npos || text.find("..") != std::string_view::npos))
    __builtin_trap();
  return 0;
}
