// The engine's start-up and shut-down without Qt: the first step's tables, the order of the
// steps, a stop asked for inside a start-up box, and a data folder that cannot be written.
#include "server/UStartup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "billing/USqlDatabase.h"
#include "core/Ansi.h"
#include "core/UMessage.h"
#include "core/UMonitorQueues.h"
#include "core/USettingsUpgrade.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "platform/FolderLock.h"
#include "server/UServer.h"
#include "tests/support/EngineStepTrace.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::Joined;
const auto& kStartUp = test::kStartUpSteps;
const auto& kShutDown = test::kShutDownSteps;

TEST(InitGlobalState, TablesStartAtTheirFirstValues) {
  const auto cwd = std::filesystem::current_path();
  InitGlobalState();
  std::filesystem::current_path(cwd);

  EXPECT_FALSE(GetDataFolder().empty());
  EXPECT_EQ(GetDataFolder().back(), '/');
  EXPECT_EQ(GetSystemStopped(), 1);
  EXPECT_EQ(GetK5LinkState(), -4);
  EXPECT_EQ(GetChannelPhoneModel(256), 255);
  EXPECT_EQ(GetEngineVersionText(EngineText::K6), "Engine V3.1");
  EXPECT_EQ(GetScriptLanguageVersion(), 0x23);

  EXPECT_EQ(SipMonitorQueue().DataSize(), 32768u);
  EXPECT_EQ(SipMonitorQueue().Size(), 128u);
  EXPECT_EQ(RtpMonitorQueue().DataSize(), 32768u);
  EXPECT_EQ(RtpMonitorQueue().Size(), 128u);
  EXPECT_EQ(LanMonitorQueue().DataSize(), 65536u);
  EXPECT_EQ(LanMonitorQueue().Size(), 256u);
}

// A program folder of its own with the step trace beside it; the working folder and the
// environment are restored afterwards.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::filesystem::current_path();
    std::filesystem::create_directory(program_);
    setenv("ORVANTA_TRACE", trace_.c_str(), 1);
  }
  void TearDown() override {
    EngineShutdown();
    unsetenv("ORVANTA_TRACE");
    std::filesystem::current_path(cwd_);
  }
  std::vector<std::string> Trace() const { return test::TraceLines(test::ReadText(trace_)); }

  test::TempDir dir_;
  const std::string program_ = dir_ / "program/";
  const std::string trace_ = dir_ / "trace.txt";
  std::filesystem::path cwd_;
};

TEST_F(Engine, StartsAndStopsInOrderWithoutTheWindows) {
  test::WriteText(program_ + "Profil.K5P.tmp~", "left by a save that was killed");
  ASSERT_EQ(EngineStartup({program_, nullptr}), EngineStart::Started);
  EXPECT_EQ(Trace(), kStartUp);
  EXPECT_NE(Server(), nullptr);
  // The finished-call output's database connection and query live from the start-up on.
  EXPECT_NE(SqlConnection(), nullptr);
  EXPECT_NE(SqlQuery(), nullptr);
  EXPECT_EQ(GetDataFolder(), program_);
  EXPECT_FALSE(std::filesystem::exists(program_ + "Profil.K5P.tmp~"));
  EXPECT_EQ(EngineStartup({program_, nullptr}), EngineStart::AlreadyStarted);

  EngineShutdown();
  EXPECT_EQ(Trace(), Joined(kStartUp, kShutDown));
  EXPECT_EQ(Server(), nullptr);
  EXPECT_EQ(SqlConnection(), nullptr);
  EXPECT_EQ(SqlQuery(), nullptr);
  EngineShutdown();
  EXPECT_EQ(Trace(), Joined(kStartUp, kShutDown)) << "the shut-down runs once";
  // Events 1 and 2 reached the event log, which stopped last.
  const std::string log = FromAnsi(test::ReadText(program_ + "System.log"));
  EXPECT_NE(log.find("Uruchomienie usługi systemowej"), std::string::npos) << log;
  EXPECT_NE(log.find("Zatrzymanie usługi systemowej"), std::string::npos) << log;
}

