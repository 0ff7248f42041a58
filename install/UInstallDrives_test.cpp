#include "install/UInstallDrives.h"

#include <gtest/gtest.h>

#include <map>

#include "install/UElevation.h"
#include "tests/support/InstallKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Drives with set sizes; a folder's drive is the longest mount point it lies under.
class FakeDrives final : public TDriveInfo {
 public:
  std::map<std::string, std::int64_t> free;  // mount point -> free bytes (-1: unreadable)
  std::vector<std::string> Drives() const override {
    std::vector<std::string> out;
    for (const auto& [d, f] : free) out.push_back(d);
    return out;
  }
  bool Space(const std::string& drive, std::int64_t& size, std::int64_t& f) const override {
    const auto it = free.find(drive);
    if (it == free.end() || it->second < 0) return false;
    size = 1000000000000;
    f = it->second;
    return true;
  }
  std::string DriveOf(const std::string& path) const override {
    if (path.empty() || path[0] != '/') return "";
    std::string best = "/";
    for (const auto& [d, f] : free)
      if (path.rfind(d, 0) == 0 && d.size() > best.size()) best = d;
    return best;
  }
};

TEST(InstallDrives, CapacityCountsMonthsOf732Hours) {
  const std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> cases = {
      {500000000000, kBytesPerHourRaw, "23m 21d 21g"},
      {500000000000, kBytesPerHourCompressed, "116m 23d 06g"},
      {0, kBytesPerHourRaw, "0m 00d 00g"},
      {-1, kBytesPerHourRaw, "0m 00d 00g"},  // free space that cannot be read
      {28800000LL * 731, kBytesPerHourRaw, "0m 30d 11g"},
      {28800000LL * 732, kBytesPerHourRaw, "1m 00d 00g"},
      {28800000LL * 25 - 1, kBytesPerHourRaw, "0m 01d 00g"},
  };
  for (const auto& [bytes, perHour, text] : cases) EXPECT_EQ(CapacityText(bytes, perHour), text) << bytes;
}

TEST(InstallDrives, DrivesOfFoldersAndTheRecordingsDrive) {
  FakeDrives d;
  d.free = {{"/", 10}, {"/srv/nagrania/", 500000000000}, {"/mnt/usb/", -1}};
  const std::vector<TRecDrv> drives = ScanRecordDrives(d);
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].Drv, "/srv/nagrania/");  // most free space first
  EXPECT_EQ(drives[0].Free, 500000000000);
  EXPECT_EQ(drives[2].Drv, "/mnt/usb/");       // unreadable: 0
  EXPECT_EQ(drives[2].Free, 0);
  EXPECT_EQ(DefaultRecordingFolder(drives[0].Drv, "K6_REC"), "/srv/nagrania/Quelda/K6_REC/");
  EXPECT_EQ(DefaultRecordingFolder("/", "K6_BUF"), "/Quelda/K6_BUF/");
  EXPECT_EQ(CapacityOfFolder(d, "/srv/nagrania/Quelda/K6_REC/", kBytesPerHourRaw), "23m 21d 21g");
  EXPECT_EQ(CapacityOfFolder(d, "/mnt/usb/x", kBytesPerHourRaw), "0m 00d 00g");
  EXPECT_EQ(CapacityOfFolder(d, "nagrania", kBytesPerHourRaw), "--");
  EXPECT_EQ(CapacityOfFolder(d, "", kBytesPerHourRaw), "--");
  EXPECT_TRUE(SameDrive(d, "/Quelda/K6_BUF/", "/Quelda/K6_REC/"));
  EXPECT_FALSE(SameDrive(d, "/Quelda/K6_BUF/", "/srv/nagrania/K6_REC/"));
}

TEST(InstallDrives, SystemAndRootedDrives) {
  const auto sys = SystemDrives();
  EXPECT_EQ(sys->DriveOf("relative/x"), "");
  const std::string rootDrive = sys->DriveOf("/");
  EXPECT_EQ(rootDrive, "/");
  std::int64_t size = 0, free = 0;
  EXPECT_TRUE(sys->Space("/", size, free));
  EXPECT_GT(size, 0);
  EXPECT_EQ(sys->DriveOf("/proc/self/x"), "/proc/");  // the longest mount point holding it

  const auto rooted = RootedDrives(SystemDrives(), "/tmp/root/");
  for (const std::string& d : rooted->Drives()) EXPECT_EQ(d.rfind("/tmp/root/", 0), 0u) << d;
  EXPECT_EQ(rooted->DriveOf("/tmp/root/opt/QD/Parvo"), "/tmp/root/");
  EXPECT_EQ(rooted->DriveOf("/proc/self"), "/proc/");  // outside the root: the machine's own
  EXPECT_TRUE(rooted->Space("/tmp/root/", size, free));

  const TDefaultFolders f = DefaultFolders("");
  EXPECT_EQ(f.DirProg, "/opt/QD/Parvo");
  EXPECT_EQ(f.DirLink, "/usr/local/share/applications/Parvo");
  EXPECT_EQ(f.DirData, "/var/lib/QD/Parvo");
  EXPECT_EQ(DefaultFolders("/tmp/r/").DirData, "/tmp/r/var/lib/QD/Parvo");
}

TEST(InstallElevation, PkexecGetsTheDisplayAndItsRefusalIsReported) {
  const std::map<std::string, std::string> env = {
      {"DISPLAY", ":1"}, {"XAUTHORITY", "/home/u/.Xauthority"}, {"WAYLAND_DISPLAY", "wayland-0"},
      {"XDG_RUNTIME_DIR", "/run/user/1000"}};
  auto get = [&](const char* n) -> const char* {
    const auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(ElevatedCommand("/usr/bin/pkexec", "/opt/Setup", {"-root=/x"}, get),
            (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/env", "DISPLAY=:1",
                                      "XAUTHORITY=/home/u/.Xauthority",
                                      "WAYLAND_DISPLAY=/run/user/1000/wayland-0", "/opt/Setup", "-root=/x"}));
  EXPECT_EQ(ElevatedCommand("/usr/bin/pkexec", "/opt/Setup", {}, [](const char*) -> const char* { return nullptr; }),
            (std::vector<std::string>{"/usr/bin/pkexec", "/opt/Setup"}));

  // A stand-in pkexec: it records its arguments and ends as pkexec does.
  test::TempDir d;
  struct Case {
    int status;
    TElevation expected;
  };
  for (const Case& c : {Case{0, TElevation::kRan}, Case{1, TElevation::kRan}, Case{126, TElevation::kRefused},
                        Case{127, TElevation::kRefused}}) {
    test::WriteStandIn(d / "pkexec", c.status);
    EXPECT_EQ(FindInPath("pkexec", "relative:" + d.path() + ":/usr/bin"), d / "pkexec");
    EXPECT_EQ(RunElevated({d / "pkexec", "/opt/Setup", "-x"}), c.expected) << c.status;
    EXPECT_EQ(test::ReadText(d / "pkexec.args"), "/opt/Setup\n-x\n");
  }
  EXPECT_EQ(FindInPath("pkexec", "/nonexistent"), "");
  EXPECT_EQ(RunElevated({"", "/opt/Setup"}), TElevation::kRefused);  // no pkexec at all
  EXPECT_EQ(RunElevated({d / "missing", "/opt/Setup"}), TElevation::kRefused);
  EXPECT_EQ(std::string(kNeedsAdminText), "Instalator wymaga uprawnień administratora.");
}

}  // namespace
}  // namespace orv
