// The call journal and the housekeeping's way back after a restart: what is written, what comes
// back (with fresh pairing waits), part-recordings taken in as calls cut short, and each step of a
// finished call resumed without doing twice what had reached a file.
#include "server/UCallJournal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "billing/UDayFiles.h"
#include "billing/UFinishedCallOutput.h"
#include "billing/URecordingImage.h"
#include "billing/URegisters.h"
#include "billing/USqlSpool.h"
#include "core/Ansi.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Intake.h"
#include "k6/URecNames.h"
#include "server/UEngineControl.h"
#include "server/URegisterHousekeeping.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using regtest::Call;
using regtest::ReadRecords;

const TDateTime kToday = EncodeDateTime(2026, 12, 17, 10, 0, 0);
constexpr std::uint8_t kWait = 20;  // the billing delay and the channels' pairing wait

class CallJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPendingCallSlotsUsed();
    ClearK5Intake();
    ResetSqlSpool();
    for (const char* d : {"rec/", "buf/", "info/"}) fs::create_directories(scope.data / d);
    SetRecMainDir(scope.data / "rec/");
    SetRecBufferDir(scope.data / "buf/");
    SetInfoDir(scope.data / "info/");
    SetTextSettingDefaults(MutableTextSettings(), scope.data.path());
    SetAutoExportMode(kExportTabText);
    SetK5Enabled(0);
    SetK6Enabled(0);
    SetBillingDelayTime(kWait);
    for (std::uint16_t c = 1; c <= 4; ++c) {
      SetChannelDelayTime(c, kWait);
      SetChannelPabxPairing(c, 2);
      SetChannelNumber(c, "20" + std::to_string(c));
    }
    SetDrainPending(0);
  }
  void TearDown() override {
    StopCallJournal();
    ClearPendingCallSlotsUsed();
    ClearK5Intake();
    ResetSqlSpool();
    SetDrainPending(0);
  }

  std::string Buf(const std::string& name) const { return scope.data / ("buf/" + name); }

  TRecordingSlot Recording(std::uint16_t channel, std::int32_t pairing, const std::string& name,
                           std::size_t bytes = 8000) {
    regtest::WriteRing(Buf(name), 0, regtest::PatternBytes(bytes, static_cast<std::uint8_t>(channel)));
    TRecordingSlot s = regtest::Slot(channel, Buf(name), kToday - 60 * kOneSecond,
                                     static_cast<std::int32_t>(bytes), pairing);
    s.PairingMode = 2;
    s.PairingDeadline = kToday + 3600 * kOneSecond;
    return s;
  }

  static void Pending(std::int32_t pairing, const TRozRecEx& call) {
    std::lock_guard lock(CallQueueLock());
    for (int i = 0; i < kPendingCallSlots; ++i) {
      TPendingCallSlot& s = PendingCallSlotAt(i);
      if (s.State != kPendingFree) continue;
      s = ZeroPendingCallSlot();
      s.State = kPendingWaiting;
      s.PairingNumber = pairing;
      s.Record = call;
      s.WaitDeadline = kToday - 3600 * kOneSecond;
      return;
    }
  }

  // A finished-call entry as the journal keeps it.
  static TFinishedCallSlot Finished(const TRozRecEx& call, const TRecordingSlot& rec) {
    TFinishedCallSlot entry = ZeroFinishedCallSlot();
    entry.Used = 1;
    entry.Queued = kToday;
    entry.Call = call;
    entry.Recording = rec;
    return entry;
  }

  // Empties every table, as a process that ended would leave them.
  static void Crash() {
    ClearPendingCallSlotsUsed();
    ClearRecordingSlotsUsed();
    ClearFinishedCallSlotsUsed();
    ClearK5Intake();
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      RegisterHousekeeping();
      clock.Advance(100);
    }
  }

  std::vector<TRozRecEx> Register(const char* name = kMainRegisterName) const {
    return ReadRecords(scope.data / name);
  }

  regtest::RegisterScope scope;
  regtest::FakeDrives drives;
  test::ManualClock clock{kToday};
  test::RecordedMessageBoxes boxes;
};

