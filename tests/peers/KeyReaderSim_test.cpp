#include "tests/peers/KeyReaderSim.h"

#include <gtest/gtest.h>

#include "core/UKeyReader.h"

namespace orv::sim {
namespace {

const std::array<std::string, 4> kIds = {"1111111111111111", "2222222222222222",
                                         "3333333333333333", "4444444444444444"};

// The check of a known image, pinned to the value an outside CRC-32 (Python's zlib, un-complemented
// on both sides and started from the seed) gives for it: neither the simulator's nor the
// product's code decides what is right.
TEST(KeyReaderSim, MemoryCheckOfAKnownImage) {
  KeyReaderSim reader;
  reader.SetMemory(kIds);
  EXPECT_EQ(reader.StoredCheck(), 0xE8521179u);
  reader.SetMemory(kIds, /*checkOk=*/false);
  EXPECT_EQ(reader.StoredCheck(), 0xE8521179u ^ 1u);
  reader.SetMemory(kIds, true, /*markerOk=*/false);
  EXPECT_EQ(reader.StoredCheck(), 0xB8DB7694u);
}

// The product reads the simulator's image as intact.
TEST(KeyReaderSim, TheProductAcceptsTheImage) {
  KeyReaderSim reader;
  reader.SetMemory(kIds);
  EXPECT_EQ(ReadInstallerKeyIds(), kIds);
}

}  // namespace
}  // namespace orv::sim
