// The console mirror of the log lines: standard error gets each line while it is on, and nothing
// while it is off.
#include "core/ULogConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/UFiles.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Standard error goes to a pipe while the object lives.
class StderrCapture {
 public:
  StderrCapture() {
    EXPECT_EQ(::pipe(fds_), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds_[1], STDERR_FILENO);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~StderrCapture() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Take() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(LogConsole, MirrorsJournalLinesOnlyWhileOn) {
  test::TempDir dir;
  test::ManualClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9));
  StderrCapture err;
  WriteLogSysIn(dir.path(), "przed");
  SetLogConsole(true);
  WriteLogSysIn(dir.path(), "zdarzenie ąę");
  WriteOvlLogIn(dir.path(), "dziennik", 0);
  SetLogConsole(false);
  WriteLogSysIn(dir.path(), "po");
  const std::string out = err.Take();
  EXPECT_EQ(out.find("przed"), std::string::npos);
  EXPECT_NE(out.find("zdarzenie ąę\n"), std::string::npos) << out;
  EXPECT_NE(out.find("2024-05-06 07:08:09  dziennik\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("po"), std::string::npos);
}

}  // namespace
}  // namespace orv