TEST_F(CallJournalTest, EveryKindOfEntryGoesThroughTheFileAndADamagedFileIsRefused) {
  TCallJournalImage image;
  TPendingCallSlot p = ZeroPendingCallSlot();
  p.State = kPendingWaiting;
  p.PairingNumber = 7;
  p.Record = Call("201", kToday, 30);
  image.Pending.push_back(p);
  image.Recordings.push_back(Recording(1, 7, "a.tk6"));
  image.Overflow.push_back(Recording(2, 0, "b.tk6"));
  TFinishedCallSlot f = ZeroFinishedCallSlot();
  f.Used = 1;
  f.Queued = kToday;
  f.Call = Call("202", kToday, 40);
  TFinishedProgress progress{};
  progress.Phase = kFinishedRegistering;
  progress.Final = f.Call;
  progress.Targets = kRegistersBoth;
  progress.ImageAt = kImageDayFolder + 2;
  progress.ImageOffset = 5ull << 32;  // the field added last comes back too
  image.Finished.emplace_back(f, progress);
  TK5IntakeEntry e{};
  e.State = static_cast<std::uint8_t>(IntakeState::Unconfirmed);
  e.Inst = 3;
  e.Raw[0] = 0x80;
  image.Intake.push_back(e);
  image.Sequence = 0x1234567890ull;

  const std::vector<std::uint8_t> bytes = EncodeCallJournal(image);
  TCallJournalImage back;
  ASSERT_TRUE(DecodeCallJournal(bytes, back));
  EXPECT_EQ(back.Sequence, image.Sequence);
  ASSERT_EQ(back.Pending.size(), 1u);
  EXPECT_EQ(std::memcmp(&back.Pending[0], &p, sizeof p), 0);
  ASSERT_EQ(back.Recordings.size(), 1u);
  EXPECT_EQ(std::memcmp(&back.Recordings[0], &image.Recordings[0], sizeof(TRecordingSlot)), 0);
  ASSERT_EQ(back.Overflow.size(), 1u);
  ASSERT_EQ(back.Finished.size(), 1u);
  EXPECT_EQ(std::memcmp(&back.Finished[0].first, &f, sizeof f), 0);
  EXPECT_EQ(std::memcmp(&back.Finished[0].second, &progress, sizeof progress), 0);
  ASSERT_EQ(back.Intake.size(), 1u);
  EXPECT_EQ(back.Intake[0].Inst, 3);

  struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"cut short", [](auto& b) { b.resize(b.size() - 1); }},
      {"a packed byte changed", [](auto& b) { b.back() ^= 0x40; }},
      {"another magic", [](auto& b) { b[0] = 'X'; }},
      {"another version", [](auto& b) { b[8] = 9; }},
      {"a payload size far too large", [](auto& b) { b[15] = 0x7F; }},
      {"only the head", [](auto& b) { b.resize(kCallJournalHeadSize - 1); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<std::uint8_t> bad = bytes;
    d.apply(bad);
    TCallJournalImage out;
    EXPECT_FALSE(DecodeCallJournal(bad, out));
  }
}

// After a crash the calls of the journal come back where they were, with fresh waits for their
// partners, and new pairing numbers start above theirs.
TEST_F(CallJournalTest, CallsComeBackWithFreshWaits) {
  Pending(0, Call("201", kToday, 30));
  TRecordingSlot old = Recording(2, 9, "r2.tk6");
  old.PairingDeadline = kToday - 3600 * kOneSecond;  // long passed
  ASSERT_EQ(StoreRecordingSlot(old), SlotStore::Stored);
  TK5IntakeEntry kept{};
  kept.State = static_cast<std::uint8_t>(IntakeState::Confirmed);
  kept.Inst = 1;
  kept.Raw[0] = 0x80;
  ASSERT_TRUE(RestoreK5Intake(kept));
  ASSERT_TRUE(WriteCallJournal());
  Crash();

  clock.Set(kToday + 600 * kOneSecond);
  const TCallJournalRestore r = RestoreCallJournal();
  EXPECT_EQ(r.Pending, 1);
  EXPECT_EQ(r.Recordings, 1);
  EXPECT_EQ(r.Intake, 1);
  EXPECT_EQ(r.CutShort, 0) << "the journal's recording is not taken in a second time";
  EXPECT_FALSE(r.Damaged);
  EXPECT_EQ(GetDrainPending(), 1) << "the housekeeping runs for them without a start";
  const TDateTime fresh = Now() + kWait * kOneSecond;
  {
    std::lock_guard lock(CallQueueLock());
    EXPECT_NEAR(PendingCallSlotAt(0).WaitDeadline, fresh, kOneSecond);
    EXPECT_NEAR(RecordingSlotAt(0).PairingDeadline, fresh, kOneSecond);
    EXPECT_EQ(std::int32_t{RecordingSlotAt(0).PairingNumber}, 9);
    EXPECT_EQ(NextPairingNumberLocked(), 10);
  }
  EXPECT_EQ(CountK5Intake(), 1);
}

