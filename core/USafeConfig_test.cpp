#include "core/USafeConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/UCrc32.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ReadText;
using test::TempDir;

std::vector<unsigned char> Bytes(std::size_t n, unsigned char seed) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 7);
  return v;
}

bool Save(const std::string& f, const std::vector<unsigned char>& v) {
  return SafeConfigSave(f, v.data(), static_cast<std::int32_t>(v.size()));
}

std::vector<std::string> JournalMessages(const std::string& folder) {
  // Each line: "yyyy-mm-dd hh:mm:ss  message\r\n"; the date and time come from the test clock.
  std::vector<std::string> out;
  const std::string text = ReadText(folder + "Files.log");
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    const std::string line = text.substr(pos, end - pos);
    EXPECT_EQ(line.substr(0, 21), "2020-12-31 23:59:59  ") << line;
    out.push_back(line.substr(21));
    pos = end == std::string::npos ? text.size() : end + 2;
  }
  return out;
}

class SafeConfigTest : public ::testing::Test {
 protected:
  test::ManualClock clock;
  TempDir dir;
  std::string file = dir / "Nagrywanie.K5P";
  std::vector<unsigned char> a = Bytes(1000, 1), b = Bytes(1000, 2);
};

TEST_F(SafeConfigTest, SavesAddACopyOnlyWhenTheContentChanges) {
  ASSERT_TRUE(Save(file, a));
  EXPECT_TRUE(fs::is_directory(dir / "_Store"));
  ASSERT_EQ(ListStoreBackups(file).size(), 1u);
  EXPECT_EQ(ListStoreBackups(file)[0], dir / "_Store/_Nagrywanie20201231235959.K5P");
  clock.Advance(1000);
  ASSERT_TRUE(Save(file, a));
  EXPECT_EQ(ListStoreBackups(file).size(), 1u);
  clock.Advance(1000);
  ASSERT_TRUE(Save(file, b));
  clock.Advance(1000);
  ASSERT_TRUE(Save(file, a));
  EXPECT_EQ(ListStoreBackups(file).size(), 3u);
  EXPECT_EQ(ReadFile(file), a);
  EXPECT_FALSE(fs::exists(dir / "Files.log"));
}

TEST_F(SafeConfigTest, TwoSavesInOneSecondLeaveOneCopyWithTheSecondContent) {
  ASSERT_TRUE(Save(file, a));
  ASSERT_TRUE(Save(file, b));
  ASSERT_EQ(ListStoreBackups(file).size(), 1u);
  fs::remove(file);
  std::vector<unsigned char> got(b.size());
  ASSERT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, b);
}

