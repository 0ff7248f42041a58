/*
 * Drives the channel recording layer through its starts, stops, breaks, clears and unit reports,
 * and checks what they leave behind: table slots, .tk6 files, events, unit commands and Rec
 * monitor entries. The fixture resets the process-wide blocks around each test, sends recordings
 * to a temporary folder and installs callbacks that collect into one locked recorder. No unit is
 * attached, so the tests write the audio and give the unit's reports themselves, while a manual
 * clock makes file names and deadlines exact. Later tests compare files and slots with sox and
 * Python readers, and the final one runs the layer from many threads.
 */
#include "k6/UChannelRecording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/UChannelState.h"
#include "core/URecFile.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k6/URecNames.h"
#include "k6/URecordingSlots.h"
#include "k6/UWavForm.h"
#include "tests/support/RecordingBlocks.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A copy of a packed field, so that a matcher never binds a reference to it.
#define VAL(x) (static_cast<decltype(x)>(x))

using Bytes = std::vector<std::uint8_t>;

// One report as EventSink received it; the sink's unnamed third argument is not kept.
struct EventRecord {
  std::uint8_t No;
  std::uint32_t Par0;
  std::string Par2;
};

// What the layer reported and sent to the units, from any thread.
struct Recorder {
  // Guards both lists, since the sinks may be called from several link threads at once.
  std::mutex m;
  std::vector<EventRecord> events;
  std::vector<std::pair<char, std::uint16_t>> unit;  // '+' record-on, '-' record-off
};
// Global because the layer takes plain function pointers, which cannot carry a fixture object.
Recorder g_rec;

void EventSink(std::uint8_t No, std::uint32_t Par0, std::uint16_t, const std::string& Par2) {
  std::lock_guard l(g_rec.m);
  g_rec.events.push_back({No, Par0, Par2});
}
void UnitOn(std::uint16_t ch) {
  std::lock_guard l(g_rec.m);
  g_rec.unit.push_back({'+', ch});
}
void UnitOff(std::uint16_t ch) {
  std::lock_guard l(g_rec.m);
  g_rec.unit.push_back({'-', ch});
}

// The independent readers beside this test.
std::string PythonScript(const char* name) {
  const std::string path = test::SourceDir() + "k6/testdata/" + name;
  // EXPECT is used because ASSERT cannot return from a function with a result; a missing script is
  // named here before the Python run fails on it.
  EXPECT_TRUE(fs::exists(path)) << path;
  return path;
}

// The process-wide blocks this layer reads and writes are reset around each test; the settings
// block is saved and restored whole.
class ChannelRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must be copied out before ResetBlocks runs, or the restore in TearDown would
    // write back the reset values.
    savedSettings_.resize(kRecordingSettingsSize);
    ReadRecordingSettings(savedSettings_.data());
    ResetBlocks();
    SetRecBufferDir(buffer_.path());
    SetRecordingEventSink(&EventSink);
    SetUnitRecordCommands(&UnitOn, &UnitOff);
  }

  void TearDown() override {
    // Files are closed while the blocks still hold their handles. The settings go back last, so
    // that the reset cannot undo the restore.
    test::CloseOpenRecordingFiles();
    SetRecordingEventSink(nullptr);
    SetUnitRecordCommands(nullptr, nullptr);
    ResetBlocks();
    WriteRecordingSettings(savedSettings_.data());
  }

  // Every module runs with kind 'P' unless a test says otherwise.
  static void ResetBlocks() {
    test::ResetRecordingBlocks();
    std::lock_guard l(g_rec.m);
    g_rec.events.clear();
    g_rec.unit.clear();
  }

  static void Configure(std::uint16_t ch, std::uint8_t mode, std::uint8_t compression = 0,
                        std::uint8_t dynamic = 0, std::uint8_t pairing = 0) {
    SetChannelControlMode(ch, mode);
    SetChannelCompression(ch, compression);
    SetChannelDynamicCompression(ch, dynamic);
    SetChannelPabxPairing(ch, pairing);
  }

  // What the audio path does with a block of a recording channel.
  static void Audio(std::uint16_t ch, const Bytes& block) {
    // Appending and counting are separate steps, and both are needed for a recording to show its
    // length. The count grows by bytes, which equals samples only for A-law. A failed ASSERT
    // leaves this helper, not the calling test.
    ASSERT_TRUE(AppendRecFileData(ch, GetRecFileHandle(ch), block.data(),
                                  static_cast<std::uint32_t>(block.size())));
    AddChannelRecordedSamples(ch, static_cast<std::uint32_t>(block.size()));
  }

  static std::vector<TRecordingSlot> UsedSlots() {
    std::vector<TRecordingSlot> out;
    // Goes through the table by index and skips free slots, so a position in the result equals the
    // table index only while there are no gaps.
    for (int i = 0; i < kRecordingSlots; ++i) {
      TRecordingSlot s;
      if (ReadRecordingSlot(i, s) && s.Used) out.push_back(s);
    }
    return out;
  }

  static std::vector<EventRecord> Events() {
    // The list is copied under the lock, so callers can walk the result while other threads still
    // report.
    std::lock_guard l(g_rec.m);
    return g_rec.events;
  }
  static std::vector<std::pair<char, std::uint16_t>> UnitCommands() {
    std::lock_guard l(g_rec.m);
    return g_rec.unit;
  }

  // Starts at 09:05:01 on 3 March 2024, the instant that the expected file names below spell out.
  // Time moves only when a test moves it.
  test::ManualClock clock_{EncodeDateTime(2024, 3, 3, 9, 5, 1), 1'000'000};
  test::TempDir buffer_;
  std::vector<std::uint8_t> savedSettings_;
};

Bytes Tone(std::size_t n, std::uint8_t seed = 1) {
  Bytes b(n);
  // Deterministic bytes that start at 0xD5 and repeat after 61. As 61 is prime, every seed that is
  // not a multiple of it keeps that period but changes the order, so blocks with different seeds
  // can be told apart.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0xD5 ^ ((i * seed) % 61));
  return b;
}

TEST_F(ChannelRecordingTest, FormatCodeOfTheTwoCompressionSettings) {
  // The code is not a plain pair of bits: compression alone gives 1, both settings give 2, and the
  // dynamic setting alone gives 3.
  EXPECT_EQ(RecordingFormatCode(0, 0), 0);
  EXPECT_EQ(RecordingFormatCode(1, 0), 1);
  EXPECT_EQ(RecordingFormatCode(1, 1), 2);
  EXPECT_EQ(RecordingFormatCode(0, 1), 3);
}

