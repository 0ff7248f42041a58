// The server program as an operator's bad day would treat it, on simulated devices: killed at
// seeded moments, stopped with calls in flight, its folder made read-only, its disk filled, its
// database stopped, its unit's link lost. Each time every call the devices made must end up
// registered exactly once, whole, in the registers, Rozmowy.txt (or the database) and the day
// files. The kit is tests/support/CrashKit.h.
//
// The ordinary run makes a few seeded kills; the soak makes many more with more channels, and
// runs the disk kept full with them:
//   ORV_CRASH_KILLS=42 ORV_CRASH_CHANNELS=16 build/normal/apps/orv_crash_tests
//     --gtest_filter=CallsSurvive.SeededKills:CallsSurvive.DiskKeptFull
// (scripts/crash-soak.sh runs it, and ClientCrawlingThroughAnUpload with a five-minute crawl).
// ORV_CRASH_SEED picks another sequence of kill moments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/support/CrashKit.h"

namespace orv::test {
namespace {

using ::testing::IsEmpty;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A data folder on a small tmpfs of the test's own mount namespace (root only; Why() says what
// was missing otherwise).
class SmallDisk {
 public:
  SmallDisk() {
    if (!EnterOwnMountNamespace(&why_)) return;
    data_ = base_.path() + "data/";
    std::filesystem::create_directories(data_);
    mount_ = std::make_unique<TmpfsMount>(data_, 48ull << 20);
  }
  bool Ok() const { return mount_ && mount_->Ok(); }
  const std::string& Why() const { return why_; }
  const std::string& Data() const { return data_; }

 private:
  std::string why_;
  TempDir base_;
  std::string data_;
  std::unique_ptr<TmpfsMount> mount_;
};

// The end of every scenario: no more calls, everything registered, a clean stop, the check.
void Finish(CrashKit& kit, const CrashCheck& check, int waitMs = 90000) {
  kit.QuiesceCalls();
  EXPECT_TRUE(kit.WaitRegistered(waitMs)) << "not every call was registered in time";
  EXPECT_GE(kit.StopServer(), 0) << "the server did not stop";
  EXPECT_THAT(kit.Check(check), IsEmpty());
  EXPECT_FALSE(kit.LoggedCalls().empty());
  ::testing::Test::RecordProperty("calls", static_cast<int>(kit.LoggedCalls().size()));
  ::testing::Test::RecordProperty("registered", static_cast<int>(kit.Registered().size()));
  ::testing::Test::RecordProperty("recordings", kit.RecordingsSeen());
  // A copy of the data folder for a look, when asked for.
  if (const char* keep = std::getenv("ORV_CRASH_KEEP")) {
    std::error_code ec;
    std::filesystem::copy(kit.DataFolder(), keep,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
  }
}

TEST(CallsSurvive, SeededKills) {
  const int kills = EnvInt("ORV_CRASH_KILLS", 3);
  const unsigned seed = static_cast<unsigned>(EnvInt("ORV_CRASH_SEED", 4511));
  CrashKitOptions options;
  options.channels = EnvInt("ORV_CRASH_CHANNELS", 4);
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> running(1500, 7000), down(0, 800);
  for (int k = 0; k < kills; ++k) {
    ASSERT_TRUE(kit.StartServer()) << "start " << k;
    Wait(running(rng));
    kit.KillServer();
    Wait(down(rng));
  }
  ASSERT_TRUE(kit.StartServer());
  Wait(3000);
  Finish(kit, {});
}

// A stop with calls in progress and calls waiting for their partner: the stop registers what it
// can and keeps the rest; nothing stays behind as a file and nothing is lost or doubled.
TEST(CallsSurvive, CleanStops) {
  CrashKitOptions options;
  options.channels = 4;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  for (int stop : {5200, 6100}) {
    ASSERT_TRUE(kit.StartServer());
    Wait(stop);
    const int ms = kit.StopServer();
    EXPECT_GE(ms, 0) << "stop " << stop;
    EXPECT_LT(ms, 35000) << "a stop waits at most the pairing wait and the drain's bound";
  }
  ASSERT_TRUE(kit.StartServer());
  Wait(2000);
  Finish(kit, {});
}

// A recorder that stops answering does not hold a stop up for the collector's answer times.
TEST(CallsSurvive, StopWhileTheRecorderDoesNotAnswer) {
  CrashKitOptions options;
  options.channels = 2;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(3000);
  kit.Recorder().Recorder().SetFault(peers::K5SimFault::Drop, 1000000);
  Wait(2000);
  const int ms = kit.StopServer();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 12000) << "the stop waited for the recorder's answer times";
  kit.Recorder().Recorder().SetFault(peers::K5SimFault::None, 0);
  ASSERT_TRUE(kit.StartServer());
  Wait(2000);
  Finish(kit, {});
}

// The folder goes read-only while calls come and go: the calls wait (in the recorder, in the
// queue) and are registered once it is writable again; each spell is said once at its start and
// once at its end. (A read-only mount cannot be had under a program with files open for writing,
// so the server runs as an ordinary user and the folder's permissions are taken away.)
TEST(CallsSurvive, ReadOnlySpell) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the server runs as another user";
  CrashKitOptions options;
  options.channels = 4;
  options.runAsUid = 65534;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(4000);
  {
    ReadOnlyTree tree(kit.DataFolder());
    tree.SetReadOnly(true);
    // Long enough for a call to end into the spell also on a busy machine (the sanitizers, a
    // build and other tests beside).
    Wait(15000);
  }
  Wait(3000);
  Finish(kit, {});
  EXPECT_EQ(kit.SystemLogLines("Nie można utworzyć pliku nagrania").size(), 1u);
  EXPECT_EQ(kit.SystemLogLines("Pliki nagrań znów są tworzone").size(), 1u);
  EXPECT_EQ(kit.SystemLogLines("Nie można zapisać rozmowy").size(), 1u);
  EXPECT_EQ(kit.SystemLogLines("Zapis rozmów wznowiony").size(), 1u);
}

// The disk fills up: calls go on being registered (without audio when the audio finds no room),
// Rozmowy.txt gets whole lines only, a stop loses none of them, and once there is room again the
// audio is stored as before.
TEST(CallsSurvive, FullDisk) {
  SmallDisk disk;
  if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Ok());
  const std::string& data = disk.Data();
  CrashKitOptions options;
  options.channels = 4;
  options.dataFolder = data;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(3000);
  const std::string filler = data + "wypelnienie.bin";
  ASSERT_GT(FillDrive(filler), 0u);
  Wait(12000);
  const std::size_t duringFull = kit.Registered().size();
  EXPECT_GE(kit.StopServer(), 0);
  std::filesystem::remove(filler);
  ASSERT_TRUE(kit.StartServer());
  Wait(2000);
  CrashCheck check;
  check.setAsideAllowed = true;
  Finish(kit, check);
  EXPECT_GT(duringFull, 0u);
}

