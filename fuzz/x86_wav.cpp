// The play-file check of the USB modules' playback, fed whatever a file may hold: it must refuse
// or accept without reading outside the bytes, and an accepted file's audio must lie inside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "x86/UUsbModules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::x86::TPlayWav wav;
  const bool ok = orv::x86::ParsePlayWav(
      size,
      [&](std::uint64_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
        if (at >= size) return 0;
        const std::size_t k = std::min<std::size_t>(n, size - at);
        std::memcpy(buf, data + at, k);
        return k;
      },
      wav);
  if (ok && (wav.dataOffset > size || wav.dataSize > size - wav.dataOffset)) std::abort();
  return 0;
}
