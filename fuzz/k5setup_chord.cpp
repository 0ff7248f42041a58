// The service chord read from any bytes: nothing read outside the text, and a chord is either
// none or exactly three capital letters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/k5setup/UK5ServiceChord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string chord =
      orv::K5ParseServiceChord(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!chord.empty() && chord.size() != 3) std::abort();
  for (const char c : chord)
    if (c < 'A' || c > 'Z') std::abort();
  return 0;
}
