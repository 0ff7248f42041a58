// The access-account table's operations and save time, and the layouts of the account record and
// of the CTI station entry, read back by an independent Python reader.
#include "server/UAccounts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "tests/support/EngineStepTrace.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

void ClearTable() {
  for (std::uint16_t n = 0; n < kAccountSlots; ++n) ClearAccount(n);
}

// An account whose key and login carry the number k (k 0 gives an all-zero key).
TKontoD Account(std::uint32_t k) {
  TKontoD a;
  std::memset(&a, 0, sizeof a);
  std::memcpy(a.KeyNr, &k, sizeof k);
  a.Login.Set("konto" + std::to_string(k));
  a.Enabled = 1;
  return a;
}

std::uint32_t KeyOf(int slot) {
  TKontoD a;
  GetAccount(a, slot);
  std::uint32_t k = 0;
  std::memcpy(&k, a.KeyNr, sizeof k);
  return k;
}

// An empty table and a clock of its own; the table is emptied again at the end.
class Accounts : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTable();
    SetUserGroupSaveTime(0);
  }
  void TearDown() override {
    ClearTable();
    SetUserGroupSaveTime(0);
  }
  void Fill() {
    for (int n = 0; n < kAccountSlots; ++n) SetAccount(Account(1000 + n), n);
    SetUserGroupSaveTime(0);
  }
  test::ManualClock clock_{EncodeDateTime(2024, 3, 4, 10, 0, 0)};
};

TEST_F(Accounts, AnEmptyTableCountsNoneAndASlotOutOfRangeReadsZeros) {
  EXPECT_EQ(CountAccounts(), 0);
  SetAccount(Account(5), 7);
  TKontoD out;
  std::memset(&out, 0xAA, sizeof out);
  GetAccount(out, 600);
  const TKontoD zero{};
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
  std::memset(&out, 0xAA, sizeof out);
  GetAccount(out, -1);
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
  SetAccount(Account(6), 512);
  EXPECT_EQ(CountAccounts(), 1) << "slot 512 is ignored";
}

TEST_F(Accounts, AddingToAFullTableChangesNothingAndSchedulesNoSave) {
  Fill();
  AddAccount(Account(9));
  EXPECT_EQ(CountAccounts(), kAccountSlots);
  for (int n = 0; n < kAccountSlots; ++n) ASSERT_EQ(KeyOf(n), 1000u + n) << n;
  EXPECT_EQ(GetUserGroupSaveTime(), 0);
}

TEST_F(Accounts, AnAllZeroKeyIsAFreeSlotThatTheNextAddTakes) {
  for (int n = 0; n < 5; ++n) AddAccount(Account(10 + n));
  SetAccount(Account(0), 2);  // a login, but no key
  EXPECT_EQ(CountAccounts(), 4);
  AddAccount(Account(99));
  EXPECT_EQ(KeyOf(2), 99u);
  EXPECT_EQ(CountAccounts(), 5);
}

TEST_F(Accounts, DeletingClosesTheGapAndClearsTheLastSlot) {
  Fill();
  DeleteAccount(511);
  EXPECT_EQ(KeyOf(511), 0u);
  EXPECT_EQ(KeyOf(510), 1510u);
  EXPECT_EQ(CountAccounts(), 511);

  Fill();
  DeleteAccount(0);
  for (int n = 0; n < 511; ++n) ASSERT_EQ(KeyOf(n), 1001u + n) << n;
  EXPECT_EQ(KeyOf(511), 0u);
  EXPECT_EQ(CountAccounts(), 511);

  Fill();
  DeleteAccount(600);
  EXPECT_EQ(CountAccounts(), kAccountSlots) << "out of range: nothing removed";
  EXPECT_NE(GetUserGroupSaveTime(), 0) << "but the save is scheduled";
}

