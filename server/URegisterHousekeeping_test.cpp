/*
 * Each test fills the pending-call table, the recording slots or the finished-call queue, sets the
 * options it is about, runs housekeeping ticks on a manual clock and then reads the result back
 * from the register files, day files, journal or export output. The shared fixture supplies a
 * temporary data folder, fake drives and recorded message boxes, with the optional features
 * switched off beforehand. Time moves only when a test or its tick helper advances it, so
 * deadlines and calendar days are reached exactly. The tables are process-wide and are read or
 * changed directly only under CallQueueLock where other threads or several fields matter. Later
 * tests run the whole path from a slot pair to exported text, WAV, database row and mail, and then
 * the timer that paces the ticks.
 */
#include "server/URegisterHousekeeping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <thread>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "billing/UBlobStream.h"
#include "billing/UFinishedCallOutput.h"
#include "billing/UFinishedCalls.h"
#include "billing/URegisters.h"
#include "billing/USqlDatabase.h"
#include "core/Ansi.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/USystemStatus.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k6/URecNames.h"
#include "k6/URecordingSlots.h"
#include "server/UEngineControl.h"
#include "server/UServerTimer.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/SqlServer.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using regtest::Call;
using regtest::ReadRecords;

// A TDateTime counts days, so the tests work on it directly: std::floor(kToday) is midnight of 17
// December, adding 0.5 to that gives noon, and kToday + 1 is 10:00 on the 18th.
const TDateTime kToday = EncodeDateTime(2026, 12, 17, 10, 0, 0);

// Members are built in the order they are declared and destroyed in reverse, so the register scope
// with its data folder exists before the drives, clock and boxes and outlives them.
class HousekeepingTest : public ::testing::Test {
 protected:
  // Everything optional is turned off and each folder setting points below the temporary data
  // folder, so a test sees only the effect of the options it turns on itself.
  void SetUp() override {
    ClearPendingCallSlotsUsed();
    for (const char* d : {"rec/", "buf/", "info/", "share/", "arch/"})
      fs::create_directories(scope.data / d);
    SetRecMainDir(Dir("rec/"));
    SetRecBufferDir(Dir("buf/"));
    SetInfoDir(Dir("info/"));
    SetShareDir(Dir("share/"));
    SetArchiveDir(Dir("arch/"));
    SetTextSettingDefaults(MutableTextSettings(), scope.data.path());
    SetAutoExportMode(0);
    SetK5Enabled(0);
    SetK6Enabled(0);
    SetAutoArchive(0);
    SetAutoDeleteRegistrations(0);
    SetDeleteExpiredCalls(0);
    SetDeleteExpiredRecordings(0);
    ZeroDriveUsage();
  }
  // The pending table and the drive figures are process-wide, so they are emptied here as well, or
  // the next test would start with leftovers.
  void TearDown() override {
    ClearPendingCallSlotsUsed();
    ZeroDriveUsage();
  }
  // The figures live in the engine information block, which the register scope does not reset.
  static void ZeroDriveUsage() {
    for (DriveUsage d : {DriveUsage::Recordings, DriveUsage::Buffer, DriveUsage::Data})
      SetDriveUsage(d, 0);
  }

  // Callers append file names straight to the result, so a folder has to be passed with its
  // trailing slash, as in Dir("buf/") + name.
  std::string Dir(const std::string& d) const { return scope.data / d; }

  // A pending call record in the first free slot.
  static void Pending(std::int32_t pairing, const TRozRecEx& call, TDateTime deadline = 0,
                      const TMailRequest* mail = nullptr) {
    // One hold of the lock covers both the search and the filling, so no other thread can take the
    // free slot in between.
    std::lock_guard lock(CallQueueLock());
    for (int i = 0; i < kPendingCallSlots; ++i) {
      TPendingCallSlot& s = PendingCallSlotAt(i);
      if (s.State != kPendingFree) continue;
      // Zeroing first keeps data of an earlier call out of the fields not set below, above all the
      // mail request when none is given.
      s = ZeroPendingCallSlot();
      s.State = kPendingWaiting;
      s.PairingNumber = pairing;
      s.Record = call;
      s.WaitDeadline = deadline;
      if (mail) s.MailRequest = *mail;
      return;
    }
    // FAIL returns from this helper only; the calling test records the failure and goes on.
    FAIL() << "pending table full";
  }