// A recording file left in the buffer folder by a process that ended while recording into it:
// its header still says empty. It becomes the recording of a call cut short (its audio so far),
// is registered with that audio, and its file goes; a file without even a header goes, one that
// is no recording file stays.
TEST_F(CallJournalTest, PartRecordingsBecomeCallsCutShort) {
  const std::string torn = Buf("Ch03_2026_12_17_09_59_30.tk6");
  {
    const int fd = ::open(torn.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    regtest::WriteRingHeader(fd, kRecFileSizeLimit, 18, 18, 0, 0, 0);  // as written at its open
    const auto audio = regtest::PatternBytes(12000, 3);
    ASSERT_TRUE(PwriteFully(fd, audio.data(), audio.size(), 18));
    ::close(fd);
  }
  const std::string empty = Buf("Ch04_2026_12_17_09_59_40.tk6");
  test::WriteText(empty, "");
  const std::string other = Buf("notes.txt");
  test::WriteText(other, "x");

  const TCallJournalRestore r = RestoreCallJournal();
  EXPECT_EQ(r.CutShort, 1);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(other));
  TRecordingSlot slot;
  ASSERT_TRUE(ReadRecordingSlot(0, slot));
  // Packed fields are compared by value.
  EXPECT_EQ(+slot.Channel, 3);
  EXPECT_EQ(+slot.RecordedSamples, 12000);
  EXPECT_EQ(+slot.PairingNumber, 0);
  EXPECT_NEAR(slot.StartTime, EncodeDateTime(2026, 12, 17, 9, 59, 30), kOneSecond / 10);
  TRecFileHeader header{};
  {
    const int fd = ::open(torn.c_str(), O_RDONLY);
    ASSERT_TRUE(ReadRingHeader(fd, header));
    ::close(fd);
  }
  EXPECT_EQ(header.Used, 18u + 12000u) << "the header on disk is repaired";

  // No call record comes for it: once its wait has passed it is registered alone, with its audio.
  clock.Advance((kWait + 1) * 1000);
  Tick(3);
  const auto regs = Register();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].NumerWybrany.Get(), kRecordingPlaceholder);
  EXPECT_EQ(+regs[0].RecSize, 46u + 12000u);
  EXPECT_FALSE(fs::exists(torn));
}

