#include "billing/UDayFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "billing/URegisters.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "k6/URecNames.h"
#include "k6/UWavForm.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using regtest::Call;
using regtest::PatternBytes;
using regtest::Slot;
using regtest::WriteRing;

// A copy of a packed field.
#define VAL(x) (static_cast<decltype(x)>(x))

class DayFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecBufferDir(buffer.path());
    SetRecMainDir(main.path());
    SetRecSpare1Dir(spare1.path());
    SetRecSpare2Dir(spare2.path());
    SetExportDir(exportDir.path());
    SetShareDir(share.path());
    SetAutoExportMode(0);
  }

  std::string Ring(const std::string& name) { return buffer / name; }

  // The image a call names, cut out of the day file at its position.
  static Bytes Image(const std::string& dayFile, const TRozRecEx& call) {
    const Bytes all = test::ReadFile(dayFile);
    const std::uint64_t pos = static_cast<std::uint64_t>(VAL(call.RecPosEx)) << 32 | VAL(call.RecPos);
    const std::uint32_t size = call.RecSize;
    if (pos + size > all.size()) return {};
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(pos),
                 all.begin() + static_cast<std::ptrdiff_t>(pos + size));
  }

  // sox, the outside reference, reads the image: its kind and sample count, and a decode of all of
  // it.
  void ExpectSoxReads(const Bytes& image, const std::string& encoding, long samples) {
    ASSERT_TRUE(IsWavHeader(image, static_cast<std::int32_t>(image.size())));
    const std::string wav = scratch / "image.wav";
    test::WriteFile(wav, image.data(), image.size());
    ExpectSoxReadsFile(wav, encoding, samples);
  }
  static void ExpectSoxReadsFile(const std::string& wav, const std::string& encoding, long samples) {
    std::string out;
    ASSERT_EQ(test::RunCommand("soxi -e " + test::ShellQuote(wav) + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find(encoding), std::string::npos) << out;
    ASSERT_EQ(test::RunCommand("soxi -s " + test::ShellQuote(wav) + " 2>&1", &out), 0) << out;
    EXPECT_EQ(std::stol(out), samples);
    // A whole decode, to nowhere; sox counts what it decoded.
    ASSERT_EQ(test::RunCommand("sox " + test::ShellQuote(wav) + " -n stat 2>&1", &out), 0) << out;
    const std::size_t at = out.find("Samples read:");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(std::stol(out.substr(at + 13)), samples);
  }

  static std::string LogSys() { return test::ReadText(GetDataFolder() + "LogSys.Log"); }

  regtest::RegisterScope scope;
  regtest::FakeDrives drives;
  test::ManualClock clock{EncodeDateTime(2024, 3, 4, 10, 0, 0)};
  test::TempDir buffer, main, spare1, spare2, exportDir, share, scratch;
};

const TDateTime kLateCall = EncodeDateTime(2024, 3, 3, 23, 59, 50);