TEST_F(ChannelRecordingTest, PairingNumberAndShareCountFollowThePairingSetting) {
  struct Case {
    std::uint16_t channel;
    std::uint8_t pairing;
    std::int32_t pairingNumber;
    std::uint8_t share;
  };
  // Pairing 0 gives the number -1, and the other settings tried give 0. Of these, only setting 4
  // gives a share count, which is 2.
  const Case cases[] = {{1, 0, -1, 0}, {2, 1, 0, 0}, {256, 4, 0, 2}, {100, 9, 0, 0}};
  for (const Case& c : cases) {
    Configure(c.channel, 5, 0, 0, c.pairing);  // "Kontrola Audio"
    // No audio is written, yet each stop must leave a slot: the reset signalling values do not
    // count as absent. ARecordingWithoutAudioOrSignallingLeavesNothing has to set 255 and 0xFFFF
    // to get that effect.
    ChannelRecOn(c.channel);
    ASSERT_EQ(GetChannelRecordingActive(c.channel), 1) << c.channel;
    ChannelRecOff(c.channel);
  }
  // The table was empty and each recording ended before the next began, so slot i belongs to case
  // i.
  const auto slots = UsedSlots();
  ASSERT_EQ(slots.size(), std::size(cases));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(VAL(slots[i].Channel), cases[i].channel);
    EXPECT_EQ(VAL(slots[i].PairingNumber), cases[i].pairingNumber) << cases[i].channel;
    EXPECT_EQ(slots[i].ShareCount, cases[i].share) << cases[i].channel;
    EXPECT_EQ(slots[i].PairingMode, cases[i].pairing);
  }
  EXPECT_EQ(GetRecordingsTotal(), 4u);
}

TEST_F(ChannelRecordingTest, FinishedSlotCarriesTheChannelAtFinishing) {
  const std::uint16_t ch = 37;
  Configure(ch, 5, 0, 0, 2);
  SetChannelK5Line(ch, 3);
  SetChannelNumber(ch, "201");
  SetChannelCtiLine(ch, "L7");
  SetChannelDelayTime(ch, 30);
  ChannelRecOn(ch);
  const std::string name = GetRecFileName(ch);
  const TDateTime start = GetRecStartTime(ch);
  EXPECT_EQ(name, buffer_.path() + "Ch37_2024_03_03_09_05_01.tk6");
  Audio(ch, Tone(800));
  Audio(ch, Tone(1200, 3));
  // These values are set after the start and still have to appear in the slot, which shows that it
  // is filled from the channel when the recording finishes.
  SetChannelRingCount(ch, 4);
  SetChannelClip(ch, "600100200");
  SetChannelDtmf(ch, "12#");
  SetChannelClipName(ch, "Kowalski Żółw");
  SetSignalCallingNumber(ch, "48600100200");
  SetSignalCrv(ch, 0x1234);
  SetSignalTei(ch, 65);
  // Gives the request and the levels values other than zero, so that the checks for zero after the
  // stop prove a real clearing.
  SetChannelRecording(ch, 1);
  AddChannelLevel(ch, 0x3000);
  // With the clock 65 seconds on, start and finish differ: the slot keeps the old start time,
  // while the pairing deadline is the finish plus the channel's delay of 30 seconds.
  clock_.Advance(65'000);
  ChannelRecOff(ch);
  const TDateTime finished = Now();

  const auto slots = UsedSlots();
  ASSERT_EQ(slots.size(), 1u);
  const TRecordingSlot& s = slots[0];
  EXPECT_EQ(s.Used, 1);
  EXPECT_EQ(VAL(s.Channel), ch);
  EXPECT_EQ(s.K5Line, 3);
  EXPECT_EQ(s.ChannelNumber.Get(), "201");
  EXPECT_EQ(s.CtiLine.Get(), "L7");
  EXPECT_EQ(s.FileName.Get(), name);
  EXPECT_EQ(VAL(s.RecordedSamples), 2000);
  EXPECT_DOUBLE_EQ(VAL(s.StartTime), start);
  EXPECT_DOUBLE_EQ(VAL(s.PairingDeadline), finished + 30 * kOneSecond);
  EXPECT_EQ(s.MailFlag, 0);
  EXPECT_EQ(s.RingCount, 4);
  EXPECT_EQ(s.Clip.Get(), "600100200");
  EXPECT_EQ(s.Dtmf.Get(), "12#");
  EXPECT_EQ(s.ClipName.Get(), "Kowalski Żółw");
  EXPECT_EQ(s.Signal.CallingNumber.Get(), "48600100200");
  EXPECT_EQ(VAL(s.Signal.Crv), 0x1234);
  EXPECT_EQ(s.Signal.Tei, 65);
  EXPECT_EQ(VAL(s.RecPos), 0);
  EXPECT_EQ(s.SourceSlot, 0);

  // The channel is idle again, its levels and request cleared, the recording counted.
  EXPECT_EQ(GetChannelRecordingActive(ch), 0);
  EXPECT_EQ(GetChannelRecPaused(ch), 0);
  EXPECT_EQ(GetChannelRecording(ch), 0);
  EXPECT_EQ(GetChannelRecLevel(ch), 0);
  EXPECT_EQ(GetChannelLevelMax(ch), 0);
  EXPECT_EQ(GetChannelLevelCount(ch), 0u);
  EXPECT_EQ(GetChannelLevelSum(ch), 0u);
  EXPECT_EQ(GetRecordingsTotal(), 1u);
  EXPECT_DOUBLE_EQ(GetLastRecordingTime(), finished);
  // The file's header was rewritten from the live copy.
  const Bytes file = test::ReadFile(name);
  // The header takes 18 bytes and the two blocks 800 + 1200. Total counts audio alone, while Used
  // and WritePos include the header, so they stand at 2018.
  ASSERT_EQ(file.size(), 18u + 2000u);
  TRecFileHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  EXPECT_EQ(VAL(h.Total), 2000u);
  EXPECT_EQ(VAL(h.Used), 2018u);
  EXPECT_EQ(VAL(h.WritePos), 2018u);
  EXPECT_EQ(VAL(h.SizeLimit), 65000018u);
}

TEST_F(ChannelRecordingTest, NameAndSlotShareOneStartInstant) {
  // One millisecond before the new year, so a name built from a second, later reading of the clock
  // would carry another year. The name also shows that the 999 ms are cut off and not rounded up.
  clock_.Set(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999));
  Configure(9, 5);
  ChannelRecOn(9);
  clock_.Advance(2500);
  ChannelRecOff(9);
  const auto slots = UsedSlots();
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].FileName.Get(), RecordingFileName(buffer_.path(), 9, VAL(slots[0].StartTime)));
  EXPECT_EQ(slots[0].FileName.Get(), buffer_.path() + "Ch09_2024_12_31_23_59_59.tk6");
}

