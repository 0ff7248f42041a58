/*
 * Checks the byte-order loads and stores against small fixed arrays, with the expected values
 * written out by hand. The first test covers the loads alone, so that the second can use them to
 * read back what the stores wrote. The last one puts fields across the end of short spans, where a
 * load must give 0 and a store must return false and leave the bytes alone.
 */
#include "core/ByteOrder.h"

#include <array>

#include <gtest/gtest.h>

namespace orv {
namespace {

constexpr std::array<std::uint8_t, 6> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// Decided at compile time as well: the K5 and K6 record layouts use them in constant tables.
static_assert(LoadBe16(kBytes, 0) == 0x1234);
static_assert(LoadLe32(kBytes, 2) == 0xBC9A7856);

TEST(ByteOrder, LoadsEachWidthAndOrder) {
  struct Case {
    const char* name;
    std::uint32_t got, want;
  } const cases[] = {
      {"be16", LoadBe16(kBytes, 1), 0x3456},       {"le16", LoadLe16(kBytes, 1), 0x5634},
      {"be24", LoadBe24(kBytes, 3), 0x789ABC},     {"le24", LoadLe24(kBytes, 3), 0xBC9A78},
      {"be32", LoadBe32(kBytes, 0), 0x12345678},   {"le32", LoadLe32(kBytes, 0), 0x78563412},
      {"be32 at the end", LoadBe32(kBytes, 2), 0x56789ABC},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ByteOrder, StoresRoundTripAndKeepTheNeighbours) {
  std::array<std::uint8_t, 8> b{};
  b.fill(0xEE);
  EXPECT_TRUE(StoreBe24(b, 1, 0x01ABCDEF));  // only the low 24 bits have room
  EXPECT_EQ(b, (std::array<std::uint8_t, 8>{0xEE, 0xAB, 0xCD, 0xEF, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_TRUE(StoreLe32(b, 4, 0x11223344));
  EXPECT_EQ(LoadLe32(b, 4), 0x11223344u);
  // A round trip also passes when load and store share the same wrong order; finding the lowest
  // byte at the lowest address rules that out.
  EXPECT_EQ(b[4], 0x44);
  EXPECT_TRUE(StoreLe16(b, 0, 0xBEEF));
  EXPECT_TRUE(StoreBe16(b, 2, 0xBEEF));
  EXPECT_EQ(LoadLe16(b, 0), LoadBe16(b, 2));
  EXPECT_TRUE(StoreLe24(b, 5, 0x123456));
  EXPECT_EQ(LoadLe24(b, 5), 0x123456u);
  EXPECT_TRUE(StoreBe32(b, 0, 0xCAFEF00D));
  EXPECT_EQ(LoadBe32(b, 0), 0xCAFEF00Du);
}

TEST(ByteOrder, FieldsOutsideTheSpanAreNeitherReadNorWritten) {
  std::array<std::uint8_t, 4> b = {1, 2, 3, 4};
  const std::span<const std::uint8_t> first3(b.data(), 3);
  EXPECT_EQ(LoadBe32(first3, 0), 0u);
  EXPECT_EQ(LoadLe16(first3, 2), 0u);
  EXPECT_EQ(LoadBe16(first3, 1), 0x0203u);
  // Offset plus width would wrap round to 2 here and pass a plain comparison with the size of 4.
  EXPECT_EQ(LoadBe24(b, static_cast<std::size_t>(-1)), 0u);  // no wrap-around of the offset
  EXPECT_FALSE(StoreBe32(std::span<std::uint8_t>(b.data(), 3), 0, 0xFFFFFFFF));
  EXPECT_FALSE(StoreLe16(b, 3, 0xFFFF));
  EXPECT_EQ(b, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(LoadBe16(ByteSpan(), 0), 0u);
  EXPECT_TRUE(FieldFits(4, 4, 0));
  EXPECT_FALSE(FieldFits(4, 5, 0));
}

}  // namespace
}  // namespace orv
