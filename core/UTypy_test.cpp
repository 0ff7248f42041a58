#include "core/UTypy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

std::string CurrentFolder() {
  return IncludeTrailingSlash(std::filesystem::current_path().string());
}

// A folder-info record naming `dataFolder`, written as `size` bytes (cut or padded with zeros).
void WriteFolderInfo(const std::string& programFolder, const std::string& dataFolder,
                     std::size_t size) {
  const TFolderInfo info = MakeFolderInfo(programFolder, dataFolder);
  std::vector<unsigned char> rec(size, 0);
  std::memcpy(rec.data(), &info, std::min(size, sizeof info));
  // An empty text must stay empty (MakeFolderInfo would give it a trailing separator).
  if (dataFolder.empty() && size > 259) rec[259] = 0;
  test::WriteFile(programFolder + "K6_Inf.K5P", rec.data(), rec.size());
}

class WorkFolderTest : public ::testing::Test {
 protected:
  void TearDown() override { (void)::chdir(saved_.c_str()); }
  std::string saved_ = CurrentFolder();
  TempDir program, data;
};

TEST_F(WorkFolderTest, FolderInfoDecidesTheDataFolder) {
  const std::string dataNoSlash = data.path().substr(0, data.path().size() - 1);
  struct Case {
    const char* name;
    std::size_t size;  // 0: no file
    std::string named;
    std::string expected;
  } cases[] = {
      {"no file", 0, "", program.path()},
      {"514 bytes are ignored", 514, data.path(), program.path()},
      {"515 bytes", 515, data.path(), data.path()},
      {"600 bytes are read for their first 515", 600, data.path(), data.path()},
      {"a folder without its slash gets one", 515, dataNoSlash, data.path()},
      {"an empty text names no folder", 515, "", program.path()},
      {"a folder that does not exist", 515, data.path() + "gone/", program.path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(program / "K6_Inf.K5P");
    if (c.size) WriteFolderInfo(program.path(), c.named, c.size);
    LoadWorkFolderFrom(program.path().substr(0, program.path().size() - 1));
    EXPECT_EQ(GetDataFolder(), c.expected);
    EXPECT_EQ(CurrentFolder(), c.expected);
  }
}

TEST_F(WorkFolderTest, PolishFolderNamesAreTaken) {
  const std::string polish = data / "Dane żółte";
  std::filesystem::create_directory(polish);
  WriteFolderInfo(program.path(), polish, 515);
  LoadWorkFolderFrom(program.path());
  EXPECT_EQ(GetDataFolder(), polish + "/");
}

TEST(EngineInfo, StartUpValues) {
  InitEngineInfo();
  EXPECT_EQ(GetEngineVersionText(EngineText::K6), "Engine V3.1");
  EXPECT_EQ(GetEngineVersionText(EngineText::K5), "Engine V4.2");
  EXPECT_EQ(GetEngineVersionText(EngineText::P7), "Engine V1.1");
  EXPECT_EQ(GetEngineVersionText(EngineText::W8), "Engine V2.5");
  EXPECT_EQ(GetEngineVersionText(EngineText::Fifth), "Engine V1.2");
  EXPECT_EQ(GetEngineVersionText(EngineText::Sixth), "Engine V1.1");
  EXPECT_EQ(GetScriptLanguageVersion(), 0x23);
  EXPECT_EQ(GetInstallerKey(1), (std::array<std::uint8_t, 16>{}));
  EXPECT_EQ(GetDriveUsage(DriveUsage::Data), 0);
  InitVersionBlock();
  EXPECT_EQ(ReadVersionBlock(), (std::array<std::uint8_t, 64>{}));
  EXPECT_DOUBLE_EQ(OneSecond() * 86400.0, 1.0);
}

TEST(PortNames, ZeroPaddedToThreeDigits) {
  BuildPortNames();
  EXPECT_EQ(GetPortName(1), "Port 001");
  EXPECT_EQ(GetPortName(42), "Port 042");
  EXPECT_EQ(GetPortName(256), "Port 256");
  EXPECT_EQ(GetPortName(0), "");
  EXPECT_EQ(GetPortName(257), "");
}

}  // namespace
}  // namespace orv
