/*
 * Runs the register functions on real files in temporary folders, with a hand-set clock and
 * simulated drive space. The fixture connects the recording folders, and each test writes a
 * register, calls the function and then compares record bytes, file sizes, log lines or message
 * boxes. The three kDay constants lie before the fixture's clock, so their records count as past
 * when the oldest date is searched.
 */
#include "billing/URegisters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using regtest::Call;
using regtest::ReadRecords;
using regtest::WriteRecords;

// The cast yields a temporary copy of the field. The gtest macros take their arguments by
// reference, and a reference cannot bind to a field of a packed record.
#define VAL(x) (static_cast<decltype(x)>(x))

// Midnights of three consecutive days; tests add a fraction for the time, so kDay1 + 0.25 is
// 06:00.
const TDateTime kDay1 = EncodeDateTime(2024, 1, 10);
const TDateTime kDay2 = EncodeDateTime(2024, 1, 11);
const TDateTime kDay3 = EncodeDateTime(2024, 1, 12);

// A size of 0 makes a call without a recording and kRecSizeDeleted one already marked.
TRozRecEx Stored(const std::string& extension, TDateTime when, std::uint32_t size,
                 std::uint32_t pos = 0, std::uint32_t posEx = 0) {
  TRozRecEx r = Call(extension, when, 30);
  r.RecSize = size;
  r.RecPos = pos;
  r.RecPosEx = posEx;
  return r;
}

// The members are destroyed in reverse order, so the temporary folders go first and scope last.
class RegistersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecMainDir(main.path());
    SetRecSpare1Dir(spare.path());
  }

  std::string Data(const std::string& name) const { return scope.data / name; }
  static std::string LogSys() { return test::ReadText(GetDataFolder() + "LogSys.Log"); }

  // Sets up one network user: the mask selects extensions, and bit 0 of voice decides between the
  // whole and the restricted record.
  static void User(std::uint8_t n, const std::string& name, const std::string& mask,
                   std::uint8_t voice) {
    SetNetUserName(n, name);
    SetNetUserRange(n, mask.data(), static_cast<std::uint16_t>(mask.size()));
    SetNetUserVoice(n, voice);
  }

  regtest::RegisterScope scope;
  regtest::FakeDrives drives;
  // Also the date that FindOldestRecordingDate returns when no record names a recording.
  test::ManualClock clock{EncodeDateTime(2024, 2, 1, 12, 0, 0)};
  test::TempDir main, spare, archive;
};

// Users 1 and 2 differ in the voice bit, user 3 in the mask, and user 5 has a mask but no name.
// Extension 150 passes [100..199] and 250 does not, so user 3 gets one record of the two.
TEST_F(RegistersTest, CallsReachTheMainRegistersAndTheUsersWhoseMaskAdmitsThem) {
  User(1, "Wszystko", "*", 1);
  User(2, "Bez nagrań", "*", 0);
  User(3, "Sto", "[100..199]", 1);
  User(5, "", "*", 1);  // no user
  const TRozRecEx a = Stored("150", kDay1, 4000, 0x10, 2);
  const TRozRecEx b = Stored("250", kDay1, 5000, 0x20, 3);
  AppendCallRecord(a);
  AppendCallRecord(b);

  for (const char* reg : {kMainRegisterName, kLocalRegisterName}) {
    const auto records = ReadRecords(Data(reg));
    ASSERT_EQ(records.size(), 2u) << reg;
    // Both main registers must hold the call byte for byte, not just matching fields.
    EXPECT_EQ(std::memcmp(&records[0], &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&records[1], &b, sizeof b), 0);
  }
  EXPECT_EQ(ReadRecords(Data("Wszystko.XR6")).size(), 2u);
  const auto restricted = ReadRecords(Data("Bez nagrań.XR6"));
  ASSERT_EQ(restricted.size(), 2u);
  // Index 1 is call b: its size 5000 and position 0x20 become 0 while RecPosEx keeps its 3.
  EXPECT_EQ(VAL(restricted[1].RecSize), 0u);
  EXPECT_EQ(VAL(restricted[1].RecPos), 0u);
  EXPECT_EQ(VAL(restricted[1].RecPosEx), 3u) << "RecPosEx stays";
  const auto hundreds = ReadRecords(Data("Sto.XR6"));
  ASSERT_EQ(hundreds.size(), 1u);
  EXPECT_EQ(hundreds[0].NumerAbonenta.Get(), "150");
}