TEST_F(ChannelRecordingTest, ModeZeroOpensNothing) {
  Configure(3, 0);
  ChannelRecOn(3);
  // The direct open is tried beside the start command, because mode 0 has to stop both ways to a
  // file.
  OpenRecordingFile(3);
  EXPECT_EQ(GetChannelRecordingActive(3), 0);
  EXPECT_TRUE(fs::is_empty(buffer_.path()));
  // A stop on an idle channel pauses it; a pause without a recording gives no file to resume.
  CloseRecordingFile(3);
  EXPECT_EQ(GetChannelRecPaused(3), 1);
  OpenRecordingFile(3);
  EXPECT_EQ(GetChannelRecordingActive(3), 0);
  EXPECT_TRUE(fs::is_empty(buffer_.path()));
  CloseRecordingFile(3);
  EXPECT_TRUE(UsedSlots().empty());
}

TEST_F(ChannelRecordingTest, StartAndStopFollowTheModuleKind) {
  // Channel 40 lies on module 2.
  struct Case {
    std::uint8_t kind;
    bool opensAtOnce;
    std::vector<std::pair<char, std::uint16_t>> unitOnStart;
  };
  const Case cases[] = {
      {'P', true, {}},
      {'R', false, {{'+', 40}}},
      {'N', false, {}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Slots and unit commands from the previous kind must go, or the counts below would add up
    // over the cases.
    ResetBlocks();
    SetModuleActiveKind(2, c.kind);
    Configure(40, 5);
    ChannelRecOn(40);
    // Only 'P' opens the file within ChannelRecOn. For 'R' the call merely sends the command, and
    // nothing is active until HandleRecStart reports that the unit has begun.
    EXPECT_EQ(GetChannelRecordingActive(40), c.opensAtOnce ? 1 : 0);
    EXPECT_EQ(UnitCommands(), c.unitOnStart);
    if (c.kind == 'R') {
      // The file opens with the unit's start report; the stop finishes it, then tells the unit.
      HandleRecStart(40);
      EXPECT_EQ(GetChannelRecordingActive(40), 1);
    }
    ChannelRecOff(40);
    EXPECT_EQ(GetChannelRecordingActive(40), 0);
    EXPECT_EQ(UsedSlots().size(), c.kind == 'P' || c.kind == 'R' ? 1u : 0u);
    if (c.kind == 'R') {
      const std::vector<std::pair<char, std::uint16_t>> sent = {{'+', 40}, {'-', 40}};
      EXPECT_EQ(UnitCommands(), sent);
    }
  }
  // The stop finishes a file whatever the kind.
  ResetBlocks();
  SetModuleActiveKind(2, 'N');
  // The start report opens a file even for kind 'N', where ChannelRecOn did nothing; only the
  // commands depend on the kind.
  HandleRecStart(40);
  ASSERT_EQ(GetChannelRecordingActive(40), 1);
  ChannelRecOff(40);
  EXPECT_EQ(UsedSlots().size(), 1u);
  EXPECT_TRUE(UnitCommands().empty());
}

TEST_F(ChannelRecordingTest, StopWithInformationCarriesTheMailRequest) {
  TMailRequest req;
  // The whole record is zeroed, unused tails of the texts included, because it is later compared
  // byte by byte with memcmp.
  std::memset(&req, 0, sizeof req);
  req.To.Set("biuro@example.pl");
  req.Subject.Set("Nagranie");
  req.User.Set("konto");
  req.Password.Set("tajne");
  req.Host.Set("smtp.example.pl");
  req.Port = 587;
  req.Auth = 1;
  for (std::uint8_t kind : {std::uint8_t('R'), std::uint8_t('P')}) {
    SCOPED_TRACE(kind);
    ResetBlocks();
    SetModuleActiveKind(1, kind);
    Configure(5, 5);
    if (kind == 'R') {
      // The recording is opened by the report alone, without ChannelRecOn, so the stop is the only
      // command the unit list can hold.
      HandleRecStart(5);
      ChannelRecOffWithInfo(5, req, 1);
      // The unit was told; the file waits for its stop report.
      const std::vector<std::pair<char, std::uint16_t>> sent = {{'-', 5}};
      EXPECT_EQ(UnitCommands(), sent);
      EXPECT_TRUE(UsedSlots().empty());
      HandleRecStop(5);
    } else {
      ChannelRecOn(5);
      ChannelRecOffWithInfo(5, req, 1);
      EXPECT_TRUE(UnitCommands().empty());
    }
    auto slots = UsedSlots();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].MailFlag, 1);
    EXPECT_EQ(0, std::memcmp(&slots[0].MailRequest, &req, sizeof req)) << "the table keeps it whole";
    EXPECT_EQ(GetRecEventCode(5), 0) << "the flag is taken from the channel";
    // The next recording goes without a mail.
    ChannelRecOn(5);
    // Command and report are both given for either kind. For 'P' the reports find the work already
    // done, and for 'R' the stop command finishes the file before the stop report comes; each way
    // exactly one more slot appears.
    HandleRecStart(5);
    ChannelRecOff(5);
    HandleRecStop(5);
    slots = UsedSlots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1].MailFlag, 0);
  }
  // Other kinds: nothing at all.
  ResetBlocks();
  SetModuleActiveKind(1, 'V');
  HandleRecStart(5);
  // For this kind the stop neither ends the recording nor leaves a mail flag on the channel, so
  // the file has to be closed directly below.
  ChannelRecOffWithInfo(5, req, 1);
  EXPECT_EQ(GetChannelRecordingActive(5), 1);
  EXPECT_EQ(GetRecEventCode(5), 0);
  CloseRecordingFile(5);
}