  // A finished recording of one second of A-law speech-like bytes in its local ring file.
  TRecordingSlot Recording(std::uint16_t channel, std::int32_t pairing, const std::string& name,
                           std::size_t bytes = 8000) {
    const std::string ring = Dir("buf/") + name;
    // The channel number seeds the pattern, so recordings of different channels can hold different
    // bytes.
    regtest::WriteRing(ring, 0, regtest::PatternBytes(bytes, static_cast<std::uint8_t>(channel)));
    TRecordingSlot s = regtest::Slot(channel, ring, kToday - 60 * kOneSecond,
                                     static_cast<std::int32_t>(bytes));
    s.PairingNumber = pairing;
    // An hour is far beyond the few 100 ms steps of a test, so a recording with a pairing number
    // waits for its call record instead of expiring. Tests of expiry overwrite this field.
    s.PairingDeadline = kToday + 3600 * kOneSecond;
    return s;
  }

  static void Store(const TRecordingSlot& s) { ASSERT_EQ(StoreRecordingSlot(s), SlotStore::Stored); }

  static int QueuedCalls() {
    std::lock_guard lock(CallQueueLock());
    return CountUsedFinishedCallSlots();
  }

  // The clock moves after each tick, not before: Tick(3) runs at 0, 100 and 200 ms from the
  // current time and leaves the clock at 300 ms.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      RegisterHousekeeping();
      clock.Advance(100);
    }
  }

  // Reads the file anew at each call, so a check sees what has reached the disk and not a table in
  // memory. A copy taken before a tick does not follow later changes.
  std::vector<TRozRecEx> Register() const { return ReadRecords(scope.data / kMainRegisterName); }

  regtest::RegisterScope scope;
  regtest::FakeDrives drives;
  test::ManualClock clock{kToday};
  test::RecordedMessageBoxes boxes;
};

TEST_F(HousekeepingTest, ExpiredRecordingIsDeletedOrQueuedAlone) {
  // Pairing 0 past its deadline with "Usuń przeterminowane nagrania" on: deleted, not registered.
  SetDeleteExpiredRecordings(1);
  TRecordingSlot waiting = Recording(3, 0, "a.tk6");
  // One second past the deadline is enough to expire it at the first tick; the further ticks show
  // that nothing is registered later either.
  waiting.PairingDeadline = kToday - kOneSecond;
  Store(waiting);
  Tick(3);
  EXPECT_FALSE(fs::exists(waiting.FileName.Get()));
  EXPECT_TRUE(Register().empty());

  // The setting off: registered alone, as a recording without call data.
  SetDeleteExpiredRecordings(0);
  TRecordingSlot kept = Recording(3, 0, "b.tk6");
  kept.PairingDeadline = kToday - kOneSecond;
  Store(kept);
  Tick(3);
  const auto regs = Register();
  ASSERT_EQ(regs.size(), 1u);
  // With no call data the dialled number holds a placeholder. A size that is neither zero nor the
  // deleted mark shows that the audio itself was stored.
  EXPECT_EQ(regs[0].NumerWybrany.Get(), kRecordingPlaceholder);
  EXPECT_NE(+regs[0].RecSize, 0u);
  EXPECT_NE(+regs[0].RecSize, kRecSizeDeleted);
}

// The steps are called one by one instead of through Tick, so the queue entry can be looked at
// between pairing and registration. Pairing number -1 means there is no partner to wait for, so no
// deadline has to pass.
TEST_F(HousekeepingTest, CallRecordWithoutPairingIsQueuedAloneOnTheNextTick) {
  Pending(-1, Call("201", kToday, 30));
  EXPECT_TRUE(TakeExpiredCallRecord(Now()));
  {
    // The inner block releases the lock before the next step runs.
    std::lock_guard lock(CallQueueLock());
    ASSERT_EQ(CountUsedFinishedCallSlots(), 1);
    EXPECT_EQ(FinishedCallSlotAt(0).Recording.Used, 0);
  }
  EXPECT_EQ(CountUsedPendingCallSlots(), 0);
  EXPECT_TRUE(HandleOldestFinishedCall(Now()));
  ASSERT_EQ(Register().size(), 1u);
  EXPECT_EQ(Register()[0].NumerAbonenta.Get(), "201");
}