// A finished call resumed after a crash in the middle of each of its steps ends up once in each
// register and once in Rozmowy.txt, with one image in its day file.
TEST_F(CallJournalTest, AFinishedCallResumedAfterACrashIsRegisteredOnce) {
  struct Case {
    const char* name;
    std::uint8_t phase;
    bool mainHasIt;   // the crash came after Rejestracja.XR6 took it
    bool localHasIt;  // ... and Local.XR6
    bool lineIsThere; // ... and Rozmowy.txt
  };
  const Case cases[] = {
      {"audio stored, the local file not removed yet", kFinishedStored, false, false, false},
      {"the main register written", kFinishedRegistering, true, false, false},
      {"both registers written, not noted", kFinishedRegistering, true, true, false},
      {"registered, the line written, not noted", kFinishedRegistered, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crash();
    for (const char* f : {kMainRegisterName, kLocalRegisterName})
      fs::remove(scope.data / f);
    fs::remove(scope.data / "info/Rozmowy.txt");
    for (const auto& e : fs::directory_iterator(scope.data / "rec/")) fs::remove(e.path());

    // The call as the housekeeping had it when the process ended: its audio stored, its record
    // final, and its files as far as the case says.
    TRecordingSlot rec = Recording(1, 5, "c.tk6");
    TRozRecEx call = Call("201", kToday, 30);
    ASSERT_EQ(StoreCallRecording(call, rec, StoreMode::Store, false), StoreResult::Stored);
    const auto dayBytes = fs::file_size(DayRecordingFileName(call.DataRozmowy, 0));
    const TFinishedCallSlot entry = Finished(call, rec);
    TFinishedProgress progress{};
    progress.Phase = c.phase;
    progress.Output = 1;
    progress.LocalFile = kLocalFileDelete;
    progress.Final = call;
    ASSERT_TRUE(PrepareFinishedCall(progress.Final, 0));
    progress.Targets = CallRegisterTargets(progress.Final);
    if (c.phase == kFinishedRegistered) progress.Written = progress.Targets;
    if (c.mainHasIt) {
      ASSERT_TRUE(AppendRegisterRecord(scope.data / kMainRegisterName, progress.Final));
    }
    if (c.localHasIt) {
      ASSERT_TRUE(AppendRegisterRecord(scope.data / kLocalRegisterName, progress.Final));
    }
    if (c.lineIsThere) {
      ASSERT_TRUE(AppendCallTextLine(scope.data / "info/Rozmowy.txt",
                                     BuildCallTextLine(progress.Final, kExportTabText, {}), false));
    }
    ASSERT_TRUE(RestoreFinishedCall(entry, progress));

    Tick(2);
    EXPECT_EQ(Register(kMainRegisterName).size(), 1u);
    EXPECT_EQ(Register(kLocalRegisterName).size(), 1u);
    const std::string text = test::ReadText(scope.data / "info/Rozmowy.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(fs::file_size(DayRecordingFileName(call.DataRozmowy, 0)), dayBytes) << "one image";
    EXPECT_FALSE(fs::exists(Buf("c.tk6")));
    std::lock_guard lock(CallQueueLock());
    EXPECT_EQ(CountUsedFinishedCallSlots(), 0);
  }
}

// The process ended after it noted where a call's image was to go and before it noted the image
// stored: the image is completed where it was begun, never written a second time, unless the
// bytes there are not its own.
TEST_F(CallJournalTest, AnImageBegunBeforeACrashIsCompletedWhereItWasBegun) {
  constexpr std::uint64_t kEarlier = 1000;  // an earlier call's image in the day file
  struct Case {
    const char* name;
    double kept;                // share of the image the ended run had written at the place
    std::size_t foreign;        // bytes of something else at the place instead
    std::size_t after;          // bytes another writer appended after the whole image
    std::uint64_t expectedPos;  // where the call's image is named
  };
  const Case cases[] = {
      {"the whole image written", 1.0, 0, 0, kEarlier},
      {"half of it written", 0.5, 0, 0, kEarlier},
      {"nothing of it written", 0.0, 0, 0, kEarlier},
      {"the whole image, then a client's import", 1.0, 0, 500, kEarlier},
      {"something else at the place", 0.0, 300, 0, kEarlier + 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crash();
    for (const char* f : {kMainRegisterName, kLocalRegisterName}) fs::remove(scope.data / f);
    const TRecordingSlot rec = Recording(1, 5, "img.tk6");
    const TRozRecEx call = Call("201", kToday, 30);
    const std::string day = DayRecordingFileName(call.DataRozmowy, 0);
    test::WriteText(day, std::string(kEarlier, 'e'));
    TRozRecEx stored = call;
    ASSERT_EQ(StoreCallRecording(stored, rec, StoreMode::Store, false), StoreResult::Stored);
    const std::string image = test::ReadText(day).substr(kEarlier);
    std::string left = std::string(kEarlier, 'e') +
                       image.substr(0, static_cast<std::size_t>(image.size() * c.kept)) +
                       std::string(c.foreign, 'x') + std::string(c.after, 'a');
    test::WriteText(day, left);

    const TFinishedCallSlot entry = Finished(call, rec);
    TFinishedProgress progress{};
    progress.Phase = kFinishedMailed;
    progress.ImageAt = kImageDayFolder + 0;
    progress.ImageOffset = kEarlier;
    ASSERT_TRUE(RestoreFinishedCall(entry, progress));
    Tick(2);

    const auto regs = Register();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].RecPos | std::uint64_t{regs[0].RecPosEx} << 32, c.expectedPos);
    EXPECT_EQ(+regs[0].RecSize, image.size());
    const std::string now = test::ReadText(day);
    EXPECT_EQ(now.size(), std::max<std::size_t>(left.size(), c.expectedPos + image.size()))
        << "nothing but the rest of the image is written";
    EXPECT_EQ(now.substr(c.expectedPos, image.size()), image);
    if (c.after > 0) {
      EXPECT_EQ(now.substr(kEarlier + image.size()), std::string(c.after, 'a'));
    }
    EXPECT_FALSE(fs::exists(Buf("img.tk6")));
  }
}

// A journal that cannot be written (a disk kept full past its reserve) holds the registers and
// Rozmowy.txt back: a call registered without the journal saying so would be registered again
// by a restart. Once the journal can be written the calls are registered, once each, whether
// the process went on or ended in between and started again from the journal it had.
TEST_F(CallJournalTest, NothingIsRegisteredThatTheJournalDoesNotHold) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "a restart in between" : "the same run");
    Crash();
    for (const char* f : {kMainRegisterName, kLocalRegisterName}) fs::remove(scope.data / f);
    fs::remove(scope.data / "info/Rozmowy.txt");
    Pending(-1, Call("201", kToday, 30));
    Pending(-1, Call("202", kToday, 40));
    ASSERT_TRUE(WriteCallJournal());
    // Its temporary file's place taken: every write of the journal fails.
    const fs::path blocker = scope.data / (std::string(kCallJournalFile) + ".tmp~");
    fs::create_directories(blocker);
    Tick(6);
    EXPECT_TRUE(Register().empty());
    EXPECT_TRUE(Register(kLocalRegisterName).empty());
    EXPECT_FALSE(fs::exists(scope.data / "info/Rozmowy.txt"));
    fs::remove(blocker);
    if (restart) {
      Crash();
      (void)RestoreCallJournal();
      clock.Advance((kWait + 1) * 1000);
    }
    Tick(6);
    const auto main = Register();
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].NumerAbonenta.Get(), "201");
    EXPECT_EQ(main[1].NumerAbonenta.Get(), "202");
    EXPECT_EQ(Register(kLocalRegisterName).size(), 2u);
    const std::string text = test::ReadText(scope.data / "info/Rozmowy.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  }
}