TEST_F(ChannelRecordingTest, RecMonitorCopyLeavesOutTheSmtpLogin) {
  TMailRequest req;
  std::memset(&req, 0, sizeof req);
  req.To.Set("a@b.pl");
  req.User.Set("uzytkownik");
  req.Password.Set("haslo123");
  Configure(8, 5);
  // The ring takes entries only while started, so this must come before the recording finishes.
  StartRecMonitor();
  ChannelRecOn(8);
  ChannelRecOffWithInfo(8, req, 1);
  TRecordingSlot seen;
  ASSERT_TRUE(ReadRecMonitor(seen));
  EXPECT_EQ(VAL(seen.Channel), 8);
  EXPECT_EQ(seen.MailRequest.To.Get(), "a@b.pl");
  const std::array<std::uint8_t, 256> zero{};
  // All 256 bytes of each field are compared, so a copy that only set the length to zero and left
  // the text behind would fail.
  EXPECT_EQ(0, std::memcmp(&seen.MailRequest.User, zero.data(), 256));
  EXPECT_EQ(0, std::memcmp(&seen.MailRequest.Password, zero.data(), 256));
  const auto slots = UsedSlots();
  // Only the monitor's copy is stripped; the slot in the table still holds the password.
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].MailRequest.Password.Get(), "haslo123");
  // Empty ring: false and an all-zero record.
  std::memset(&seen, 0x77, sizeof seen);
  EXPECT_FALSE(ReadRecMonitor(seen));
  const TRecordingSlot z = ZeroRecordingSlot();
  EXPECT_EQ(0, std::memcmp(&seen, &z, sizeof z));
  // A stopped ring takes nothing.
  StopRecMonitor();
  ChannelRecOn(8);
  ChannelRecOff(8);
  EXPECT_FALSE(ReadRecMonitor(seen));
}

TEST_F(ChannelRecordingTest, PauseOnlyModesPauseAndABreakQueuesOneSlotForBoth) {
  for (std::uint8_t mode : {14, 15, 18, 22}) {
    SCOPED_TRACE(int(mode));
    ResetBlocks();
    const std::uint16_t ch = 70;
    Configure(ch, mode);
    SetChannelRecording(ch, 1);
    ChannelRecOn(ch);
    const std::string first = GetRecFileName(ch);
    const std::int64_t handle = GetRecFileHandle(ch);
    Audio(ch, Tone(500));
    ChannelRecOff(ch);  // only pauses
    EXPECT_EQ(GetChannelRecordingActive(ch), 1);
    EXPECT_EQ(GetChannelRecPaused(ch), 1);
    EXPECT_EQ(GetChannelRecording(ch), 0);
    EXPECT_TRUE(UsedSlots().empty());
    // Of these four modes only 18 sets a call release time on the pause, 3 seconds ahead; the
    // others leave it at 0.
    EXPECT_DOUBLE_EQ(GetCallReleaseTime(ch), mode == 18 ? Now() + 3 * kOneSecond : 0.0);
    ChannelRecOn(ch);  // resumes into the same file
    EXPECT_EQ(GetChannelRecPaused(ch), 0);
    EXPECT_EQ(GetRecFileName(ch), first);
    EXPECT_EQ(GetRecFileHandle(ch), handle);
    Audio(ch, Tone(700, 5));
    // The break closes the file that holds both stretches, 500 bytes before the pause and 700
    // after it, so one slot shows 1200 samples. The pause itself queued nothing.
    ChannelRecBreak(ch);
    const auto slots = UsedSlots();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].FileName.Get(), first);
    EXPECT_EQ(VAL(slots[0].RecordedSamples), 1200);
    EXPECT_EQ(test::ReadFile(first).size(), 18u + 1200u);
    // Recording goes on in a new file; the first one (same second) is kept.
    EXPECT_EQ(GetChannelRecordingActive(ch), 1);
    // The clock has not moved, so a name made from the time alone would be the same again and
    // would hit the finished file.
    EXPECT_NE(GetRecFileName(ch), first);
    EXPECT_TRUE(fs::exists(GetRecFileName(ch)));
  }
}

TEST_F(ChannelRecordingTest, MultiModesSetTheCallReleaseTimeOnAPause) {
  for (std::uint8_t mode : {18, 19, 20}) {
    ResetBlocks();
    Configure(90, mode);
    CloseRecordingFile(90);  // nothing active: a pause
    EXPECT_DOUBLE_EQ(GetCallReleaseTime(90), Now() + 3 * kOneSecond) << int(mode);
  }
  ResetBlocks();
  Configure(90, 5);
  CloseRecordingFile(90);
  EXPECT_DOUBLE_EQ(GetCallReleaseTime(90), 0.0);
}

TEST_F(ChannelRecordingTest, OpenSetsDeadlinesCountersAndResetsTheEncoder) {
  const std::uint16_t ch = 200;
  Configure(ch, 5, 1, 0);
  SetChannelSilenceOff(ch, 9);
  // The frame counter, buffer count and sample count get leftover values, so the zeros expected
  // after the start prove that opening resets them.
  ChannelGsmEncoder(ch)->FrameCounter = 5;
  SetRecBufferCount(ch, 100);
  SetChannelRecordedSamples(ch, 77);
  clock_.SetTick(5'000'000);
  ChannelRecOn(ch);
  // Both deadlines are counted from the tick at opening: 5,000,000 + 10,000 for the hold-off and +
  // 30,000 for the idle limit.
  EXPECT_EQ(GetRecHoldOffDeadline(ch), 5'010'000u);
  EXPECT_EQ(GetRecIdleDeadline(ch), 5'030'000u);
  EXPECT_EQ(ChannelGsmEncoder(ch)->FrameCounter, 0);
  EXPECT_EQ(GetRecBufferCount(ch), 0);
  EXPECT_EQ(GetChannelRecordedSamples(ch), 0u);
  EXPECT_EQ(GetRecFileFormat(ch), 1);
  // A break starts a new file (new format, counters, deadlines) but keeps the encoder running.
  ChannelGsmEncoder(ch)->FrameCounter = 3;
  SetChannelDynamicCompression(ch, 1);
  clock_.SetTick(6'000'000);
  ChannelRecBreak(ch);
  // The audio stream goes on across a break, so the encoder state has to carry over; only a fresh
  // start resets it. Format 2 comes from compression 1 with the dynamic setting now 1.
  EXPECT_EQ(ChannelGsmEncoder(ch)->FrameCounter, 3);
  EXPECT_EQ(GetRecFileFormat(ch), 2);
  EXPECT_EQ(GetRecIdleDeadline(ch), 6'030'000u);
  // A resume sets the deadlines again.
  SetChannelControlMode(ch, 15);
  ChannelRecOff(ch);
  clock_.SetTick(7'000'000);
  ChannelRecOn(ch);
  EXPECT_EQ(GetRecHoldOffDeadline(ch), 7'010'000u);
  ChannelRecBreak(ch);
  // Each of the two breaks queued one slot; the pause and the resume between them queued none.
  EXPECT_EQ(UsedSlots().size(), 2u);
}