// "LOCAL" and "rejestracja" are refused despite their case, while "Lokal" is a different word and
// passes. "Łódź-1" covers bytes above 127, which must not be taken for control characters.
TEST_F(RegistersTest, UserNamesThatAreNoPlainFileNameGetNoRegister) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"Jan Kowalski", true}, {"Łódź-1", true}, {"..", false},       {".", false},
               {"../x", false},        {"a/b", false},   {"a\\b", false},      {"c:x", false},
               {"a\x01", false},       {"LOCAL", false}, {"rejestracja", false}, {"Lokal", true}};
  for (const auto& c : cases) EXPECT_EQ(IsUserRegisterName(c.name), c.ok) << c.name;

  User(1, "../ucieczka", "*", 1);
  User(2, "Local", "*", 1);
  User(3, "Dobry", "*", 1);
  AppendCallRecord(Stored("100", kDay1, 0));
  // The path that name would have led to, one level above the data folder.
  EXPECT_FALSE(fs::exists(scope.data.path() + "../ucieczka.XR6"));
  // The one record is the regular local copy; had user 2 been accepted, there would be two.
  EXPECT_EQ(ReadRecords(Data(kLocalRegisterName)).size(), 1u) << "no second copy in Local.XR6";
  EXPECT_EQ(ReadRecords(Data("Dobry.XR6")).size(), 1u);
  const std::string log = LogSys();
  EXPECT_NE(log.find(std::string(kLogRegisterNameRefused) + "../ucieczka"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(kLogRegisterNameRefused) + "Local"), std::string::npos) << log;
}

TEST_F(RegistersTest, RegisterThatCannotBeCreatedIsJournalledAndTheOthersStillGetTheCall) {
  // A directory under that name makes the open for writing fail even for root, which missing
  // permissions would not do.
  fs::create_directory(Data(kLocalRegisterName));
  User(1, "Anna", "*", 1);
  AppendCallRecord(Stored("100", kDay1, 0));
  EXPECT_EQ(ReadRecords(Data(kMainRegisterName)).size(), 1u);
  EXPECT_EQ(ReadRecords(Data("Anna.XR6")).size(), 1u);
  EXPECT_NE(LogSys().find(std::string(kLogRegisterFailed) + kLocalRegisterName), std::string::npos);
}

TEST_F(RegistersTest, PartialTrailingRecordIsIgnoredAndOverwrittenByTheNextAppend) {
  // 1,030 bytes: two records and 6 bytes of a third.
  std::vector<TRozRecEx> two = {Stored("1", kDay2, 100), Stored("2", kDay1, 200)};
  WriteRecords(Data(kMainRegisterName), two);
  {
    std::ofstream f(Data(kMainRegisterName), std::ios::app | std::ios::binary);
    f << "junk!!";
  }
  ASSERT_EQ(fs::file_size(Data(kMainRegisterName)), 1030u);
  // kDay1 belongs to the second record, so this also shows that the last whole record is read
  // although junk follows it.
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), kDay1);
  AppendCallRecord(Stored("3", kDay3, 300));
  // The append starts at 1030 / 512 * 512 = 1024 and ends at 1536, so the 6 junk bytes are gone.
  EXPECT_EQ(fs::file_size(Data(kMainRegisterName)), 1536u);
  const auto records = ReadRecords(Data(kMainRegisterName));
  EXPECT_EQ(records[2].NumerAbonenta.Get(), "3");
}

// Record b has the day but no recording, c has one and e is already marked. All three count
// towards the result, though just b and c are rewritten.
TEST_F(RegistersTest, OldestDayIsMarkedWholeAndItsMainDayFileDeleted) {
  WriteRecords(Data(kMainRegisterName),
               {Stored("a", kDay2 + 0.5, 100), Stored("b", kDay1 + 0.9, 0),
                Stored("c", kDay1 + 0.1, 200), Stored("d", kDay3, 300),
                Stored("e", kDay1 + 0.2, kRecSizeDeleted)});
  test::WriteText(main / "Rec_2024_01_10.K6Q", "audio");
  test::WriteText(main / "Rec_2024_01_11.K6Q", "audio");
  test::WriteText(spare / "Rec_2024_01_10.K6Q", "audio");

  // The search gives c's time, as b and e name no recording. It also stores the date that the next
  // line deletes.
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), kDay1 + 0.1);
  EXPECT_EQ(DeleteOldestRecordingDay(), 3);
  const auto records = ReadRecords(Data(kMainRegisterName));
  const std::uint32_t sizes[] = {100, kRecSizeDeleted, kRecSizeDeleted, 300, kRecSizeDeleted};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(VAL(records[i].RecSize), sizes[i]) << i;
  EXPECT_FALSE(fs::exists(main / "Rec_2024_01_10.K6Q"));
  EXPECT_TRUE(fs::exists(main / "Rec_2024_01_11.K6Q"));
  EXPECT_TRUE(fs::exists(spare / "Rec_2024_01_10.K6Q")) << "spare folders keep their day files";

  // The marked records, recordless ones included, are skipped next time.
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), kDay2 + 0.5);
  // The second search moved the stored date to kDay2, which a alone falls on.
  EXPECT_EQ(DeleteOldestRecordingDay(), 1);
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), kDay3);
}

TEST_F(RegistersTest, MissingRegisterMakesTheOldestDateNow) {
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), clock.Now());
  // One record has size 0 and the other is marked, so the search passes over both and keeps the
  // clock's date.
  WriteRecords(Data(kMainRegisterName), {Stored("a", kDay1, 0), Stored("b", kDay1, kRecSizeDeleted)});
  EXPECT_DOUBLE_EQ(FindOldestRecordingDate(), clock.Now()) << "no record names a recording";
}

