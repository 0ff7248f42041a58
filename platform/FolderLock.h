#pragma once
// One program per folder: a program that writes a folder (the server its data folder, a Lumo
// service its work folder) holds an exclusive flock on a lock file in it for its whole run. The
// kernel drops the lock at any exit, a crash or a kill included, so a lock never outlives its
// program and a stale file is no obstacle. A second program on the same folder finds the lock
// held and stops before it touches anything.
//
// The lock file holds the process id of its holder (decimal, a newline), so that the refusal can
// name it; the id is only told, never relied on.
//
//   TFolderLock lock;
//   if (lock.Take(folder, "Orvanta.lock") == TFolderLock::Result::Held) { ...refuse...; }
#include <sys/types.h>

#include <string>

namespace orv {

// The exit status of a program that found its folder in use.
inline constexpr int kExitFolderInUse = 3;

class TFolderLock {
 public:
  enum class Result {
    Taken,     // this object holds the folder until Release or the end of the process
    Held,      // another program (or another lock object of this one) holds it
    Unlocked,  // no lock file can be made or opened there (a read-only or missing folder)
  };

  TFolderLock() = default;
  ~TFolderLock() { Release(); }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Takes the lock file name of folder (ending in '/'); never waits.
  [[nodiscard]] Result Take(const std::string& folder, const std::string& name);
  void Release();
  bool Holds() const { return fd_ >= 0; }
  // After Held: the process id the file names (0 when it names none yet). After Unlocked: the
  // errno that kept the file from being opened.
  pid_t Holder() const { return holder_; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  pid_t holder_ = 0;
  int error_ = 0;
};

}  // namespace orv