TEST_F(ChannelRecordingTest, BreakAndClearNeedAnActiveRecording) {
  Configure(11, 5);
  ChannelRecBreak(11);
  ChannelRecClear(11);
  EXPECT_EQ(GetChannelRecordingActive(11), 0);
  EXPECT_TRUE(fs::is_empty(buffer_.path()));
  ChannelRecOn(11);
  const std::string first = GetRecFileName(11);
  Audio(11, Tone(300));
  // One second on, the replacement file gets a name ending in 02 and cannot be confused with the
  // discarded one ending in 01.
  clock_.Advance(1000);
  ChannelRecClear(11);
  EXPECT_FALSE(fs::exists(first)) << "the discarded file is deleted";
  EXPECT_TRUE(UsedSlots().empty());
  EXPECT_EQ(GetChannelRecordingActive(11), 1);
  EXPECT_EQ(GetRecFileName(11), buffer_.path() + "Ch11_2024_03_03_09_05_02.tk6");
  // Just the 18 header bytes: none of the 300 discarded bytes moved to the new file.
  EXPECT_EQ(test::ReadFile(GetRecFileName(11)).size(), 18u);
  ChannelRecOff(11);
  EXPECT_EQ(UsedSlots().size(), 1u);
}

TEST_F(ChannelRecordingTest, HoldMarksOfTheModuleChannel) {
  struct Case {
    std::uint16_t channel;
    std::uint8_t module, moduleChannel;
  };
  const Case cases[] = {{1, 1, 1}, {32, 1, 32}, {33, 2, 1}, {256, 8, 32}};
  for (const Case& c : cases) {
    MarkChannelHold(c.channel, 2);
    // Here the channel within a module counts from 1, so channel 33 is module 2, channel 1. The
    // mark lasts five minutes from now.
    EXPECT_DOUBLE_EQ(GetModuleChannelHoldUntil(c.module, c.moduleChannel), Now() + 5 * 60 * kOneSecond);
    EXPECT_EQ(GetModuleChannelHoldValue(c.module, c.moduleChannel), 2);
    // MarkChannelHold is not expected to set the flag, so it is set by hand to show that clearing
    // resets all three fields.
    SetModuleChannelHoldFlag(c.module, c.moduleChannel, 4);
    ClearChannelHold(c.channel);
    EXPECT_DOUBLE_EQ(GetModuleChannelHoldUntil(c.module, c.moduleChannel), 0.0);
    EXPECT_EQ(GetModuleChannelHoldValue(c.module, c.moduleChannel), 0);
    EXPECT_EQ(GetModuleChannelHoldFlag(c.module, c.moduleChannel), 0);
  }
  MarkChannelHold(0, 1);
  MarkChannelHold(257, 1);
  EXPECT_EQ(GetModuleChannelHoldValue(1, 1), 0);
}

TEST_F(ChannelRecordingTest, FullTableHoldsRecordingsBackUntilASlotFrees) {
  // The filler keeps channel 0, which no real recording has, so it can be recognised later when it
  // moves from the waiting list into the table.
  TRecordingSlot filler = ZeroRecordingSlot();
  filler.Used = 1;
  for (int i = 0; i < kRecordingSlots; ++i) ASSERT_EQ(StoreRecordingSlot(filler), SlotStore::Stored);
  Configure(5, 5);
  Configure(6, 5);
  ChannelRecOn(5);
  ChannelRecOff(5);
  ChannelRecOn(6);
  ChannelRecOff(6);
  EXPECT_EQ(CountRecordingOverflow(), 2);
  EXPECT_EQ(GetRecordingsTotal(), 2u) << "a held-back recording is kept, so it counts";
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].No, kEventRecordingHeldBack);
  EXPECT_EQ(events[0].Par0, 5u);
  EXPECT_EQ(events[1].Par0, 6u);
  // The housekeeping frees two slots; the oldest waiting recording goes first.
  FreeRecordingSlot(200);
  {
    // Direct access through RecordingSlotAt and the call ending in Locked both need this lock held
    // by the caller. Clearing Used by hand moves nothing in.
    std::lock_guard l(CallQueueLock());
    RecordingSlotAt(10).Used = 0;
    EXPECT_EQ(MoveRecordingOverflowLocked(), 1);
  }
  TRecordingSlot s;
  ASSERT_TRUE(ReadRecordingSlot(200, s));
  EXPECT_EQ(VAL(s.Channel), 5);
  ASSERT_TRUE(ReadRecordingSlot(10, s));
  EXPECT_EQ(VAL(s.Channel), 6);
  EXPECT_EQ(CountRecordingOverflow(), 0);
  // A later finish also moves waiting ones in, before itself.
  ASSERT_EQ(StoreRecordingSlot(filler), SlotStore::HeldBack);
  {
    std::lock_guard l(CallQueueLock());
    RecordingSlotAt(77).Used = 0;
  }
  ChannelRecOn(5);
  ChannelRecOff(5);
  ASSERT_TRUE(ReadRecordingSlot(77, s));
  EXPECT_EQ(VAL(s.Channel), 0) << "the filler waited longer";
  // The filler took slot 77, so channel 5's new recording is now the one waiting.
  EXPECT_EQ(CountRecordingOverflow(), 1);
}

TEST_F(ChannelRecordingTest, FullTableAndOverflowDropTheRecordingButKeepItsFile) {
  TRecordingSlot filler = ZeroRecordingSlot();
  filler.Used = 1;
  // Fills the table and then the whole waiting list; the next recording has nowhere left to go.
  for (int i = 0; i < kRecordingSlots + kRecordingOverflowSlots; ++i)
    ASSERT_NE(StoreRecordingSlot(filler), SlotStore::Dropped);
  Configure(12, 5);
  StartRecMonitor();
  ChannelRecOn(12);
  const std::string name = GetRecFileName(12);
  ChannelRecOff(12);
  // A dropped recording is neither counted nor shown to the monitor. Its file stays on disk, and
  // the event carries the name, so the audio can still be found.
  EXPECT_EQ(GetRecordingsTotal(), 0u);
  TRecordingSlot seen;
  EXPECT_FALSE(ReadRecMonitor(seen));
  EXPECT_TRUE(fs::exists(name));
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].No, kEventRecordingDropped);
  EXPECT_EQ(events[0].Par0, 12u);
  EXPECT_EQ(events[0].Par2, name);
}

