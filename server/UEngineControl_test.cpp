// Engine start, stop, W8 restart and priorities, with probe threads standing in for the engine
// threads and the stand-ins the engine uses until the real ones exist.
#include "server/UEngineControl.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UW8.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::CountContaining;
using test::EngineRun;

constexpr EngineKind kAllKinds[] = {EngineKind::K6, EngineKind::K5, EngineKind::P7,
                                    EngineKind::W8};

// What the probes of one kind have done.
struct Probe {
  std::atomic<int> made{0};
  std::atomic<int> alive{0};
  std::atomic<int> maxAlive{0};
  std::atomic<bool> ignoreStop{false};  // a thread that does not end when asked
  std::atomic<pid_t> tid{0};            // of the last thread started
};

// An engine thread that runs until asked to end (or, while its probe says so, longer).
class ProbeThread final : public IEngineThread {
 public:
  explicit ProbeThread(Probe& p) : p_(p) { ++p_.made; }
  ~ProbeThread() override {
    if (t_.joinable()) t_.join();  // only ever destroyed once it ended
  }
  void Start() override {
    const int now = ++p_.alive;
    for (int m = p_.maxAlive.load(); now > m && !p_.maxAlive.compare_exchange_weak(m, now);) {
    }
    t_ = std::thread([this] {
      tid_.store(::gettid());
      std::unique_lock l(m_);
      while (!stop_ || p_.ignoreStop.load()) cv_.wait_for(l, std::chrono::milliseconds(1));
      --p_.alive;
      ended_ = true;
      cv_.notify_all();
    });
    while (tid_.load() == 0) std::this_thread::yield();
    p_.tid = tid_.load();
  }
  void Terminate() override {
    std::lock_guard l(m_);
    stop_ = true;
    cv_.notify_all();
  }
  bool WaitFor(std::uint32_t ms) override {
    {
      std::unique_lock l(m_);
      if (!cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return ended_; })) return false;
    }
    if (t_.joinable()) t_.join();
    return true;
  }
  pid_t Tid() const override { return tid_.load(); }

 private:
  Probe& p_;
  std::thread t_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool ended_ = false;
  std::atomic<pid_t> tid_{0};
};

