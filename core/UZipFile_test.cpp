#include "core/UZipFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/UCrc32.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

// One line of the Python listing: name, size, CRC-32 in hexadecimal.
std::string Line(const std::string& name, const std::string& content) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32Update(0, content.data(), content.size()));
  return name + " " + std::to_string(content.size()) + " " + crc + "\n";
}

class ZipBackupTest : public ::testing::Test {
 protected:
  test::ManualClock clock{EncodeDateTime(2021, 6, 1, 10, 20, 30)};
  TempDir data, prompts, programs;
  std::string archive = data / "Rera_20210601102030.K5AA";

  std::string ListWithPython() {
    std::string out;
    EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/zip_list.py", {archive}, &out),
              0)
        << out;
    return out;
  }
};

TEST_F(ZipBackupTest, EmptyFoldersGiveTheBareEndRecord) {
  ASSERT_TRUE(BackupConfiguration(data.path(), prompts.path(), programs.path()));
  const auto bytes = test::ReadFile(archive);
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes[0], 0x50);
  EXPECT_EQ(bytes[1], 0x4B);
  EXPECT_EQ(bytes[2], 0x05);
  EXPECT_EQ(bytes[3], 0x06);
  EXPECT_EQ(ListWithPython(), "ok\n");
}

TEST_F(ZipBackupTest, MembersComeInMaskOrderAndPassStandardTools) {
  test::WriteText(data / "b.K5P", std::string(5000, 'b'));
  test::WriteText(data / "A.k5p", "x");             // one byte, mask matched in any case
  test::WriteText(data / "Empty.K5P", "");          // empty files are left out
  test::WriteText(data / ".hidden.K5P", "h");       // so are hidden ones
  test::WriteText(data / "Tab.PRX", "prefixes");
  test::WriteText(data / "Centrala.K5XX", "def");
  test::WriteText(data / "Stara.K5X", "old");
  test::WriteText(data / "Notes.txt", "not configuration");
  std::filesystem::create_directory(data / "dir.K5P");
  test::WriteText(prompts / "Witaj.WAV", "RIFF....");
  test::WriteText(programs / "Prg01.K6Z", "on_start:\r\n");
  ASSERT_TRUE(BackupConfiguration(data.path(), prompts.path(), programs.path()));
  EXPECT_EQ(ListWithPython(), "ok\n" + Line("A.k5p", "x") + Line("b.K5P", std::string(5000, 'b')) +
                                  Line("Tab.PRX", "prefixes") + Line("Stara.K5X", "old") +
                                  Line("Centrala.K5XX", "def") + Line("Witaj.WAV", "RIFF....") +
                                  Line("Prg01.K6Z", "on_start:\r\n"));
  std::string out;
  EXPECT_EQ(test::RunCommand("unzip -t '" + archive + "' 2>&1", &out), 0) << out;

  TZipFile zip;
  ASSERT_TRUE(zip.LoadFromFile(archive));
  ASSERT_EQ(zip.Count(), 7);
  EXPECT_EQ(zip.GetName(1), "b.K5P");
  EXPECT_EQ(zip.GetUncompressed(1), std::string(5000, 'b'));
  EXPECT_EQ(DecodeDateTime(zip.GetDateTime(0)).minute, 20);
}

// The members carry the backup's local date and time in their MS-DOS fields, read back by
// Python's zipfile: seconds in steps of two (an odd second is stored one lower).
TEST_F(ZipBackupTest, MembersCarryTheDateAndTimeOfTheBackup) {
  clock.Set(EncodeDateTime(2024, 12, 31, 23, 59, 59));
  test::WriteText(data / "A.K5P", "a");
  ASSERT_TRUE(BackupConfiguration(data.path(), prompts.path(), programs.path()));
  archive = data / "Rera_20241231235959.K5AA";
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/zip_list.py",
                                {archive, "--times"}, &out),
            0)
      << out;
  EXPECT_EQ(out, "ok\nA.K5P 2024 12 31 23 59 58\n");
  // The local header holds the same: time at offset 10, date at 12 (little-endian).
  const auto bytes = test::ReadFile(archive);
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(bytes[10] | bytes[11] << 8, 23 << 11 | 59 << 5 | 29);
  EXPECT_EQ(bytes[12] | bytes[13] << 8, (2024 - 1980) << 9 | 12 << 5 | 31);
}

