// The port map text: any bytes, looked up for a few port numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/SerialPort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view map(reinterpret_cast<const char*>(data), size);
  for (unsigned n : {0u, 1u, 3u, 12u, 255u, 99999u}) (void)orv::SerialPortPathFromMap(n, map);
  return 0;
}
