#pragma once
// Helpers shared by the test programs: scratch folders, files, and running outside reference
// tools (Python scripts with struct/zlib, shell commands) whose output a test compares.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/UMessage.h"

namespace orv::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder, ending in '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::vector<unsigned char> ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
void WriteFile(const std::string& path, const void* data, std::size_t len);
void WriteText(const std::string& path, const std::string& text);
// The names of the folder's entries that end in tail (sorted); for temporary files left behind.
std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& tail);

// The text as one single-quoted word of /bin/sh.
std::string ShellQuote(const std::string& s);

// Runs a command through /bin/sh; returns its exit status and puts its standard output in out.
int RunCommand(const std::string& command, std::string* out = nullptr);

// Runs a Python 3 script file (the system interpreter, which has the Debian Python packages)
// with the given arguments; returns the exit status and the standard output. Python runs
// unbuffered, so text and binary output reach the test in the order the script wrote them.
// Scripts live beside the tests that use them: SourceDir() + "core/testdata/zip_list.py".
int RunPythonFile(const std::string& file, const std::vector<std::string>& args,
                  std::string* out = nullptr);

// A clock that stands still until the test moves it; installed for the life of the object. It
// may be read from the threads under test while the test moves it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(TDateTime now = EncodeDateTime(2020, 12, 31, 23, 59, 59),
                       std::uint64_t tickMs = 1000);
  ~ManualClock() override;
  TDateTime Now() const override { return now_.load(); }
  std::uint64_t TickMs() const override { return tick_.load(); }
  void Set(TDateTime now) { now_.store(now); }
  void SetTick(std::uint64_t tickMs) { tick_.store(tickMs); }
  // Moves both the date-time and the tick on by ms milliseconds.
  void Advance(std::uint64_t ms);

 private:
  std::atomic<TDateTime> now_;
  std::atomic<std::uint64_t> tick_;
};

// Stands in for the windows while it lives: every message box is recorded instead of shown and
// answered with its default result, as if the calling thread were the GUI thread.
class RecordedMessageBoxes final : public MessageBoxUi {
 public:
  RecordedMessageBoxes() { SetMessageBoxUi(this); }
  ~RecordedMessageBoxes() override { SetMessageBoxUi(nullptr); }
  bool IsGuiThread() const override { return true; }
  int ShowModal(const MessageBoxRequest& r) override {
    shown.push_back(r);
    return r.defaultResult;
  }
  void Post(const MessageBoxRequest& r) override { shown.push_back(r); }
  std::vector<MessageBoxRequest> shown;
};

// Puts the working folder back at the end of its life, for tests that move into a scratch folder
// (loading the data folder does).
class KeepCurrentFolder {
 public:
  KeepCurrentFolder();
  ~KeepCurrentFolder();
  KeepCurrentFolder(const KeepCurrentFolder&) = delete;
  KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

 private:
  std::string saved_;
};

// The source tree's root, ending in '/'.
std::string SourceDir();

}  // namespace orv::test
