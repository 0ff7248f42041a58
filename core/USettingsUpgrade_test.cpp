#include "core/USettingsUpgrade.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/UMessage.h"
#include "core/USafeConfig.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<unsigned char>;

std::string ModelScript() {
  return test::SourceDir() + "core/testdata/legacy_settings.py";
}

// A legacy image of the layout (random content from the seed, then the patches) and the block its
// conversion must give, both written by the independent model.
struct ModelJob {
  std::string layout;
  int seed;
  std::string legacyPath;
  std::string expectedPath;
  std::vector<std::string> patches;
};

// All in one run of the interpreter, which is what takes the time.
void WriteModels(const std::vector<ModelJob>& jobs) {
  std::vector<std::string> args;
  for (const ModelJob& j : jobs) {
    if (!args.empty()) args.push_back("--");
    args.insert(args.end(), {j.layout, std::to_string(j.seed), j.legacyPath, j.expectedPath});
    args.insert(args.end(), j.patches.begin(), j.patches.end());
  }
  std::string out;
  ASSERT_EQ(test::RunPythonFile(ModelScript(), args, &out), 0) << out;
}

void WriteModel(const std::string& layout, int seed, const std::string& legacyPath,
                const std::string& expectedPath, const std::vector<std::string>& patches = {}) {
  WriteModels({{layout, seed, legacyPath, expectedPath, patches}});
}

void WriteLegacyNetUsers(const std::string& path, const std::vector<std::string>& fields) {
  std::vector<std::string> args{"net", path};
  args.insert(args.end(), fields.begin(), fields.end());
  std::string out;
  ASSERT_EQ(test::RunPythonFile(ModelScript(), args, &out), 0) << out;
}

// "" when equal, otherwise where they first differ.
std::string FirstDifference(const Bytes& got, const Bytes& want) {
  if (got.size() != want.size()) {
    return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
             std::to_string(want[i]);
    }
  }
  return {};
}

Bytes BlockBytes(const TRecordingSettings& block) {
  const auto* p = reinterpret_cast<const unsigned char*>(&block);
  return Bytes(p, p + sizeof block);
}

Bytes CurrentBlock() {
  Bytes b(kRecordingSettingsSize);
  ReadRecordingSettings(b.data());
  return b;
}

// The bytes of the file that a damaged `name` of the folder was kept aside as (one expected).
Bytes KeptAside(const std::string& folder, const std::string& name) {
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(name + ".damaged-", 0) == 0) kept.push_back(e.path().string());
  }
  EXPECT_EQ(kept.size(), 1u) << name;
  return kept.empty() ? Bytes{} : test::ReadFile(kept[0]);
}


// A data folder of its own and a message box that only records; the recording settings block
// starts filled with a marker so that a conversion that writes nothing shows up.
class SettingsUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes marker(kRecordingSettingsSize, 0xEE);
    WriteRecordingSettings(marker.data());
  }

  std::string Path(const std::string& name) const { return dir / name; }

  // The files of the data folder with their bytes (the journal Files.log aside).
  std::map<std::string, Bytes> DataFiles() const {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name != "Files.log") files[name] = test::ReadFile(e.path());
    }
    return files;
  }

  test::TempDir dir;
  test::RecordedMessageBoxes boxes;
};

// ---- Each converter against the independent model -----------------------------------------

using Converter = std::function<bool(std::span<const std::uint8_t>, TRecordingSettings&)>;

struct LayoutCase {
  const char* layout;
  std::size_t size;
  Converter convert;
};

bool Convert35120(std::span<const std::uint8_t> legacy, TRecordingSettings& block) {
  std::memset(&block, 0x77, sizeof block);  // the tail must come out zero whatever it held
  std::memcpy(&block, legacy.data(), legacy.size());
  ConvertRecordingSettingsFrom35120(block);
  return true;
}

