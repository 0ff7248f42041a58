#include "lumo/ULumoService.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/UFolderInfo.h"
#include "platform/FolderLock.h"
#include "platform/Socket.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

TEST(LumoService, CommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string instance;
    bool install, uninstall, silent;
    std::vector<std::string> startArgs;
  };
  const Case cases[] = {
      {"nothing", {}, "", false, false, false, {}},
      {"instance", {"-instance=north"}, "north", false, false, false, {}},
      {"any case", {"-INSTANCE=north"}, "north", false, false, false, {}},
      {"empty value", {"-instance="}, "", false, false, false, {}},
      {"quoted", {"-instance=\"north\""}, "north", false, false, false, {}},
      {"doubled quote", {"-instance=\"a\"\"b\""}, "a\"b", false, false, false, {}},
      {"unclosed quote stays", {"-instance=\"north"}, "\"north", false, false, false, {}},
      {"first wins", {"-instance=a", "-instance=b"}, "a", false, false, false, {}},
      {"installer's switches", {"-install", "-silent"}, "", true, false, true, {}},
      {"slash and case", {"/UNINSTALL", "-instance=south"}, "south", false, true, false, {}},
      {"start argument", {"-instance=x", "9085"}, "x", false, false, false, {"9085"}},
  };
  for (const Case& c : cases) {
    const TLumoArgs a = ParseLumoArgs(c.args);
    EXPECT_EQ(a.instance, c.instance) << c.name;
    EXPECT_EQ(a.install, c.install) << c.name;
    EXPECT_EQ(a.uninstall, c.uninstall) << c.name;
    EXPECT_EQ(a.silent, c.silent) << c.name;
    EXPECT_EQ(a.startArgs, c.startArgs) << c.name;
  }
  EXPECT_EQ(ParseLumoArgs({"-unitdir=/tmp/u"}).unitDir, "/tmp/u/");
  EXPECT_EQ(ParseLumoArgs({}).unitDir, "/etc/systemd/system/");
  // A prepared system's root moves the unit folder under it, unless the unit folder is named.
  EXPECT_EQ(ParseLumoArgs({"-root=/img/"}).unitDir, "/img/etc/systemd/system/");
  EXPECT_EQ(ParseLumoArgs({"-unitdir=/tmp/u", "-root=/img"}).unitDir, "/tmp/u/");
}

TEST(LumoService, InstanceNamesAreIdentifiers) {
  for (const char* ok : {"north", "N_2", "_x", "Centrala1"}) EXPECT_TRUE(ValidInstanceName(ok)) << ok;
  for (const char* bad : {"", "1st", "a b", "a-b", "../x", "a/b", "pół", "x\n"})
    EXPECT_FALSE(ValidInstanceName(bad)) << bad;
  EXPECT_EQ(LumoServiceName(""), "Lumo1");
  EXPECT_EQ(LumoDisplayName(""), "Lumo1");
  EXPECT_EQ(LumoServiceName("north"), "Lumo1_north");
  EXPECT_EQ(LumoDisplayName("north"), "Lumo1 (north)");
}

TEST(LumoService, UnitRestartsOnFailureAndNeverReboots) {
  const std::string u = BuildLumoUnit("/opt/q/Lumo", "north", "lumo", "/var/lib/q/");
  EXPECT_NE(u.find("ExecStart=\"/opt/q/Lumo\" \"-instance=north\"\n"), std::string::npos);
  EXPECT_NE(u.find("Restart=on-failure\n"), std::string::npos);
  EXPECT_NE(u.find("RestartSec=60\n"), std::string::npos);
  EXPECT_NE(u.find("User=lumo\n"), std::string::npos);
  EXPECT_NE(u.find("SupplementaryGroups=dialout\n"), std::string::npos);
  EXPECT_NE(u.find("WorkingDirectory=/var/lib/q/\n"), std::string::npos);
  EXPECT_NE(u.find("Lumo1 (north)"), std::string::npos);
  EXPECT_EQ(u.find("reboot"), std::string::npos);
  EXPECT_EQ(u.find("FailureAction"), std::string::npos);
  const std::string plain = BuildLumoUnit("/opt/q/Lumo", "", "lumo", "/var/lib/q/");
  EXPECT_NE(plain.find("ExecStart=\"/opt/q/Lumo\"\n"), std::string::npos);
}

