#include "core/UFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "core/UConvert.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

using RecordingUi = test::RecordedMessageBoxes;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 251);
  return s;
}

TEST(Files, ReadFileToBuf) {
  TempDir dir;
  RecordingUi ui;
  test::WriteText(dir / "a", "abc");
  char buf[6];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_FALSE(ReadFileToBuf(buf, 5, dir / "a", true));  // short: the bytes read, then zeros
  EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0x", 6));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_TRUE(ReadFileToBuf(buf, 3, dir / "a", false));
  EXPECT_FALSE(ReadFileToBuf(buf, 5, dir / "a", false));
  EXPECT_FALSE(ReadFileToBuf(buf, 5, dir / "none", false));
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "Błąd odczytu pliku \"" + dir / "a" + "\"");
  EXPECT_EQ(ui.shown[1].text, "Nie można odczytać pliku \"" + dir / "none" + "\"");
  EXPECT_EQ(ui.shown[1].caption, "Błąd");
  EXPECT_EQ(ui.shown[1].flags, 16u);
  EXPECT_EQ(ui.shown[1].timeoutMs, 30000u);
  EXPECT_EQ(ui.shown[1].defaultResult, 1);
}

TEST(Files, CopyFileChunked) {
  TempDir dir;
  RecordingUi ui;
  for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const std::string data = Pattern(size);
    test::WriteText(dir / "src", data);
    test::WriteText(dir / "dst", "old contents that are longer");
    ASSERT_TRUE(CopyFileChunked(dir / "src", dir / "dst", false));
    EXPECT_EQ(test::ReadText(dir / "dst"), data);
    EXPECT_EQ(FileSizeByName(dir / "dst"), static_cast<std::int64_t>(size));
  }
  ASSERT_TRUE(CopyFileChunked(dir / "src", dir / "moved", true));
  EXPECT_FALSE(std::filesystem::exists(dir / "src"));
  EXPECT_EQ(FileSizeByName(dir / "moved"), 200000);
  EXPECT_TRUE(ui.shown.empty());

  EXPECT_FALSE(CopyFileChunked(dir / "none", dir / "out", false));
  EXPECT_TRUE(std::filesystem::exists(dir / "out"));  // the empty destination remains
  EXPECT_FALSE(CopyFileChunked(dir / "moved", dir / "no/such/out", false));
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "Nie można otworzyć pliku \"" + dir / "none" + "\".");
  EXPECT_EQ(ui.shown[1].text, "Nie można utworzyć pliku \"" + dir / "no/such/out" + "\".");
  EXPECT_EQ(FileSizeByName(dir / "none"), 0);
}

TEST(Files, DeleteAndMarker) {
  TempDir dir;
  test::WriteText(dir / "x", "1");
  DeleteFileRetry(dir / "x");
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  DeleteFileRetry(dir / "x");  // already gone: returns at once
  // A file that cannot be deleted: gives up after its attempts.
  std::filesystem::create_directory(dir / "d");
  test::WriteText(dir / "d/y", "1");
  DeleteFileRetry(dir / "d", 3, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "d/y"));
  // With a lock, the pauses between the tries leave it free for others.
  std::atomic<bool> done{false};
  std::thread retrying([&] {
    DeleteFileRetry(dir / "d", 5, 100, &CallRegisterLock());
    done = true;
  });
  // Well into the tries (a slow start only lets the check pass, never fail).
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  bool freeMeanwhile = false;
  while (!done && !freeMeanwhile) {
    std::unique_lock held(CallRegisterLock(), std::try_to_lock);
    freeMeanwhile = held.owns_lock() && !done;
  }
  retrying.join();
  EXPECT_TRUE(freeMeanwhile) << "the lock was held across the pauses";

  test::WriteText(dir / "Change.set", "old");
  TouchChangeMarkerIn(dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir / "Change.set"));
  EXPECT_EQ(FileSizeByName(dir / "Change.set"), 0);
}