TEST_F(HousekeepingTest, SharedRecordingIsStoredOnceForTwoCallRecords) {
  TRecordingSlot rec = Recording(5, 9, "shared.tk6");
  // Both call records below carry pairing number 9, and the share count of 2 lets the one slot
  // serve them both.
  rec.PairingMode = 4;
  rec.ShareCount = 2;
  Store(rec);
  Pending(9, Call("201", kToday - 50 * kOneSecond, 20));
  Pending(9, Call("202", kToday - 30 * kOneSecond, 20));
  Tick(4);
  EXPECT_EQ(QueuedCalls(), 0);
  const auto regs = Register();
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_NE(+regs[0].RecSize, 0u);
  EXPECT_NE(+regs[0].RecSize, kRecSizeDeleted);
  // Equal size and equal low and high halves of the position mean that both records point at the
  // same bytes. The file size check then rules out a second copy: two images would make the day
  // file twice RecSize.
  EXPECT_EQ(+regs[1].RecSize, +regs[0].RecSize);
  EXPECT_EQ(+regs[1].RecPos, +regs[0].RecPos);
  EXPECT_EQ(+regs[1].RecPosEx, +regs[0].RecPosEx);
  // One image in the day file.
  EXPECT_EQ(fs::file_size(DayRecordingFileName(regs[0].DataRozmowy, 0)), +regs[0].RecSize);
}

TEST_F(HousekeepingTest, CallsOfOneTickAreHandledOnePerTickInQueuedOrder) {
  TMailRequest none;
  std::memset(&none, 0, sizeof none);
  ASSERT_EQ(QueueFinishedCall(Call("301", kToday, 5), ZeroRecordingSlot(), none, 0),
            QueueResult::Queued);
  // The manual clock stands still by itself; this step gives the second call a later time than the
  // first, so that the order is defined.
  clock.Advance(10);
  ASSERT_EQ(QueueFinishedCall(Call("302", kToday, 5), ZeroRecordingSlot(), none, 0),
            QueueResult::Queued);
  Tick();
  ASSERT_EQ(Register().size(), 1u);
  EXPECT_EQ(Register()[0].NumerAbonenta.Get(), "301");
  Tick();
  ASSERT_EQ(Register().size(), 2u);
  EXPECT_EQ(Register()[1].NumerAbonenta.Get(), "302");
}

TEST_F(HousekeepingTest, ArchivingCatchesUpOneDayPerTickAndAQuestionNotShownLeavesTheDate) {
  SetAutoArchive(1);
  std::vector<TRozRecEx> records;
  // One record at noon on each of 14, 15 and 16 December. Starting from the 14th, three ticks ask
  // three questions, write three archives and leave the date on the 17th, which is today and not
  // yet due.
  for (int back = 3; back >= 1; --back)
    records.push_back(Call("201", std::floor(kToday) - back + 0.5, 10));
  regtest::WriteRecords(scope.data / kMainRegisterName, records);
  SetAutoArchiveDate(std::floor(kToday) - 3);
  Tick(3);
  EXPECT_EQ(boxes.shown.size(), 3u);
  for (int back = 3; back >= 1; --back)
    EXPECT_TRUE(fs::exists(Dir("arch/") + DayAraFileName(std::floor(kToday) - back))) << back;
  EXPECT_EQ(GetAutoArchiveDate(), std::floor(kToday));
  TDateTime stored = 0;
  // The new date must also be in its file, as the exact bytes of a TDateTime, so that a restart
  // would not begin again at an earlier day.
  ASSERT_TRUE(SafeConfigLoadExact(GetDataFolder() + kAutoArchiveFile, &stored, sizeof stored));
  EXPECT_EQ(stored, std::floor(kToday));
  Tick();
  EXPECT_EQ(boxes.shown.size(), 3u);  // nothing due today

  // Another box open: the request returns 0 and the day stays due.
  class Busy final : public MessageBoxUi {
   public:
    bool IsGuiThread() const override { return true; }
    int ShowModal(const MessageBoxRequest&) override { return 0; }
    void Post(const MessageBoxRequest&) override {}
  } busy;
  SetMessageBoxUi(&busy);
  SetAutoArchiveDate(std::floor(kToday) - 1);
  Tick();
  EXPECT_EQ(GetAutoArchiveDate(), std::floor(kToday) - 1);
  // The recorder is put back before busy goes out of scope, or the global pointer would be left on
  // a destroyed object.
  SetMessageBoxUi(&boxes);
}

