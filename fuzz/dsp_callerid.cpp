// The caller-ID decoder fed arbitrary line audio. The first byte picks the block size the audio
// path would use; with the second byte's lowest bit set the rest of the input is taken as the
// characters of a message and modulated first, so the fuzzer reaches the message parser quickly.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "k6/dsp/CallerId.h"
#include "k6/dsp/G711.h"

namespace {

std::vector<std::uint8_t> Modulate(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out;
  double phase = 0;
  long long bits = 0, sample = 0;
  auto bit = [&](int b) {
    ++bits;
    const long long end = bits * 8000 / 1200;
    for (; sample < end; ++sample) {
      phase += 2 * 3.141592653589793 * (b ? 1300.0 : 2100.0) / 8000.0;
      out.push_back(orv::LinearToALaw(static_cast<std::int16_t>(6000 * std::sin(phase))));
    }
  };
  for (int i = 0; i < 40; ++i) bit(1);
  for (std::size_t i = 0; i < size; ++i) {
    bit(0);
    for (int k = 0; k < 8; ++k) bit((data[i] >> k) & 1);
    bit(1);
  }
  for (int i = 0; i < 200; ++i) bit(1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t block = 1 + data[0] * 17u;
  const bool modulate = data[1] & 1;
  data += 2;
  size -= 2;
  std::vector<std::uint8_t> audio =
      modulate ? Modulate(data, size) : std::vector<std::uint8_t>(data, data + size);
  auto st = std::make_unique<orv::TCallerIdState>();
  orv::CallerIdInit(*st);
  for (std::size_t i = 0; i < audio.size(); i += block) {
    const std::size_t n = audio.size() - i < block ? audio.size() - i : block;
    const int r = orv::CallerIdFeed(*st, audio.data() + i, static_cast<std::ptrdiff_t>(n));
    if (r == orv::kCallerIdComplete && (st->Number.Len > 32 || st->Name.Len > 32)) __builtin_trap();
    if (st->CarryCount > orv::kCallerIdCarrySamples) __builtin_trap();
  }
  return 0;
}