const LayoutCase kLayouts[] = {
    {"123699", kRecordingSettings123699Size, ConvertRecordingSettingsFrom123699},
    {"123435", kRecordingSettings123435Size, ConvertRecordingSettingsFrom123435},
    {"47819", kRecordingSettings47819Size, ConvertRecordingSettingsFrom47819},
    {"35120", kRecordingSettings35120Size, Convert35120},
    {"37892", kOldRecConfig37892Size, MigrateSettings},
    {"9700", kOldRecConfig9700Size, ConvertOldRecConfig},
};

TEST_F(SettingsUpgrade, EveryLayoutConvertsAsTheModelSays) {
  std::vector<ModelJob> jobs;
  for (const LayoutCase& c : kLayouts) {
    for (int seed : {1, 2}) {
      const std::string tag = std::string(c.layout) + "_" + std::to_string(seed);
      jobs.push_back({c.layout, seed, Path("legacy_" + tag), Path("expected_" + tag), {}});
    }
  }
  WriteModels(jobs);
  auto block = std::make_unique<TRecordingSettings>();
  std::size_t j = 0;
  for (const LayoutCase& c : kLayouts) {
    for (int seed : {1, 2}) {
      SCOPED_TRACE(std::string(c.layout) + " seed " + std::to_string(seed));
      const Bytes legacy = test::ReadFile(jobs[j].legacyPath);
      ASSERT_EQ(legacy.size(), c.size);
      ASSERT_TRUE(c.convert(legacy, *block));
      EXPECT_EQ(FirstDifference(BlockBytes(*block), test::ReadFile(jobs[j].expectedPath)), "");
      ++j;
    }
  }
}

TEST_F(SettingsUpgrade, ConvertersRefuseAnyOtherLength) {
  auto block = std::make_unique<TRecordingSettings>();
  const Bytes zero(kRecordingSettingsSize, 0);
  for (const LayoutCase& c : kLayouts) {
    if (std::string(c.layout) == "35120") continue;  // in place, on a whole block
    for (std::size_t len : {std::size_t{0}, c.size - 1, c.size + 1}) {
      SCOPED_TRACE(std::string(c.layout) + " given " + std::to_string(len));
      const Bytes legacy(len, 0x41);
      std::memset(block.get(), 0x55, sizeof *block);
      EXPECT_FALSE(c.convert(legacy, *block));
      EXPECT_EQ(BlockBytes(*block), zero);
    }
  }
}

// ---- The start-up chain ---------------------------------------------------------------------

struct ChainCase {
  const char* name;
  // Legacy images written by the model: layout and file name in the data folder.
  std::vector<std::pair<const char*, const char*>> files;
  RecordingSettingsOrigin origin;
  const char* expectedFrom;  // which written image's expected block the result must equal
};

TEST_F(SettingsUpgrade, StartUpTakesTheNewestLayoutThatLoads) {
  const ChainCase cases[] = {
      {"123699", {{"123699", "Nagrywanie.K5P"}}, RecordingSettingsOrigin::From123699, "123699"},
      {"123435", {{"123435", "Nagrywanie.K5P"}}, RecordingSettingsOrigin::From123435, "123435"},
      {"47819", {{"47819", "Nagrywanie.K5P"}}, RecordingSettingsOrigin::From47819, "47819"},
      {"35120", {{"35120", "Nagrywanie.K5P"}}, RecordingSettingsOrigin::From35120, "35120"},
      {"37892", {{"37892", "Nagryw.K5P"}}, RecordingSettingsOrigin::From37892, "37892"},
      {"9700", {{"9700", "Nagryw.K5P"}}, RecordingSettingsOrigin::From9700, "9700"},
      {"newer file before the older name",
       {{"47819", "Nagrywanie.K5P"}, {"37892", "Nagryw.K5P"}},
       RecordingSettingsOrigin::From47819, "47819"},
      {"an unreadable current-name file falls through to the old name",
       {{"9700", "Nagrywanie.K5P"}, {"37892", "Nagryw.K5P"}},
       RecordingSettingsOrigin::From37892, "37892"},
  };
  // Every case gets a data folder of its own; all images are written in one run of the model.
  std::vector<std::unique_ptr<test::TempDir>> folders;
  std::vector<ModelJob> jobs;
  std::vector<std::string> wanted;
  for (const ChainCase& c : cases) {
    folders.push_back(std::make_unique<test::TempDir>());
    const std::size_t n = folders.size();
    for (const auto& [layout, file] : c.files) {
      const std::string expected = Path("expected_" + std::to_string(n) + "_" + layout);
      jobs.push_back({layout, 7, *folders.back() / file, expected, {}});
      if (std::string(layout) == c.expectedFrom) wanted.push_back(expected);
    }
  }
  WriteModels(jobs);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ChainCase& c = cases[i];
    const test::TempDir& data = *folders[i];
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    const Bytes before = test::ReadFile(data / c.files.front().second);

    EXPECT_EQ(LoadOrUpgradeRecordingSettings(data.path()), c.origin);
    EXPECT_TRUE(WasConverted(c.origin));
    EXPECT_EQ(FirstDifference(CurrentBlock(), test::ReadFile(wanted[i])), "");
    // The legacy file is only read: it keeps its old form until the next save writes the new.
    // A current-name file that loads in no layout is damaged: it is kept aside, unchanged.
    const std::string front = c.files.front().second;
    EXPECT_EQ(std::filesystem::exists(data / front) ? test::ReadFile(data / front)
                                                    : KeptAside(data.path(), front),
              before);
    EXPECT_FALSE(std::filesystem::exists(data / "_Store")) << "nothing saved through the store";
    EXPECT_EQ(boxes.shown.size(), c.origin == RecordingSettingsOrigin::From9700 ? 1u : 0u);
  }
}

