/*
 * Exercises the folder lock against real files and the kernel's flock: contention between objects
 * of one process, a holder killed in a forked child, and a folder that does not exist.
 */
#include "platform/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr char kName[] = "Program.lock";

TEST(FolderLock, OneHolderAtATimeNamedInTheFile) {
  test::TempDir dir;
  TFolderLock first;
  ASSERT_EQ(first.Take(dir.path(), kName), TFolderLock::Result::Taken);
  EXPECT_TRUE(first.Holds());
  EXPECT_EQ(test::ReadText(dir / kName), std::to_string(::getpid()) + "\n");
  // flock belongs to the open file, not the process, so a second open of the same path is refused
  // even here.
  TFolderLock second;
  EXPECT_EQ(second.Take(dir.path(), kName), TFolderLock::Result::Held);
  EXPECT_FALSE(second.Holds());
  EXPECT_EQ(second.Holder(), ::getpid());
  TFolderLock other;
  EXPECT_EQ(other.Take(dir.path(), "Other.lock"), TFolderLock::Result::Taken);  // another name, another lock
  first.Release();
  EXPECT_EQ(second.Take(dir.path(), kName), TFolderLock::Result::Taken);
}

TEST(FolderLock, TheKernelDropsTheLockOfAProgramThatWasKilled) {
  test::TempDir dir;
  // The child reports through this pipe once it has tried the lock, so the parent cannot get there
  // first.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    TFolderLock lock;
    const char taken = lock.Take(dir.path(), kName) == TFolderLock::Result::Taken ? 'y' : 'n';
    (void)!::write(ready[1], &taken, 1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  TFolderLock lock;
  EXPECT_EQ(lock.Take(dir.path(), kName), TFolderLock::Result::Held);
  EXPECT_EQ(lock.Holder(), child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been reaped by now, so its descriptor is closed and the lock gone with it.
  EXPECT_EQ(lock.Take(dir.path(), kName), TFolderLock::Result::Taken);  // the stale file is no obstacle
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FolderLock, AFolderThatCannotHoldTheFileIsLeftUnlocked) {
  test::TempDir dir;
  TFolderLock lock;
  // Take creates the lock file but no folder, hence ENOENT.
  EXPECT_EQ(lock.Take(dir / "missing/", kName), TFolderLock::Result::Unlocked);
  EXPECT_EQ(lock.Error(), ENOENT);
  EXPECT_FALSE(lock.Holds());
}

}  // namespace
}  // namespace orv
