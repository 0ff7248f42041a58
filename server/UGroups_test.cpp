// The group operations on the groups block: first-match and all-match rules, save times on the
// test clock, and whole operations against each other.
#include "server/UGroups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr char kKey[] = "0123456789ABCDEF";

// Empties the three tables (as a fresh process has them) and the save times.
void ClearGroupTables() {
  {
    std::lock_guard g(GroupsLock());
    TGroups& t = LockedGroups();
    std::memset(t.NumberGroups, 0, sizeof t.NumberGroups);
    std::memset(t.Accounts, 0, sizeof t.Accounts);
    std::memset(t.Rules, 0, sizeof t.Rules);
  }
  SetNumberGroupSaveTime(0);
  SetUserGroupSaveTime(0);
  SetRulesGroupSaveTime(0);
}

void PutAccount(int slot, const char* keyId) {
  TKontoD a{};
  ASSERT_TRUE(HexToKeyRecord(keyId, a.KeyNr));
  WriteAccount(static_cast<std::uint16_t>(slot), a);
}

class GroupsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearGroupTables(); }
  void TearDown() override { ClearGroupTables(); }
  test::ManualClock clock_;
  const TDateTime saveAt_ = clock_.Now() + 3.0 / (24 * 60);
};

TEST_F(GroupsTest, NumberGroupsFirstMatchForAddAndFindAllMatchForRemoveAndClear) {
  EXPECT_TRUE(AddToNumberGroup("sales", "123"));
  EXPECT_EQ(GetNumberGroupSaveTime(), saveAt_);
  SetNumberGroupSaveTime(0);
  EXPECT_FALSE(AddToNumberGroup("sales", "123")) << "a held number";
  EXPECT_EQ(GetNumberGroupSaveTime(), 0) << "nothing changed: no save";
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(AddToNumberGroup("sales", std::to_string(200 + i)));
  EXPECT_FALSE(AddToNumberGroup("sales", "999")) << "a ninth number";
  EXPECT_TRUE(AddToNumberGroup("other", "999")) << "a new name takes the first free entry";
  EXPECT_EQ(GetNumberGroupName(1), "other");
  EXPECT_EQ(FindNumberGroup("sales"), "123+201+202+203+204+205+206+207");
  EXPECT_EQ(FindNumberGroup("Sales"), "") << "names are compared exactly";

  // Two groups of one name (a NumerGrp.K5P written directly): finds and adds use the first,
  // removes and clears act on both.
  SetNumberGroupName(5, "dup");
  SetNumberGroupNumber(5, 0, "1");
  SetNumberGroupName(6, "dup");
  SetNumberGroupNumber(6, 0, "1");
  SetNumberGroupNumber(6, 1, "2");
  EXPECT_EQ(FindNumberGroup("dup"), "1");
  EXPECT_TRUE(AddToNumberGroup("dup", "3"));
  EXPECT_EQ(GetNumberGroupNumber(5, 1), "3");
  EXPECT_TRUE(RemoveFromNumberGroup("dup", "1"));
  EXPECT_EQ(GetNumberGroupName(5), "dup") << "3 is left";
  EXPECT_EQ(GetNumberGroupNumber(6, 0), "");
  EXPECT_TRUE(RemoveFromNumberGroup("dup", "3"));
  EXPECT_EQ(GetNumberGroupName(5), "") << "the last number frees its group";
  EXPECT_EQ(GetNumberGroupName(6), "dup");
  EXPECT_TRUE(ClearNumberGroup("dup"));
  EXPECT_EQ(GetNumberGroupName(6), "");
  EXPECT_EQ(GetNumberGroupNumber(6, 1), "");
  EXPECT_FALSE(ClearNumberGroup("dup"));
  EXPECT_FALSE(RemoveFromNumberGroup("nobody", "1"));
}

TEST_F(GroupsTest, AnEmptyNameFillsTheFirstFreeEntryWithoutNamingIt) {
  ASSERT_TRUE(AddToNumberGroup("a", "1"));
  EXPECT_TRUE(AddToNumberGroup("", "55"));
  EXPECT_EQ(GetNumberGroupName(1), "");
  EXPECT_EQ(GetNumberGroupNumber(1, 0), "55");
  EXPECT_FALSE(AddToNumberGroup(std::string(17, 'x'), "1")) << "a name that does not fit";
}