TEST_F(Accounts, ChangesInABurstAreSavedOnceThreeMinutesAfterTheLast) {
  const TDateTime t0 = Now();
  SetAccount(Account(1), 0);
  EXPECT_DOUBLE_EQ(GetUserGroupSaveTime(), t0 + kAccountSaveDelay);
  clock_.Advance(2 * 60 * 1000);
  AddAccount(Account(2));
  const TDateTime due = GetUserGroupSaveTime();
  EXPECT_NEAR(due, t0 + 5.0 / (24 * 60), 1e-9);
  EXPECT_FALSE(SaveTimeDue(due, t0 + kAccountSaveDelay)) << "not at the first change's time";
  EXPECT_TRUE(SaveTimeDue(due, t0 + 5.0 / (24 * 60)));
}

// Key records read by the independent reader: the account's fields at their published offsets.
// The session's look-up: the first slot, within as many slots as are used, whose key id is the
// login's and that is enabled and remote; two records of one key id (different fillers) are the
// same key.
TEST_F(Accounts, TheLoginLookUpTakesTheFirstUsableSlotOfTheKeyWithinTheUsedCount) {
  auto remote = [](const std::string& keyId, const std::string& login, bool enabled = true) {
    TKontoD a{};
    EXPECT_TRUE(HexToKeyRecord(keyId, a.KeyNr));
    (void)a.Login.Set(login);
    a.Enabled = enabled;
    a.ParvoRemote = 1;
    return a;
  };
  const std::string key = "0123456789ABCDEF", other = "FEDCBA9876543210";
  TKontoD noRemote = remote(key, "lokalny");
  noRemote.ParvoRemote = 0;
  SetAccount(noRemote, 0);
  SetAccount(remote(key, "wylaczony", false), 1);
  SetAccount(remote(other, "inny"), 2);
  SetAccount(remote(key, "pierwszy"), 3);
  SetAccount(remote(key, "drugi"), 4);
  TKontoD found{};
  ASSERT_TRUE(FindRemoteLoginAccount(key, found));
  EXPECT_EQ(found.Login.Get(), "pierwszy");
  ASSERT_TRUE(FindRemoteLoginAccount(other, found));
  EXPECT_EQ(found.Login.Get(), "inny");
  EXPECT_FALSE(FindRemoteLoginAccount("1111111111111111", found));

  // A free slot in the middle shortens the used count: the last used slot is out of reach.
  ClearAccount(3);
  EXPECT_FALSE(FindRemoteLoginAccount(key, found)) << "slot 4 lies beyond the 4 used slots";
  SetAccount(remote(key, "trzeci"), 3);
  ASSERT_TRUE(FindRemoteLoginAccount(key, found));
  EXPECT_EQ(found.Login.Get(), "trzeci");
}

