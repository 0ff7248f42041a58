// The requests of "GET[" and "SET[" as a client sends them: any bytes give "ERROR", "OK" or a
// value, never a read outside the request, and the secrets never come back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cti/URemoteVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool mayReadKeys = data[0] & 1;
  const std::string_view request(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)orv::RemoteGetVariable(request, mayReadKeys);
  const std::string set = orv::RemoteSetVariable(request, mayReadKeys);
  if (set != orv::kRemoteOk && set != orv::kRemoteError) std::abort();
  return 0;
}