// One table of stores into day files: where the image goes and what it holds.
TEST_F(DayFilesTest, StoresImagesWhereAndAsTheCasesSay) {
  struct Case {
    const char* name;
    std::uint8_t format;
    std::uint8_t controlMode;
    std::uint16_t seconds;
    std::size_t audioBytes;
    std::uint64_t mainFree, spare1Free;
    int expectFolder;
    std::size_t expectAudio;  // kept from the end of the audio
  };
  const Case cases[] = {
      {"late call, A-law, whole ring", 0, 5, 30, 8000 * 3, 1ull << 40, 1ull << 40, 0, 8000 * 3},
      {"main full: spare 1", 0, 5, 1, 4000, 100, 1ull << 40, 1, 4000},
      {"main and spare 1 full: spare 2", 3, 5, 1, 4000, 100, 4000 + 46, 2, 4000},
      {"mode 14: last 35 s of 120 s GSM", 1, 14, 30, 120 * 1625, 1ull << 40, 1ull << 40, 0, 56875},
      {"mode 7 cuts too, GSM dynamic", 2, 7, 1, 10 * 1625, 1ull << 40, 1ull << 40, 0, 6 * 1625},
      {"mode 14, call longer than the ring", 1, 14, 200, 20 * 1625, 1ull << 40, 1ull << 40, 0,
       20 * 1625},
  };
  const std::string folders[] = {main.path(), spare1.path(), spare2.path()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    regtest::RegisterScope::Reset();
    for (const auto& f : folders) fs::remove(f + "Rec_2024_03_03.K6Q");
    drives.Set(main.path(), c.mainFree);
    drives.Set(spare1.path(), c.spare1Free);
    SetChannelControlMode(9, c.controlMode);
    const Bytes audio = PatternBytes(c.audioBytes, c.format);
    const std::string ring = Ring("Ch09.tk6");
    WriteRing(ring, c.format, audio);
    TRozRecEx call = Call("201", kLateCall, c.seconds);
    ASSERT_EQ(StoreCallRecording(call, Slot(9, ring, kLateCall, 8000), StoreMode::Store),
              StoreResult::Stored);
    const std::string day = folders[c.expectFolder] + "Rec_2024_03_03.K6Q";
    ASSERT_TRUE(fs::exists(day));
    const bool gsm = c.format == 1 || c.format == 2;
    const std::size_t header = gsm ? 48 : 46;
    EXPECT_EQ(VAL(call.RecSize), header + c.expectAudio);
    EXPECT_EQ(VAL(call.RecPos), 0u);
    const Bytes image = Image(day, call);
    ASSERT_EQ(image.size(), header + c.expectAudio);
    EXPECT_TRUE(std::equal(image.begin() + static_cast<std::ptrdiff_t>(header), image.end(),
                           audio.end() - static_cast<std::ptrdiff_t>(c.expectAudio)));
    ExpectSoxReads(image, gsm ? "GSM" : "A-law",
                   gsm ? static_cast<long>(c.expectAudio / 65 * 320) : static_cast<long>(c.expectAudio));
    EXPECT_FALSE(fs::exists(ring)) << "the local file goes once stored";
  }
}

// The caller notes where the image goes before its first byte is written: the folder the store
// chose and the day file's size then. A place that cannot be noted stops the store before
// anything is written or claimed.
TEST_F(DayFilesTest, TheImagesPlaceIsNotedBeforeItsFirstByte) {
  drives.Set(main.path(), 100);  // full: the image goes to spare 1
  const std::string day = spare1 / "Rec_2024_03_03.K6Q";
  test::WriteText(day, std::string(700, 'e'));
  const std::string ring = Ring("Ch09.tk6");
  WriteRing(ring, 0, PatternBytes(4000, 0));
  for (const bool noted : {false, true}) {
    SCOPED_TRACE(noted ? "noted" : "not noted");
    std::vector<TImagePlace> places;
    std::uintmax_t sizeWhenNoted = 0;
    TStoreAhead ahead;
    ahead.Note = [&](const TImagePlace& place) {
      places.push_back(place);
      sizeWhenNoted = fs::file_size(day);
      return noted;
    };
    TRozRecEx call = Call("201", kLateCall, 1);
    const StoreResult r =
        StoreCallRecording(call, Slot(9, ring, kLateCall, 8000), StoreMode::Store, false, &ahead);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].At, kImageDayFolder + 1);
    EXPECT_EQ(places[0].Offset, 700u);
    EXPECT_EQ(sizeWhenNoted, 700u);
    EXPECT_TRUE(fs::exists(ring));
    if (noted) {
      EXPECT_EQ(r, StoreResult::Stored);
      EXPECT_EQ(VAL(call.RecPos), 700u);
      EXPECT_EQ(fs::file_size(day), 700u + 46 + 4000);
    } else {
      EXPECT_EQ(r, StoreResult::NotNoted);
      EXPECT_EQ(VAL(call.RecSize), kRecSizeDeleted);
      EXPECT_EQ(fs::file_size(day), 700u);
      EXPECT_EQ(LogSys(), "");
    }
  }
}

TEST_F(DayFilesTest, SecondImageFollowsTheFirstAndKeyNamesIt) {
  const Bytes a = PatternBytes(1000, 1), b = PatternBytes(3000, 2);
  WriteRing(Ring("a.tk6"), 0, a);
  WriteRing(Ring("b.tk6"), 1, b);
  TRozRecEx first = Call("201", kLateCall, 1), second = Call("202", kLateCall, 1);
  ASSERT_EQ(StoreCallRecording(first, Slot(1, Ring("a.tk6"), kLateCall, 0), StoreMode::Store),
            StoreResult::Stored);
  ASSERT_EQ(StoreCallRecording(second, Slot(2, Ring("b.tk6"), kLateCall, 0), StoreMode::Store),
            StoreResult::Stored);
  EXPECT_EQ(VAL(second.RecPos), 1046u);
  EXPECT_EQ(VAL(second.RecSize), 3048u);
  EXPECT_EQ(RecordingKey(second), "{~07E80303000000000000041600000BE8~}");
  const Bytes image = Image(main / "Rec_2024_03_03.K6Q", second);
  EXPECT_TRUE(std::equal(image.begin() + 48, image.end(), b.begin()));
}

