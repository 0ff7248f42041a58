#include "core/USafeConfig.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Ansi.h"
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

// A start of an unchanged folder journals nothing new: a file never saved is optional (its
// caller takes defaults), and a file without copies is noted once, until something else has been
// journalled about it.
TEST_F(SafeConfigTest, LoadsOfAnUnchangedFolderJournalNothingNew) {
  std::vector<unsigned char> got(a.size());
  const auto len = static_cast<std::int32_t>(got.size());
  const std::string other = dir / "Grupa żółta.K5P";  // matched in the journal's Windows-1250
  for (int start = 0; start < 2; ++start) {
    EXPECT_FALSE(SafeConfigLoad(file, got.data(), len));
    EXPECT_FALSE(SafeConfigLoadOrKeep(other, got.data(), len));
  }
  EXPECT_FALSE(fs::exists(dir / "Files.log"));

  test::WriteFile(file, a.data(), a.size());
  test::WriteFile(other, b.data(), b.size());
  for (int start = 0; start < 3; ++start) {
    EXPECT_TRUE(SafeConfigLoad(file, got.data(), len));
    EXPECT_TRUE(SafeConfigLoad(other, got.data(), len));
  }
  EXPECT_EQ(JournalMessages(dir.path()), (std::vector<std::string>{
                                             file + " NoFileBackupNoCrcControl",
                                             ToAnsi(other + " NoFileBackupNoCrcControl")}));

  // Once a copy has protected the file and been lost, the note is news again.
  ASSERT_TRUE(Save(file, b));
  test::WriteFile(file, a.data(), a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), len));  // restored from the copy
  fs::remove_all(dir / "_Store");
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), len));
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), len));
  const auto journal = JournalMessages(dir.path());
  EXPECT_EQ(std::count(journal.begin(), journal.end(), file + " NoFileBackupNoCrcControl"), 2);
  EXPECT_EQ(journal.back(), file + " NoFileBackupNoCrcControl");

  // A missing file whose copies remain is lost, not optional: journalled and restored.
  ASSERT_TRUE(Save(other, a));
  fs::remove(other);
  EXPECT_TRUE(SafeConfigLoad(other, got.data(), len));
  EXPECT_EQ(JournalMessages(dir.path()).back(), ToAnsi(other + " FileUpdate"));
}

// Damaged files, each restored from the newest intact copy with the same journal lines; the
// damaged file is kept aside with its own bytes (mode 0600) before the copy replaces it.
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
    const bool present = fs::exists(f);
    const auto damaged = present ? ReadFile(f) : std::vector<unsigned char>{};
    if (present) fs::permissions(f, fs::perms(0644));
    std::vector<unsigned char> got(a.size());
    EXPECT_TRUE(SafeConfigLoad(f, got.data(), static_cast<std::int32_t>(got.size())));
    EXPECT_EQ(got, a);
    EXPECT_EQ(ReadFile(f), a);
    const std::string copy = d / "_Store/_Nagrywanie20201231235959.K5P";
    const std::string kept = f + ".damaged-20201231235959";
    std::vector<std::string> journal = {f + c.firstError, f + " TryFileRestore",
                                        "FileRestoreFrom " + copy};
    if (present) journal.push_back(f + " DamagedFileKeptAs " + kept);
    journal.push_back(f + " FileUpdate");
    EXPECT_EQ(JournalMessages(d.path()), journal);
    EXPECT_EQ(fs::exists(kept), present);
    if (present) {
      EXPECT_EQ(ReadFile(kept), damaged);
      EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms(0600));
    }
  }
}