// The disk stays full: another program takes at once whatever room comes free, the 8 MB reserve
// included, while a register's last block may still take a record or two. Nothing is registered
// that the call journal does not hold, so a stop and a kill in that state register nothing twice
// afterwards; the calls wait (their records in the recorder, unconfirmed, or in the journal as it
// was) and are all registered once there is room again.
TEST(CallsSurvive, DiskKeptFull) {
  SmallDisk disk;
  if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(disk.Ok());
  const std::string& data = disk.Data();
  CrashKitOptions options;
  // Enough channels that calls are always on their way through the tables when the disk fills.
  options.channels = EnvInt("ORV_CRASH_CHANNELS", 8);
  options.dataFolder = data;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  // The disk fills once calls are being registered, at a moment when the registers' last page
  // has room for a few more records (a full page takes none: nothing could be written there
  // without the journal) and calls are on their way to them.
  const std::size_t perPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 512;
  Wait(2500);
  for (int i = 0; i < 600; ++i) {
    const std::size_t logged = kit.LoggedCalls().size();
    const std::size_t registered = kit.Registered().size();
    const std::size_t room = perPage - registered % perPage;  // records the last page takes
    if (room >= 3 && room < perPage && logged >= registered + 2) break;
    Wait(50);
  }
  const std::string filler = data + "wypelnienie.bin";
  {
    DriveKeeper keeper(filler);
    ASSERT_GT(keeper.Filled(), 0u);
    // Calls end into the full disk, the reserve goes and is taken at once.
    Wait(12000);
    EXPECT_GE(kit.StopServer(), 0) << "the stop while the disk is full";
    ASSERT_TRUE(kit.StartServer()) << "the start while the disk is full";
    Wait(8000);
    kit.KillServer();
  }
  std::filesystem::remove(filler);
  ASSERT_TRUE(kit.StartServer());
  Wait(3000);
  CrashCheck check;
  check.setAsideAllowed = true;
  Finish(kit, check);
}