// A full ring whose oldest byte is at WritePos 1,000: 1,000 to the end, then 18 to 999. Sparse,
// with marks at the four ends of the two pieces.
TEST_F(DayFilesTest, WrappedRingIsCopiedFromWritePosAroundTheEnd) {
  const std::string ring = Ring("wrapped.tk6");
  const int fd = ::open(ring.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kRecFileSizeLimit), 0);
  regtest::WriteRingHeader(fd, kRecFileSizeLimit, kRecFileSizeLimit, 1000, 1, 123456789, 0);
  const std::pair<std::uint32_t, std::uint8_t> marks[] = {
      {1000, 0xA1}, {kRecFileSizeLimit - 1, 0xA2}, {18, 0xA3}, {999, 0xA4}};
  for (const auto& [at, value] : marks) ASSERT_TRUE(PwriteFully(fd, &value, 1, at));
  ::close(fd);
  TRozRecEx call = Call("201", kLateCall, 60);
  ASSERT_EQ(StoreCallRecording(call, Slot(3, ring, kLateCall, 0), StoreMode::Store),
            StoreResult::Stored);
  ASSERT_EQ(VAL(call.RecSize), 46u + kRecFileAudioSize);
  ASSERT_EQ(VAL(call.RecPos), 0u);
  // The day file holds this one image: it is read where it lies.
  const std::string day = main / "Rec_2024_03_03.K6Q";
  ASSERT_EQ(fs::file_size(day), 46u + kRecFileAudioSize);
  const int in = ::open(day.c_str(), O_RDONLY);
  auto at = [&](std::uint64_t offset) {
    std::uint8_t b = 0;
    EXPECT_EQ(PreadFully(in, &b, 1, offset), 1u);
    return b;
  };
  std::uint8_t head[16];
  ASSERT_EQ(PreadFully(in, head, sizeof head, 0), sizeof head);
  EXPECT_TRUE(IsWavHeader(head, static_cast<std::int32_t>(46 + kRecFileAudioSize)));
  const std::uint64_t firstPiece = kRecFileSizeLimit - 1000;
  EXPECT_EQ(at(46), 0xA1);
  EXPECT_EQ(at(46 + firstPiece - 1), 0xA2);
  EXPECT_EQ(at(46 + firstPiece), 0xA3);
  EXPECT_EQ(at(46 + kRecFileAudioSize - 1), 0xA4);
  EXPECT_EQ(at(47), 0);
  EXPECT_EQ(at(46 + firstPiece + 1), 0);
  ::close(in);
  ExpectSoxReadsFile(day, "A-law", kRecFileAudioSize);
}

TEST_F(DayFilesTest, ShortRecordingIsStoredAndMarksItsChannel) {
  WriteRing(Ring("short.tk6"), 0, PatternBytes(100));
  TRozRecEx call = Call("201", kLateCall, 1);
  ASSERT_EQ(StoreCallRecording(call, Slot(40, Ring("short.tk6"), kLateCall, 100), StoreMode::Store),
            StoreResult::Stored);
  EXPECT_EQ(VAL(call.RecSize), 146u);
  // Channel 40: module 2, module channel 8.
  EXPECT_EQ(GetModuleChannelHoldValue(2, 8), 1);
  EXPECT_NEAR(GetModuleChannelHoldUntil(2, 8), clock.Now() + 300 * kOneSecond, 1e-9);

  WriteRing(Ring("long.tk6"), 0, PatternBytes(4000));
  TRozRecEx next = Call("201", kLateCall, 1);
  ASSERT_EQ(StoreCallRecording(next, Slot(40, Ring("long.tk6"), kLateCall, 4000), StoreMode::Store),
            StoreResult::Stored);
  EXPECT_EQ(GetModuleChannelHoldValue(2, 8), 0) << "a real recording clears the mark";
  EXPECT_EQ(GetModuleChannelHoldUntil(2, 8), 0);
}