// Calls that a run wrote to the registers after the journal it left: each restored call is
// looked for among as many records at a register's end as calls came back, not only the last.
TEST_F(CallJournalTest, RestoredCallsAreFoundAmongTheRegistersLastRecords) {
  std::vector<TFinishedProgress> restored;
  for (const char* ext : {"201", "202", "203"}) {
    const TFinishedCallSlot entry = Finished(Call(ext, kToday, 30), ZeroRecordingSlot());
    TFinishedProgress progress{};
    progress.Phase = kFinishedRegistering;
    progress.Output = 1;
    progress.Final = entry.Call;
    ASSERT_TRUE(PrepareFinishedCall(progress.Final, 0));
    progress.Targets = CallRegisterTargets(progress.Final);
    // The first two reached both registers, the third nothing.
    for (const char* f : {kMainRegisterName, kLocalRegisterName}) {
      if (restored.size() < 2) {
        ASSERT_TRUE(AppendRegisterRecord(scope.data / f, progress.Final));
      }
    }
    restored.push_back(progress);
    ASSERT_TRUE(RestoreFinishedCall(entry, progress));
  }
  Tick(6);
  for (const char* f : {kMainRegisterName, kLocalRegisterName}) {
    SCOPED_TRACE(f);
    const auto regs = Register(f);
    ASSERT_EQ(regs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&regs[i], &restored[i].Final, sizeof regs[i]), 0);
  }
}

