// The key reader on a 1-Wire bus: key queries as keys come and go on a stand-in of the kernel's
// folder, and the installer key ids of the reader memory from the data folder's file.
#include "core/UKeyReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/UKeyIdFile.h"
#include "core/UTypy.h"
#include "platform/DeviceIo.h"
#include "tests/support/OneWireBus.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr char kKeyA[] = "01A1B2C3D4E5F6B7";
constexpr char kKeyB[] = "0122334455667788";
// The id chip inside a DS9490 adapter: on the bus for good, never a key.
constexpr char kAdapterChip[] = "81000011223344C5";

class OneWireKeyReaderTest : public ::testing::Test {
 protected:
  OneWireKeyReaderTest() : savedFolder_(GetDataFolder()) {
    (void)LoadWorkFolderFrom(dir_.path());
    UseOneWireKeyReader(bus.Root());
    ResetLastKeyIdSeen();
  }
  ~OneWireKeyReaderTest() override {
    RegisterDevice(kKeyReaderDevice, nullptr);
    ResetLastKeyIdSeen();
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }
  static int Query(std::string* id = nullptr) {
    std::string keyId = kNoKeyId;
    const int r = ReadAuthKeyId(keyId, 0);
    if (id) *id = keyId;
    return r;
  }

  test::KeepCurrentFolder keep_;
  test::TempDir dir_;
  std::string savedFolder_;
  test::FakeOneWireBus bus;
};

TEST_F(OneWireKeyReaderTest, KeyQueriesFollowTheKeysOnTheBus) {
  // Each step changes the bus, then two queries in a row give these results.
  struct Step {
    const char* name;
    std::function<void(test::FakeOneWireBus&)> change;
    int first, second;
    const char* confirmed;  // the id of a confirmed key
  };
  const Step steps[] = {
      {"an empty bus reads as all ones", [](auto&) {}, kKeyAllOnes, kKeyAllOnes, nullptr},
      {"the adapter's own chip is no key", [](auto& b) { b.Touch(kAdapterChip); }, kKeyAllOnes,
       kKeyAllOnes, nullptr},
      {"a key touched: new, then confirmed", [](auto& b) { b.Touch(kKeyA); }, kKeyNew, kKeyConfirmed,
       kKeyA},
      {"the key still held", [](auto&) {}, kKeyConfirmed, kKeyConfirmed, kKeyA},
      {"a second key while the kernel still lists the first", [](auto& b) { b.Touch(kKeyB); }, kKeyNew,
       kKeyConfirmed, kKeyB},
      {"both gone", [](auto& b) { b.Remove(kKeyA); b.Remove(kKeyB); }, kKeyAllOnes, kKeyAllOnes,
       nullptr},
      {"the last key seen, touched again, is taken at once", [](auto& b) { b.Touch(kKeyB); },
       kKeyConfirmed, kKeyConfirmed, kKeyB},
      {"an id of all zeros", [](auto& b) { b.Remove(kKeyB); b.Touch("0000000000000000"); },
       kKeyAllZeros, kKeyAllZeros, nullptr},
      {"an id of all ones", [](auto& b) { b.Remove("0000000000000000"); b.Touch("FFFFFFFFFFFFFFFF"); },
       kKeyAllOnes, kKeyAllOnes, nullptr},
      {"the adapter pulled out", [](auto& b) { b.PullMaster(); }, kKeyReaderError, kKeyReaderError,
       nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(bus);
    std::string id;
    EXPECT_EQ(Query(&id), s.first);
    EXPECT_EQ(Query(&id), s.second);
    EXPECT_EQ(id, s.confirmed ? s.confirmed : kNoKeyId);
  }
  EXPECT_FALSE(KeyReaderPresent());
  bus.PlugMaster();
  EXPECT_TRUE(KeyReaderPresent());
}

TEST_F(OneWireKeyReaderTest, AKeyIdFileOfTheWrongSizeIsNoKey) {
  bus.Touch(kKeyA);
  test::WriteText(bus.Root() + test::FakeOneWireBus::FolderName(kKeyA) + "/id", "0123456");
  EXPECT_EQ(Query(), kKeyAllOnes);
}

TEST_F(OneWireKeyReaderTest, InstallerKeysComeFromTheDataFolderFile) {
  const std::string file = dir_ / kInstallerKeysFile;
  struct Case {
    const char* name;
    const char* list;  // nullptr: no file
    std::array<std::string, 4> ids;
  };
  const Case cases[] = {
      {"no file: no installer keys", nullptr, {}},
      {"an empty list", "", {}},
      {"nothing valid", "XYZ, 0123", {}},
      {"two ids, letter case as written",
       " 0123456789abcdef ,FEDCBA9876543210",
       {"0123456789ABCDEF", "FEDCBA9876543210", "0000000000000000", "0000000000000000"}},
      {"a bad entry keeps its slot empty",
       "bad,FEDCBA9876543210,,1111222233334444,5555666677778888",
       {"0000000000000000", "FEDCBA9876543210", "0000000000000000", "1111222233334444"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    if (c.list) {
      ASSERT_TRUE(WriteKeyIdList(file, kInstallerKeysName, c.list));
    }
    EXPECT_EQ(ReadInstallerKeyIds(), c.ids);
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OneWireKeyReaderTest, TheSwitchedOutputsAreRefused) {
  auto dev = OpenDevice(kKeyReaderDevice);
  ASSERT_NE(dev, nullptr);
  for (std::uint8_t request : {24, 25, 26, 27, 99}) {
    const std::uint8_t in[5] = {request, 0, 0, 0, 0};
    std::uint8_t out[8];
    std::size_t got = 1;
    EXPECT_FALSE(dev->Control(kDeviceControlCode, in, sizeof in, out, sizeof out, got)) << int(request);
    EXPECT_EQ(got, 0u);
  }
}

}  // namespace
}  // namespace orv
