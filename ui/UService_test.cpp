// The server program as a whole: started on an empty data folder and stopped by a signal, it runs
// its start-up and shut-down steps in order and exits cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "tests/support/EngineStepTrace.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::Joined;
using test::TempDir;
const auto& kStartUp = test::kStartUpSteps;
const auto& kShutDown = test::kShutDownSteps;

// Starts a copy of the program in the folder (its program and data folder), its step trace in
// trace.txt there, and waits until the trace shows `waitFor`; the child's pid.
pid_t StartCopy(const TempDir& dir, const std::string& waitFor) {
  const std::string prog = dir / "Orvanta_Prg";
  const std::filesystem::path built = std::filesystem::path(ORV_BINARY_DIR) / "apps" / "Orvanta_Prg";
  std::filesystem::copy_file(built, std::filesystem::path(prog));
  const std::string trace = dir / "trace.txt";
  const pid_t pid = test::SpawnProgram(prog, {"QT_QPA_PLATFORM=offscreen", "ORVANTA_TRACE=" + trace});
  for (int i = 0; pid > 0 && i < 1000 && test::ReadText(trace).find(waitFor) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

// Starts a copy of the program, sends the signal once the trace shows `waitFor`, and checks that
// it ends cleanly, in time, with the trace `expected`.
void RunAndStop(const TempDir& dir, int signal, const std::string& waitFor,
                const std::vector<std::string>& expected, int withinMs) {
  const std::string trace = dir / "trace.txt";
  const pid_t pid = StartCopy(dir, waitFor);
  ASSERT_GT(pid, 0);
  kill(pid, signal);
  const int status = test::WaitChild(pid, withinMs);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the server did not stop in time";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::TraceLines(test::ReadText(trace)), expected);
}

// On an empty folder: the start-up runs to its end before the signal.
void RunAndStop(int signal) {
  TempDir dir;
  RunAndStop(dir, signal, "ReportSystemEvent 1", Joined(kStartUp, kShutDown), 20000);
}

TEST(ServerProgram, StopsInOrderOnSigterm) { RunAndStop(SIGTERM); }
TEST(ServerProgram, StopsInOrderOnSigint) { RunAndStop(SIGINT); }

// SIGTERM while the start-up shows the conversion box of the oldest settings file (which waits
// 60 s for an answer): the box answers its default at once, the start-up ends after the step
// that showed it, and the shut-down runs once, in order, long before the box's time-out.
TEST(ServerProgram, SigtermDuringAStartUpBoxEndsTheStartUpAndStopsOnce) {
  TempDir dir;
  const std::vector<unsigned char> oldest(9700, 0);
  test::WriteFile(dir / "Nagryw.K5P", oldest.data(), oldest.size());
  // Up to the step whose box is open.
  const std::vector<std::string> started(kStartUp.begin(), kStartUp.end() - 1);
  ASSERT_EQ(started.back(), "CreateServer");
  RunAndStop(dir, SIGTERM, "CreateServer", Joined(started, kShutDown), 15000);
}

// A second server started by hand on the folder the first one works: it refuses at once, says
// why on standard error and in the event log, and exits non-zero; the first runs on and stops as
// usual.
TEST(ServerProgram, ASecondServerOnAFolderInUseExitsAtOnceAndTheFirstRunsOn) {
  TempDir dir;
  const std::string trace = dir / "trace.txt";
  const pid_t first = StartCopy(dir, "ReportSystemEvent 1");
  ASSERT_GT(first, 0);

  const std::string prog = dir / "Orvanta_Prg";
  const std::string secondTrace = dir / "second-trace.txt";
  const std::string output = dir / "second-output.txt";
  const pid_t second = test::SpawnProgram(
      prog, {"QT_QPA_PLATFORM=offscreen", "ORVANTA_TRACE=" + secondTrace}, {}, output);
  ASSERT_GT(second, 0);
  const int status = test::WaitChild(second, 15000);
  if (status == -1) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  ASSERT_NE(status, -1) << "the second server did not stop";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::TraceLines(test::ReadText(secondTrace)), std::vector<std::string>{"InitGlobalState"});
  const std::string said = "jest już używany przez inny serwer (proces " + std::to_string(first) + ")";
  EXPECT_NE(test::ReadText(output).find(said), std::string::npos) << test::ReadText(output);
  EXPECT_NE(test::ReadText(dir / "System.log").find(ToAnsi(said)), std::string::npos);

  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first server runs on";
  kill(first, SIGTERM);
  const int firstStatus = test::WaitChild(first, 20000);
  if (firstStatus == -1) {
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
  }
  ASSERT_TRUE(WIFEXITED(firstStatus)) << firstStatus;
  EXPECT_EQ(WEXITSTATUS(firstStatus), 0);
  EXPECT_EQ(test::TraceLines(test::ReadText(trace)), Joined(kStartUp, kShutDown));
}

}  // namespace
}  // namespace orv