TEST_F(HousekeepingTest, AgeLimitDeletesOneDayPerCalendarDay) {
  SetAutoDeleteRegistrations(1);
  SetDeleteRegistrationsAge(1);  // a week
  std::vector<TRozRecEx> records;
  // Setting 1 is seven days, so on 17 December the records of 30, 20 and 10 days are over the
  // limit and the one of 2 days is not. They go oldest first, one for each date the clock shows,
  // however many ticks that date has.
  for (int back : {30, 20, 10, 2}) {
    TRozRecEx r = Call("201", std::floor(kToday) - back + 0.5, 10);
    r.RecSize = 100;
    records.push_back(r);
    test::WriteText(DayRecordingFileName(r.DataRozmowy, 0), "x");
  }
  regtest::WriteRecords(scope.data / kMainRegisterName, records);
  // Deleted recordings keep their register record and are recognised by the size mark, so the
  // records are counted, not missed.
  auto deleted = [&] {
    int n = 0;
    for (const auto& r : Register()) n += r.RecSize == kRecSizeDeleted;
    return n;
  };
  Tick(3);
  EXPECT_EQ(deleted(), 1);
  EXPECT_FALSE(fs::exists(DayRecordingFileName(records[0].DataRozmowy, 0)));
  clock.Set(kToday + 1);
  Tick(2);
  EXPECT_EQ(deleted(), 2);
  clock.Set(kToday + 2);
  Tick();
  EXPECT_EQ(deleted(), 3);
  // The newest record was 2 days old on kToday and is 5 days old now, still inside the seven-day
  // limit.
  clock.Set(kToday + 3);
  Tick();
  EXPECT_EQ(deleted(), 3);  // 2 days old: kept
  EXPECT_NE(test::ReadText(GetDataFolder() + "Parvo32.OVL")
                .find(ToAnsi("Usunięcie nagrań starszych niż tydzień")),
            std::string::npos);
}

TEST_F(HousekeepingTest, DiskUseRuleStopsAtYesterday) {
  SetAutoDeleteRegistrations(1);
  // Age setting 0 stands for no age limit, so only the disk-use rule can delete here.
  SetDeleteRegistrationsAge(0);
  SetDeleteWhenBufferFull(90);
  // The fake drive stays at 99 % whatever is deleted, so the rule is still over its limit of 90 on
  // the second and third tick. What protects the later record is that it is of today.
  drives.Set(Dir("rec/"), 1, false, 100);  // 99 % used
  TRozRecEx old = Call("201", std::floor(kToday) - 1 + 0.5, 10);
  old.RecSize = 100;
  TRozRecEx now = Call("201", kToday, 10);
  now.RecSize = 100;
  regtest::WriteRecords(scope.data / kMainRegisterName, {old, now});
  Tick(3);
  const auto regs = Register();
  EXPECT_EQ(+regs[0].RecSize, kRecSizeDeleted);
  EXPECT_EQ(+regs[1].RecSize, 100u);
  EXPECT_EQ(GetDriveUsage(DriveUsage::Recordings), 99);
}