TEST_F(ChannelRecordingTest, FileThatCannotBeCreatedIsReportedAndTheSlotStillFlows) {
  // The folder is never created, so making a file in it fails.
  SetRecBufferDir(buffer_.path() + "brak/");
  Configure(21, 5);
  ChannelRecOn(21);
  // The channel counts as recording although the handle is -1. That lets the later stop follow its
  // usual path and queue the slot.
  EXPECT_EQ(GetChannelRecordingActive(21), 1);
  EXPECT_EQ(GetRecFileHandle(21), -1);
  const std::string name = buffer_.path() + "brak/Ch21_2024_03_03_09_05_01.tk6";
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].No, kEventRecordingFileFailed);
  EXPECT_EQ(events[0].Par0, 21u);
  // rfind from position 0 tests for a prefix; the text after the separator is left open.
  EXPECT_EQ(events[0].Par2.rfind(name + " : ", 0), 0u) << events[0].Par2;
  // Audio cannot be written, but the call still gets its slot.
  const Bytes a = Tone(100);
  EXPECT_FALSE(AppendRecFileData(21, GetRecFileHandle(21), a.data(), 100));
  ChannelRecOff(21);
  const auto slots = UsedSlots();
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].FileName.Get(), name);
  EXPECT_FALSE(fs::exists(name));
}

// A spell of files that cannot be made is reported once at its start, however many recordings
// start in it, and once at its end with their number.
TEST_F(ChannelRecordingTest, ASpellOfFilesThatCannotBeMadeIsReportedAtItsStartAndEnd) {
  // A file made first ends any spell an earlier test left.
  Configure(20, 5);
  ChannelRecOn(20);
  ChannelRecOff(20);
  ResetBlocks();
  SetRecBufferDir(buffer_.path() + "brak/");
  for (std::uint16_t ch : {21, 22, 23}) {
    Configure(ch, 5);
    ChannelRecOn(ch);
  }
  // Channel 21 fails a second time within the spell. It adds no event, but it raises the number
  // reported at the end to 4: channels 21, 22, 23 and 21 again.
  ChannelRecOff(21);
  ChannelRecOn(21);
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].No, kEventRecordingFileFailed);
  EXPECT_EQ(events[0].Par0, 21u);
  SetRecBufferDir(buffer_.path());
  // The first file that can be made again ends the spell, so channel 22 has to stop and start
  // anew.
  ChannelRecOff(22);
  ChannelRecOn(22);
  events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].No, kEventRecordingFilesBack);
  EXPECT_EQ(events[1].Par0, 4u);
}

// A recording that took no audio at all and carries no signalling is no call: it leaves no slot
// (which would take the channel's next call record) and no file. With signalling, or audio, it
// stays.
TEST_F(ChannelRecordingTest, ARecordingWithoutAudioOrSignallingLeavesNothing) {
  Configure(40, 5, 0, 0, 2);
  // Here 255 and 0xFFFF stand for no signalling; the values left by a reset would still make the
  // recording count as a call.
  SetSignalTei(40, 255);
  SetSignalCrv(40, 0xFFFF);
  ChannelRecOn(40);
  const std::string empty = GetRecFileName(40);
  ChannelRecOff(40);
  EXPECT_TRUE(UsedSlots().empty());
  EXPECT_FALSE(fs::exists(empty));

  ChannelRecOn(40);
  Audio(40, Tone(160));
  ChannelRecOff(40);
  EXPECT_EQ(UsedSlots().size(), 1u);

  SetSignalTei(40, 64);
  SetSignalCrv(40, 0x12);
  ChannelRecOn(40);
  ChannelRecOff(40);
  EXPECT_EQ(UsedSlots().size(), 2u) << "the signalling makes a call of it";
}

TEST_F(ChannelRecordingTest, AudioAfterTheFileClosedReachesNoOtherFile) {
  Configure(30, 5);
  Configure(31, 5);
  ChannelRecOn(30);
  const std::int64_t stale = GetRecFileHandle(30);
  ChannelRecOff(30);
  ChannelRecOn(31);  // very likely given the descriptor just freed
  const Bytes a = Tone(64);
  // The number may by now belong to channel 31's open file, so being a valid descriptor is not
  // enough: the write must be refused because channel 30 has no such file any more. The other file
  // keeps its bare 18 bytes.
  EXPECT_FALSE(AppendRecFileData(30, stale, a.data(), 64));
  const std::string other = GetRecFileName(31);
  ChannelRecOff(31);
  EXPECT_EQ(test::ReadFile(other).size(), 18u);
}