TEST_F(SettingsUpgrade, CurrentFileIsLoadedAsItIs) {
  WriteModel("123699", 3, Path("legacy"), Path("expected"));
  Bytes current(kRecordingSettingsSize, 0);
  const Bytes legacy = test::ReadFile(Path("legacy"));
  std::memcpy(current.data(), legacy.data(), legacy.size());
  current.back() = 0x99;
  ASSERT_TRUE(SafeConfigSave(Path("Nagrywanie.K5P"), current.data(),
                             static_cast<std::int32_t>(current.size())));
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::Current);
  EXPECT_EQ(CurrentBlock(), current);
  EXPECT_TRUE(boxes.shown.empty());
}

// An older layout is known by its exact length. A file of any other length is a current file
// cut short (or worse): it is damaged, never read as the nearest older layout, and it is kept
// aside before anything can be saved over it.
TEST_F(SettingsUpgrade, FileOfNoLayoutsLengthIsDamagedAndKeptAside) {
  WriteModel("123699", 4, Path("legacy"), Path("expected"));
  const Bytes legacy = test::ReadFile(Path("legacy"));
  struct Case {
    const char* name;
    std::size_t size;
  } cases[] = {{"between the two newest lengths", 124000},
               {"a current file cut to half", kRecordingSettingsSize / 2},
               {"one byte over an older layout", kRecordingSettings47819Size + 1},
               {"one byte short of the oldest current-name layout",
                kRecordingSettings35120Size - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir data;
    Bytes file = legacy;
    file.resize(c.size, 0x33);
    test::WriteFile(data / "Nagrywanie.K5P", file.data(), file.size());
    boxes.shown.clear();
    EXPECT_EQ(LoadOrUpgradeRecordingSettings(data.path()), RecordingSettingsOrigin::Defaults);
    EXPECT_EQ(CurrentBlock(), Bytes(kRecordingSettingsSize, 0));
    EXPECT_FALSE(std::filesystem::exists(data / "Nagrywanie.K5P"));
    EXPECT_EQ(KeptAside(data.path(), "Nagrywanie.K5P"), file);
    EXPECT_NE(test::ReadText(data / "Files.log").find(" DamagedFileKeptAs " + data.path() +
                                                       "Nagrywanie.K5P.damaged-"),
              std::string::npos);
  }
}

TEST_F(SettingsUpgrade, CutFileWithACopyOfItsOlderLayoutIsRestoredFromTheCopy) {
  // An old version saved the 47,819-byte layout through the store; the file was cut since.
  WriteModel("47819", 9, Path("legacy"), Path("expected"));
  Bytes legacy = test::ReadFile(Path("legacy"));
  ASSERT_TRUE(SafeConfigSave(Path("Nagrywanie.K5P"), legacy.data(),
                             static_cast<std::int32_t>(legacy.size())));
  legacy.resize(40000);
  test::WriteFile(Path("Nagrywanie.K5P"), legacy.data(), legacy.size());
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From47819);
  EXPECT_EQ(FirstDifference(CurrentBlock(), test::ReadFile(Path("expected"))), "");
  EXPECT_EQ(test::ReadFile(Path("Nagrywanie.K5P")).size(), kRecordingSettings47819Size);
}