TEST_F(DayFilesTest, ExportModeWritesImageAndRecordToTheExportFiles) {
  WriteRing(Ring("e.tk6"), 0, PatternBytes(2000));
  TRozRecEx call = Call("201", kLateCall, 1);
  ASSERT_EQ(StoreCallRecording(call, Slot(5, Ring("e.tk6"), kLateCall, 2000), StoreMode::Export),
            StoreResult::Exported);
  EXPECT_EQ(VAL(call.RecSize), kRecSizeDeleted);
  EXPECT_EQ(VAL(call.RecPos), 0u);
  EXPECT_FALSE(fs::exists(main / "Rec_2024_03_03.K6Q"));
  const auto exported = regtest::ReadRecords(exportDir / "RemRoz_2024_03_03.XR6");
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(VAL(exported[0].RecSize), 2046u);
  const Bytes image = Image(exportDir / "RemRec_2024_03_03.K6Q", exported[0]);
  EXPECT_TRUE(IsWavHeader(image, 2046));
  EXPECT_FALSE(fs::exists(Ring("e.tk6")));
}

TEST_F(DayFilesTest, IntendedDropsDeleteTheLocalFile) {
  SetChannelMinCallTime(6, 5);
  struct Case {
    const char* name;
    std::int32_t samples;
    StoreMode mode;
  };
  for (const Case& c : {Case{"shorter than the channel's minimum", 4 * 8000 + 7999, StoreMode::Store},
                        Case{"mode 2", 60 * 8000, StoreMode::Drop}}) {
    SCOPED_TRACE(c.name);
    WriteRing(Ring("d.tk6"), 0, PatternBytes(500));
    TRozRecEx call = Call("201", kLateCall, 1);
    EXPECT_EQ(StoreCallRecording(call, Slot(6, Ring("d.tk6"), kLateCall, c.samples), c.mode),
              StoreResult::Dropped);
    EXPECT_FALSE(CallIsOutput(StoreResult::Dropped));
    EXPECT_EQ(VAL(call.RecSize), kRecSizeDeleted);
    EXPECT_FALSE(fs::exists(Ring("d.tk6")));
    EXPECT_FALSE(fs::exists(main / "Rec_2024_03_03.K6Q"));
  }
  EXPECT_EQ(GetModuleChannelHoldValue(1, 6), 0) << "a filtered call says nothing of the card";
  // Five whole seconds are enough.
  WriteRing(Ring("d.tk6"), 0, PatternBytes(500));
  TRozRecEx call = Call("201", kLateCall, 1);
  EXPECT_EQ(StoreCallRecording(call, Slot(6, Ring("d.tk6"), kLateCall, 5 * 8000), StoreMode::Store),
            StoreResult::Stored);
}

// A store that fails claims no audio, keeps the local file, registers the call without audio and
// says why in LogSys.Log.
TEST_F(DayFilesTest, FailedStoresKeepTheLocalFileAndClaimNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& ring)> arrange;
    const char* line;
  };
  const Case cases[] = {
      {"local file missing", [](const std::string& ring) { fs::remove(ring); }, kLogLocalOpenFailed},
      {"header describes no ring",
       [](const std::string& ring) {
         const int fd = ::open(ring.c_str(), O_RDWR);
         regtest::WriteRingHeader(fd, kRecFileSizeLimit, 10, 18, 0, 0, 0);
         ::close(fd);
       },
       kLogLocalReadFailed},
      {"file shorter than its header",
       [](const std::string& ring) {
         const int fd = ::open(ring.c_str(), O_RDWR);
         regtest::WriteRingHeader(fd, kRecFileSizeLimit, 18 + 900000, 18 + 900000, 0, 0, 0);
         ::close(fd);
       },
       kLogLocalReadFailed},
      {"no folder with room",
       [this](const std::string&) {
         drives.Set(main.path(), 10);
         drives.Set(spare1.path(), 1ull << 40, true);
         SetRecSpare2Dir("");
       },
       kLogDayFileCreateFailed},
      {"day file cannot be created",
       [this](const std::string&) {
         SetRecMainDir(main / "missing/");
         SetRecSpare1Dir("");
         SetRecSpare2Dir("");
       },
       kLogDayFileCreateFailed},
  };
  const Bytes before = PatternBytes(777);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    test::WriteFile(main / "Rec_2024_03_03.K6Q", before.data(), before.size());
    const std::string ring = Ring("f.tk6");
    WriteRing(ring, 0, PatternBytes(4000));
    c.arrange(ring);
    TRozRecEx call = Call("201", kLateCall, 1);
    call.RecPos = 77;
    const StoreResult r = StoreCallRecording(call, Slot(7, ring, kLateCall, 4000), StoreMode::Store);
    EXPECT_EQ(r, StoreResult::Failed);
    EXPECT_TRUE(CallIsOutput(r));
    EXPECT_EQ(VAL(call.RecSize), kRecSizeDeleted);
    EXPECT_EQ(VAL(call.RecPos), 0u);
    EXPECT_EQ(VAL(call.RecPosEx), 0u);
    EXPECT_EQ(test::ReadFile(main / "Rec_2024_03_03.K6Q"), before) << "the day file is as it was";
    if (std::string(c.name) != "local file missing") {
      EXPECT_TRUE(fs::exists(ring));
    }
    EXPECT_NE(LogSys().find(c.line), std::string::npos) << LogSys();
  }
}

