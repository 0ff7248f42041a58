// The answers to the K6 recognition and serial-number probes, as one read of whatever waited on a
// serial port: they must be refused or taken without reading past the bytes that came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "k6/UK6Util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const orv::ByteSpan read(data, size);
  const bool params = orv::IsK6ParamsAnswer(read);
  const std::string serial = orv::K6SerialFromAnswer(read);
  if ((params || !serial.empty()) && size < orv::kK6ProbeAnswerMin) std::abort();
  if (!serial.empty() && serial.size() != 8) std::abort();
  return 0;
}
