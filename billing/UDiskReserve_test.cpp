#include "billing/UDiskReserve.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/UTypy.h"
#include "tests/support/RegisterKit.h"

namespace orv {
namespace {

// The reserve is made where the drive has room for twice it, given up when asked (once), and the
// day-file store keeps its room free on the data folder's drive only while reserving is on.
TEST(DiskReserve, MadeWhereThereIsRoomGivenUpOnceAndKeptFreeByTheStore) {
  regtest::RegisterScope scope;
  regtest::FakeDrives drives;
  ResetDiskReserve();
  const std::string file = GetDataFolder() + kDiskReserveFile;
  EXPECT_EQ(DiskReserveMargin(GetDataFolder()), 0u) << "nothing kept before reserving is on";

  drives.Set(GetDataFolder(), kDiskReserveBytes);  // not twice the reserve
  EXPECT_FALSE(ArmDiskReserve());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(DiskReserveMargin(GetDataFolder()), kDiskReserveBytes);

  drives.Set(GetDataFolder(), 3 * kDiskReserveBytes);
  ASSERT_TRUE(ArmDiskReserve());
  EXPECT_TRUE(DiskReserveHeld());
  EXPECT_EQ(std::filesystem::file_size(file), kDiskReserveBytes);
  EXPECT_TRUE(ArmDiskReserve()) << "held already";

  EXPECT_TRUE(ReleaseDiskReserve());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(ReleaseDiskReserve()) << "nothing left to give up";

  EXPECT_EQ(DiskReserveMargin("/proc/"), 0u) << "another drive keeps no margin";
  ResetDiskReserve();
}

}  // namespace
}  // namespace orv