// Outside reference: the audio of a .tk6 file, taken in ring order by an independent reader and
// wrapped in our header, decodes with sox to Total samples (A-law) or 320 per 65-byte block.
TEST_F(ChannelRecordingTest, LocalFileAudioDecodesWithSox) {
  struct Case {
    std::uint16_t channel;
    std::uint8_t compression;
    const char* encoding;
  };
  const Case cases[] = {{50, 0, "A-law"}, {51, 1, "GSM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    Configure(c.channel, 5, c.compression);
    ChannelRecOn(c.channel);
    const std::string name = GetRecFileName(c.channel);
    std::uint64_t samples = 0;
    if (c.compression == 0) {
      // Five blocks of different odd lengths, 8015 bytes together, so an error at a block border
      // would change the length or the audio.
      for (int i = 0; i < 5; ++i) Audio(c.channel, Tone(1601 + i, static_cast<std::uint8_t>(i + 1)));
      samples = 1601 + 1602 + 1603 + 1604 + 1605;
    } else {
      TGsmEncoderState& gsm = *ChannelGsmEncoder(c.channel);
      // A block comes ready with every second frame: 50 frames give 25 blocks of 65 bytes, 1625
      // bytes that decode to 25 * 320 = 8000 samples.
      for (int frame = 0; frame < 50; ++frame) {
        const Bytes in = Tone(kGsmFrameSamples, static_cast<std::uint8_t>(frame + 2));
        std::memcpy(gsm.Input, in.data(), in.size());
        if (GsmEncodeFrame(gsm, kGsmModeEncode) == kGsmBlockReady)
          Audio(c.channel, Bytes(gsm.Output, gsm.Output + kGsmBlockBytes));
      }
      samples = 25 * 320;
    }
    ChannelRecOff(c.channel);

    std::string out;
    const std::string raw = buffer_ / "audio.raw";
    // The script writes the audio to the second path and prints six numbers, which are read below
    // in the order printed.
    ASSERT_EQ(test::RunPythonFile(PythonScript("tk6_audio.py"), {name, raw}, &out), 0) << out;
    std::istringstream header(out);
    std::uint64_t size, used, writePos, wrapped, total, format;
    header >> size >> used >> writePos >> wrapped >> total >> format;
    ASSERT_TRUE(header) << out;
    // The limit is 65,000,000 bytes of audio plus the header. The recordings here stay far below
    // it, so the ring must not have wrapped.
    EXPECT_EQ(size, 65000018u);
    EXPECT_EQ(wrapped, 0u);
    EXPECT_EQ(format, c.compression);
    const Bytes audio = test::ReadFile(raw);
    ASSERT_EQ(audio.size(), total);
    std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
    // The header is built from the format code that the script read from the file, so a wrong code
    // would show up in what sox reports.
    const std::size_t n = BuildWavHeader(static_cast<std::uint8_t>(format),
                                         static_cast<std::uint32_t>(audio.size()), h);
    Bytes image(h.begin(), h.begin() + n);
    image.insert(image.end(), audio.begin(), audio.end());
    const std::string wav = buffer_ / "image.wav";
    test::WriteFile(wav, image.data(), image.size());
    // soxi -s prints the number of samples followed by a line feed, which is why the comparison
    // adds one. Its warnings are dropped, but the exit code is still checked.
    ASSERT_EQ(test::RunCommand("soxi -s " + wav + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, std::to_string(samples) + "\n");
    ASSERT_EQ(test::RunCommand("soxi -e " + wav + " 2>/dev/null", &out), 0);
    EXPECT_NE(out.find(c.encoding), std::string::npos) << out;
  }
}

// The slot read and written by an independent Python struct reader, both ways.
TEST_F(ChannelRecordingTest, SlotCrossReadsWithAnIndependentReader) {
  const std::uint16_t ch = 129;
  Configure(ch, 5, 0, 0, 4);
  SetChannelK5Line(ch, 6);
  SetChannelNumber(ch, "3101");
  SetChannelCtiLine(ch, "Nr2");
  SetChannelDelayTime(ch, 10);
  TMailRequest req;
  std::memset(&req, 0, sizeof req);
  req.To.Set("ksiegowosc@firma.pl");
  req.Body.Set("Zażółć gęślą jaźń");
  req.Password.Set("pw");
  req.Port = 25;
  req.Auth = 1;
  ChannelRecOn(ch);
  Audio(ch, Tone(4000));
  SetChannelClipName(ch, "Łukasz");
  SetSignalCallId(ch, "a84b4c76e66710@pc33.example.pl");
  SetSignalCalledNumber(ch, "221234567");
  SetSignalIncoming(ch, 1);
  SetSignalCallSlot(ch, 0x45);
  ChannelRecOffWithInfo(ch, req, 1);
  auto slots = UsedSlots();
  ASSERT_EQ(slots.size(), 1u);
  const std::string path = buffer_ / "slot.bin";
  // The slot is written as raw memory, so the script checks the exact place and size of each field
  // it reads.
  test::WriteFile(path, &slots[0], sizeof slots[0]);
  std::string out;
  ASSERT_EQ(test::RunPythonFile(PythonScript("recording_slot.py"), {"read", path}, &out), 0) << out;
  std::map<std::string, std::string> f;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first equals sign, so a value may contain further ones.
    const auto eq = line.find('=');
    f[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(f["Used"], "1");
  EXPECT_EQ(f["PairingNumber"], "0");
  EXPECT_EQ(f["Channel"], "129");
  EXPECT_EQ(f["K5Line"], "6");
  EXPECT_EQ(f["ChannelNumber"], "3101");
  EXPECT_EQ(f["CtiLine"], "Nr2");
  EXPECT_EQ(f["PairingMode"], "4");
  EXPECT_EQ(f["FileName"], buffer_.path() + "Ch129_2024_03_03_09_05_01.tk6");
  EXPECT_EQ(f["RecordedSamples"], "4000");
  // Compared exactly, so the script has to print enough digits to give back the same double.
  EXPECT_EQ(std::stod(f["StartTime"]), VAL(slots[0].StartTime));
  EXPECT_EQ(std::stod(f["PairingDeadline"]), Now() + 10 * kOneSecond);
  EXPECT_EQ(f["MailFlag"], "1");
  EXPECT_EQ(f["Mail.DoEMail"], "ksiegowosc@firma.pl");
  EXPECT_EQ(f["Mail.Body"], "Zażółć gęślą jaźń");
  EXPECT_EQ(f["Mail.Password"], "pw");
  EXPECT_EQ(f["Mail.Authentication"], "1");
  EXPECT_EQ(f["Mail.Port"], "25");
  EXPECT_EQ(f["ClipName"], "Łukasz");
  EXPECT_EQ(f["Signal.CallId"], "a84b4c76e66710@pc33.example.pl");
  EXPECT_EQ(f["Signal.CalledNumber"], "221234567");
  EXPECT_EQ(f["Signal.Incoming"], "1");
  // The slot code was set as 0x45, which is 69 in decimal.
  EXPECT_EQ(f["Signal.SlotCode"], "69");
  EXPECT_EQ(f["ShareCount"], "2");
  EXPECT_EQ(f["RecSize"], "0");

  // Python writes, we read.
  const std::string written = buffer_ / "py.bin";
  // The other direction uses edge values such as -1, 255 and 65535, so a field read with the wrong
  // sign or width would not match.
  ASSERT_EQ(test::RunPythonFile(PythonScript("recording_slot.py"),
                            {"write", written, "Used=1", "PairingNumber=-1", "Channel=256",
                             "ChannelNumber=Biuro", "FileName=/bufor/Ch256.tk6",
                             "RecordedSamples=123456", "StartTime=45354.5", "Mail.Username=jan",
                             "Mail.Host=poczta", "Mail.Port=465", "Dtmf=0123456789*#ABCD",
                             "Signal.Crv=65535", "Signal.StateTime=45354.75", "ShareCount=2",
                             "RecPosEx=7", "RecPos=-2", "RecSize=65000", "SourceSlot=255"},
                            &out),
            0)
      << out;
  const Bytes bytes = test::ReadFile(written);
  ASSERT_EQ(bytes.size(), sizeof(TRecordingSlot));
  TRecordingSlot s;
  std::memcpy(&s, bytes.data(), sizeof s);
  EXPECT_EQ(s.Used, 1);
  EXPECT_EQ(VAL(s.PairingNumber), -1);
  EXPECT_EQ(VAL(s.Channel), 256);
  EXPECT_EQ(s.ChannelNumber.Get(), "Biuro");
  EXPECT_EQ(s.FileName.Get(), "/bufor/Ch256.tk6");
  EXPECT_EQ(VAL(s.RecordedSamples), 123456);
  // Halves and quarters have exact binary forms, so these times can be compared without a
  // tolerance.
  EXPECT_EQ(VAL(s.StartTime), 45354.5);
  EXPECT_EQ(s.MailRequest.User.Get(), "jan");
  EXPECT_EQ(s.MailRequest.Host.Get(), "poczta");
  EXPECT_EQ(VAL(s.MailRequest.Port), 465);
  EXPECT_EQ(s.Dtmf.Get(), "0123456789*#ABCD");
  EXPECT_EQ(VAL(s.Signal.Crv), 0xFFFF);
  EXPECT_EQ(VAL(s.Signal.StateTime), 45354.75);
  EXPECT_EQ(s.ShareCount, 2);
  EXPECT_EQ(VAL(s.RecPosEx), 7);
  EXPECT_EQ(VAL(s.RecPos), -2);
  EXPECT_EQ(VAL(s.RecSize), 65000);
  EXPECT_EQ(s.SourceSlot, 255);
  // The 0x5A filler is where no field was named: the length bytes kept the texts apart from it.
  EXPECT_EQ(s.K5Line, 0x5A);
}

TEST(RecMonitorRing, AReaderTooFarBehindLosesOnlyTheOldestEntries) {
  test::KeepCurrentFolder keep;
  test::TempDir dir;
  // The drop is journalled in the data folder (the current folder while none was loaded).
  const std::string savedFolder = GetDataFolder();
  if (savedFolder.empty())
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  else
    ASSERT_TRUE(LoadWorkFolderFrom(dir.path()));
  StartRecMonitor();
  TRecordingSlot s = ZeroRecordingSlot();
  // Numbers each entry through its sample count, so that the reader can tell which ones were lost.
  for (int i = 1; i <= 257; ++i) {
    s.RecordedSamples = i;
    PutRecMonitor(s);
  }
  // Of 257 entries the ring keeps the newest 255, so entries 1 and 2 are gone and reading begins
  // at 3.
  EXPECT_EQ(RecMonitorDropped(), 2u);
  TRecordingSlot out;
  for (int i = 3; i <= 257; ++i) {
    ASSERT_TRUE(ReadRecMonitor(out)) << i;
    EXPECT_EQ(VAL(out.RecordedSamples), i);
  }
  EXPECT_FALSE(ReadRecMonitor(out));
  // One journal line for the spell of drops.
  const std::string journal = test::ReadText(dir / "Parvo32.OVL");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1) << journal;
  // Starting again discards what waits.
  PutRecMonitor(s);
  StartRecMonitor();
  EXPECT_FALSE(ReadRecMonitor(out));
  StopRecMonitor();
  // The journal folder is process-wide, so the earlier one is loaded again for the tests that
  // follow.
  if (!savedFolder.empty()) (void)LoadWorkFolderFrom(savedFolder);
}

// Link threads of eight modules finish, break and discard recordings of their 32 channels while
// the housekeeping frees slots and a client watches the Rec monitor: every finished recording is
// either in the table, waiting, or reported dropped, and no file is finished twice.
TEST_F(ChannelRecordingTest, ChannelRecordingConcurrency) {
  for (std::uint16_t ch = 1; ch <= 256; ++ch) Configure(ch, 5, ch % 2, 0, 1);
  StartRecMonitor();
  std::atomic<bool> done{false};
  std::atomic<int> finished{0}, taken{0}, watched{0};
  std::vector<std::thread> links;
  for (int m = 0; m < 8; ++m) {
    links.emplace_back([&, m] {
      const Bytes block = Tone(160);
      for (int round = 0; round < 8; ++round) {
        for (std::uint16_t u = 1; u <= 32; ++u) {
          // Each link thread keeps to the 32 channels of its own module: m = 0 covers 1 to 32 and
          // m = 7 covers 225 to 256.
          const std::uint16_t ch = static_cast<std::uint16_t>(m * 32 + u);
          ChannelRecOn(ch);
          (void)AppendRecFileData(ch, GetRecFileHandle(ch), block.data(), 160);
          // A break finishes one file and opens the next, so rounds 1, 4 and 7 finish two
          // recordings per channel. With 256 channels that makes 256 * (8 + 3) = 2816 in all.
          if (round % 3 == 1) {
            ChannelRecBreak(ch);
            finished.fetch_add(1);
          }
          // A clear deletes the file without finishing it, so it must not be counted.
          if (round % 4 == 2) ChannelRecClear(ch);
          // On every fourth channel two stops race. One finishes the file and the other finds the
          // channel idle, so the pair still counts as one recording.
          if (u % 4 == 0) {
            // A stop from another thread at the same time must not finish the file twice.
            std::thread other([ch] { CloseRecordingFile(ch); });
            ChannelRecOff(ch);
            other.join();
          } else {
            ChannelRecOff(ch);
          }
          finished.fetch_add(1);
        }
      }
    });
  }
  std::thread housekeeping([&] {
    while (!done.load()) {
      {
        // Emptying the slots and refilling them from the waiting list happen under one lock, so no
        // finishing thread can see a half-done pass or take a slot twice.
        std::lock_guard l(CallQueueLock());
        for (int i = 0; i < kRecordingSlots; ++i) {
          if (RecordingSlotAt(i).Used) {
            RecordingSlotAt(i).Used = 0;
            taken.fetch_add(1);
          }
        }
        (void)MoveRecordingOverflowLocked();
      }
      std::this_thread::yield();
    }
  });
  std::thread watcher([&] {
    TRecordingSlot s;
    while (!done.load()) {
      // The watcher may fall behind and lose entries, so the test asks only that it saw some, not
      // how many.
      if (ReadRecMonitor(s)) watched.fetch_add(1);
      std::this_thread::yield();
    }
  });
  for (auto& t : links) t.join();
  // Set only after the link threads have ended, so slots are freed for as long as recordings can
  // finish.
  done.store(true);
  housekeeping.join();
  watcher.join();
  int left;
  {
    std::lock_guard l(CallQueueLock());
    left = CountUsedRecordingSlots();
  }
  int dropped = 0;
  for (const EventRecord& e : Events()) dropped += e.No == kEventRecordingDropped;
  // Each finished recording must be in exactly one place: taken by the housekeeping, left in the
  // table, waiting, or reported dropped. A double finish would make the left side larger, a lost
  // one smaller.
  EXPECT_EQ(taken.load() + left + CountRecordingOverflow() + dropped, finished.load());
  // Held-back recordings count in the total and dropped ones do not, so only the drops are taken
  // off.
  EXPECT_EQ(GetRecordingsTotal(), static_cast<std::uint32_t>(finished.load() - dropped));
  EXPECT_GT(watched.load(), 0);
  for (std::uint16_t ch = 1; ch <= 256; ++ch) EXPECT_EQ(GetChannelRecordingActive(ch), 0);
}

}  // namespace
}  // namespace orv
