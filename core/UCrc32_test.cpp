#include "core/UCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace orv {
namespace {

TEST(Crc32, CheckValueAndEmpty) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("x", 0), 0u);
  EXPECT_EQ(Crc32("x", -5), 0u);
}

TEST(Crc32, AgreesWithZlibOnRandomData) {
  std::mt19937 rng(7);
  for (int len : {1, 2, 3, 255, 4096, 100001}) {
    std::vector<unsigned char> buf(static_cast<std::size_t>(len));
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    EXPECT_EQ(Crc32(buf.data(), len), crc32(0, buf.data(), static_cast<uInt>(len))) << len;
    // Continuing over two halves gives the CRC of the whole.
    const std::size_t half = buf.size() / 2;
    EXPECT_EQ(Crc32Update(Crc32Update(0, buf.data(), half), buf.data() + half, buf.size() - half),
              Crc32(buf.data(), len));
  }
}

}  // namespace
}  // namespace orv