// Another server (here a lock of this process, which flock tells apart all the same) holds the
// data folder: the start-up ends after its first step, says why on standard error and in the
// event log, writes nothing else and leaves nothing to shut down. Once the other one has gone,
// the folder starts as usual and its lock is held until the shut-down.
TEST_F(Engine, AServerOnADataFolderInUseStopsBeforeWritingAnything) {
  TFolderLock other;
  ASSERT_EQ(other.Take(program_, kServerFolderLockFile), TFolderLock::Result::Taken);
  test::WriteText(program_ + "Profil.K5P.tmp~", "the other server is saving");
  test::WriteText(program_ + "quelda.inf", "log_sys_enable=true\r\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(EngineStartup({program_, nullptr}), EngineStart::FolderInUse);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Trace(), std::vector<std::string>{"InitGlobalState"});
  EXPECT_EQ(Server(), nullptr);
  EXPECT_FALSE(EngineStarting());
  const std::string text = "Katalog danych programu " + program_ + " jest już używany przez inny serwer (proces " +
                           std::to_string(::getpid()) + "): drugi serwer nie zostanie uruchomiony.";
  EXPECT_EQ(said, "Orvanta: " + text + "\n");
  const std::vector<std::string> log = test::TraceLines(FromAnsi(test::ReadText(program_ + "System.log")));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(text), std::string::npos) << log[0];
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(program_)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{kServerFolderLockFile, "Profil.K5P.tmp~", "System.log", "quelda.inf"}));
  EngineShutdown();
  EXPECT_EQ(Trace(), std::vector<std::string>{"InitGlobalState"}) << "nothing to shut down";

  other.Release();
  ASSERT_EQ(EngineStartup({program_, nullptr}), EngineStart::Started);
  EXPECT_EQ(other.Take(program_, kServerFolderLockFile), TFolderLock::Result::Held);
  EXPECT_EQ(other.Holder(), ::getpid());
  EngineShutdown();
  EXPECT_EQ(other.Take(program_, kServerFolderLockFile), TFolderLock::Result::Taken);
}

// What the window did before: the whole shut-down from a handler inside a start-up box (SIGTERM
// during the conversion message). Now the stop is only recorded there: the box and every later
// one answer their defaults at once, the start-up ends after the step that showed the box, and
// the shut-down runs once the start-up has returned.
class StopInsideTheBox final : public MessageBoxUi {
 public:
  StopInsideTheBox() { SetMessageBoxUi(this); }
  ~StopInsideTheBox() override { SetMessageBoxUi(nullptr); }
  bool IsGuiThread() const override { return true; }
  int ShowModal(const MessageBoxRequest& r) override {
    shown.push_back(r.text);
    EngineShutdown();
    traceInBox = test::ReadText(trace);
    return r.defaultResult;
  }
  void Post(const MessageBoxRequest& r) override { shown.push_back(r.text); }
  void CloseOpen() override { ++closed; }

  std::string trace;
  std::string traceInBox;
  std::vector<std::string> shown;
  int closed = 0;
};