// With only today's recordings left a full disk has nothing to delete; the rule remembers that
// until the day, the drive's use or the register changes, instead of scanning the register again
// on every tick.
TEST_F(HousekeepingTest, DiskUseRuleRemembersNothingIsLeftToDelete) {
  SetAutoDeleteRegistrations(1);
  SetDeleteRegistrationsAge(0);
  SetDeleteWhenBufferFull(90);
  drives.Set(Dir("rec/"), 1, false, 100);  // 99 % used
  const std::string path = scope.data / kMainRegisterName;
  TRozRecEx today = Call("201", kToday, 10);
  today.RecSize = 100;
  TRozRecEx yesterday = Call("202", std::floor(kToday) - 1 + 0.5, 10);
  yesterday.RecSize = 100;
  regtest::WriteRecords(path, {today});
  // The first tick finds nothing to delete and the rule remembers it, which is the state the next
  // part depends on.
  Tick(2);
  EXPECT_EQ(+Register()[0].RecSize, 100u);

  // The same register changed behind the rule's back (same file, size and time of change): it is
  // not read again, so the older recording stays.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Both versions hold exactly one record, so the file size stays equal; only the times differ,
  // and those are set back below.
  regtest::WriteRecords(path, {yesterday});
  // utimensat takes the access time first and the modification time second. Passing the old stat
  // values with nanoseconds makes the rewritten file look untouched.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  Tick(2);
  EXPECT_EQ(+Register()[0].RecSize, 100u);

  // Each change is seen at the next tick: the drive's use, the register, the day.
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // Each case alters one thing: use drops from 99 to 98 %, still above 90; the register grows from
  // one record to two; or the date moves on by a day.
  const Case cases[] = {
      {"drive use", [&] { drives.Set(Dir("rec/"), 2, false, 100); }},  // 98 %
      {"register", [&] { regtest::WriteRecords(path, {today, yesterday}); }},
      {"day", [&] { clock.Set(kToday + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case first rebuilds the remembered state with today's record at 99 %, then swaps in
    // yesterday's record unseen. The ASSERT before the change proves that the memory still holds,
    // so the deletion after it can only come from that change.
    regtest::WriteRecords(path, {today});
    drives.Set(Dir("rec/"), 1, false, 100);
    clock.Set(kToday);
    Tick(2);
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    regtest::WriteRecords(path, {yesterday});
    const timespec same[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), same, 0), 0);
    Tick();
    ASSERT_EQ(+Register()[0].RecSize, 100u);
    c.change();
    Tick();
    const auto regs = Register();
    // All records are searched because in the register case the deleted one is second, behind
    // today's.
    const bool deleted = std::any_of(regs.begin(), regs.end(), [](const TRozRecEx& r) {
      return r.RecSize == kRecSizeDeleted;
    });
    EXPECT_TRUE(deleted);
  }
}

TEST_F(HousekeepingTest, NoDataAndDiskAlarmsAreReportedOnChange) {
  StartSystemLog({.PaceMs = 1, .MailTimeoutMs = 1000});
  SetK5Enabled(1);
  SetK6Enabled(1);
  // Call records are two hours old and must raise their alarm; the last recording is only ten
  // seconds old and must not, although both sources are enabled.
  SetLastBillingTime(kToday - 2 * 3600 * kOneSecond);
  SetLastRecordingTime(kToday - 10 * kOneSecond);
  SetDriveUsage(DriveUsage::Buffer, 99);
  Tick(2);
  SetLastBillingTime(Now());
  SetDriveUsage(DriveUsage::Buffer, 40);
  Tick(2);
  // The log is stopped before its file is read, so no event is still on its way there.
  StopSystemLog();
  const std::string log = test::ReadText(GetDataFolder() + "System.log");
  // Gives the position of the first occurrence, so comparing two results compares the order of the
  // events. For the disk events parameter 2 goes with the buffer drive, the only one filled here.
  auto at = [&](std::uint8_t no, std::uint32_t par) {
    return log.find(ToAnsi(SystemEventText(no, par, 0, "")));
  };
  EXPECT_NE(at(kEventNoCallRecords, 0), std::string::npos);
  EXPECT_LT(at(kEventNoCallRecords, 0), at(kEventCallRecordsBack, 0));
  EXPECT_EQ(at(kEventNoRecordings, 0), std::string::npos);
  EXPECT_NE(at(kEventDiskFull, 2), std::string::npos);
  EXPECT_LT(at(kEventDiskFull, 2), at(kEventDiskOk, 2));
  EXPECT_EQ(at(kEventDiskFull, 1), std::string::npos);
}

TEST_F(HousekeepingTest, BurstBeyondTheQueueIsRegisteredWhole) {
  // A full finished-call queue, 256 lone call records and 256 lone recordings (whose local files
  // are missing: each store fails and the call is registered without audio).
  TMailRequest none;
  std::memset(&none, 0, sizeof none);
  for (int i = 0; i < kFinishedCallSlots; ++i)
    ASSERT_EQ(QueueFinishedCall(Call(std::to_string(100 + i), kToday, 5), ZeroRecordingSlot(),
                                none, 0),
              QueueResult::Queued);
  for (int i = 0; i < kPendingCallSlots; ++i) Pending(-1, Call(std::to_string(1000 + i), kToday, 5));
  for (int i = 0; i < kRecordingSlots; ++i) {
    // The remainder keeps the channels within 1 to 200 while all the slots are filled; each file
    // name is different and none of the files exists.
    TRecordingSlot s = regtest::Slot(static_cast<std::uint16_t>(1 + i % 200),
                                     Dir("buf/") + "missing" + std::to_string(i), kToday, 8000);
    s.PairingNumber = -1;
    Store(s);
  }
  // The first tick takes nothing from the tables: the queue is full. It says so once.
  Tick();
  // Pairing comes before the finished calls in a tick, so it met a full queue and took nothing.
  // The same tick then registered one call, which frees the first entry for the next tick.
  EXPECT_TRUE(FinishedQueueHeldBack());
  EXPECT_EQ(CountUsedPendingCallSlots(), kPendingCallSlots);
  EXPECT_EQ(Register().size(), 1u);
  int ticks = 0;
  // 256 queued calls, 256 call records and 256 recordings make 768. The tick limit only keeps the
  // loop from running forever if one of them never arrives.
  while (ticks < 3000 && Register().size() < 768) {
    Tick();
    ++ticks;
  }
  const auto regs = Register();
  ASSERT_EQ(regs.size(), 768u);
  EXPECT_EQ(QueuedCalls(), 0);
  EXPECT_EQ(CountUsedPendingCallSlots(), 0);
  int withoutAudio = 0;
  for (const auto& r : regs) withoutAudio += r.RecSize == kRecSizeDeleted;
  // Just the recordings with missing files carry the deleted mark; calls that never had a
  // recording are not counted here.
  EXPECT_EQ(withoutAudio, 256);
  const std::string journal = test::ReadText(GetDataFolder() + "Parvo32.OVL");
  const std::string line = ToAnsi(kQueueFullJournal);
  ASSERT_NE(journal.find(line), std::string::npos);
  // First and last occurrence at the same place means that the line is there exactly once.
  EXPECT_EQ(journal.find(line), journal.rfind(line));  // once for the whole spell
}

// Producers on other threads (the K6 link threads' recordings, the collector's call records)
// fill the tables while the main thread ticks: every call is registered once.
class HousekeepingConcurrency : public HousekeepingTest {};

TEST_F(HousekeepingConcurrency, ProducersFillTheTablesWhileTheMainThreadTicks) {
  constexpr int kEach = 150;
  std::atomic<bool> done{false};
  std::thread records([&] {
    for (int i = 0; i < kEach; ++i) {
      for (;;) {
        {
          // Finding and filling the slot happen in one hold of the lock, since the main thread
          // empties slots of the same table meanwhile.
          std::lock_guard lock(CallQueueLock());
          int free = -1;
          for (int j = 0; j < kPendingCallSlots && free < 0; ++j)
            if (PendingCallSlotAt(j).State == kPendingFree) free = j;
          if (free >= 0) {
            TPendingCallSlot s = ZeroPendingCallSlot();
            s.State = kPendingWaiting;
            s.PairingNumber = -1;
            s.Record = Call(std::to_string(2000 + i), kToday, 5);
            PendingCallSlotAt(free) = s;
            break;
          }
        }
        // The yield stands outside the block that holds the lock; yielding with it held would keep
        // the ticking thread from emptying the full table.
        std::this_thread::yield();
      }
    }
  });
  std::thread recordings([&] {
    for (int i = 0; i < kEach; ++i) {
      TRecordingSlot s = regtest::Slot(static_cast<std::uint16_t>(1 + i % 100),
                                       "/nonexistent/r" + std::to_string(i), kToday, 8000);
      // Without a partner to wait for, each recording is registered alone. A full table answers
      // Dropped, so the producer offers the same slot again until it is taken and none of the 150
      // is lost.
      s.PairingNumber = -1;
      while (StoreRecordingSlot(s) == SlotStore::Dropped) std::this_thread::yield();
    }
    done = true;
  });
  int ticks = 0;
  // Two producers with 150 calls each give 300 records. The exact count after the joins would show
  // a lost call as well as one registered twice.
  while (ticks < 5000 && Register().size() < 2u * kEach) {
    Tick();
    ++ticks;
  }
  records.join();
  recordings.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(Register().size(), 2u * kEach);
}

// ---- end to end: a recording and its call record become a registered, output call ----------

class PipelineEndToEnd : public HousekeepingTest {
 protected:
  // The image of the register record cut out of its day file, as a WAV file sox can read.
  std::string CutImage(const TRozRecEx& r) {
    const auto day = test::ReadFile(DayRecordingFileName(r.DataRozmowy, 0));
    // The offset is split into two 32-bit halves: RecPosEx 1 with RecPos 16 means byte 4294967312.
    // Widening before the shift keeps the high half from being lost.
    const std::uint64_t at = (std::uint64_t{r.RecPosEx} << 32) | r.RecPos;
    EXPECT_LE(at + r.RecSize, day.size());
    const std::string wav = Dir("cut.wav");
    test::WriteFile(wav, day.data() + at, r.RecSize);
    return wav;
  }
};

TEST_F(PipelineEndToEnd, EachExportModeFromSlotsToOutput) {
  SetNetUserName(1, "Jan");
  const std::string mask = "*";
  // The mask "*" together with voice access gives user 1 a register of its own, Jan.XR6, which
  // must receive each call along with the two main registers.
  SetNetUserRange(1, mask.data(), 1);
  SetNetUserVoice(1, 1);
  for (const std::uint8_t mode : {kExportTabText, kExportDescription, kExportWavName1, kExportWavName2}) {
    SCOPED_TRACE(int(mode));
    // Every mode starts with empty tables, registers and output folders; otherwise the checks for
    // exactly one record or one file would count those of the mode before.
    regtest::RegisterScope::Reset();
    ClearPendingCallSlotsUsed();
    for (const char* f : {kMainRegisterName, kLocalRegisterName, "Jan.XR6"}) fs::remove(Dir(f));
    for (const char* d : {"rec/", "info/", "share/"}) {
      fs::remove_all(Dir(d));
      fs::create_directories(Dir(d));
    }
    SetAutoExportMode(mode);
    Store(Recording(7, 42, "Ch07.tk6"));
    TRozRecEx call = Call("201", kToday - 40 * kOneSecond, 23);
    call.NumerWybrany.Set("0221234567");
    call.NumerLinii = 6;
    Pending(42, call);
    Tick(3);

    const auto regs = Register();
    ASSERT_EQ(regs.size(), 1u);
    const TRozRecEx& r = regs[0];
    ASSERT_NE(+r.RecSize, 0u);
    ASSERT_NE(+r.RecSize, kRecSizeDeleted);
    EXPECT_EQ(ReadRecords(Dir(kLocalRegisterName)).size(), 1u);
    EXPECT_EQ(ReadRecords(Dir("Jan.XR6")).size(), 1u);
    const std::string wav = CutImage(r);
    std::string out;
    ASSERT_EQ(test::RunCommand("soxi -s " + test::ShellQuote(wav) + " 2>&1", &out), 0) << out;
    // One A-law byte is one sample, so the 8000 bytes of the ring are 8000 samples, and decoded to
    // 16 bits they make 16000 bytes. This shows that the stored image is a complete, readable WAV.
    EXPECT_EQ(std::stoul(out), 8000u);
    ASSERT_EQ(test::RunCommand("sox " + test::ShellQuote(wav) + " -t raw -e signed -b 16 " +
                                   test::ShellQuote(Dir("cut.raw")) + " 2>&1",
                               &out),
              0)
        << out;
    EXPECT_EQ(fs::file_size(Dir("cut.raw")), 16000u);

    switch (mode) {
      case kExportTabText:
        EXPECT_EQ(test::ReadText(Dir("info/") + kCallTextFileName),
                  BuildCallTextLine(r, mode, {}));
        break;
      case kExportDescription: {
        // The name of the description file is not assumed: the folder is listed, must hold a
        // single file, and its text must name the shared WAV, which has to exist too.
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(Dir("info/"))) files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(test::ReadText(files[0]),
                  BuildCallTextLine(r, mode, SharedRecordingWavName(r, 7)));
        EXPECT_TRUE(fs::exists(SharedRecordingWavName(r, 7)));
        break;
      }
      default:
        // Both WAV-name modes leave the audio only under its export name; the shared name must not
        // remain beside it.
        EXPECT_TRUE(fs::exists(Dir("share/") + ExportWavName(r, 7, mode)));
        EXPECT_FALSE(fs::exists(SharedRecordingWavName(r, 7)));
        break;
    }
  }
}