// The database stops for a while: the rows wait in the spool and reach it, in order and once
// each, when it is back; the registers and the database then agree.
TEST(CallsSurvive, DatabaseOutage) {
  PrivateDatabase db;
  std::string error;
  if (!db.Start(&error)) GTEST_SKIP() << error;
  CrashKitOptions options;
  options.channels = 4;
  options.exportMode = 4;
  options.database = &db;
  CrashKit kit(options);
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(6000);
  ASSERT_TRUE(db.Stop());
  Wait(12000);
  ASSERT_TRUE(db.Resume(&error)) << error;
  Wait(3000);
  kit.QuiesceCalls();
  EXPECT_TRUE(kit.WaitRegistered(90000));
  // The spool catches up on the housekeeping's ticks.
  for (int i = 0; i < 150; ++i) {
    std::vector<std::vector<std::string>> rows;
    if (db.Query("SELECT COUNT(*) FROM rozmowy", "quelda", &rows) && !rows.empty() &&
        rows[0][0] == std::to_string(kit.Registered().size()))
      break;
    Wait(200);
  }
  EXPECT_GE(kit.StopServer(), 0);
  CrashCheck check;
  check.text = false;
  check.database = true;
  EXPECT_THAT(kit.Check(check), IsEmpty());
}

// The unit's link goes quiet for a while and comes back: the calls after it are registered with
// their audio (no empty images), the calls during it without.
TEST(CallsSurvive, UnitLinkLostAndBack) {
  CrashKitOptions options;
  options.channels = 2;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(5000);
  kit.Unit().SetSilent(true);
  Wait(8000);
  kit.Unit().SetSilent(false);
  Wait(16000);
  Finish(kit, {});
}

// The unit is unplugged and a fresh one plugged in: the calls cut by the loss are registered as
// recorded so far, and the first calls after it with their audio (never an image of no samples).
TEST(CallsSurvive, UnitUnpluggedAndBack) {
  CrashKitOptions options;
  options.channels = 2;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  ASSERT_TRUE(kit.StartServer());
  Wait(8500);  // in the middle of the second calls
  ASSERT_TRUE(kit.ReplaceUnit(3000));
  Wait(20000);
  Finish(kit, {});
}

// A client crawls through an upload, a byte every 3 s (the server waits 5 s for each), while 16
// busy channels make calls: the calls are registered while it crawls, every one once and whole,
// and the upload lands whole when it ends. Had registration waited for the client, the tables
// would have filled within about four minutes and recordings been dropped or cut; the ordinary
// run crawls for a minute, the soak (ORV_CRASH_CRAWL_SECONDS=300) for longer than that.
TEST(CallsSurvive, ClientCrawlingThroughAnUpload) {
  const int crawlMs = EnvInt("ORV_CRASH_CRAWL_SECONDS", 60) * 1000;
  const std::string key = "00C0FFEE00C0FFEE";
  CrashKitOptions options;
  options.channels = kMaxCrashChannels;
  CrashKit kit(options);
  std::string error;
  ASSERT_TRUE(kit.Prepare(&error)) << error;
  const std::uint16_t port = OpenClientServer(kit.DataFolder(), key);
  ASSERT_NE(port, 0);
  ASSERT_TRUE(kit.StartServer());
  Wait(3000);
  CrawlingUpload upload(port, key, "20010101", 100000, 3000);
  ASSERT_TRUE(upload.Start(&error)) << error;
  Wait(crawlMs / 2);
  const std::vector<std::string> halfway = kit.LoggedCalls();
  Wait(crawlMs - crawlMs / 2);
  // Every call logged by the crawl's midpoint is registered before the crawl ends.
  std::set<std::string> registered;
  for (const RegisteredCall& r : kit.Registered()) registered.insert(r.dialled);
  int waiting = 0;
  for (const std::string& n : halfway) waiting += registered.count(n) == 0;
  EXPECT_EQ(waiting, 0) << "of " << halfway.size() << " calls waited for the client";
  EXPECT_FALSE(upload.Broken());
  EXPECT_GT(upload.Sent(), 0u);
  EXPECT_EQ(upload.Finish(), "OK");
  EXPECT_TRUE(ReadText(kit.DataFolder() + "rec/Rec_2001_01_01.K6Q") == upload.Bytes())
      << "the upload did not land whole";
  CrashCheck check;
  check.uploadedDays = {"rec/Rec_2001_01_01.K6Q"};
  Finish(kit, check);
  EXPECT_THAT(kit.SystemLogLines("Pełna tablica"), IsEmpty());
  // None cut: every call's image holds at least its sound (8,000 bytes a second).
  std::vector<std::string> cut;
  for (const RegisteredCall& r : kit.Registered())
    if (!r.HasAudio() || r.recSize < kCallSeconds * 8000) cut.push_back(r.dialled);
  EXPECT_THAT(cut, IsEmpty()) << "calls registered without their whole sound";
}

}  // namespace
}  // namespace orv::test