// A damaged file that cannot be kept aside is not written over: the restored record is used and
// the file keeps its bytes for the operator (here every name it could be kept as is taken).
TEST_F(SafeConfigTest, AFileThatCannotBeKeptAsideIsNotWrittenOver) {
  ASSERT_TRUE(Save(file, a));
  test::WriteFile(file, b.data(), b.size());
  const std::string base = file + ".damaged-20201231235959";
  for (int n = 0; n < 100; ++n) test::WriteText(n == 0 ? base : base + "-" + std::to_string(n), "");
  std::vector<unsigned char> got(a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, a);
  EXPECT_EQ(ReadFile(file), b);
  const auto journal = JournalMessages(dir.path());
  EXPECT_EQ(journal.back(), file + " DamagedFileNotKept");
}

TEST_F(SafeConfigTest, AChangedFileIsReplacedEvenByAnOlderCopy) {
  ASSERT_TRUE(Save(file, a));
  clock.Advance(60000);
  test::WriteFile(file, b.data(), b.size());  // written around the store
  std::vector<unsigned char> got(a.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, a);
  // What was written around the store is not lost.
  EXPECT_EQ(ReadFile(file + ".damaged-20210101000059"), b);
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

TEST_F(SafeConfigTest, WithTwoIntactCopiesTheNewestIsRestored) {
  ASSERT_TRUE(Save(file, a));
  clock.Advance(1000);
  ASSERT_TRUE(Save(file, b));
  const auto copies = ListStoreBackups(file);
  ASSERT_EQ(copies.size(), 2u);
  test::WriteFile(file, a.data(), a.size() - 1);
  std::vector<unsigned char> got(b.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, b);
  EXPECT_EQ(ReadFile(file), b);
  EXPECT_NE(ReadText(dir / "Files.log").find("FileRestoreFrom " + copies[1]), std::string::npos);
}

// Holds the file-size limit of the process (as a disk that fills up under a write would) with
// SIGXFSZ ignored, so a write past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST_F(SafeConfigTest, AFailedWriteLeavesTheOldFileWhole) {
  ASSERT_TRUE(Save(file, a));
  const std::vector<unsigned char> big = Bytes(4000, 3);
  {
    // The copy (a small compressed stream) fits; the file itself breaks off half-way.
    FileSizeLimit limit(2000);
    EXPECT_FALSE(Save(file, big));
  }
  EXPECT_EQ(ReadFile(file), a);
  EXPECT_FALSE(fs::exists(file + ".tmp~")) << "the broken temporary file is removed";
  EXPECT_NE(ReadText(dir / "Files.log").find(file + " FileWriteError"), std::string::npos);
}

// After the clock was set back (the end of daylight-saving time, a correction) a copy named by
// the clock would sort before older content, and the next load would roll the save back.
TEST_F(SafeConfigTest, ACopyMadeAfterTheClockWentBackSortsAfterTheNewest) {
  ASSERT_TRUE(Save(file, a));                  // 2020-12-31 23:59:59
  clock.Set(clock.Now() - 1.0 / 24);           // an hour back
  ASSERT_TRUE(Save(file, b));
  clock.Advance(1000);
  const std::vector<unsigned char> c = Bytes(1000, 3);
  ASSERT_TRUE(Save(file, c));
  EXPECT_EQ(ListStoreBackups(file),
            (std::vector<std::string>{dir / "_Store/_Nagrywanie20201231235959.K5P",
                                      dir / "_Store/_Nagrywanie20210101000000.K5P",
                                      dir / "_Store/_Nagrywanie20210101000001.K5P"}));
  // The latest save is what a damaged file comes back as.
  test::WriteFile(file, a.data(), 10);
  std::vector<unsigned char> got(c.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), static_cast<std::int32_t>(got.size())));
  EXPECT_EQ(got, c);

  // The clock caught up: copies are named by it again. A stamp that names no time (a copy made
  // by hand) is counted past as a number.
  clock.Set(EncodeDateTime(2021, 1, 1, 1, 0, 0));
  ASSERT_TRUE(Save(file, a));
  EXPECT_EQ(ListStoreBackups(file).back(), dir / "_Store/_Nagrywanie20210101010000.K5P");
  test::WriteText(dir / "_Store/_Nagrywanie20211399595959.K5P", "x");
  ASSERT_TRUE(Save(file, b));
  EXPECT_EQ(ListStoreBackups(file).back(), dir / "_Store/_Nagrywanie20211399595960.K5P");
}

