#include "k6/dsp/G711.h"

namespace orv {

namespace {

constexpr int kMixLimit = 32767;

constexpr std::uint8_t MixCode(std::uint8_t a, std::uint8_t b) {
  int sum = ALawToLinear16(a) + ALawToLinear16(b);
  if (sum > kMixLimit) sum = kMixLimit;
  if (sum < -kMixLimit) sum = -kMixLimit;
  // The magnitude's code, then the sign: silence (a sum of exactly 0) takes the negative mask,
  // unlike LinearToALaw, which gives 0 the positive one.
  const std::uint8_t magnitudeCode =
      LinearToALaw(static_cast<std::int16_t>(sum < 0 ? -sum : sum)) ^ 0xD5;
  return static_cast<std::uint8_t>(magnitudeCode ^ (sum > 0 ? 0xD5 : 0x55));
}

constexpr TMixTable MakeMixTable() {
  TMixTable t{};
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      t.v[a][b] = MixCode(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
  return t;
}

constexpr std::array<std::uint8_t, 256> MakeMuTable() {
  std::array<std::uint8_t, 256> t{};
  for (int u = 0; u < 256; ++u)
    t[u] = LinearToALaw(g711::ExpandMuLaw(static_cast<std::uint8_t>(u)));
  return t;
}

}  // namespace

constinit const TMixTable MixTable = MakeMixTable();
constinit const std::array<std::uint8_t, 256> MuTable = MakeMuTable();

void MixALaw(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = MixTable.v[a[i]][b[i]];
}

void MuLawToALaw(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = MuTable[in[i]];
}

}  // namespace orv