// A write that fails part-way (the file size limit of the process stands in for a full disk):
// the day file is cut back to where the image began.
TEST_F(DayFilesTest, WriteErrorCutsTheDayFileBack) {
  const Bytes before = PatternBytes(1000);
  test::WriteFile(main / "Rec_2024_03_03.K6Q", before.data(), before.size());
  WriteRing(Ring("w.tk6"), 0, PatternBytes(200000));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  TRozRecEx call = Call("201", kLateCall, 1);
  const StoreResult r = StoreCallRecording(call, Slot(8, Ring("w.tk6"), kLateCall, 0), StoreMode::Store);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, StoreResult::Failed);
  EXPECT_EQ(VAL(call.RecSize), kRecSizeDeleted);
  EXPECT_EQ(test::ReadFile(main / "Rec_2024_03_03.K6Q"), before);
  EXPECT_TRUE(fs::exists(Ring("w.tk6")));
  EXPECT_NE(LogSys().find(kLogDayFileWriteFailed), std::string::npos);
}

TEST_F(DayFilesTest, FailedStoreLeavesNoDayFileItCreated) {
  const std::string ring = Ring("g.tk6");
  WriteRing(ring, 0, PatternBytes(4000));
  const int fd = ::open(ring.c_str(), O_RDWR);
  regtest::WriteRingHeader(fd, kRecFileSizeLimit, 18 + 900000, 18 + 900000, 0, 0, 0);
  ::close(fd);
  TRozRecEx call = Call("201", kLateCall, 1);
  EXPECT_EQ(StoreCallRecording(call, Slot(7, ring, kLateCall, 0), StoreMode::Store),
            StoreResult::Failed);
  EXPECT_FALSE(fs::exists(main / "Rec_2024_03_03.K6Q"));

  // In export mode the image goes again when its record cannot be written.
  WriteRing(ring, 0, PatternBytes(4000));
  fs::create_directory(exportDir / "RemRoz_2024_03_03.XR6");
  EXPECT_EQ(StoreCallRecording(call, Slot(7, ring, kLateCall, 0), StoreMode::Export),
            StoreResult::Failed);
  EXPECT_FALSE(fs::exists(exportDir / "RemRec_2024_03_03.K6Q"));
  EXPECT_TRUE(fs::exists(ring));
  EXPECT_NE(LogSys().find(kLogExportCallFailed), std::string::npos);
}

TEST_F(DayFilesTest, SharedCopyIsRenamedToTheImagesPosition) {
  SetAutoExportMode(1);
  const Bytes filler = PatternBytes(0x123);
  test::WriteFile(main / "Rec_2024_03_03.K6Q", filler.data(), filler.size());
  WriteRing(Ring("s.tk6"), 0, PatternBytes(3000));
  TRozRecEx call = Call("201", kLateCall, 65);
  ASSERT_EQ(StoreCallRecording(call, Slot(12, Ring("s.tk6"), kLateCall, 3000), StoreMode::Store),
            StoreResult::Stored);
  const std::string shared = SharedRecordingWavName(call, 12);
  EXPECT_EQ(fs::path(shared).filename(), "0C2024030323595000410000012" "3.wav");
  EXPECT_EQ(test::ReadFile(shared), Image(main / "Rec_2024_03_03.K6Q", call));
  EXPECT_EQ(std::distance(fs::directory_iterator(share.path()), fs::directory_iterator()), 1);
}

// ---- client procedures ----------------------------------------------------------------------