TEST_F(GroupsTest, CollectGroupMembersKeepsTheListAndAddsEachTextOnce) {
  PutAccount(0, kKey);
  ASSERT_TRUE(AddToNumberGroup("g1", "100"));
  ASSERT_TRUE(AddToNumberGroup("g2", "100"));
  ASSERT_TRUE(AddToNumberGroup("g2", "200"));
  ASSERT_TRUE(AddToUserGroup(kKey, "g1"));
  ASSERT_TRUE(AddToUserGroup(kKey, "200"));
  SetAccountGroup(1, 0, "free slot");  // no key: no account
  std::vector<std::string> list = {"x", "100"};
  EXPECT_EQ(CollectGroupMembers(list), 4) << "the whole list's count";
  EXPECT_EQ(list, (std::vector<std::string>{"x", "100", "200", "g1"}));
}

TEST_F(GroupsTest, UserGroupsByKeyId) {
  PutAccount(2, kKey);
  PutAccount(3, kKey);
  EXPECT_FALSE(AddToUserGroup("0123456789abcdef", "g")) << "key ids are compared exactly";
  EXPECT_FALSE(AddToUserGroup("0000000000000000", "g")) << "a free slot is no account";
  EXPECT_TRUE(AddToUserGroup(kKey, "a"));
  EXPECT_EQ(GetUserGroupSaveTime(), saveAt_);
  EXPECT_FALSE(AddToUserGroup(kKey, "a"));
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(AddToUserGroup(kKey, std::to_string(i)));
  EXPECT_FALSE(AddToUserGroup(kKey, "ninth"));
  EXPECT_EQ(FindUserGroup(kKey), "a+1+2+3+4+5+6+7");
  EXPECT_EQ(GetAccountGroup(3, 0), "") << "only the first account";
  SetAccountGroup(3, 4, "a");
  EXPECT_TRUE(RemoveFromUserGroup(kKey, "a"));
  EXPECT_EQ(GetAccountGroup(2, 0), "");
  EXPECT_EQ(GetAccountGroup(3, 4), "") << "every account with the key";
  EXPECT_TRUE(ClearUserGroup(kKey));
  EXPECT_EQ(FindUserGroup(kKey), "");
  EXPECT_FALSE(ClearUserGroup("FFFFFFFFFFFFFFFF"));
}

TEST_F(GroupsTest, RulesWriteReadListAndADeletedRuleKeepsItsBytes) {
  EXPECT_TRUE(WriteGroupRule({"r1", 5, true, false}));
  EXPECT_TRUE(WriteGroupRule({"r2", 6, false, true}));
  EXPECT_EQ(GetRulesGroupSaveTime(), saveAt_);
  EXPECT_TRUE(WriteGroupRule({"r1", 7, false, false})) << "the same text overwrites";
  TGroupRuleValue r;
  ASSERT_TRUE(ReadGroupRule("r1", r));
  EXPECT_EQ(r.Number, 7);
  EXPECT_FALSE(ReadGroupRule("R1", r));
  EXPECT_TRUE(DeleteGroupRule("r1"));
  const TGroupRule kept = ReadRule(0);
  EXPECT_EQ(kept.Name.Length(), 0);
  EXPECT_EQ(kept.Reserved, 7) << "the number byte stays";
  EXPECT_TRUE(WriteGroupRule({"a-very-long-rule-text", 1, true, true}));
  EXPECT_EQ(GetRuleName(0), "a-very-long-rule") << "reuses the first empty text, cut to 16";
  std::vector<std::string> list;
  EXPECT_EQ(ListGroupRules(list), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"a-very-long-rule", "r2"}));
  for (int i = 2; i < 256; ++i) ASSERT_TRUE(WriteGroupRule({"x" + std::to_string(i), 0, 0, 0}));
  EXPECT_FALSE(WriteGroupRule({"full", 0, 0, 0}));
  EXPECT_FALSE(DeleteGroupRule("none"));
}

// Two sessions adding different numbers to one group at once never take one position: every
// number lands, each once.
TEST(GroupsConcurrency, WholeOperationsNeverShareAPosition) {
  ClearGroupTables();
  constexpr int kThreads = 4, kEach = 2;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(ClearNumberGroup("g") || round == 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kEach; ++i) (void)AddToNumberGroup("g", std::to_string(t * 10 + i));
      });
    for (auto& th : threads) th.join();
    std::set<std::string> seen;
    for (int m = 0; m < 8; ++m) seen.insert(GetNumberGroupNumber(0, m));
    ASSERT_EQ(seen.size(), 8u) << "round " << round;
    ASSERT_EQ(GetNumberGroupName(1), "") << "one group only";
  }
  ClearGroupTables();
}

}  // namespace
}  // namespace orv