TEST_F(PipelineEndToEnd, DatabaseModeStoresTheRowAndTheImage) {
  const test::SqlServer* server = test::SqlServer::Get();
  if (!server) GTEST_SKIP() << test::SqlServer::MissingMessage();
  test::ScratchDatabase db(*server, false);
  CreateSqlObjects(db.Name());
  CreateRecordingBlobStream();
  SetSqlHost(server->Host());
  SetSqlPort(server->Port());
  SetSqlUser(server->User());
  SetSqlPassword(server->Password());
  SetAutoExportMode(kExportSqlCallsAndAudio);
  // The host, port, user, password and export mode have to be set before this call, which prepares
  // the database with them.
  PrepareDatabase();
  Store(Recording(9, 77, "Ch09.tk6"));
  Pending(77, Call("205", kToday - 20 * kOneSecond, 15));
  Tick(3);
  const auto regs = Register();
  ASSERT_EQ(regs.size(), 1u);
  const std::string wav = CutImage(regs[0]);
  std::string out;
  ASSERT_EQ(test::RunCommand("md5sum " + test::ShellQuote(wav), &out), 0);
  EXPECT_EQ(server->Value("SELECT COUNT(*) FROM rozmowy", db.Name()), "1");
  // Comparing digests checks every byte of the stored image against the one cut from the day file.
  // The first 32 characters of md5sum's output are the hex digest, the file name follows.
  EXPECT_EQ(server->Value("SELECT MD5(nagranie) FROM nagrania", db.Name()), out.substr(0, 32));
  EXPECT_EQ(server->Value("SELECT idnagr FROM nagrania", db.Name()), RecordingKey(regs[0]));
  FreeRecordingBlobStream();
  FreeSqlObjects();
  SetAutoExportMode(0);
}

