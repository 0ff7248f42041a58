#include "core/UNetUsers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/SettingsWriter.h"
#include "core/USafeConfig.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using namespace settings_test;
using Bytes = std::vector<unsigned char>;

Bytes NetUsersBytes() {
  Bytes b(kNetUsersSize);
  ReadNetUsers(b.data());
  return b;
}
Bytes BillingBytes() {
  Bytes b(kBillingSettingsSize);
  ReadBillingSettings(b.data());
  return b;
}
Bytes ProfilesBytes() {
  Bytes b(kProfilesSize);
  ReadProfiles(b.data());
  return b;
}

void FillAll(unsigned char byte) {
  WriteNetUsers(Bytes(kNetUsersSize, byte).data());
  WriteBillingSettings(Bytes(kBillingSettingsSize, byte).data());
  WriteProfiles(Bytes(kProfilesSize, byte).data());
}

// The records are one per process: every test starts from zeroed records.
class SettingsRecords : public ::testing::Test {
 protected:
  void SetUp() override { FillAll(0); }
};

std::string PE(const char* name, int p, int e) {
  return Idx(name, p) + "[" + std::to_string(e) + "]";
}

TEST_F(SettingsRecords, NetUsersFromIndependentWriterReadBack) {
  FieldList l;
  l.Num("NetServerEnabled", 256, [] { return GetNetServerEnabled(); });
  l.Num("NetServerPort", 65536, [] { return GetNetServerPort(); });
  for (int u : {1, 32}) {
    l.Text(Idx("NetUserName", u), [u] { return GetNetUserName(u); });
    l.Text(Idx("NetUserPassword", u), [u] { return GetNetUserPassword(u); });
    l.Text(Idx("NetUserRange", u), [u] { return GetNetUserRange(u); });
    l.Num(Idx("NetUserVoice", u), 256, [u] { return GetNetUserVoice(u); });
  }
  test::TempDir dir;
  WriteWithPython("netusers", dir / kNetUsersFile, l.fields());
  ASSERT_TRUE(LoadNetUsersFile(dir / kNetUsersFile));
  for (const auto& f : l.fields()) EXPECT_EQ(f.read(), f.value) << f.name;
}

TEST_F(SettingsRecords, BillingSettingsFromIndependentWriterReadBack) {
  FieldList l;
  for (int n : {1, 5, 8}) {
    l.Num(Idx("RecorderProfile", n), 9, [n] { return GetRecorderProfile(n); });
    l.Text(Idx("RecorderLocation", n), [n] { return GetRecorderLocation(n); });
  }
  test::TempDir dir;
  WriteWithPython("billing", dir / kBillingSettingsFile, l.fields());
  ASSERT_TRUE(LoadBillingSettings(dir / kBillingSettingsFile));
  for (const auto& f : l.fields()) EXPECT_EQ(f.read(), f.value) << f.name;
}