TEST_F(SettingsUpgrade, LegacyFileWithItsOwnStoreCopiesLoads) {
  // An old version saved it through the store: its copies have the old length.
  WriteModel("47819", 5, Path("legacy"), Path("expected"));
  const Bytes legacy = test::ReadFile(Path("legacy"));
  ASSERT_TRUE(SafeConfigSave(Path("Nagrywanie.K5P"), legacy.data(),
                             static_cast<std::int32_t>(legacy.size())));
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From47819);
  EXPECT_EQ(FirstDifference(CurrentBlock(), test::ReadFile(Path("expected"))), "");
}

TEST_F(SettingsUpgrade, OldestFileIsAnnouncedBeforeItsConversion) {
  WriteModel("9700", 6, Path("Nagryw.K5P"), Path("expected"));
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From9700);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const MessageBoxRequest& box = boxes.shown[0];
  EXPECT_EQ(box.text, "Konwersja starej konfiguracji na nową.");
  EXPECT_EQ(box.caption, "Informacja");
  EXPECT_EQ(box.flags, 64u);
  EXPECT_EQ(box.timeoutMs, 60000u);
  EXPECT_EQ(box.defaultResult, 1);
}

TEST_F(SettingsUpgrade, ShortOldestFileIsDamagedAndConvertedFromZeros) {
  WriteModel("9700", 8, Path("legacy"), Path("expected"));
  Bytes file = test::ReadFile(Path("legacy"));
  file.resize(5000);
  test::WriteFile(Path("Nagryw.K5P"), file.data(), file.size());
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From9700);
  EXPECT_EQ(boxes.shown.size(), 1u);
  // The defaults: what a 9,700-byte file of zeros gives, none of the damaged file's bytes.
  auto want = std::make_unique<TRecordingSettings>();
  ASSERT_TRUE(ConvertOldRecConfig(Bytes(kOldRecConfig9700Size, 0), *want));
  EXPECT_EQ(CurrentBlock(), BlockBytes(*want));
  EXPECT_EQ(KeptAside(dir.path(), "Nagryw.K5P"), file);
}

TEST_F(SettingsUpgrade, FreshInstallationGetsTheDefaultsWithoutAMessage) {
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::Defaults);
  EXPECT_FALSE(WasConverted(RecordingSettingsOrigin::Defaults));
  EXPECT_TRUE(boxes.shown.empty()) << "nothing was converted";
  EXPECT_EQ(CurrentBlock(), Bytes(kRecordingSettingsSize, 0));
  EXPECT_TRUE(DataFiles().empty());
}

TEST_F(SettingsUpgrade, LongOldFileThatLoadsInNoLayoutLeavesTheBlock) {
  const Bytes file(20000, 0x31);
  test::WriteFile(Path("Nagryw.K5P"), file.data(), file.size());
  EXPECT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::NotLoaded);
  EXPECT_TRUE(boxes.shown.empty());
  // The failed load of the missing current file left zeros; nothing converted over them.
  EXPECT_EQ(CurrentBlock(), Bytes(kRecordingSettingsSize, 0));
}

// ---- The named conversion cases ---------------------------------------------------------------