TEST(LumoService, InstallWritesAVerifiableUnitAndUninstallRemovesIt) {
  TempDir d;
  TLumoArgs a = ParseLumoArgs({"-install", "-instance=north", "-silent", "-unitdir=" + d.path()});
  // A real executable, since the verifier checks ExecStart.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string msg;
  ASSERT_EQ(InstallLumoService(a, program, &msg), 0);
  EXPECT_EQ(msg,
            "Usługa \"Lumo1_north\" została pomyślnie zainstalowana.\r\n"
            "Usługa zostanie uruchomiona po ponownym uruchomieniu komputera.");
  const std::string unit = d.path() + "Lumo1_north.service";
  ASSERT_TRUE(std::filesystem::exists(unit));
  struct stat st {};
  ASSERT_EQ(::stat(unit.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(std::filesystem::exists(d.path() + "multi-user.target.wants/Lumo1_north.service"));
  EXPECT_NE(test::ReadText(unit).find("\"-instance=north\""), std::string::npos);
  std::string out;
  EXPECT_EQ(test::RunCommand("systemd-analyze verify " + unit + " 2>&1", &out), 0) << out;

  ASSERT_EQ(UninstallLumoService(a, &msg), 0);
  EXPECT_EQ(msg, "Usługa \"Lumo1_north\" została pomyślnie odinstalowana.");
  EXPECT_FALSE(std::filesystem::exists(unit));
  EXPECT_FALSE(std::filesystem::exists(d.path() + "multi-user.target.wants/Lumo1_north.service"));
  EXPECT_NE(UninstallLumoService(a, &msg), 0);
}

// Installed into a prepared system, the unit names the program and its work folder as that system
// sees them: the folder-info file's work folder as it is, the program's own folder without the root.
TEST(LumoService, InstallIntoARootNamesTheFinalSystemsPaths) {
  TempDir root;
  const std::string prog = root / "opt/q/";
  std::filesystem::create_directories(prog);
  const TLumoArgs a = ParseLumoArgs({"-install", "-silent", "-root=" + root.path()});
  std::string msg;
  ASSERT_EQ(InstallLumoService(a, prog + "Lumo", &msg), 0) << msg;
  const std::string unit = root / "etc/systemd/system/Lumo1.service";
  EXPECT_NE(test::ReadText(unit).find("ExecStart=\"/opt/q/Lumo\"\n"), std::string::npos);
  EXPECT_NE(test::ReadText(unit).find("WorkingDirectory=/opt/q/\n"), std::string::npos);
  const TFolderInfo info = MakeFolderInfo("/opt/q/", "/var/lib/q/");
  ASSERT_TRUE(WriteFolderInfo(prog + kLumoFolderInfoFile, info));
  ASSERT_EQ(InstallLumoService(a, prog + "Lumo", &msg), 0) << msg;
  EXPECT_NE(test::ReadText(unit).find("WorkingDirectory=/var/lib/q/\n"), std::string::npos);
  EXPECT_EQ(test::ReadText(unit).find(root.path()), std::string::npos);
}

TEST(LumoService, ProgramInstallsItselfAndRefusesBadNames) {
  const std::string lumo = std::string(ORV_BINARY_DIR) + "/apps/Lumo";
  if (!std::filesystem::exists(lumo)) GTEST_SKIP() << "the Lumo program is not built";
  TempDir d;
  std::string out;
  EXPECT_EQ(test::RunCommand(lumo + " -INSTALL -instance=north -silent -unitdir=" + d.path(), &out), 0);
  EXPECT_NE(out.find("Lumo1_north"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(d.path() + "Lumo1_north.service"));
  EXPECT_EQ(test::RunCommand(lumo + " /uninstall -instance=north -unitdir=" + d.path(), &out), 0);
  EXPECT_FALSE(std::filesystem::exists(d.path() + "Lumo1_north.service"));
  EXPECT_NE(test::RunCommand(lumo + " -install '-instance=../../x' -unitdir=" + d.path() + " 2>/dev/null"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(d.path() + "multi-user.target.wants"));
}

// Two services of one name on one work folder: the second says why and exits at once, non-zero;
// the first runs on, and a service of another name shares the folder with it.
TEST(LumoService, ASecondServiceOfANameOnItsFolderExitsAndTheFirstRunsOn) {
  const std::string built = std::string(ORV_BINARY_DIR) + "/apps/Lumo";
  if (!std::filesystem::exists(built)) GTEST_SKIP() << "the Lumo program is not built";
  TempDir d;
  const std::string lumo = d / "Lumo";
  std::filesystem::copy_file(built, lumo);  // its own folder is its work folder
  auto freePort = [] {
    TcpListener probe;
    return probe.Listen("127.0.0.1", 0) == 0 ? std::to_string(probe.LocalPort()) : std::string("0");
  };
  auto startAndWait = [&](const std::vector<std::string>& args, const std::string& output,
                          const std::string& started) {
    const pid_t pid = test::SpawnProgram(lumo, {}, args, output);
    for (int i = 0; i < 1000 && test::ReadText(output).find(started) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(test::ReadText(output).find(started), std::string::npos) << test::ReadText(output);
    return pid;
  };
  auto stop = [](pid_t pid) {
    kill(pid, SIGTERM);
    const int status = test::WaitChild(pid, 10000);
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return status;
  };
  test::WriteText(d / "Lumo1.net", "ListenAddress=127.0.0.1\n");
  test::WriteText(d / "Lumo1_east.net", "ListenAddress=127.0.0.1\n");
  const pid_t first = startAndWait({freePort()}, d / "first.txt", "Lumo1 uruchomiona.");
  ASSERT_GT(first, 0);

  const pid_t second = test::SpawnProgram(lumo, {}, {freePort()}, d / "second.txt");
  ASSERT_GT(second, 0);
  const int status = test::WaitChild(second, 10000);
  if (status == -1) stop(second);
  ASSERT_NE(status, -1) << "the second service did not stop";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kExitFolderInUse);
  EXPECT_NE(test::ReadText(d / "second.txt")
                .find("jest już używany przez usługę Lumo1 (proces " + std::to_string(first) + ")"),
            std::string::npos)
      << test::ReadText(d / "second.txt");

  const pid_t east = startAndWait({"-instance=east", freePort()}, d / "east.txt", "Lumo1_east uruchomiona.");
  ASSERT_GT(east, 0);
  for (const pid_t pid : {first, east}) {
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "it runs on";
    const int s = stop(pid);
    ASSERT_TRUE(WIFEXITED(s)) << s;
    EXPECT_EQ(WEXITSTATUS(s), 0);
  }
}

}  // namespace
}  // namespace orv