TEST_F(Engine, AStopInsideAStartUpBoxEndsTheStartUpAndShutsDownOnce) {
  // Both the oldest recording settings and the older network users wait for a conversion box.
  const std::vector<unsigned char> oldest(kOldRecConfig9700Size, 0);
  test::WriteFile(program_ + kOldRecConfigFile, oldest.data(), oldest.size());
  const std::vector<unsigned char> users(kNetUsersLegacySize, 0);
  test::WriteFile(program_ + kNetUsersLegacyFile, users.data(), users.size());
  StopInsideTheBox boxes;
  boxes.trace = trace_;

  EXPECT_EQ(EngineStartup({program_, nullptr}), EngineStart::Stopped);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{kOldRecConfigMessage});
  EXPECT_EQ(boxes.closed, 1) << "the open box is told to close";
  const std::vector<std::string> started(kStartUp.begin(), kStartUp.end() - 1);
  EXPECT_EQ(test::TraceLines(boxes.traceInBox), started) << "nothing was freed inside the box";
  EXPECT_EQ(Trace(), started);
  EXPECT_TRUE(EngineStopRequested());
  EXPECT_EQ(ShowMessageBox("x", "Pytanie", kMbYesNo, 0, kIdNo), kIdNo);
  EXPECT_EQ(boxes.shown.size(), 1u) << "boxes answer their defaults while stopping";

  EngineShutdown();
  EXPECT_EQ(Trace(), Joined(started, kShutDown));
  EXPECT_FALSE(EngineStopRequested());
  EXPECT_EQ(ShowMessageBox("x", "Pytanie", kMbYesNo, 0, kIdNo), kIdNo);
  EXPECT_EQ(boxes.shown.size(), 2u) << "a new start shows its boxes again";
}

TEST(DataFolder, AWritableFolderIsSaidNothingOfAndKeepsNoProbe) {
  test::TempDir dir;
  EXPECT_EQ(ProbeDataFolder(dir.path()), DataFolderState::Writable);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The engine started in a child of this program, inside a user and mount namespace of its own,
// on a small file system that is read-only or full. The step trace and the event log are kept
// outside it.
TEST(DataFolderChild, DISABLED_StartAndStop) {
  const char* program = std::getenv("ORV_PROGRAM_DIR");
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(EngineStartup({program, nullptr}), EngineStart::Started);
  EngineShutdown();
}

struct FolderCase {
  const char* name;
  const char* prepare;  // shell commands run on the mounted folder "$D" before the start
  const char* said;     // what standard error and the event log say
};

TEST(DataFolder, StartUpOnAReadOnlyOrFullDiskSaysSoOnceAndGoesOn) {
  if (test::RunCommand("unshare -rm true 2>/dev/null") != 0)
    GTEST_SKIP() << "this machine gives no user and mount namespaces";
  const FolderCase cases[] = {
      {"read-only", "mount -o remount,ro \"$D\"", "jest tylko do odczytu"},
      {"full", "dd if=/dev/zero of=\"$D/fill\" bs=4096 >/dev/null 2>&1 || true",
       "Brak wolnej przestrzeni na dysku w obszarze katalogu danych programu"},
  };
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directory(data);
    const std::string log = dir / "System.log";
    const std::string trace = dir / "trace.txt";
    const std::string err = dir / "stderr.txt";
    const std::string script = dir / "start.sh";
    test::WriteText(script, "set -e\nD='" + data + "'\nmount -t tmpfs -o size=256k none \"$D\"\n"
                            "printf 'log_sys_file=%s\\n' '" + log + "' > \"$D/quelda.inf\"\n" +
                            c.prepare + "\nORV_PROGRAM_DIR=\"$D/\" ORVANTA_TRACE='" + trace +
                            "' exec '" + self +
                            "' --gtest_also_run_disabled_tests"
                            " --gtest_filter=DataFolderChild.DISABLED_StartAndStop\n");
    std::string out;
    const int rc = test::RunCommand("unshare -rm sh '" + script + "' 2>'" + err + "'", &out);
    EXPECT_EQ(rc, 0) << out << test::ReadText(err);
    EXPECT_EQ(test::TraceLines(test::ReadText(trace)), Joined(kStartUp, kShutDown))
        << "the start-up goes on";
    const std::string said = test::ReadText(err);
    EXPECT_EQ(said.find(c.said), said.rfind(c.said)) << "said once: " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(FromAnsi(test::ReadText(log)).find(c.said), std::string::npos)
        << FromAnsi(test::ReadText(log));
  }
}

}  // namespace
}  // namespace orv