TEST_F(PipelineEndToEnd, MailCarriesTheSummaryAndTheAudioWhichIsDeletedAfterwards) {
  test::SmtpSink sink;
  ASSERT_GT(sink.port(), 0);
  Store(Recording(2, 11, "Ch02.tk6"));
  TMailRequest mail;
  std::memset(&mail, 0, sizeof mail);
  mail.To.Set("ops@example.org");
  mail.From.Set("orvanta@example.org");
  mail.Subject.Set("Rozmowa");
  mail.Body.Set("Nagranie");
  mail.Host.Set("127.0.0.1");
  mail.Port = static_cast<std::uint16_t>(sink.port());
  const TRozRecEx call = Call("201", kToday - 30 * kOneSecond, 12);
  // The mail request travels in the pending slot with its call record and is sent once the pair is
  // a finished call. The deadline argument is 0 because the recording is already waiting.
  Pending(11, call, 0, &mail);
  Tick(3);
  ASSERT_EQ(Register().size(), 1u);
  const auto messages = sink.WaitMessages(1);
  ASSERT_EQ(messages.size(), 1u);
  auto info = test::SmtpSink::Info(messages[0]);
  EXPECT_NE(info["attach_name"].find(".wav"), std::string::npos);
  EXPECT_FALSE(info["attach_hex"].empty());
  // Nothing of the attachment is left in the buffer folder.
  for (const auto& e : fs::directory_iterator(Dir("buf/")))
    EXPECT_NE(e.path().extension(), ".wav") << e.path();
  EXPECT_NE(test::SmtpSink::RawMessage(messages[0]).find("Nagranie"), std::string::npos);
  const std::string summary = FormatCallSummary(call);
  std::string bodyHex = info["body_hex"];
  // The body is compared as hex, so the ten bytes taken from the summary, starting at its second
  // character, are converted in the same way before the search.
  EXPECT_NE(bodyHex.find(test::Hex(summary.substr(1, 10))), std::string::npos);
}