// Moves the process clock on quickly while it lives, so a 30 s wait on it ends in moments.
class ClockPusher {
 public:
  explicit ClockPusher(test::ManualClock& c)
      : t_([this, &c] {
          while (!done_) {
            c.Advance(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~ClockPusher() {
    done_ = true;
    t_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread t_;
};

// The engine up on its own data folder, with a probe factory for every kind.
class EngineControl : public ::testing::Test {
 protected:
  void SetUp() override {
    for (EngineKind k : kAllKinds)
      SetEngineThreadFactory(k, [this, k] {
        return std::make_unique<ProbeThread>(probe_[static_cast<int>(k)]);
      });
  }
  void TearDown() override {
    for (Probe& p : probe_) p.ignoreStop = false;
    // A thread left running by a stop must be gone before its probe is.
    for (EngineKind k : kAllKinds)
      for (int i = 0; i < 5000 && EngineThreadLingering(k); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine_.Shutdown();
    for (EngineKind k : kAllKinds) SetEngineThreadFactory(k, nullptr);
  }
  void EnableAll(bool on) {
    SetK6Enabled(on);
    SetK5Enabled(on);
    SetP7Enabled(on);
    SetW8Enabled(on);
  }
  Probe& probe(EngineKind k) { return probe_[static_cast<int>(k)]; }

  Probe probe_[kEngineKindCount];
  EngineRun engine_;
};

struct FolderCase {
  const char* name;
  const char* main;  // "" empty text; "-" a folder that does not exist; else a made folder
  const char* spare1;
  const char* spare2;
  const char* buffer;
  const char* prompts;
  const char* programs;
  std::int32_t result;
};

TEST_F(EngineControl, StartChecksTheFoldersInOrder) {
  const FolderCase cases[] = {
      {"no recordings folder", "", "-", "", "buf", "pr", "prg", kStartNoRecordingsFolder},
      {"spare 2 alone passes", "-", "", "s2", "buf", "pr", "prg", kStartRecordingOk},
      {"spare 1 alone passes", "", "s1", "-", "buf", "pr", "prg", kStartRecordingOk},
      {"buffer missing", "m", "", "", "-", "pr", "prg", kStartNoBufferFolder},
      {"buffer text empty", "m", "", "", "", "pr", "prg", kStartNoBufferFolder},
      {"prompts missing", "m", "", "", "buf", "-", "prg", kStartNoPromptsFolder},
      {"programs missing", "m", "", "", "buf", "pr", "", kStartNoProgramsFolder},
      {"recordings checked first", "-", "-", "-", "-", "-", "-", kStartNoRecordingsFolder},
  };
  EnableAll(true);
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = [&](const char* f) -> std::string {
      if (*f == 0) return "";
      if (std::string(f) == "-") return engine_ / "missing/";
      std::filesystem::create_directories(engine_ / f);
      return engine_ / (std::string(f) + "/");
    };
    SetRecMainDir(folder(c.main));
    SetRecSpare1Dir(folder(c.spare1));
    SetRecSpare2Dir(folder(c.spare2));
    SetRecBufferDir(folder(c.buffer));
    SetPromptsDir(folder(c.prompts));
    SetProgramsDir(folder(c.programs));
    SetAutoArchiveDate(0);
    int made = 0;
    for (Probe& p : probe_) made += p.made;

    EXPECT_EQ(StartRecording(0), c.result);
    EXPECT_NE(GetAutoArchiveDate(), 0) << "the next archiving date is set also when refused";
    if (c.result == kStartRecordingOk) {
      EXPECT_EQ(GetSystemStopped(), 0);
      EXPECT_EQ(RunningEngineMask(), 15u);
      // The main folder is unset: its drive counts as empty.
      EXPECT_EQ(GetDriveUsage(DriveUsage::Recordings), 0);
      StopRecording();
    } else {
      EXPECT_EQ(GetSystemStopped(), 1);
      EXPECT_EQ(RunningEngineMask(), 0u);
      int after = 0;
      for (Probe& p : probe_) after += p.made;
      EXPECT_EQ(after, made) << "a refused start makes no thread";
      EXPECT_FALSE(StartRecordingRefusalText(c.result).empty());
    }
  }
  engine_.Shutdown();
  const auto log = engine_.LogLines();
  EXPECT_EQ(CountContaining(log, SystemEventText(3, 15, 0, "")), 2) << "only the two starts";
}

TEST_F(EngineControl, StartRunsTheEnabledKindsAndReportsTheirMask) {
  struct KindCase {
    const char* name;
    bool k6, k5, p7, w8;
    std::uint32_t mask;
  };
  const KindCase cases[] = {
      {"all off", false, false, false, false, 0},
      {"all on", true, true, true, true, 15},
      {"K5 and W8", false, true, false, true, 10},
      {"K6 and P7", true, false, true, false, 5},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetK6Enabled(c.k6);
    SetK5Enabled(c.k5);
    SetP7Enabled(c.p7);
    SetW8Enabled(c.w8);
    ASSERT_EQ(StartRecording(1), kStartRecordingOk);
    EXPECT_EQ(RunningEngineMask(), c.mask);
    EXPECT_EQ(GetSystemStopped(), 0);
    EXPECT_EQ(GetDrainPending(), 0);
    EXPECT_EQ(GetScriptDebug(), 1);
    EXPECT_EQ(GetK5LinkState(), -3);
    StopRecording();
    EXPECT_EQ(RunningEngineMask(), 0u);
    EXPECT_EQ(GetDrainPending(), 1);
    for (EngineKind k : kAllKinds) EXPECT_EQ(probe(k).alive, 0) << EngineKindName(k);
  }
  engine_.Shutdown();
  const auto log = engine_.LogLines();
  for (const KindCase& c : cases)
    EXPECT_EQ(CountContaining(log, SystemEventText(3, c.mask, 0, "")), 1) << c.name;
  EXPECT_EQ(CountContaining(log, SystemEventText(4, 0, 0, "")), 4);
  const auto journal = engine_.JournalLines();
  EXPECT_EQ(CountContaining(journal, "Uruchomienie nagrywania"), 2) << "only with K6 enabled";
  EXPECT_EQ(CountContaining(journal, "Zatrzymanie nagrywania"), 4);
}

TEST_F(EngineControl, StartWhileRunningAndStopWhileStoppedDoNothing) {
  EnableAll(true);
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  EXPECT_EQ(StartRecording(0), kStartRecordingOk);
  for (EngineKind k : kAllKinds) EXPECT_EQ(probe(k).made, 1) << EngineKindName(k);
  StopRecording();
  StopRecording();
  engine_.Shutdown();
  const auto log = engine_.LogLines();
  EXPECT_EQ(CountContaining(log, SystemEventText(3, 15, 0, "")), 1);
  EXPECT_EQ(CountContaining(log, SystemEventText(4, 0, 0, "")), 1);
}

TEST_F(EngineControl, W8RestartActsOnlyOnARunningW8) {
  EnableAll(true);
  RestartW8Engine();
  EXPECT_EQ(probe(EngineKind::W8).made, 0) << "stopped: nothing";
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  RestartW8Engine();
  EXPECT_EQ(probe(EngineKind::W8).made, 2);
  EXPECT_EQ(probe(EngineKind::W8).alive, 1);
  EXPECT_EQ(probe(EngineKind::K6).made, 1) << "the other kinds are left alone";
  EXPECT_EQ(RunningEngineMask(), 15u);
  SetW8Enabled(0);
  RestartW8Engine();
  EXPECT_EQ(probe(EngineKind::W8).made, 2) << "W8 switched off: no restart";
  EXPECT_EQ(RunningEngineMask(), 15u);
  StopRecording();
}

TEST_F(EngineControl, AThreadThatIgnoresItsStopIsLeftRunningAndNotStartedTwice) {
  test::ManualClock clock;
  EnableAll(true);
  Probe& k5 = probe(EngineKind::K5);
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  k5.ignoreStop = true;
  {
    ClockPusher push(clock);
    StopRecording();
  }
  EXPECT_EQ(GetSystemStopped(), 1);
  EXPECT_EQ(RunningEngineMask(), 0u);
  EXPECT_EQ(k5.alive, 1) << "never killed";
  EXPECT_TRUE(EngineThreadLingering(EngineKind::K5));
  EXPECT_EQ(probe(EngineKind::P7).alive, 0) << "the stop went on with the next thread";
  EXPECT_EQ(probe(EngineKind::W8).alive, 0);

  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  EXPECT_EQ(RunningEngineMask(), 13u) << "no second K5 while the first runs";
  EXPECT_EQ(k5.made, 1);
  EXPECT_EQ(k5.maxAlive, 1);
  StopRecording();

  k5.ignoreStop = false;
  for (int i = 0; i < 5000 && EngineThreadLingering(EngineKind::K5); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(EngineThreadLingering(EngineKind::K5));
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  EXPECT_EQ(RunningEngineMask(), 15u) << "the kind starts again once its thread ended";
  EXPECT_EQ(k5.made, 2);
  StopRecording();

  const auto journal = engine_.JournalLines();
  EXPECT_EQ(CountContaining(journal, "Wątek K5 nie zakończył się w ciągu 30 s"), 1);
  EXPECT_EQ(CountContaining(journal, "Wątek K5 nie został uruchomiony"), 1);
}

TEST_F(EngineControl, BuiltInThreadsAndTheW8ThreadRunTheirLoops) {
  for (EngineKind k : kAllKinds) SetEngineThreadFactory(k, nullptr);
  EnableAll(true);
  SetK6LoopCount(0);
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  EXPECT_EQ(RunningEngineMask(), 15u);
  for (int i = 0; i < 2000 && (GetK6LoopCount() < 2 || GetW8Running() == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(GetK6LoopCount(), 2u);
  EXPECT_EQ(GetW8Running(), 1);
  StopRecording();
  EXPECT_EQ(GetW8Running(), 0);
  EXPECT_EQ(RunningEngineMask(), 0u);
}

TEST_F(EngineControl, NextArchivingDateComesFromItsFileWhenArchivingIsOn) {
  const TDateTime stored = EncodeDateTime(2031, 5, 6);
  ASSERT_TRUE(SafeConfigSave(engine_ / kAutoArchiveFile, &stored, sizeof stored));
  test::ManualClock clock(EncodeDateTime(2030, 1, 2, 13, 14, 15));
  for (const std::uint8_t on : {1, 0}) {
    SetAutoArchive(on);
    ASSERT_EQ(StartRecording(0), kStartRecordingOk);
    EXPECT_EQ(GetAutoArchiveDate(), on ? stored : EncodeDateTime(2030, 1, 2)) << int(on);
    StopRecording();
  }
}

// The nice value of a thread of this process, as /proc shows it.
int ProcNice(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is field 3, nice field 19.
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 19; ++i) rest >> field;
  return std::stoi(field);
}

// Whether this process may lower a nice value (raise a priority).
bool MayRaisePriority() {
  bool ok = false;
  std::thread([&] {
    ok = ::setpriority(PRIO_PROCESS, 0, 1) == 0 && ::setpriority(PRIO_PROCESS, 0, 0) == 0;
  }).join();
  return ok;
}

TEST_F(EngineControl, PrioritiesReachTheEngineThreadsAndUnknownValuesLeaveThem) {
  SetK5Enabled(1);
  SetP7Enabled(1);
  ASSERT_EQ(StartRecording(0), kStartRecordingOk);
  const pid_t k5 = probe(EngineKind::K5).tid;
  const pid_t p7 = probe(EngineKind::P7).tid;
  ASSERT_NE(k5, 0);
  ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(k5), 7), 0);
  ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(p7), 7), 0);
  const int processBefore = ProcNice(::getpid());
  const int selfBefore = ProcNice(::gettid());

  SetProcessPriority(2);
  SetMainThreadPriority(4);
  SetK5P7ThreadPriority(4);
  ApplyPriorities();
  EXPECT_EQ(ProcNice(::getpid()), processBefore) << "process setting 2 leaves the class";
  EXPECT_EQ(ProcNice(::gettid()), selfBefore) << "thread setting 4 leaves the calling thread";
  EXPECT_EQ(ProcNice(k5), 7) << "thread setting 4 leaves the engine thread";

  SetK5P7ThreadPriority(2);
  ApplyPriorities();
  const int expected = MayRaisePriority() ? ProcNice(::getpid()) - 2 : 7;
  EXPECT_EQ(ProcNice(k5), expected) << "K5 and P7 share their setting";
  EXPECT_EQ(ProcNice(p7), expected);
  StopRecording();
}

TEST_F(EngineControl, ThreadPrioritiesFollowTheTable) {
  // A thread of our own at nice 7 (raising a nice value is always allowed).
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 7), 0);
    tid = ::gettid();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::yield();
  const int base = ProcNice(::getpid());

  EXPECT_FALSE(SetThreadPriorityLevel(tid, 4));
  EXPECT_EQ(ProcNice(tid), 7) << "an unknown setting leaves the thread";
  const bool mayRaise = MayRaisePriority();
  for (const auto& [setting, below] : {std::pair{3, 0}, std::pair{2, 2}, std::pair{1, 4}}) {
    SCOPED_TRACE(setting);
    const bool ok = SetThreadPriorityLevel(tid, static_cast<std::uint8_t>(setting));
    if (mayRaise) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(ProcNice(tid), base - below);
    } else {
      EXPECT_FALSE(ok) << "a refused change is ignored";
      EXPECT_EQ(ProcNice(tid), 7);
    }
  }
  done = true;
  t.join();
}

