#include "core/USettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::TempDir;

TEST(SettingsStore, StringSettersCutAtCapacity) {
  SetNumberGroupName(3, "Grupa numerów ponad szesnaście");
  EXPECT_EQ(GetNumberGroupName(3), "Grupa numerów po");
  SetSipTableName(255, "Nazwa identyfikacyjna długa");
  EXPECT_EQ(GetSipTableName(255), "Nazwa identyfikacyjn");  // capacity 20
}

TEST(SettingsStore, CharactersOutsideTheCodePageComeBackInTheirAnsiForm) {
  SetRuleName(7, "reguła→1");
  EXPECT_EQ(GetRuleName(7), "reguła?1");
}

TEST(SettingsStore, ClearingDynamicGroupsTouchesNothingElse) {
  SetDynGroupNumber(0, "123");
  SetDynGroupState(0, 1);
  SetDynGroupName(255, "G");
  SetNumberGroupNumber(1, 7, "600");
  SetAccountGroup(511, 7, "Sprzedaż");
  SetRuleName(255, "200");
  ClearDynGroups();
  EXPECT_EQ(GetDynGroupState(0), 0);
  EXPECT_EQ(GetDynGroupNumber(0), "");
  EXPECT_EQ(GetDynGroupName(255), "");
  EXPECT_EQ(GetNumberGroupNumber(1, 7), "600");
  EXPECT_EQ(GetAccountGroup(511, 7), "Sprzedaż");
  EXPECT_EQ(GetRuleName(255), "200");
}

TEST(SettingsStore, DynamicGroupCountersAndTheWrappingIndex) {
  SetDynGroupTtl(9, 1);
  DecDynGroupTtl(9);
  EXPECT_EQ(GetDynGroupTtl(9), 0);
  DecDynGroupTtl(9);
  EXPECT_EQ(GetDynGroupTtl(9), 255);
  SetDynGroupNextIndex(255);
  EXPECT_EQ(TakeDynGroupNextIndex(), 255);
  EXPECT_EQ(GetDynGroupNextIndex(), 0);
}

TEST(SettingsStore, AccountSlotsBeyondTheTableAreRefused) {
  TKontoD acc;
  std::memset(&acc, 0, sizeof acc);
  acc.KeyNr[0] = 0x11;
  acc.Login.Set("jan");
  WriteAccount(511, acc);
  EXPECT_EQ(GetAccountLogin(511), "jan");
  EXPECT_EQ(GetAccountKeyPtr(511)[0], 0x11);
  WriteAccount(512, acc);  // ignored, no write outside the table
  const TKontoD none = ReadAccount(512);
  EXPECT_EQ(none.Login.len, 0);
  EXPECT_EQ(GetAccountLogin(600), "");
  EXPECT_EQ(GetAccountGroup(0, 8), "");
  ClearAccount(511);
  EXPECT_EQ(GetAccountLogin(511), "");
}

TEST(SettingsStore, GroupFilesRoundTripWithTheirExactSizes) {
  TempDir dir;
  SetNumberGroupNumber(200, 0, "48221234567");
  SetAccountGroup(300, 2, "Serwis");
  TGroupRule rule{};
  rule.Name.Set("5*");
  rule.Incoming = 1;
  WriteRule(17, rule);
  ASSERT_TRUE(SaveNumberGroups(dir.path()));
  ASSERT_TRUE(SaveAccounts(dir.path()));
  ASSERT_TRUE(SaveRules(dir.path()));
  EXPECT_EQ(std::filesystem::file_size(dir / "NumerGrp.K5P"), 39168u);
  EXPECT_EQ(std::filesystem::file_size(dir / "UserGrp.K5P"), 2012672u);
  EXPECT_EQ(std::filesystem::file_size(dir / "RulesGrp.K5P"), 5120u);
  SetNumberGroupNumber(200, 0, "");
  SetAccountGroup(300, 2, "");
  WriteRule(17, TGroupRule{});
  ASSERT_TRUE(LoadNumberGroups(dir.path()));
  ASSERT_TRUE(LoadAccounts(dir.path()));
  ASSERT_TRUE(LoadRules(dir.path()));
  EXPECT_EQ(GetNumberGroupNumber(200, 0), "48221234567");
  EXPECT_EQ(GetAccountGroup(300, 2), "Serwis");
  EXPECT_EQ(GetRuleName(17), "5*");
  EXPECT_EQ(GetRuleIncoming(17), 1);
  EXPECT_EQ(GetRuleOutgoing(17), 0);
}

TEST(SettingsStore, SipTableOptionSurvivesTheFileAndClientCopiesCarryIdAndSize) {
  TempDir dir;
  const std::string file = dir / "SipTab.K5P";
  SetSipTableOptions(kSipTableOnlyListed);
  SetSipTableNumber(0, "sip:100");
  SetSipTableExtension(0, "100");
  ASSERT_TRUE(SaveSipTable(file));
  EXPECT_EQ(std::filesystem::file_size(file), 14344u);
  SetSipTableOptions(0);
  ASSERT_TRUE(LoadSipTable(file));
  EXPECT_EQ(GetSipTableOptions() & kSipTableOnlyListed, kSipTableOnlyListed);
  EXPECT_EQ(GetSipTableNumber(0), "sip:100");
  const TSipTable copy = ReadSipTableForClient();
  const auto* raw = reinterpret_cast<const unsigned char*>(&copy);
  EXPECT_EQ(raw[0], 26);
  EXPECT_EQ(raw[1] | raw[2] << 8 | raw[3] << 16 | raw[4] << 24, 14344);
  EXPECT_EQ(raw[5] & 1, 1);
  EXPECT_EQ(raw[8], 7);  // length of row 0's number
}

TEST(SettingsStore, LocksExistOutsideTheirCreatedSpan) {
  // They have static storage: taking one before creation or after freeing is harmless.
  FreeSyncSections();
  EXPECT_FALSE(SyncSectionsCreated());
  { std::lock_guard l(GroupsLock()); }
  CreateSyncSections();
  EXPECT_TRUE(SyncSectionsCreated());
  EXPECT_NE(&SyncLock(SyncSection::RecordingSettings), &SyncLock(SyncSection::SipTable));
}

// A reader never sees a torn string while a writer alternates two values.
TEST(SettingsStoreConcurrency, ReadersSeeWholeStrings) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) SetSipTableName(5, i % 2 ? "aaaaaaaaaaaaaaaaaaaa" : "bb");
    stop = true;
  });
  std::thread reader([&] {
    while (!stop) {
      const std::string s = GetSipTableName(5);
      ASSERT_TRUE(s.empty() || s == "aaaaaaaaaaaaaaaaaaaa" || s == "bb") << s;
      (void)GetDynGroupState(5);
    }
  });
  std::thread dyn([&] {
    while (!stop) SetDynGroupState(5, 2);
  });
  writer.join();
  reader.join();
  dyn.join();
}

}  // namespace
}  // namespace orv