TEST_F(RegistersTest, MarkingWritesOnlyTheRecordsItChanges) {
  // Records of other days are left byte for byte, also damaged ones; a run of the day across a
  // block boundary is written whole.
  std::vector<TRozRecEx> records;
  // The day fills records 2000 to 2099. Blocks hold 2048 records, so the run is written in two
  // parts, 48 records at the end of the first block and 52 at the start of the second.
  for (int i = 0; i < 5000; ++i) records.push_back(Stored("x", i >= 2000 && i < 2100 ? kDay1 : kDay2, 7));
  // An odd size in a record of kDay2, which has to come through unchanged.
  records[3].RecSize = 0x5A5A5A5A;
  WriteRecords(Data(kMainRegisterName), records);
  const int fd = ::open(Data(kMainRegisterName).c_str(), O_RDWR);
  // The 0.7 shows that the time of day in the argument does not matter.
  ASSERT_EQ(MarkRegisterDay(fd, kDay1 + 0.7), 100);
  ::close(fd);
  const auto after = ReadRecords(Data(kMainRegisterName));
  for (int i = 0; i < 5000; ++i) {
    TRozRecEx expect = records[static_cast<std::size_t>(i)];
    if (i >= 2000 && i < 2100) expect.RecSize = kRecSizeDeleted;
    ASSERT_EQ(std::memcmp(&after[static_cast<std::size_t>(i)], &expect, sizeof expect), 0) << i;
  }
}

// Record 202 lies on the next day and must be missing from the archive, while 201 and 203 keep
// their order.
TEST_F(RegistersTest, ArchiveHoldsTheDaysRecordsAndACopyOfItsDayFile) {
  WriteRecords(Data(kMainRegisterName),
               {Stored("201", kDay1 + 0.25, 100, 0), Stored("202", kDay2, 100),
                Stored("203", kDay1 + 0.75, 200, 100)});
  test::WriteText(main / "Rec_2024_01_10.K6Q", std::string(300, 'a'));
  // Noon of the day is passed, yet the records at 06:00 and 18:00 both match.
  ASSERT_TRUE(ArchiveRegisterDay(archive.path(), kDay1 + 0.5, true));
  EXPECT_EQ(test::ReadText(archive / "2024_01_10.AWA"), std::string(300, 'a'));
  EXPECT_TRUE(fs::exists(main / "Rec_2024_01_10.K6Q")) << "the day file stays";

  // Read back by the independent reader.
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "billing/testdata/register_reader.py",
                                {archive / "2024_01_10.ARA"}, &out),
            0)
      << out;
  EXPECT_EQ(out,
            "0 2024-01-10 06:00:00 201 100 0 0\n"
            "1 2024-01-10 18:00:00 203 200 100 0\n");
}

TEST_F(RegistersTest, ArchiveOfADayWithoutCallsLeavesNoFile) {
  WriteRecords(Data(kMainRegisterName), {Stored("201", kDay2, 100)});
  // True with no file left: a day without records is not an error.
  EXPECT_TRUE(ArchiveRegisterDay(archive.path(), kDay1, false));
  EXPECT_FALSE(fs::exists(archive / "2024_01_10.ARA"));
  // With the register itself gone, nothing is copied and the outcome is the same.
  fs::remove(Data(kMainRegisterName));
  EXPECT_TRUE(ArchiveRegisterDay(archive.path(), kDay2, false)) << "a missing register: empty";
  EXPECT_FALSE(fs::exists(archive / "2024_01_11.ARA"));
}

TEST_F(RegistersTest, ArchiveWithoutRoomIsRefusedWithTheMessage) {
  test::RecordedMessageBoxes boxes;
  WriteRecords(Data(kMainRegisterName), {Stored("201", kDay1, 100)});
  test::WriteText(main / "Rec_2024_01_10.K6Q", std::string(5000, 'a'));
  // One byte short of the 1 MiB plus the 5000 bytes of the day file.
  drives.Set(archive.path(), kArchiveSpareBytes + 4999);
  EXPECT_FALSE(ArchiveRegisterDay(archive.path(), kDay1, true));
  EXPECT_TRUE(ArchiveRegisterDay(archive.path(), kDay1, false)) << "without recordings 1 MiB is enough";
  // One byte short of the spare room alone, so leaving out the recordings no longer helps.
  drives.Set(archive.path(), kArchiveSpareBytes - 1);
  EXPECT_FALSE(ArchiveRegisterDay(archive.path(), kDay1, false));
  EXPECT_FALSE(ArchiveRegisterDay("", kDay1, false)) << "no folder, no room";
  // Three of the four calls were refused, and each refusal showed one box.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, kArchiveNoRoomText);
  EXPECT_EQ(boxes.shown[0].caption, "Błąd");
  EXPECT_EQ(boxes.shown[0].flags, kMbOk | kMbIconError);
  EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
  // The check runs before the copy, so the refused call with recordings left no audio file.
  EXPECT_FALSE(fs::exists(archive / "2024_01_10.AWA"));
}

}  // namespace
}  // namespace orv