TEST_F(SettingsRecords, ProfilesFromIndependentWriterReadBack) {
  FieldList l;
#define PTXT(F, shortText) \
  l.Text(PE(#F, p, e), [p, e] { return Get##F(p, e); }, shortText)
#define PNUM(F) l.Num(PE(#F, p, e), 256, [p, e] { return Get##F(p, e); })
  for (const auto& pe : {std::pair{0, 0}, std::pair{3, 7}, std::pair{8, 15}}) {
    // Plain names rather than a structured binding, which clang 14 cannot capture.
    const int p = pe.first, e = pe.second;
    PTXT(ProfilePlanName, false);
    PTXT(ProfilePrefixTable, false);
    PTXT(ProfileTariffTable, false);
    PTXT(ProfileHolidayTable, false);
    PTXT(ProfileClipTable, false);
    PTXT(ProfileLocalPrefix, true);
    PNUM(ProfileCutLocalPrefix);
    PTXT(ProfileLocalInsertDigits, true);
    PTXT(ProfileOtherInsertDigits, true);
    l.Date(PE("ProfilePlanChangeDate1", p, e), [p, e] { return GetProfilePlanChangeDate1(p, e); });
    PNUM(ProfileNextPlan1);
    l.Date(PE("ProfilePlanChangeDate2", p, e), [p, e] { return GetProfilePlanChangeDate2(p, e); });
    PNUM(ProfileNextPlan2);
    PTXT(ProfileClipInsertDigits, true);
    for (int k : {1, 8}) {
      const std::string at = "[" + std::to_string(k) + "]";
      l.Text(PE("ProfilePrefixCorrectionFrom", p, e) + at,
             [p, e, k] { return GetProfilePrefixCorrectionFrom(p, e, k); });
      l.Text(PE("ProfilePrefixCorrectionTo", p, e) + at,
             [p, e, k] { return GetProfilePrefixCorrectionTo(p, e, k); });
    }
    PTXT(ProfileOperatorName, false);
    PNUM(ProfileOperatorPlan);
    PNUM(ProfileOperatorBillingMode);
    PTXT(ProfileOutgoingPrefix, true);
    PNUM(ProfileCutOutgoingPrefix);
    PTXT(ProfileOperatorPrefix, false);
    PNUM(ProfileCutOperatorPrefix);
    l.Num(Idx("ProfileTransferCallMode", p), 256, [p] { return GetProfileTransferCallMode(p); });
    l.Num(Idx("ProfileLocalCallMode", p), 256, [p] { return GetProfileLocalCallMode(p); });
  }
#undef PTXT
#undef PNUM
  test::TempDir dir;
  WriteWithPython("profiles", dir / kProfilesFile, l.fields());
  ASSERT_TRUE(LoadProfiles(dir / kProfilesFile));
  for (const auto& f : l.fields()) EXPECT_EQ(f.read(), f.value) << f.name;
}

// Random records, including the reserved bytes and the legacy operator fields, through a load and
// a save.
TEST_F(SettingsRecords, RandomRecordsRoundTripByteForByte) {
  struct Record {
    const char* file;
    std::size_t size;
    std::function<bool(const std::string&)> load, save;
    std::function<Bytes()> read;
  };
  const std::vector<Record> records = {
      {kNetUsersFile, kNetUsersSize, LoadNetUsersFile, SaveNetUsersFile, NetUsersBytes},
      {kBillingSettingsFile, kBillingSettingsSize, LoadBillingSettings, SaveBillingSettings,
       BillingBytes},
      {kProfilesFile, kProfilesSize, LoadProfiles, SaveProfiles, ProfilesBytes},
  };
  std::mt19937 rng(1130);
  for (const auto& r : records) {
    test::TempDir dir;
    Bytes random(r.size);
    for (auto& b : random) b = static_cast<unsigned char>(rng());
    test::WriteFile(dir / "in.K5P", random.data(), random.size());
    ASSERT_TRUE(r.load(dir / "in.K5P")) << r.file;
    EXPECT_EQ(r.read(), random) << r.file;
    ASSERT_TRUE(r.save(dir / r.file)) << r.file;
    EXPECT_EQ(test::ReadFile(dir / r.file), random) << r.file;
    FillAll(0);
    ASSERT_TRUE(r.load(dir / r.file)) << r.file;
    EXPECT_EQ(r.read(), random) << r.file;
  }
}

TEST_F(SettingsRecords, RangeIsCutTo1023CharactersAndEndedByZero) {
  std::string longRange;
  while (longRange.size() < 1500) longRange += "[100..105],";
  longRange.resize(1500);
  SetNetUserRange(1, longRange.data(), static_cast<std::uint16_t>(longRange.size()));
  EXPECT_EQ(GetNetUserRange(1), longRange.substr(0, 1023));
  Bytes b = NetUsersBytes();
  EXPECT_EQ(b[8 + 34 + 1023], 0);

  SetNetUserRange(1, "*", 1);
  EXPECT_EQ(GetNetUserRange(1), "*");
  SetNetUserRange(1, nullptr, 40);
  EXPECT_EQ(GetNetUserRange(1), "");
  SetNetUserRange(2, "200", 0);
  EXPECT_EQ(GetNetUserRange(2), "");
  b = NetUsersBytes();
  EXPECT_EQ(b[8 + 1060 + 34], 0);

  // A record from outside whose range has no zero byte reads no further than the field.
  WriteNetUsers(Bytes(kNetUsersSize, 'Z').data());
  EXPECT_EQ(GetNetUserRange(32), std::string(1025, 'Z'));
}

TEST_F(SettingsRecords, TextsAreCutToTheirCapacity) {
  SetNetUserName(1, "abcdefghijklmnopqrst");
  EXPECT_EQ(GetNetUserName(1), "abcdefghijklmnop");
  SetNetUserPassword(32, "żółćżółćżółćżółćżółć");
  EXPECT_EQ(GetNetUserPassword(32), "żółćżółćżółćżółć");
  SetRecorderLocation(8, "Warszawa-123");
  EXPECT_EQ(GetRecorderLocation(8), "Warszawa");
  SetProfileLocalPrefix(0, 0, "123456789");
  EXPECT_EQ(GetProfileLocalPrefix(0, 0), "123456");
  SetProfileOperatorName(8, 15, std::string(70, 'o'));
  EXPECT_EQ(GetProfileOperatorName(8, 15), std::string(64, 'o'));
}

TEST_F(SettingsRecords, PrefixCorrectionsLieBeforeTheOperatorName) {
  SetProfilePrefixCorrectionFrom(0, 0, 1, "0048");
  SetProfilePrefixCorrectionTo(0, 0, 1, "0");
  SetProfilePrefixCorrectionTo(0, 0, 8, std::string(16, 'k'));
  const Bytes b = ProfilesBytes();
  EXPECT_EQ(b[372], 4);
  EXPECT_EQ(b[373], '0');
  EXPECT_EQ(b[508], 1);
  EXPECT_EQ(b[627], 16);
  EXPECT_EQ(b[643], 'k');
  EXPECT_EQ(b[644], 0);  // the operator name's length byte
}

TEST_F(SettingsRecords, DatesRoundTrip) {
  const TDateTime d = EncodeDateTime(2026, 12, 17, 4, 5, 6);
  SetProfilePlanChangeDate2(5, 9, d);
  EXPECT_EQ(GetProfilePlanChangeDate2(5, 9), d);
  EXPECT_EQ(GetProfilePlanChangeDate1(5, 9), 0.0);
  const Bytes b = ProfilesBytes();
  double stored;
  std::memcpy(&stored, &b[11922 * 5 + 745 * 9 + 356], sizeof stored);
  EXPECT_EQ(stored, d);
}

TEST_F(SettingsRecords, IndexOutOfRangeIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<std::string()> get;
  };
  const std::vector<Case> cases = {
      {"user 0", [] { SetNetUserName(0, "x"); }, [] { return GetNetUserName(0); }},
      {"user 33", [] { SetNetUserPassword(33, "x"); }, [] { return GetNetUserPassword(33); }},
      {"user 33 range", [] { SetNetUserRange(33, "*", 1); }, [] { return GetNetUserRange(33); }},
      {"user 255 voice", [] { SetNetUserVoice(255, 1); },
       [] { return std::to_string(GetNetUserVoice(255)); }},
      {"slot 0", [] { SetRecorderProfile(0, 1); },
       [] { return std::to_string(GetRecorderProfile(0)); }},
      {"slot 9", [] { SetRecorderLocation(9, "x"); }, [] { return GetRecorderLocation(9); }},
      {"profile 9", [] { SetProfilePlanName(9, 0, "x"); }, [] { return GetProfilePlanName(9, 0); }},
      {"entry 16", [] { SetProfileNextPlan1(0, 16, 1); },
       [] { return std::to_string(GetProfileNextPlan1(0, 16)); }},
      {"entry 16 date", [] { SetProfilePlanChangeDate1(8, 16, 1.0); },
       [] { return std::to_string(static_cast<int>(GetProfilePlanChangeDate1(8, 16))); }},
      {"correction 0", [] { SetProfilePrefixCorrectionFrom(0, 0, 0, "x"); },
       [] { return GetProfilePrefixCorrectionFrom(0, 0, 0); }},
      {"correction 9", [] { SetProfilePrefixCorrectionTo(8, 15, 9, "x"); },
       [] { return GetProfilePrefixCorrectionTo(8, 15, 9); }},
      {"profile 9 call mode", [] { SetProfileTransferCallMode(9, 1); },
       [] { return std::to_string(GetProfileTransferCallMode(9)); }},
      {"profile 255 local mode", [] { SetProfileLocalCallMode(255, 1); },
       [] { return std::to_string(GetProfileLocalCallMode(255)); }},
  };
  for (const auto& c : cases) {
    FillAll(0x41);
    const Bytes n = NetUsersBytes(), s = BillingBytes(), p = ProfilesBytes();
    c.set();
    EXPECT_EQ(NetUsersBytes(), n) << c.name;
    EXPECT_EQ(BillingBytes(), s) << c.name;
    EXPECT_EQ(ProfilesBytes(), p) << c.name;
    const std::string got = c.get();
    EXPECT_TRUE(got.empty() || got == "0") << c.name << ": " << got;
  }
}

TEST_F(SettingsRecords, MissingProfileSlotsFileLeavesEverySlotOff) {
  FillAll(0x41);
  test::TempDir dir;
  EXPECT_FALSE(LoadBillingSettings(dir / kBillingSettingsFile));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(GetRecorderProfile(n), 0) << n;
    EXPECT_EQ(GetRecorderLocation(n), "") << n;
  }
}

