// The server program as a whole: started on an empty data folder and stopped by a signal, it runs
// its start-up and shut-down steps in order and exits cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace orv {
namespace {

using test::TempDir;

const std::vector<std::string> kStartUp = {
    "InitGlobalState", "CreateSyncSections", "BuildPortNames", "CreateRecordingBlobStream",
    "LumoNetPolInit",  "MorvelInit",         "LoadTextSettings", "StartSystemLog",
    "CreateSysSet",    "CreateServer",       "ReportSystemEvent 1"};
const std::vector<std::string> kShutDown = {
    "FreeServer", "FreeSysSet",       "UnloadSmsPlugin",     "FreeRecordingBlobStream",
    "LumoNetPolDone", "MorvelDone",   "FreeSyncSections",    "ReportSystemEvent 2",
    "StopSystemLog"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    out.push_back(text.substr(pos, nl - pos));
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

// Waits for the child up to ms; returns its wait status or -1.
int WaitChild(pid_t pid, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void RunAndStop(int signal) {
  TempDir dir;
  // A copy of the program in an empty folder: that folder is its program and data folder.
  const std::string prog = dir / "Orvanta_Prg";
  std::filesystem::copy_file(std::string(ORV_BINARY_DIR) + "/apps/Orvanta_Prg", prog);
  const std::string trace = dir / "trace.txt";
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ORVANTA_TRACE=" + trace};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // Wait for the start-up to finish, then stop it.
  for (int i = 0; i < 1000 && test::ReadText(trace).find("ReportSystemEvent 1") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, signal);
  const int status = WaitChild(pid, 20000);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the server did not stop";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> expected = kStartUp;
  expected.insert(expected.end(), kShutDown.begin(), kShutDown.end());
  EXPECT_EQ(Lines(test::ReadText(trace)), expected);
}

TEST(ServerProgram, StopsInOrderOnSigterm) { RunAndStop(SIGTERM); }
TEST(ServerProgram, StopsInOrderOnSigint) { RunAndStop(SIGINT); }

}  // namespace
}  // namespace orv