TEST_F(SafeConfigTest, AnExactLoadTakesNoFileOfAnotherLength) {
  std::vector<unsigned char> longer = a;
  longer.push_back(0x42);
  test::WriteFile(file, longer.data(), longer.size());
  std::vector<unsigned char> got(a.size());
  const auto len = static_cast<std::int32_t>(got.size());
  EXPECT_TRUE(SafeConfigLoad(file, got.data(), len)) << "the first bytes of a longer file";
  EXPECT_FALSE(SafeConfigLoadExact(file, got.data(), len));
  // A copy of exactly that length stands in for it.
  ASSERT_TRUE(Save(file, b));
  test::WriteFile(file, longer.data(), longer.size());
  EXPECT_TRUE(SafeConfigLoadExact(file, got.data(), len));
  EXPECT_EQ(got, b);
  EXPECT_EQ(ReadFile(file), b);
}

TEST_F(SafeConfigTest, ADamagedFileWithNoIntactCopyIsKeptAside) {
  std::vector<unsigned char> got(a.size());
  const auto len = static_cast<std::int32_t>(got.size());
  // A missing file is no damage: nothing is kept.
  EXPECT_FALSE(SafeConfigLoadOrKeep(file, got.data(), len));
  EXPECT_EQ(KeepDamagedFile(file), "");

  const std::string kept = dir / "Nagrywanie.K5P.damaged-20201231235959";
  for (const std::string& name : {kept, kept + "-1"}) {
    test::WriteFile(file, b.data(), 10);
    EXPECT_FALSE(SafeConfigLoadOrKeep(file, got.data(), len));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadFile(name), std::vector<unsigned char>(b.begin(), b.begin() + 10));
    EXPECT_EQ(JournalMessages(dir.path()).back(), file + " DamagedFileKeptAs " + name);
  }
  // Defaults saved afterwards do not touch what was kept.
  ASSERT_TRUE(Save(file, a));
  EXPECT_EQ(ReadFile(kept).size(), 10u);
}

TEST_F(SafeConfigTest, AFileCopiedAsideStaysWhereItWasAndEachCopyGetsItsOwnName) {
  EXPECT_EQ(CopyFileAside(file), "");  // nothing to copy
  test::WriteFile(file, b.data(), b.size());
  ::chmod(file.c_str(), 0644);
  const std::string copy = dir / "Nagrywanie.K5P.old-20201231235959";
  for (const std::string& name : {copy, copy + "-1"}) {
    EXPECT_EQ(CopyFileAside(file), name);
    EXPECT_EQ(ReadFile(name), b);
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(JournalMessages(dir.path()).back(), file + " CopiedAsideAs " + name);
  }
  EXPECT_EQ(ReadFile(file), b);
  // A link is no settings file of this folder: it is not followed.
  fs::remove(file);
  fs::create_symlink(copy, file);
  EXPECT_EQ(CopyFileAside(file), "");
}

TEST(SafeConfigNames, PrivateNamesAreSettingsRecordsAndSecretFiles) {
  for (const char* n : {"Nagrywanie.K5P", "nagrywanie.k5p", "rera_2024.k5aa", "quelda.inf", "KlientSerwer.cfg"})
    EXPECT_TRUE(IsPrivateFileName(n)) << n;
  for (const char* n : {"Tabela.PRX", "Nagrywanie.K5P.new", "K5.K5XX", "Cennik.txt", "K5P"})
    EXPECT_FALSE(IsPrivateFileName(n)) << n;
}

