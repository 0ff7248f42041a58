#pragma once
// The engine started without windows on a scratch program (data) folder, for the server's tests
// and benchmarks. The folder may be prepared before the start; at the end the engine is shut down
// and the working folder restored. The engine settings are made quiet after the start: no engine
// kind enabled and every priority setting one that changes nothing, so a test that starts
// recording neither renices nor reschedules the test program unless it asks to.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/URecordingSettings.h"
#include "server/UStartup.h"
#include "tests/support/EngineStepTrace.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

// Values outside the priority table: ApplyPriorities leaves everything as it is.
inline constexpr std::uint8_t kKeepProcessPriority = 2;
inline constexpr std::uint8_t kKeepThreadPriority = 4;

inline void QuietEngineSettings() {
  SetProcessPriority(kKeepProcessPriority);
  SetMainThreadPriority(kKeepThreadPriority);
  SetK6ThreadPriority(kKeepThreadPriority);
  SetK5P7ThreadPriority(kKeepThreadPriority);
  SetW8ThreadPriority(kKeepThreadPriority);
  SetK6Enabled(0);
  SetK5Enabled(0);
  SetP7Enabled(0);
  SetW8Enabled(0);
}

class EngineRun {
 public:
  // prepare runs on the empty folder before the start.
  explicit EngineRun(const std::function<void(const std::string& folder)>& prepare = {}) {
    std::filesystem::create_directory(folder_);
    if (prepare) prepare(folder_);
    result_ = EngineStartup({folder_, nullptr});
    QuietEngineSettings();
  }
  ~EngineRun() { Shutdown(); }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  EngineStart result() const { return result_; }
  // The data folder, ending in '/'.
  const std::string& folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ + name; }

  void Shutdown() {
    if (down_) return;
    down_ = true;
    EngineShutdown();
  }
  // The event log's lines as UTF-8; the log is complete once the engine is shut down.
  std::vector<std::string> LogLines() const {
    return TraceLines(FromAnsi(ReadText(folder_ + "System.log")));
  }
  // The lines of the journal Parvo32.OVL as UTF-8.
  std::vector<std::string> JournalLines() const {
    return TraceLines(FromAnsi(ReadText(folder_ + "Parvo32.OVL")));
  }

 private:
  KeepCurrentFolder keep_;
  TempDir dir_;
  const std::string folder_ = dir_ / "program/";
  EngineStart result_ = EngineStart::Stopped;
  bool down_ = false;
};

// A file's size in bytes (0 when it is missing) and its permission bits (0 when missing).
inline std::uintmax_t Size(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}
inline unsigned Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// How many of the lines contain the text.
inline int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace orv::test