// Operators and clients pressing Start, Stop and W8 Reset at once never get two threads of a
// kind, and every thread that was started is ended.
TEST(EngineControlConcurrency, StartsStopsAndRestartsNeverInterleave) {
  EngineRun engine;
  Probe probes[kEngineKindCount];
  for (EngineKind k : kAllKinds)
    SetEngineThreadFactory(k, [&probes, k] {
      return std::make_unique<ProbeThread>(probes[static_cast<int>(k)]);
    });
  SetK6Enabled(1);
  SetK5Enabled(1);
  SetP7Enabled(1);
  SetW8Enabled(1);
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c)
    callers.emplace_back([c] {
      std::minstd_rand r(c + 1);
      for (int i = 0; i < 60; ++i) {
        switch (r() % 4) {
          case 0: (void)StartRecording(0); break;
          case 1: StopRecording(); break;
          case 2: RestartW8Engine(); break;
          default: (void)RunningEngineMask(); break;
        }
      }
    });
  for (auto& t : callers) t.join();
  StopRecording();
  for (EngineKind k : kAllKinds) {
    const Probe& p = probes[static_cast<int>(k)];
    EXPECT_LE(p.maxAlive, 1) << EngineKindName(k);
    EXPECT_EQ(p.alive, 0) << EngineKindName(k);
    EXPECT_GE(p.made, 1) << EngineKindName(k);
  }
  engine.Shutdown();
  for (EngineKind k : kAllKinds) SetEngineThreadFactory(k, nullptr);
}

}  // namespace
}  // namespace orv
