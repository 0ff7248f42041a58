// The ZIP reader of the configuration archives: any bytes load without reading out of bounds, and
// every member that loaded can be asked for its content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/UZipFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::TZipFile zip;
  zip.LoadFromString(std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < zip.Count(); ++i) (void)zip.GetUncompressed(i);
  (void)zip.SaveToString();
  return 0;
}