// A register that cannot be written keeps the call at the head of the queue, tried each tick;
// once it can be written the call is registered (once) and output; the spell is journalled once
// at its start and once at its end.
TEST_F(CallJournalTest, ACallWaitsForItsRegistersAndIsJournalledOncePerSpell) {
  // A folder in the register's place: every open of it for writing fails.
  fs::create_directories(scope.data / kMainRegisterName);
  Pending(-1, Call("201", kToday, 30));
  Pending(-1, Call("202", kToday, 30));
  Tick(6);
  EXPECT_TRUE(Register(kLocalRegisterName).size() <= 1u);
  EXPECT_FALSE(fs::exists(scope.data / "info/Rozmowy.txt")) << "not output before registered";
  {
    std::lock_guard lock(CallQueueLock());
    EXPECT_EQ(CountUsedFinishedCallSlots(), 2);
  }
  fs::remove(scope.data / kMainRegisterName);
  Tick(4);
  const auto main = Register();
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0].NumerAbonenta.Get(), "201");
  EXPECT_EQ(Register(kLocalRegisterName).size(), 2u);
  const std::string ovl = FromAnsi(test::ReadText(scope.data / "Parvo32.OVL"));
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = ovl.find(what); at != std::string::npos; at = ovl.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Nie można zapisać rozmowy"), 1u);
  EXPECT_EQ(count("Zapis rozmów wznowiony"), 1u);
}

// At a stop what can go on is registered at once; a recording still waiting for its call record
// stays in the tables and in the journal for the next start.
TEST_F(CallJournalTest, AStopRegistersWhatItCanAndKeepsTheRest) {
  ASSERT_EQ(StoreRecordingSlot(Recording(1, 4, "pair.tk6")), SlotStore::Stored);
  Pending(4, Call("201", kToday, 30));
  TRecordingSlot waiting = Recording(2, 0, "wait.tk6");
  waiting.PairingDeadline = kToday + 60 * kOneSecond;
  ASSERT_EQ(StoreRecordingSlot(waiting), SlotStore::Stored);
  DrainCallsAtStop(1000);
  ASSERT_EQ(Register().size(), 1u);
  EXPECT_EQ(Register()[0].NumerAbonenta.Get(), "201");
  EXPECT_NE(+Register()[0].RecSize, kRecSizeDeleted) << "paired with its recording";
  EXPECT_EQ(Register()[0].NumerAbonenta.Get(), "201");
  EXPECT_TRUE(fs::exists(Buf("wait.tk6")));
  Crash();
  const TCallJournalRestore r = RestoreCallJournal();
  EXPECT_EQ(r.Recordings, 1);
  EXPECT_EQ(r.CutShort, 0);
}

TEST(RecordingFileNames, ChannelAndStartComeOutOfTheName) {
  std::uint16_t channel = 0;
  TDateTime start = 0;
  ASSERT_TRUE(ParseRecordingFileName("Ch07_2026_12_17_18_24_46.tk6", channel, start));
  EXPECT_EQ(channel, 7);
  EXPECT_NEAR(start, EncodeDateTime(2026, 12, 17, 18, 24, 46), kOneSecond / 10);
  ASSERT_TRUE(ParseRecordingFileName("Ch256_2026_01_02_03_04_05_2.tk6", channel, start));
  EXPECT_EQ(channel, 256);
  for (const char* bad : {"Ch07_2026_12_17_18_24_46.tk6.bak", "Ch0_2026_12_17_18_24_46.tk6",
                          "Ch07_2026_13_17_18_24_46.tk6", "Ch07_2026_12_17_18_24.tk6",
                          "Ch07_2026_12_17_18_24_46_x.tk6", "Rozmowy.txt", "Ch257_2026_12_17_18_24_46.tk6"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseRecordingFileName(bad, channel, start));
  }
}

}  // namespace
}  // namespace orv
