#pragma once
// A-law and mu-law helpers of the audio path.
//
// Two of the expansions here are deliberately not ITU-T G.711's table: E13 and E16 leave out the
// half step that G.711 adds to every decoded magnitude. The detectors and the GSM encoder were
// tuned on that scale, and E16 followed by LinearToALaw gives back the code it started from.
#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

namespace g711 {

// Bit layout of an A-law byte once the even-bit inversion is undone (b ^ 0x55).
inline constexpr std::uint8_t kALawInvert = 0x55;
inline constexpr std::uint8_t kSignMask = 0x80;  // set = positive
inline constexpr int kSegmentShift = 4;
inline constexpr std::uint8_t kSegmentMask = 0x07;  // after the shift
inline constexpr std::uint8_t kMantissaMask = 0x0F;

// The A-law codes of silence and of the largest positive and negative levels.
inline constexpr std::uint8_t kALawZero = 0xD5;
inline constexpr std::uint8_t kALawMaxPositive = 0xAA;
inline constexpr std::uint8_t kALawMaxNegative = 0x2A;

constexpr std::int16_t Expand13(std::uint8_t b) {
  const std::uint8_t d = b ^ kALawInvert;
  const int s = (d >> kSegmentShift) & kSegmentMask;
  const int m = d & kMantissaMask;
  const int mag = s == 0 ? 2 * m : (m + 16) << s;
  return static_cast<std::int16_t>((b & kSignMask) ? mag : -mag);
}

// ITU-T G.711 A-law expansion, with the half step (0xD5 -> 8, 0xAA -> 32,256).
constexpr std::int16_t ExpandItu(std::uint8_t b) {
  const std::uint8_t d = b ^ kALawInvert;
  const int s = (d >> kSegmentShift) & kSegmentMask;
  const int m = d & kMantissaMask;
  int mag = (m << 4) + 8;
  if (s != 0) mag = (mag + 0x100) << (s - 1);
  return static_cast<std::int16_t>((b & kSignMask) ? mag : -mag);
}

// Truncating compression of a 16-bit value; values >= 0 take the positive codes.
constexpr std::uint8_t Compress(std::int16_t x) {
  const int c = (x < 0 ? -static_cast<int>(x) : x) >> 3;  // 0..4,096 (-32,768 gives 4,096)
  const int cc = c > 4095 ? 4095 : c;
  int s = 0;
  if (cc >= 32) {
    int top = 11;
    while (!(cc & (1 << top))) --top;
    s = top - 4;
  }
  const int m = s <= 1 ? (cc >> 1) & 0x0F : (cc >> s) & 0x0F;
  const int code = (s << kSegmentShift) | m;
  return static_cast<std::uint8_t>(code ^ (x >= 0 ? 0xD5 : 0x55));
}

// ITU-T G.711 mu-law expansion (bias 0x84); 0xFF and 0x7F are the two zeros.
constexpr std::int16_t ExpandMuLaw(std::uint8_t u) {
  const std::uint8_t d = static_cast<std::uint8_t>(~u);
  const int s = (d >> 4) & 0x07;
  const int m = d & 0x0F;
  const int mag = (((m << 3) + 0x84) << s) - 0x84;
  return static_cast<std::int16_t>((d & 0x80) ? -mag : mag);
}

using Table256 = std::array<std::int16_t, 256>;

constexpr Table256 MakeTable(std::int16_t (*f)(std::uint8_t)) {
  Table256 t{};
  for (int i = 0; i < 256; ++i) t[i] = f(static_cast<std::uint8_t>(i));
  return t;
}

inline constexpr Table256 kE13 = MakeTable(Expand13);
inline constexpr Table256 kItu = MakeTable(ExpandItu);

}  // namespace g711

// E13: truncating 13-bit expansion (-3,968..3,968).
constexpr std::int16_t ALawToLinear(std::uint8_t b) { return g711::kE13[b]; }
// E16 = 8 x E13: the input scale of the GSM encoder and the DTMF detectors.
constexpr std::int16_t ALawToLinear16(std::uint8_t b) {
  return static_cast<std::int16_t>(g711::kE13[b] * 8);
}
// The standard G.711 expansion (with the half step), used by the caller-ID demodulator.
constexpr std::int16_t ALawToLinearItu(std::uint8_t b) { return g711::kItu[b]; }
// C: truncating compression, the inverse of ALawToLinear16 on its levels.
constexpr std::uint8_t LinearToALaw(std::int16_t x) { return g711::Compress(x); }

// MixTable[a][b]: the two directions of a call summed in the linear domain, saturated, and
// compressed again. Kept as one flat constant (64 KiB) so no thread ever builds it.
struct TMixTable {
  std::uint8_t v[256][256];
};
extern const TMixTable MixTable;
// MuTable[u]: a mu-law byte as the A-law code of its linear value.
extern const std::array<std::uint8_t, 256> MuTable;

// out[i] = MixTable[a[i]][b[i]] for i < n.
void MixALaw(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n);
// out[i] = MuTable[in[i]] for i < n; out may be in (conversion in place).
void MuLawToALaw(std::uint8_t* out, const std::uint8_t* in, std::size_t n);

}  // namespace orv