TEST_F(SettingsUpgrade, OneStreamOf47819BecomesBothStreams) {
  const int c = 5;
  const std::size_t k = c - 1;
  WriteModel("47819", 9, Path("Nagrywanie.K5P"), Path("expected"),
             {std::to_string(42288 + 2 * k) + ":H=5060"});
  const Bytes old = test::ReadFile(Path("Nagrywanie.K5P"));
  ASSERT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From47819);

  EXPECT_EQ(GetChannelVoipCtlPort1(c), 5060);
  EXPECT_EQ(GetChannelVoipCtlPort2(c), 5060);
  struct Address {
    const char* name;
    std::size_t oldOffset, width;
    bool (*ctl)(std::uint16_t, std::uint8_t*);
    bool (*audio)(std::uint16_t, std::uint8_t*);
  };
  const Address addresses[] = {
      {"MAC", 35376 + 6 * k, 6, ReadChannelVoipCtlMac, ReadChannelVoipAudioMac},
      {"IPv4", 36912 + 4 * k, 4, ReadChannelVoipCtlIp4, ReadChannelVoipAudioIp4},
      {"IPv6", 37936 + 16 * k, 16, ReadChannelVoipCtlIp6, ReadChannelVoipAudioIp6},
  };
  for (const Address& a : addresses) {
    SCOPED_TRACE(a.name);
    const Bytes want(old.begin() + static_cast<long>(a.oldOffset),
                     old.begin() + static_cast<long>(a.oldOffset + a.width));
    Bytes ctl(a.width), audio(a.width);
    ASSERT_TRUE(a.ctl(c, ctl.data()));
    ASSERT_TRUE(a.audio(c, audio.data()));
    EXPECT_EQ(ctl, want);
    EXPECT_EQ(audio, want);
  }
  EXPECT_EQ(GetChannelVoipCtlCheck(c), old[42032 + k]);
  EXPECT_EQ(GetChannelVoipAudioCheck(c), old[42032 + k]);
  EXPECT_EQ(GetChannelVoipCtlTransport(c), old[42800 + k]);
  EXPECT_EQ(GetChannelVoipAudioTransport(c), old[42800 + k]);
  // Nothing of the later layouts is invented.
  EXPECT_EQ(GetChannelVoipCtlVlan(c), 0);
  EXPECT_EQ(GetVoipModuleNetPort(1), 0);
  EXPECT_EQ(ReadModuleConfig(1).TotalChan, 0);
}

TEST_F(SettingsUpgrade, Channel200Of37892KeepsOnlyItsAddressing) {
  const std::size_t k = 200 - 129;
  WriteModel("37892", 10, Path("Nagryw.K5P"), Path("expected"),
             {std::to_string(8577 + k) + ":B=7", std::to_string(8705 + k) + ":B=3",
              std::to_string(8833 + 17 * k) + ":s16=22 555 01 99",
              std::to_string(17279 + 9 * k) + ":s8=ŁĄCZE",
              std::to_string(11009 + k) + ":B=12"});
  ASSERT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From37892);
  EXPECT_EQ(GetChannelType(200), "Virtual 200");
  EXPECT_EQ(GetChannelControlMode(200), 7);
  EXPECT_EQ(GetChannelPabxPairing(200), 3);
  EXPECT_EQ(GetChannelNumber(200), "22 555 01 99");
  EXPECT_EQ(GetChannelCtiLine(200), "ŁĄCZE");
  EXPECT_EQ(GetChannelK5Line(200), 12);
  EXPECT_EQ(GetChannelSilenceOff(200), 0);
  EXPECT_EQ(GetChannelTriggerLevel(200), 0);
  EXPECT_EQ(GetChannelHoldLevel(200), 0);
  EXPECT_EQ(GetChannelMinCallTime(200), 0);
  EXPECT_EQ(GetChannelDelayTime(200), 0);
  EXPECT_EQ(GetChannelIsdnVoipData(200), 0);
  EXPECT_EQ(GetChannelCompression(200), 0);
  EXPECT_EQ(GetChannelDynamicCompression(200), 0);
  EXPECT_EQ(GetChannelTransferTestTime(200), 0);
  EXPECT_EQ(GetChannelAnalogClip(200), 0);
  EXPECT_EQ(GetChannelDspFunctions(200), 0);
  EXPECT_EQ(GetModuleKind(5), ' ');
  EXPECT_EQ(GetModulePort(5), "");
}