TEST(ZipFile, DosDateAndTimeFields) {
  struct Case {
    const char* name;
    TDateTime t;
    std::uint32_t dos;
    TDateTime back;  // what the fields give back
  } cases[] = {
      {"first day of the format", EncodeDateTime(1980, 1, 1), 0x00210000u, EncodeDateTime(1980, 1, 1)},
      {"last second of its last day", EncodeDateTime(2107, 12, 31, 23, 59, 59),
       (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u),
       EncodeDateTime(2107, 12, 31, 23, 59, 58)},
      {"even second kept", EncodeDateTime(2021, 6, 1, 10, 20, 30),
       (41u << 9 | 6u << 5 | 1u) << 16 | (10u << 11 | 20u << 5 | 15u),
       EncodeDateTime(2021, 6, 1, 10, 20, 30)},
      {"half a millisecond before midnight rounds into the next day",
       EncodeDateTime(2021, 2, 28) + 86399.9996 / 86400.0, (41u << 9 | 3u << 5 | 1u) << 16,
       EncodeDateTime(2021, 3, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToDosDateTime(c.t), c.dos) << c.name;
    EXPECT_EQ(DosDateTimeToDateTime(c.dos), c.back) << c.name;
  }
}

TEST_F(ZipBackupTest, AnArchiveThatCannotBeWrittenIsReportedNotThrown) {
  std::filesystem::create_directory(archive);  // a folder where the archive should go
  EXPECT_FALSE(BackupConfiguration(data.path(), prompts.path(), programs.path()));
  EXPECT_NE(test::ReadText(data / "Files.log").find("Rera_20210601102030.K5AA BackupWriteError"),
            std::string::npos);
}

TEST(ZipFile, AlteredCrcIsRefusedAndBadIndexesReported) {
  TZipFile zip;
  zip.AddFile("a.K5P");
  ASSERT_TRUE(zip.SetUncompressed(0, "content"));
  std::string err;
  EXPECT_FALSE(zip.SetUncompressed(1, "x", &err));
  EXPECT_EQ(err, "Index out of range.");
  EXPECT_FALSE(zip.GetUncompressed(-1, &err));
  EXPECT_EQ(err, "Index out of range.");
  std::string bytes = zip.SaveToString();
  bytes[14] ^= 0x01;  // the local header's CRC
  TZipFile back;
  back.LoadFromString(bytes);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_FALSE(back.GetUncompressed(0, &err));
  EXPECT_EQ(err, "CRC Error in \"a.K5P\".");
}

TEST(ZipFile, MalformedArchivesKeepWhatWasRead) {
  TZipFile zip;
  zip.AddFile("one");
  zip.SetUncompressed(0, "1");
  zip.AddFile("two");
  zip.SetUncompressed(1, "22");
  const std::string good = zip.SaveToString();
  struct Case {
    const char* name;
    std::string bytes;
    int members;
  } cases[] = {
      {"whole", good, 2},
      {"two foreign bytes in front hide the signature", "xx" + good, 0},
      {"four foreign bytes in front are skipped", "xxxx" + good, 2},
      {"cut inside the second member", good.substr(0, 60), 1},
      {"cut inside the first header", good.substr(0, 10), 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZipFile z;
    z.LoadFromString(c.bytes);
    EXPECT_EQ(z.Count(), c.members);
    EXPECT_LE(z.CentralDirectory.size(), z.Files.size());
  }
  // A stored size larger than the bytes left stops the reader instead of reading past the end.
  std::string big = good;
  big[18] = static_cast<char>(0xFF);
  big[19] = static_cast<char>(0xFF);
  TZipFile z;
  z.LoadFromString(big);
  EXPECT_EQ(z.Count(), 0);
}

}  // namespace
}  // namespace orv