TEST_F(SafeConfigTest, FilesAndCopiesAreReadableByTheOwnerOnly) {
  ASSERT_TRUE(Save(file, a));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(ListStoreBackups(file)[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeConfigTest, LoadWithoutCopiesAcceptsAnyContent) {
  test::WriteFile(file, a.data(), a.size());
  std::vector<unsigned char> got(a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, a);
  EXPECT_EQ(JournalMessages(dir.path()),
            std::vector<std::string>{file + " NoFileBackupNoCrcControl"});
}

// Damaged files, each restored from the newest intact copy with the same journal lines.
TEST_F(SafeConfigTest, DamagedFilesAreRestoredFromTheNewestCopy) {
  struct Case {
    const char* name;
    const char* firstError;  // the journal line before TryFileRestore
    void (*damage)(const std::string& file, const std::vector<unsigned char>& content);
  } cases[] = {
      {"one byte short", " FileSizeError",
       [](const std::string& f, const std::vector<unsigned char>& c) {
         test::WriteFile(f, c.data(), c.size() - 1);
       }},
      {"missing", " FileSizeError", [](const std::string& f, const std::vector<unsigned char>&) {
         fs::remove(f);
       }},
      {"altered", " FileCrcError",
       [](const std::string& f, const std::vector<unsigned char>& c) {
         auto d = c;
         d[500] ^= 0x55;
         test::WriteFile(f, d.data(), d.size());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string f = d / "Nagrywanie.K5P";
    ASSERT_TRUE(Save(f, a));
    c.damage(f, a);
    std::vector<unsigned char> got(a.size());
    EXPECT_TRUE(SafeConfigLoad(f, got.data(), static_cast<std::int32_t>(got.size())));
    EXPECT_EQ(got, a);
    EXPECT_EQ(ReadFile(f), a);
    const std::string copy = d / "_Store/_Nagrywanie20201231235959.K5P";
    EXPECT_EQ(JournalMessages(d.path()),
              (std::vector<std::string>{f + c.firstError, f + " TryFileRestore",
                                        "FileRestoreFrom " + copy, f + " FileUpdate"}));
  }
}

TEST_F(SafeConfigTest, AChangedFileIsReplacedEvenByAnOlderCopy) {
  ASSERT_TRUE(Save(file, a));
  clock.Advance(60000);
  test::WriteFile(file, b.data(), b.size());  // written around the store
  std::vector<unsigned char> got(a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, a);
}

TEST_F(SafeConfigTest, ADamagedNewestCopyIsPassedOver) {
  ASSERT_TRUE(Save(file, a));
  clock.Advance(1000);
  ASSERT_TRUE(Save(file, b));
  const auto copies = ListStoreBackups(file);
  ASSERT_EQ(copies.size(), 2u);
  // Cut the newest copy's compressed stream: the intact file no longer matches its header.
  auto newest = ReadFile(copies[1]);
  newest[30] ^= 0xFF;
  newest[12] ^= 0x01;  // and its CRC
  test::WriteFile(copies[1], newest.data(), newest.size());
  std::vector<unsigned char> got(a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, a);
}

TEST_F(SafeConfigTest, NoIntactCopyMeansFailureAndTheFileIsLeftAlone) {
  ASSERT_TRUE(Save(file, a));
  const auto copies = ListStoreBackups(file);
  test::WriteFile(copies[0], "QueldaMg", 8);  // a short header
  test::WriteFile(file, b.data(), 10);
  std::vector<unsigned char> got(a.size());
  EXPECT_FALSE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(ReadFile(file).size(), 10u);
}

TEST_F(SafeConfigTest, CopiesOfALongerNameAreNotListed) {
  const std::string net = dir / "Net.K5P";
  const std::string users = dir / "NetUsers.K5P";
  ASSERT_TRUE(Save(users, a));
  EXPECT_TRUE(ListStoreBackups(net).empty());
  test::WriteText(dir / "_Store/_Net2020123123595.K5P", "x");     // 13 digits
  test::WriteText(dir / "_Store/_Net20201231235959.K5PX", "x");   // another extension
  test::WriteText(dir / "_Store/_NET20201231235958.k5p", "x");    // same name, other case
  ASSERT_EQ(ListStoreBackups(net).size(), 1u);
  EXPECT_EQ(ListStoreBackups(net)[0], dir / "_Store/_NET20201231235958.k5p");
}

TEST_F(SafeConfigTest, FailedWritesAreReportedAndJournalled) {
  // _Store taken by a plain file: the copy cannot be written, so the save will not hold.
  test::WriteText(dir / "_Store", "not a folder");
  EXPECT_FALSE(Save(file, a));
  EXPECT_EQ(ReadFile(file), a);
  EXPECT_EQ(JournalMessages(dir.path()), std::vector<std::string>{file + " BackupWriteError"});
  // A settings file that cannot be replaced.
  TempDir d;
  const std::string f = d / "Profil.K5P";
  fs::create_directory(f);
  EXPECT_FALSE(Save(f, a));
  EXPECT_EQ(JournalMessages(d.path()), std::vector<std::string>{f + " FileWriteError"});
}

// The copy is readable without our code: a zlib stream after a 28-byte little-endian header.
TEST_F(SafeConfigTest, CopyIsReadableByAnIndependentReader) {
  ASSERT_TRUE(Save(file, a));
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/store_copy_reader.py",
                                {ListStoreBackups(file)[0]}, &out),
            0)
      << out;
  const std::size_t nl = out.find('\n');
  const std::uint32_t crc = Crc32(a.data(), static_cast<std::int32_t>(a.size()));
  EXPECT_EQ(out.substr(0, nl), "QueldaMg 1000 " + std::to_string(crc) + " 1000 " +
                                   std::to_string(crc) + " 44196.999988");
  EXPECT_EQ(std::vector<unsigned char>(out.begin() + static_cast<long>(nl) + 1, out.end()), a);
}

}  // namespace
}  // namespace orv