TEST_F(SettingsRecords, NetUsersFileAndItsCopiesAreOwnerOnly) {
  SetNetUserName(1, "biuro");
  SetNetUserPassword(1, "tajne");
  test::TempDir dir;
  const std::string path = dir / kNetUsersFile;
  ASSERT_TRUE(SaveNetUsersFile(path));
  std::vector<std::string> files = ListStoreBackups(path);
  ASSERT_FALSE(files.empty());
  files.push_back(path);
  for (const auto& f : files) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
}

// Readers on other threads while a writer changes a user's range and name and a plan's date: each
// value read is one of those written, never a mix.
TEST(SettingsRecordsConcurrency, ReadersNeverSeeATornValue) {
  const std::string longRange(1000, '1');
  const std::string shortRange(10, '2');
  const TDateTime d1 = 46000.25, d2 = 1.0 / 3.0;
  FillAll(0);
  SetNetUserRange(7, longRange.data(), static_cast<std::uint16_t>(longRange.size()));
  SetNetUserName(7, "aaaaaaaaaaaaaaaa");
  SetProfilePlanChangeDate1(4, 4, d1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> reads{0};  // the writer goes on until the readers really ran beside it
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      Bytes copy(kNetUsersSize);
      while (!stop.load()) {
        const std::string range = GetNetUserRange(7);
        if (range != longRange && range != shortRange) ++bad;
        const std::string name = GetNetUserName(7);
        if (name != "aaaaaaaaaaaaaaaa" && name != "bbbbbbbb") ++bad;
        const TDateTime d = GetProfilePlanChangeDate1(4, 4);
        if (d != d1 && d != d2) ++bad;
        (void)GetRecorderProfile(3);
        ReadNetUsers(copy.data());
        ++reads;
      }
    });
  }
  for (int i = 0; i < 2000 || reads.load() < 300; ++i) {
    const std::string& range = i % 2 ? shortRange : longRange;
    SetNetUserRange(7, range.data(), static_cast<std::uint16_t>(range.size()));
    SetNetUserName(7, i % 2 ? "bbbbbbbb" : "aaaaaaaaaaaaaaaa");
    SetProfilePlanChangeDate1(4, 4, i % 2 ? d2 : d1);
    SetRecorderProfile(3, static_cast<std::uint8_t>(i % 9));
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace orv
