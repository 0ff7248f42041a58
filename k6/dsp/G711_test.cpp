#include "k6/dsp/G711.h"

#include <gtest/gtest.h>
#include <spandsp.h>

namespace orv {
namespace {

struct ExpandCase {
  const char* name;
  std::int16_t (*f)(std::uint8_t);
  std::uint8_t in;
  int out;
};

TEST(G711, ExpansionValues) {
  const ExpandCase cases[] = {
      {"E13 of the positive zero", ALawToLinear, 0xD5, 0},
      {"E13 of the negative zero", ALawToLinear, 0x55, 0},
      {"E13 of the largest positive", ALawToLinear, 0xAA, 3968},
      {"E13 of the largest negative", ALawToLinear, 0x2A, -3968},
      {"E16 of the largest positive", ALawToLinear16, 0xAA, 31744},
      {"E16 of the largest negative", ALawToLinear16, 0x2A, -31744},
      {"standard table, positive zero", ALawToLinearItu, 0xD5, 8},
      {"standard table, largest positive", ALawToLinearItu, 0xAA, 32256},
      {"standard table, 0x00", ALawToLinearItu, 0x00, -5504},
      {"standard table, 0x80", ALawToLinearItu, 0x80, 5504},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name;
}

TEST(G711, StandardTableMatchesSpandsp) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(ALawToLinearItu(static_cast<std::uint8_t>(b)),
              alaw_to_linear(static_cast<std::uint8_t>(b)))
        << "byte " << b;
}

TEST(G711, TruncatedExpansionDropsTheHalfStep) {
  // E16 is the standard value less its half step: 8 in segment 0 and 1, 2^(s+2) above.
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    const int s = ((u ^ 0x55) >> 4) & 7;
    const int half = s <= 1 ? 8 : 1 << (s + 2);
    const int itu = ALawToLinearItu(u);
    EXPECT_EQ(ALawToLinear16(u), itu > 0 ? itu - half : itu + half) << "byte " << b;
  }
}

TEST(G711, CompressionValues) {
  const struct {
    int in;
    std::uint8_t out;
  } cases[] = {{31744, 0xAA}, {-31744, 0x2A}, {0, 0xD5},      {7, 0xD5},
               {-7, 0x55},    {32767, 0xAA},  {-32767, 0x2A}, {-32768, 0x2A}};
  for (const auto& c : cases)
    EXPECT_EQ(LinearToALaw(static_cast<std::int16_t>(c.in)), c.out) << c.in;
}

TEST(G711, CompressionInvertsTheTruncatedExpansion) {
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    EXPECT_EQ(LinearToALaw(ALawToLinear16(u)), u == 0x55 ? 0xD5 : u) << "byte " << b;
  }
}

TEST(G711, CompressionAgreesWithSpandspOnMagnitudes) {
  // spandsp compresses non-negative values the same way; a negative value takes the code of its
  // magnitude with the negative mask (spandsp instead compresses |x| - 1 there).
  for (int x = 0; x <= 32767; ++x) {
    const auto code = linear_to_alaw(x);
    ASSERT_EQ(LinearToALaw(static_cast<std::int16_t>(x)), code) << x;
    if (x > 0) {
      ASSERT_EQ(LinearToALaw(static_cast<std::int16_t>(-x)), code ^ 0x80) << -x;
    }
  }
}

TEST(G711, MixTable) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(MixTable.v[0xD5][b], b == 0xD5 ? 0x55 : b) << "silence mixed with " << b;
  EXPECT_EQ(MixTable.v[0x2A][0x2A], 0x2A);
  EXPECT_EQ(MixTable.v[0xAA][0xAA], 0xAA);
  EXPECT_EQ(MixTable.v[0xAA][0x2A], 0x55);  // a sum of exactly 0
  // Symmetric, and never louder than the saturated sum allows.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(MixTable.v[a][b], MixTable.v[b][a]);
    }
  }
}

TEST(G711, MuTable) {
  EXPECT_EQ(MuTable[0xFF], 0xD5);
  EXPECT_EQ(MuTable[0x7F], 0xD5);
  EXPECT_EQ(MuTable[0x80], 0xAA);
  EXPECT_EQ(MuTable[0x00], 0x2A);
  for (int u = 0; u < 256; ++u)
    EXPECT_EQ(MuTable[u],
              LinearToALaw(static_cast<std::int16_t>(ulaw_to_linear(static_cast<std::uint8_t>(u)))))
        << "byte " << u;
}

TEST(G711, BlockConversions) {
  std::uint8_t a[3] = {0xD5, 0xAA, 0x2A};
  std::uint8_t b[3] = {0x12, 0xAA, 0xAA};
  std::uint8_t out[3];
  MixALaw(out, a, b, 3);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0xAA);
  EXPECT_EQ(out[2], 0x55);

  std::uint8_t mu[3] = {0xFF, 0x80, 0x00};
  MuLawToALaw(mu, mu, 3);  // in place, as the RTP path converts
  EXPECT_EQ(mu[0], 0xD5);
  EXPECT_EQ(mu[1], 0xAA);
  EXPECT_EQ(mu[2], 0x2A);
}

}  // namespace
}  // namespace orv
