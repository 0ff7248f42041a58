// The A-law WAV reader of the player and the prompt builders, fed whatever a file may hold: it
// must refuse or accept without reading outside the bytes, and an accepted file's audio must lie
// inside them.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "k6/UWavForm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  orv::MemoryWavSource source(bytes);
  orv::TWavAudio audio;
  if (orv::FindALawWavAudio(source, audio)) {
    if (audio.Offset > size || audio.Length > size - audio.Offset) std::abort();
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < audio.Length; ++i) sum += data[audio.Offset + i];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  }
  (void)orv::IsWavHeader(bytes, static_cast<std::int32_t>(size));
  return 0;
}