TEST(RecordLayouts, AnAccountReadsBackFieldByField) {
  TKontoD a;
  std::memset(&a, 0, sizeof a);
  for (int i = 0; i < 16; ++i) a.KeyNr[i] = static_cast<std::uint8_t>(0xA0 + i);
  a.Login.Set("Łukasz");
  a.Haslo.Set("hasło123");
  a.Enabled = 1;
  a.ParvoEnter = 2;
  a.ParvoMini = 3;
  a.ParvoRemote = 4;
  a.ParvoStop = 5;
  std::strcpy(a.AbMask, "[100..105],200");
  std::strcpy(a.KdMask, "*");
  const std::string lo = ToAnsi("Kraków");  // the record holds Windows-1250
  std::memcpy(a.LoMask, lo.data(), lo.size());
  a.ExtraMask1.Set("extra 1");
  a.ExtraMask2.Set("extra 2");
  std::uint8_t* flags = &a.AbEdit;  // AbEdit .. KParvo: 38 consecutive flags
  for (int i = 0; i < 38; ++i) flags[i] = static_cast<std::uint8_t>(10 + i);
  for (int g = 0; g < 8; ++g) a.Group[g].Set("grupa" + std::to_string(g));
  a.SqlUpd = 77;
  a.MyExt.Set("215");
  a.RecQuery = 78;
  a.AtrQuery = 79;
  for (int i = 0; i < 95; ++i) a.Rezerwa[i] = static_cast<std::uint8_t>(i);

  test::TempDir dir;
  test::WriteFile(dir / "konto.bin", &a, sizeof a);
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/record_layouts.py",
                                {"kontod", dir / "konto.bin"}, &out),
            0);
  std::map<std::string, std::string> f;
  for (const std::string& line : test::TraceLines(out)) {
    const auto eq = line.find('=');
    f[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(f["KeyNr"], "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
  EXPECT_EQ(f["Login"], "Łukasz");
  EXPECT_EQ(f["Haslo"], "hasło123");
  EXPECT_EQ(f["ParvoStop"], "5");
  EXPECT_EQ(f["AbMask"], "[100..105],200");
  EXPECT_EQ(f["KdMask"], "*");
  EXPECT_EQ(f["LoMask"], "Kraków");
  EXPECT_EQ(f["ExtraMask2"], "extra 2");
  EXPECT_EQ(f["AbEdit"], "10");
  EXPECT_EQ(f["EAbonent"], "14");
  EXPECT_EQ(f["KParvo"], "47");
  EXPECT_EQ(f["Group0"], "grupa0");
  EXPECT_EQ(f["Group7"], "grupa7");
  EXPECT_EQ(f["SqlUpd"], "77");
  EXPECT_EQ(f["MyExt"], "215");
  EXPECT_EQ(f["RecQuery"], "78");
  EXPECT_EQ(f["AtrQuery"], "79");
  EXPECT_EQ(f["Rezerwa"].substr(0, 8), "00010203");
}

TEST(RecordLayouts, ACtiStationReadsBackFieldByField) {
  static_assert(sizeof(TTapiStation) == 44);
  TTapiStation s;
  std::memset(&s, 0, sizeof s);
  s.Port.Set("P105");
  s.Type = 2;
  s.Number.Set("0048221234567");
  s.MessageMode = 1;
  s.Dir = 2;
  s.Lecturer = static_cast<std::uint32_t>(-2);  // a lookup runs
  s.OnTime = 45123.5;
  s.OnRing = 1;
  s.OnHook = 0;
  s.OnConn = 1;
  test::TempDir dir;
  test::WriteFile(dir / "station.bin", &s, sizeof s);
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/record_layouts.py",
                                {"tapistation", dir / "station.bin"}, &out),
            0);
  EXPECT_EQ(out,
            "port=P105\ntype=2\nnumber=0048221234567\nmessage=1\ndirection=2\ncontact=-2\n"
            "time=45123.5\nringing=1\nactive=0\nconnected=1\n");
}

// Clients and the operator adding and deleting accounts at once: no account is lost or doubled.
TEST(AccountsConcurrency, AddsAndDeletesNeitherLoseNorDoubleAnAccount) {
  ClearTable();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) AddAccount(Account(1 + t * 1000 + i));
    });
  threads.emplace_back([] {
    for (int i = 0; i < 200; ++i) (void)CountAccounts();
  });
  for (auto& th : threads) th.join();
  threads.clear();
  EXPECT_EQ(CountAccounts(), 400);
  std::set<std::uint32_t> keys;
  for (int n = 0; n < 400; ++n) keys.insert(KeyOf(n));
  EXPECT_EQ(keys.size(), 400u) << "every account once";
  EXPECT_EQ(keys.count(0), 0u);

  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 90; ++i) DeleteAccount(0);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(CountAccounts(), 40);
  std::set<std::uint32_t> left;
  for (int n = 0; n < 40; ++n) left.insert(KeyOf(n));
  EXPECT_EQ(left.size(), 40u) << "the shift never doubles an account";
  for (std::uint32_t k : left) EXPECT_TRUE(keys.count(k)) << k;
  ClearTable();
  SetUserGroupSaveTime(0);
}

}  // namespace
}  // namespace orv