TEST_F(DayFilesTest, DayAndSliceNamesAreCheckedBeforeUse) {
  const struct {
    const char* name;
    bool day;
  } dayNames[] = {
      {"020240303", true},  {"220241231", true},  {"120240229", true},
      {"020230229", false},  // no such day
      {"320240303", false},  {"A20240303", false}, {"02024030", false},  {"0202403031", false},
      {"0../../et", false},  {"02024-3-3", false}, {"020241301", false}, {"", false},
  };
  for (const auto& c : dayNames) {
    TDayName d;
    EXPECT_EQ(ParseDayName(c.name, d), c.day) << c.name;
  }
  const std::string day = "120240303";
  TSliceName s;
  ASSERT_TRUE(ParseSliceName(day + "00000000000000FF" + "0000000000000a10", s));
  EXPECT_EQ(s.Day.Folder, 1);
  EXPECT_EQ(s.Offset, 0xFFu);
  EXPECT_EQ(s.Length, 0xA10u);
  for (const std::string& bad : {day + "00000000000000FF" + "000000000000010",   // 40 characters
                                day + "00000000000000FF" + "00000000000000100",  // 42
                                day + "0000000000000G00" + "0000000000000100",
                                "0../../x" + std::string(33, '0'),
                                std::string("020240303") + "-000000000000001" + "0000000000000100"})
    EXPECT_FALSE(ParseSliceName(bad, s)) << bad;
}

TEST_F(DayFilesTest, ClientProceduresListSizeSliceAndDelete) {
  const Bytes bytes = PatternBytes(5000);
  test::WriteFile(main / "Rec_2024_03_03.K6Q", bytes.data(), bytes.size());
  test::WriteFile(main / "rec_2024_03_05.k6q", bytes.data(), 10);
  test::WriteText(main / "Rec_2024_03_04.K6Q.bak", "x");
  test::WriteText(main / "Rec_2024_3_4.K6Q", "x");
  fs::create_directory(main / "Rec_2024_03_06.K6Q");

  std::vector<std::string> days;
  ListRecordingDays(days, 0);
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days, (std::vector<std::string>{"20240303", "20240305"}));
  days.clear();
  SetRecSpare1Dir("");
  ListRecordingDays(days, 1);
  ListRecordingDays(days, 3);
  EXPECT_TRUE(days.empty());

  EXPECT_EQ(RecordingDaySize("020240303"), 5000);
  EXPECT_EQ(RecordingDaySize("020240305"), 10) << "letter case aside";
  EXPECT_EQ(RecordingDaySize("020240304"), 0);
  EXPECT_EQ(RecordingDaySize("120240303"), 0) << "spare 1 is not set";
  EXPECT_EQ(RecordingDaySize("02024030"), 0);

  struct Slice {
    std::uint64_t offset, length;
    std::int64_t expect;
  };
  for (const Slice& c : {Slice{0, 100, 100}, Slice{4900, 1000, 100}, Slice{5000, 1, 0},
                         Slice{0xFFFFFFFFFFFFFFFFull, 1, 0}, Slice{10, 0, 0}}) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llX%016llX", static_cast<unsigned long long>(c.offset),
                  static_cast<unsigned long long>(c.length));
    const TRecordingSlice slice = OpenRecordingSlice(std::string("020240303") + hex);
    ASSERT_GE(slice.Handle, 0) << hex;
    EXPECT_EQ(slice.Length, c.expect) << hex;
    if (c.expect > 0) {
      Bytes got(static_cast<std::size_t>(c.expect));
      EXPECT_EQ(::read(slice.Handle, got.data(), got.size()), c.expect);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<long>(c.offset)));
    }
    ::close(slice.Handle);
  }
  EXPECT_EQ(OpenRecordingSlice("020240304" + std::string(32, '0')).Handle, -1) << "no file";
  EXPECT_EQ(OpenRecordingSlice("020240303" + std::string(31, '0')).Handle, -1) << "40 characters";

  EXPECT_FALSE(DeleteRecordingDay("020240304"));
  EXPECT_FALSE(DeleteRecordingDay("0202403"));
  EXPECT_TRUE(DeleteRecordingDay("020240303"));
  EXPECT_FALSE(fs::exists(main / "Rec_2024_03_03.K6Q"));
  EXPECT_TRUE(DeleteRecordingDay("020240305"));
}

TEST_F(DayFilesTest, DiskFreeIsTheDriveOfTheFolder) {
  drives.Set(spare2.path(), 123456789012ull);
  EXPECT_EQ(RecordingDiskFree(2), 123456789012ull);
  SetRecSpare1Dir("");
  EXPECT_EQ(RecordingDiskFree(1), 0u);
  EXPECT_EQ(RecordingDiskFree(3), 0u);
  EXPECT_EQ(RecordingDiskFree(-1), 0u);
}

}  // namespace
}  // namespace orv
