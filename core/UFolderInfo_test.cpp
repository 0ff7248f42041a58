#include "core/UFolderInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

TEST(FolderInfo, RecordLayoutMatchesTheInstallersBytes) {
  const TFolderInfo rec = MakeFolderInfo("/opt/quelda", "/var/lib/quelda/");
  const auto* b = reinterpret_cast<const unsigned char*>(&rec);
  EXPECT_EQ(b[0], 515 & 0xFF);
  EXPECT_EQ(b[1], 515 >> 8);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], std::strlen("/opt/quelda/"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), b[3]), "/opt/quelda/");
  EXPECT_EQ(b[259], std::strlen("/var/lib/quelda/"));
  EXPECT_EQ(b[259 + 1 + b[259]], 0);  // bytes behind the text stay zero
}

TEST(FolderInfo, ReaderTakesExactly515BytesAndAddsTheSeparator) {
  test::TempDir d;
  const std::string file = d.path() + kServerFolderInfoFile;
  EXPECT_FALSE(ReadFolderInfoDataDir(file));
  TFolderInfo rec = MakeFolderInfo("/opt/q", "/srv/data/");
  ASSERT_TRUE(WriteFolderInfo(file, rec));
  EXPECT_EQ(test::ReadFile(file).size(), 515u);
  EXPECT_EQ(ReadFolderInfoDataDir(file).value_or(""), "/srv/data/");
  rec.DataDir.Set("/srv/plain");
  rec.RecSize = 7;  // not checked
  test::WriteFile(file, &rec, sizeof(rec));
  EXPECT_EQ(ReadFolderInfoDataDir(file).value_or(""), "/srv/plain/");
  test::WriteFile(file, &rec, 514);
  EXPECT_FALSE(ReadFolderInfoDataDir(file));
  // Windows-1250 in the file, UTF-8 in the program.
  rec.DataDir.Set("/srv/dane_źródłowe");
  test::WriteFile(file, &rec, sizeof(rec));
  EXPECT_EQ(ReadFolderInfoDataDir(file).value_or(""), "/srv/dane_źródłowe/");
}

}  // namespace
}  // namespace orv