TEST(Files, Journals) {
  TempDir dir;
  test::ManualClock clock(EncodeDateTime(2024, 2, 3, 4, 5, 6));
  WriteOvlLogIn(dir.path(), "Logowanie zdalne : Jan", 0);
  WriteOvlLogIn(dir.path(), "Zapis", EncodeDateTime(2023, 12, 31, 23, 59, 58));
  WriteLogSysIn(dir.path(), "Błąd zapisu");
  EXPECT_EQ(test::ReadText(dir / "Parvo32.OVL"),
            "2024-02-03 04:05:06  Logowanie zdalne : Jan\r\n"
            "2023-12-31 23:59:58  Zapis\r\n");
  EXPECT_EQ(test::ReadText(dir / "LogSys.Log"), "2024-02-03 04:05:06 B\xB3\xB9" "d zapisu\r\n");
}

TEST(FilesConcurrency, JournalLinesNeverInterleave) {
  TempDir dir;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&dir, w] {
      for (int i = 0; i < 100; ++i)
        WriteOvlLogIn(dir.path(), std::string(200, static_cast<char>('a' + w)),
                      EncodeDateTime(2024, 1, 1));
    });
  for (auto& t : writers) t.join();
  const std::string all = test::ReadText(dir / "Parvo32.OVL");
  const std::string prefix = "2024-01-01 00:00:00  ";
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < all.size(); ++lines) {
    const std::size_t eol = all.find("\r\n", pos);
    ASSERT_NE(eol, std::string::npos);
    const std::string line = all.substr(pos, eol - pos);
    ASSERT_EQ(line.size(), prefix.size() + 200);
    EXPECT_EQ(line.find_first_not_of(line.back(), prefix.size()), std::string::npos);
    pos = eol + 2;
  }
  EXPECT_EQ(lines, 400u);
}

TEST(Files, AccountTemplates) {
  TKontoD k;
  std::memset(&k, 0x5A, sizeof k);
  InitInstallerAccount(k);
  EXPECT_EQ(k.Login.Get(), "Instalator");
  EXPECT_EQ(k.Haslo.Length(), 0u);
  EXPECT_EQ(k.Enabled, 1);
  EXPECT_EQ(k.ParvoStop, 1);
  EXPECT_EQ(k.AbMask[0], '*');
  EXPECT_EQ(k.AbMask[1], 0);
  EXPECT_EQ(k.LoMask[1024], 0);
  EXPECT_EQ(k.AbEdit, 1);
  EXPECT_EQ(k.HideL, 0);
  EXPECT_EQ(k.EAbonent, 1);
  EXPECT_EQ(k.KParvo, 1);
  EXPECT_EQ(KeyRecordToHex(k.KeyNr), "0000000000000000");
  EXPECT_EQ(k.SqlUpd, 0x5A);  // fields after the right flags are left alone

  std::memset(&k, 0x5A, sizeof k);
  InitLimitedAccount(k);
  EXPECT_EQ(k.Login.Get(), "Ograniczony");
  EXPECT_EQ(k.ParvoEnter, 1);
  EXPECT_EQ(k.ParvoMini, 0);
  EXPECT_EQ(k.KdMask[0], 0);
  EXPECT_EQ(k.HideA, 1);
  EXPECT_EQ(k.EWidok, 0);
  EXPECT_EQ(k.KParvo, 0);
  EXPECT_EQ(k.Group[0].len, 0x5A);
  EXPECT_EQ(k.MyExt.len, 0x5A);

  SetInstallerAccount();
  EXPECT_EQ(ReadRemoteAccount().Login.Get(), "Instalator");
}

TEST(Files, KeyRecords) {
  std::uint8_t rec[16];
  for (const char* bad : {"0123456789ABCDE", "0123456789ABCDEF0"}) {
    std::memset(rec, 0x77, sizeof rec);
    EXPECT_TRUE(HexToKeyRecord(bad, rec));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 16), std::string(16, '\0'));
    EXPECT_EQ(KeyRecordToHex(rec), "0000000000000000");
  }
  std::memset(rec, 0x77, sizeof rec);
  EXPECT_FALSE(HexToKeyRecord("0123456789ABCDEG", rec));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 16), std::string(16, '\0'));

  std::set<std::string> records;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(HexToKeyRecord("00a1B2c3D4e5F6ff", rec));
    EXPECT_EQ(KeyRecordToHex(rec), "00A1B2C3D4E5F6FF");
    records.insert(std::string(reinterpret_cast<char*>(rec), 16));
  }
  EXPECT_EQ(records.size(), 50u);  // a different record at every call
}

}  // namespace
}  // namespace orv