// ---- the timer's cadence --------------------------------------------------------------------------

TEST_F(HousekeepingTest, TimerRunsShortWhileRecordingOrDrainingAndLongOtherwise) {
  const std::uint8_t stopped = GetSystemStopped();
  SetSystemStopped(0);
  EXPECT_EQ(Timer1IntervalMs(), kTimer1ShortMs);
  SetSystemStopped(1);
  SetDrainPending(1);
  EXPECT_EQ(Timer1IntervalMs(), kTimer1ShortMs);
  // A lone call record gives the drain real work: the pending flag may be cleared only after this
  // call is registered.
  Pending(-1, Call("201", kToday, 5));
  TTimer1 timer;
  EXPECT_FALSE(timer.Poll());  // the first poll starts the period
  clock.Advance(50);
  EXPECT_FALSE(timer.Poll());
  int ticks = 0;
  // At most ten steps of 100 ms; the loop ends as soon as the timer itself clears the drain flag.
  // Poll returns true when it ticked, which adds 1.
  for (int i = 0; i < 10 && GetDrainPending() != 0; ++i) {
    clock.Advance(100);
    ticks += timer.Poll();
  }
  EXPECT_EQ(Register().size(), 1u);
  EXPECT_EQ(GetDrainPending(), 0);
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(Timer1IntervalMs(), kTimer1LongMs);
  EXPECT_EQ(timer.MsUntilDue(), kTimer1LongMs);
  // The period ends exactly at the long interval: one millisecond earlier there is no tick, at the
  // full time there is one.
  clock.Advance(kTimer1LongMs - 1);
  EXPECT_FALSE(timer.Poll());
  clock.Advance(1);
  EXPECT_TRUE(timer.Poll());
  // The stop state is process-wide, so the value found at the start is put back for the tests that
  // follow.
  SetSystemStopped(stopped);
}

}  // namespace
}  // namespace orv
