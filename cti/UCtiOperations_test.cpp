#include "cti/UCtiOperations.h"

#include <gtest/gtest.h>

#include "tests/support/PluginKit.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class CtiOperationsTest : public ::testing::Test {
 protected:
  void Load() {
    test::InstallPlugin(ORV_TEST_CTI_PLUGIN, world_.Folder(), "TestCti.cti");
    ASSERT_EQ(LoadCtiPlugin(world_.Folder(), "TestCti"), kCtiEntryCount);
  }
  test::ScriptWorld world_;
};

TEST_F(CtiOperationsTest, EveryWrapperReturnsMinusOneWithoutAPlugin) {
  std::string text = "old";
  EXPECT_EQ(GetCtiExtensionState("101", text), -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(SetCtiExtensionState("101", 2, "x"), -1);
  EXPECT_EQ(GetCtiLineState("CO1", text), -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(CtiProcessOnce(), -1);
  EXPECT_EQ(GetCtiConnectionState("101", 1, text), -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(GetCtiDebug(text, 5), -1);
  EXPECT_EQ(text, "");
}

TEST_F(CtiOperationsTest, ExtensionAndLineTexts) {
  Load();
  test::TestCti cti(world_ / "TestCti.cti");
  // 44000.5: 2020-06-18 12:00:00.
  cti.Command("ext 101 ring=1 numb=500 ddi=77");
  cti.Command("ext 102 hook=1 ring=1 conn=1 numb=\xa3\xf3\x64\x9f ddi=- time=44000.5");
  cti.Command("ext 103 hook=1 conn=1 numb=- ddi=-");
  cti.Command("line CO1 conn=1 numb=600");
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"101", "  R   500 77 "},  // ringing only, no time
      {"102", "H R C Łódź  2020-06-18_12:00:00"},
      {"103", "H   C   "},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(GetCtiExtensionState(c.name, text), 0) << c.name;
    EXPECT_EQ(text, c.want) << c.name;
  }
  std::string text;
  EXPECT_EQ(GetCtiLineState("CO1", text), 0);
  EXPECT_EQ(text, "    C 600 ");
  EXPECT_EQ(GetCtiLineState("CO9", text), -2);  // the plug-in's own result passes through

  cti.Command("result setab 3");
  cti.Command("result process 7");
  EXPECT_EQ(SetCtiExtensionState("101", 4, "5551234"), 3);
  EXPECT_EQ(CtiProcessOnce(), 7);
  const std::string log = cti.Log();
  EXPECT_NE(log.find("CTIGetAbState 101 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CTISetAbState 101 5551234 4\n"), std::string::npos) << log;
}

TEST_F(CtiOperationsTest, ConnectionTextsTakeTheFirstPairPresent) {
  Load();
  test::TestCti cti(world_ / "TestCti.cti");
  struct Case {
    const char* name;
    const char* parties;
    const char* want;
  };
  const Case cases[] = {
      {"two extensions win over a trunk", "ext1=101:c ext2=102:c co1=CO1:c", "Ext101<->Ext102"},
      {"extension and trunk", "ext1=101:c co1=CO1:c co2=CO2:c", "Ext101<->ColCO1"},
      {"two trunks", "co1=CO1:c co2=CO2:c", "ColCO1<->ColCO2"},
      {"a name without a connection id is absent", "ext1=101:c ext2=102", ""},
      {"second extension and trunk only", "ext2=102:c co1=CO1:c", ""},
  };
  for (const Case& c : cases) {
    cti.Command(std::string("conn 3 N state=1 ") + c.parties);
    std::string text = "old";
    EXPECT_EQ(GetCtiConnectionState("N", 2, text), 0) << c.name;  // index 2 asks mode 3
    EXPECT_EQ(text, c.want) << c.name;
  }
  std::string text = "old";
  EXPECT_EQ(GetCtiConnectionState("N", 0, text), -3);  // no answer for mode 1
  EXPECT_EQ(text, "");
}

TEST_F(CtiOperationsTest, DebugTextAndPluginList) {
  Load();
  test::TestCti cti(world_ / "TestCti.cti");
  cti.Command("debug line \xb9");
  std::string buffer;
  EXPECT_EQ(GetCtiDebug(buffer, 12), 6);
  EXPECT_EQ(buffer, "line \xb9");
  EXPECT_NE(cti.Log().find("CTIGetDebug 12 16384\n"), std::string::npos);

  test::WriteText(world_ / "Other.CTI", "");
  test::WriteText(world_ / "notes.txt", "");
  test::WriteText(world_ / ".cti", "");
  std::vector<std::string> list = {"kept"};
  ListCtiPluginsIn(world_.Folder(), list);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "Other", "TestCti"}));
}

}  // namespace
}  // namespace orv