TEST_F(SafeConfigTest, AJournalledSaveThatFailsReachesTheOperatorsJournal) {
  test::WriteText(dir / "_Store", "not a folder");
  EXPECT_FALSE(SafeConfigSaveJournalled(file, a.data(), static_cast<std::int32_t>(a.size())));
  EXPECT_EQ(FromAnsi(ReadText(dir / "Parvo32.OVL")),
            "2020-12-31 23:59:59  Błąd zapisu pliku konfiguracji " + file + ".\r\n");
  TempDir ok;
  EXPECT_TRUE(SafeConfigSaveJournalled(ok / "Profil.K5P", a.data(),
                                       static_cast<std::int32_t>(a.size())));
  EXPECT_FALSE(fs::exists(ok / "Parvo32.OVL"));
}

TEST(SafeConfigTempFiles, StaleTemporaryFilesAreRemovedLiveOnesKept) {
  test::ManualClock clock;
  TempDir dir;
  fs::create_directory(dir / "_Store");
  test::WriteText(dir / "Profil.K5P.tmp~", "left by a kill");
  test::WriteText(dir / "_Store/_Profil20201231235959.K5P.tmp~", "left by a kill");
  test::WriteText(dir / "Profil.K5P", "settings");
  // A save in progress (here or in another program sharing the folder) holds its lock.
  const std::string live = dir / "Rozlicz.K5P.tmp~";
  const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 2);
  EXPECT_FALSE(fs::exists(dir / "Profil.K5P.tmp~"));
  EXPECT_FALSE(fs::exists(dir / "_Store/_Profil20201231235959.K5P.tmp~"));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(dir / "Profil.K5P"));
  EXPECT_NE(ReadText(dir / "Files.log").find(dir / "Profil.K5P.tmp~ StaleTempFileRemoved"),
            std::string::npos);
  ::close(fd);
  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 1) << "once its writer is gone";
}

// A save flushes its data before the rename and the folder after it: without the second flush
// a power cut can undo the rename of a save that already returned true. The system calls are
// watched with strace, running one save in a child copy of this program.
TEST(SafeConfigSyscalls, DISABLED_SaveOnce) {
  const char* f = std::getenv("ORV_SAVE_FILE");
  ASSERT_NE(f, nullptr);
  const std::string data = "settings";
  ASSERT_TRUE(WriteFileAtomic(f, data.data(), data.size()));
}

TEST(SafeConfigSyscalls, TheFolderIsFlushedAfterTheRename) {
  TempDir dir;
  const std::string file = dir / "Profil.K5P";
  const std::string log = dir / "strace.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The leak checker of a sanitizer build cannot work under strace: it is off in the child.
  ASSERT_EQ(test::RunCommand("ORV_SAVE_FILE='" + file +
                             "' ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\""
                             " strace -qq -e trace=openat,fsync,rename -o '" + log + "' '" + self +
                             "' --gtest_also_run_disabled_tests "
                             "--gtest_filter=SafeConfigSyscalls.DISABLED_SaveOnce >/dev/null 2>&1"),
            0);
  // The calls on our files, in order, with the descriptors named by what they opened.
  std::vector<std::string> seen;
  std::map<std::string, std::string> fds;
  const std::string folder = dir.path().substr(0, dir.path().size() - 1);
  std::istringstream in(ReadText(log));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.rfind(" = ");
    if (line.rfind("openat(", 0) == 0 && line.find(folder) != std::string::npos &&
        eq != std::string::npos) {
      const std::string what = line.find(file + ".tmp~") != std::string::npos ? "temp"
                               : line.find("O_DIRECTORY") != std::string::npos ? "folder"
                                                                               : "other";
      fds[line.substr(eq + 3)] = what;
      seen.push_back("open " + what);
    } else if (line.rfind("fsync(", 0) == 0) {
      const std::string fd = line.substr(6, line.find(')') - 6);
      if (fds.count(fd)) seen.push_back("fsync " + fds[fd]);
    } else if (line.rfind("rename(", 0) == 0 && line.find(folder) != std::string::npos) {
      seen.push_back("rename");
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"open temp", "fsync temp", "rename", "open folder",
                                            "fsync folder"}));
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