TEST_F(SettingsUpgrade, ThreadPrioritiesOf37892) {
  WriteModel("37892", 11, Path("Nagryw.K5P"), Path("expected"),
             {"15362:B=2", "15363:B=3", "15364:B=4", "15365:B=5"});
  ASSERT_EQ(LoadOrUpgradeRecordingSettings(dir.path()), RecordingSettingsOrigin::From37892);
  EXPECT_EQ(GetMainThreadPriority(), 2);
  EXPECT_EQ(GetK6ThreadPriority(), 3);
  EXPECT_EQ(GetK5P7ThreadPriority(), 4);
  EXPECT_EQ(GetW8ThreadPriority(), 5);
}

TEST_F(SettingsUpgrade, AnyAutomaticExportOf9700BecomesMode1) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {7, 1}, {255, 1}};
  std::vector<std::unique_ptr<test::TempDir>> folders;
  std::vector<ModelJob> jobs;
  for (const auto& [old, mode] : cases) {
    folders.push_back(std::make_unique<test::TempDir>());
    jobs.push_back({"9700", 12, *folders.back() / "Nagryw.K5P", Path("expected"),
                    {"5389:B=" + std::to_string(old)}});
  }
  WriteModels(jobs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    ASSERT_EQ(LoadOrUpgradeRecordingSettings(folders[i]->path()),
              RecordingSettingsOrigin::From9700);
    EXPECT_EQ(GetAutoExportMode(), cases[i].second);
  }
}

// ---- Network users --------------------------------------------------------------------------

void SetUser(std::uint8_t u, const std::string& name) {
  SetNetUserName(u, name);
  SetNetUserPassword(u, "p" + name);
  const std::string range = "r-" + name;
  SetNetUserRange(u, range.data(), static_cast<std::uint16_t>(range.size()));
  SetNetUserVoice(u, 1);
}

void ClearNetUsers() {
  const Bytes zero(kNetUsersSize, 0);
  WriteNetUsers(zero.data());
}

const std::vector<std::string> kLegacyUsers = {
    "enabled=1",        "port=6001",         "name1=Żaneta",   "password1=hasło1",
    "range1=100-199",   "voice1=1",          "name16=Ostatni", "password16=x",
    "range16=*",        "voice16=0"};

TEST_F(SettingsUpgrade, LegacyNetUsersAreConvertedAtStartUp) {
  ClearNetUsers();
  SetUser(20, "dwudziesty");  // what a failed load might leave: the conversion replaces it
  WriteLegacyNetUsers(Path("Net.K5P"), kLegacyUsers);
  const auto before = DataFiles();

  EXPECT_EQ(LoadOrConvertNetUsers(dir.path()), NetUsersOrigin::Converted);
  EXPECT_EQ(GetNetServerEnabled(), 1);
  EXPECT_EQ(GetNetServerPort(), 6001);
  EXPECT_EQ(GetNetUserName(1), "Żaneta");
  EXPECT_EQ(GetNetUserPassword(1), "hasło1");
  EXPECT_EQ(GetNetUserRange(1), "100-199");
  EXPECT_EQ(GetNetUserVoice(1), 1);
  EXPECT_EQ(GetNetUserName(16), "Ostatni");
  EXPECT_EQ(GetNetUserRange(16), "*");
  for (std::uint8_t u = 17; u <= 32; ++u) {
    SCOPED_TRACE(int(u));
    EXPECT_EQ(GetNetUserName(u), "");
    EXPECT_EQ(GetNetUserPassword(u), "");
    EXPECT_EQ(GetNetUserRange(u), "");
    EXPECT_EQ(GetNetUserVoice(u), 0);
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Dokonano konwersji kont udostępnianej rejestracji na nowy format.");
  EXPECT_EQ(boxes.shown[0].caption, "Informacja");
  EXPECT_EQ(boxes.shown[0].flags, 64u);
  EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
  EXPECT_EQ(boxes.shown[0].defaultResult, 1);
  // Neither the old file nor a new one is written here.
  EXPECT_EQ(DataFiles(), before);
}

TEST_F(SettingsUpgrade, CurrentNetUsersFileWinsOverTheLegacyOne) {
  ClearNetUsers();
  SetUser(17, "siedemnasty");
  ASSERT_TRUE(SaveNetUsersFile(Path("NetUsers.K5P")));
  ClearNetUsers();
  WriteLegacyNetUsers(Path("Net.K5P"), kLegacyUsers);
  EXPECT_EQ(LoadOrConvertNetUsers(dir.path()), NetUsersOrigin::Current);
  EXPECT_EQ(GetNetUserName(17), "siedemnasty");
  EXPECT_EQ(GetNetUserName(1), "");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettingsUpgrade, NoNetUsersFileOfEitherFormShowsNothing) {
  ClearNetUsers();
  EXPECT_EQ(LoadOrConvertNetUsers(dir.path()), NetUsersOrigin::NotLoaded);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(GetNetUserName(1), "");
  EXPECT_EQ(GetNetServerPort(), 0);
}

TEST_F(SettingsUpgrade, ClientLegacyWriteKeepsUsers17To32) {
  ClearNetUsers();
  SetUser(1, "stary");
  SetUser(17, "siedemnasty");
  SetUser(32, "trzydziesty2");
  WriteLegacyNetUsers(Path("block"), kLegacyUsers);
  const Bytes block = test::ReadFile(Path("block"));

  ASSERT_TRUE(WriteNetUsersLegacyBlock(block.data(), block.size()));
  EXPECT_EQ(GetNetUserName(1), "Żaneta");
  EXPECT_EQ(GetNetServerPort(), 6001);
  EXPECT_EQ(GetNetUserName(17), "siedemnasty");
  EXPECT_EQ(GetNetUserRange(17), "r-siedemnasty");
  EXPECT_EQ(GetNetUserPassword(32), "ptrzydziesty2");
  EXPECT_EQ(GetNetUserVoice(32), 1);
}

TEST_F(SettingsUpgrade, ClientLegacyWriteOfAnotherLengthChangesNothing) {
  ClearNetUsers();
  SetUser(1, "stary");
  Bytes before(kNetUsersSize), after(kNetUsersSize);
  ReadNetUsers(before.data());
  for (std::size_t len : {std::size_t{0}, kNetUsersLegacySize - 1, kNetUsersLegacySize + 1}) {
    const Bytes block(len + 1, 0x42);
    EXPECT_FALSE(WriteNetUsersLegacyBlock(block.data(), len));
  }
  ReadNetUsers(after.data());
  EXPECT_EQ(after, before);
}

TEST_F(SettingsUpgrade, LegacyNetUsersRoundTrip) {
  // The model fills every byte it is not told about with 0x5A: those inside the 16 users travel
  // unchanged, the unused ones come back as zeros.
  ClearNetUsers();
  SetUser(20, "dwudziesty");
  WriteLegacyNetUsers(Path("block"), kLegacyUsers);
  const Bytes sent = test::ReadFile(Path("block"));
  ASSERT_TRUE(WriteNetUsersLegacyBlock(sent.data(), sent.size()));

  Bytes back(kNetUsersLegacySize, 0xCC);
  ReadNetUsersLegacyBlock(back.data());
  Bytes want = sent;
  std::fill(want.begin(), want.begin() + 3, 0);
  std::fill(want.begin() + 16966, want.end(), 0);
  EXPECT_EQ(FirstDifference(back, want), "");

  // And the record form of the same conversion, both ways.
  auto legacy = std::make_unique<TNetUsersLegacy>();
  std::memcpy(legacy.get(), sent.data(), sent.size());
  auto users = std::make_unique<TNetUsers>();
  NetUsersFromLegacy(*legacy, *users);
  auto again = std::make_unique<TNetUsersLegacy>();
  std::memset(again.get(), 0xCC, sizeof *again);
  NetUsersToLegacy(*users, *again);
  const auto* p = reinterpret_cast<const unsigned char*>(again.get());
  EXPECT_EQ(FirstDifference(Bytes(p, p + sizeof *again), want), "");
}

}  // namespace
}  // namespace orv
