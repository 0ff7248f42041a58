// The billing profiles of the older versions (K5T.K5C, K5T.PF1 .. K5T.PF8) against an independent
// model of their layout, and their conversion at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/UNetUsers.h"
#include "core/USettingsUpgrade.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<unsigned char>;

struct OldProfile {
  int seed;
  std::string oldPath;
  std::string expectedPath;
  std::vector<std::string> patches;
};

// Every image and its expected profile in one run of the interpreter.
void WriteOldProfiles(const std::vector<OldProfile>& jobs) {
  std::vector<std::string> args;
  for (const OldProfile& j : jobs) {
    if (!args.empty()) args.push_back("--");
    args.insert(args.end(), {std::to_string(j.seed), j.oldPath, j.expectedPath});
    args.insert(args.end(), j.patches.begin(), j.patches.end());
  }
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/old_billing_profiles.py", args,
                                &out),
            0)
      << out;
}

std::string FirstDifference(const unsigned char* got, const Bytes& want) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i])
      return "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
             std::to_string(want[i]);
  return {};
}

Bytes AllProfiles() {
  Bytes b(kProfilesSize);
  ReadProfiles(b.data());
  return b;
}

void FillProfiles(unsigned char v) {
  const Bytes b(kProfilesSize, v);
  WriteProfiles(b.data());
}

class OldBillingProfiles : public ::testing::Test {
 protected:
  void TearDown() override { FillProfiles(0); }
  std::string Path(const std::string& name) const { return dir / name; }

  test::TempDir dir;
  test::RecordedMessageBoxes boxes;
};

TEST_F(OldBillingProfiles, FileNames) {
  EXPECT_EQ(OldBillingProfileFile(0), "K5T.K5C");
  EXPECT_EQ(OldBillingProfileFile(1), "K5T.PF1");
  EXPECT_EQ(OldBillingProfileFile(8), "K5T.PF8");
  EXPECT_EQ(OldBillingProfileFile(9), "");
  EXPECT_EQ(OldBillingProfileFile(-1), "");
}

// Random images (texts with lengths up to a little past their capacity) converted into the first,
// a middle and the last profile; the other profiles keep their bytes.
TEST_F(OldBillingProfiles, EveryFieldGoesWhereTheModelSays) {
  const int profiles[] = {0, 4, 8};
  std::vector<OldProfile> jobs;
  for (int p : profiles)
    jobs.push_back({100 + p, Path("old" + std::to_string(p)), Path("want" + std::to_string(p)), {}});
  WriteOldProfiles(jobs);
  for (int p : profiles) {
    SCOPED_TRACE("profile " + std::to_string(p));
    const Bytes old = test::ReadFile(Path("old" + std::to_string(p)));
    const Bytes want = test::ReadFile(Path("want" + std::to_string(p)));
    ASSERT_EQ(old.size(), kOldBillingProfileSize);
    ASSERT_EQ(want.size(), sizeof(TBillingProfile));
    auto all = std::make_unique<TProfiles>();
    std::memset(all.get(), 0x33, sizeof *all);
    std::memset(&all->Profile[p], 0, sizeof(TBillingProfile));
    ASSERT_TRUE(ConvertOldBillingProfile(old, p, *all));
    EXPECT_EQ(FirstDifference(reinterpret_cast<const unsigned char*>(&all->Profile[p]), want), "");
    for (int q = 0; q < kBillingProfileCount; ++q) {
      if (q == p) continue;
      const Bytes untouched(sizeof(TBillingProfile), 0x33);
      EXPECT_EQ(FirstDifference(reinterpret_cast<const unsigned char*>(&all->Profile[q]), untouched),
                "")
          << "profile " << q;
    }
  }
}

TEST_F(OldBillingProfiles, WrongLengthOrProfileChangesNothing) {
  auto all = std::make_unique<TProfiles>();
  std::memset(all.get(), 0x44, sizeof *all);
  const Bytes before(reinterpret_cast<unsigned char*>(all.get()),
                     reinterpret_cast<unsigned char*>(all.get()) + sizeof *all);
  const Bytes image(kOldBillingProfileSize, 1);
  const Bytes shorter(kOldBillingProfileSize - 1, 1);
  const Bytes longer(kOldBillingProfileSize + 1, 1);
  EXPECT_FALSE(ConvertOldBillingProfile(shorter, 0, *all));
  EXPECT_FALSE(ConvertOldBillingProfile(longer, 0, *all));
  EXPECT_FALSE(ConvertOldBillingProfile(image, -1, *all));
  EXPECT_FALSE(ConvertOldBillingProfile(image, 9, *all));
  EXPECT_EQ(FirstDifference(reinterpret_cast<const unsigned char*>(all.get()), before), "");
}

// Without Rozlicz.K5P the start-up takes the old files that are there, zeros for the others (and
// for a file of the wrong length), saves Rozlicz.K5P and says so once.
TEST_F(OldBillingProfiles, StartUpConvertsTheOldFiles) {
  FillProfiles(0);
  test::TempDir expected;  // apart, so the data folder holds only the data files
  WriteOldProfiles({
      {1, Path("K5T.K5C"), expected / "0", {"0:s64=Plan domyślny", "5840:s64=Operator zero"}},
      {2, Path("K5T.PF3"), expected / "3", {"365:s64=Plan B trzeci", "7458:s6=0048", "7457:B=1"}},
      {3, Path("K5T.PF8"), expected / "8", {"5941:s64=Ósmy operator", "6034:s6=10xx"}},
  });
  const Bytes shortFile(kOldBillingProfileSize - 1, 0x77);
  test::WriteFile(Path("K5T.PF5"), shortFile.data(), shortFile.size());
  const char* oldFiles[] = {"K5T.K5C", "K5T.PF3", "K5T.PF5", "K5T.PF8"};
  std::vector<Bytes> before;
  for (const char* f : oldFiles) before.push_back(test::ReadFile(Path(f)));

  EXPECT_EQ(LoadOrConvertProfiles(dir.path()), ProfilesOrigin::Converted);

  const Bytes got = AllProfiles();
  const std::size_t P = sizeof(TBillingProfile);
  for (int p : {0, 3, 8})
    EXPECT_EQ(FirstDifference(got.data() + p * P, test::ReadFile(expected / std::to_string(p))), "")
        << "profile " << p;
  for (int p : {1, 2, 4, 5, 6, 7})
    EXPECT_EQ(FirstDifference(got.data() + p * P, Bytes(P, 0)), "") << "profile " << p;
  EXPECT_EQ(GetProfilePlanName(0, 0), "Plan domyślny");
  EXPECT_EQ(GetProfileOperatorName(0, 0), "Operator zero");
  EXPECT_EQ(GetProfilePlanName(3, 1), "Plan B trzeci");
  EXPECT_EQ(GetProfileClipInsertDigits(3, 0), "0048");
  EXPECT_EQ(GetProfileLocalCallMode(3), 1);
  EXPECT_EQ(GetProfileOperatorName(8, 1), "Ósmy operator");

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Dokonano konwersji konfiguracji rozliczania na nowy format.");
  EXPECT_EQ(boxes.shown[0].caption, "Informacja");
  EXPECT_EQ(boxes.shown[0].flags, 64u);
  EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
  EXPECT_EQ(boxes.shown[0].defaultResult, 1);

  // Rozlicz.K5P now holds the converted profiles; the old files stay as they were.
  for (std::size_t i = 0; i < std::size(oldFiles); ++i)
    EXPECT_EQ(test::ReadFile(Path(oldFiles[i])), before[i]) << oldFiles[i];
  FillProfiles(0);
  ASSERT_TRUE(LoadProfiles(Path("Rozlicz.K5P")));
  EXPECT_EQ(AllProfiles(), got);
}

// Nothing to convert: the zeroed profiles reach Rozlicz.K5P, and no box holds the start-up.
TEST_F(OldBillingProfiles, FreshInstallationGetsZerosWithoutAMessage) {
  FillProfiles(0);
  EXPECT_EQ(LoadOrConvertProfiles(dir.path()), ProfilesOrigin::Defaults);
  EXPECT_EQ(AllProfiles(), Bytes(kProfilesSize, 0));
  ASSERT_TRUE(std::filesystem::exists(Path("Rozlicz.K5P")));
  FillProfiles(7);
  ASSERT_TRUE(LoadProfiles(Path("Rozlicz.K5P")));
  EXPECT_EQ(AllProfiles(), Bytes(kProfilesSize, 0));
  EXPECT_TRUE(boxes.shown.empty());
}

// One old file is enough for the message; the others convert as zeros.
TEST_F(OldBillingProfiles, OneOldFileIsAConversion) {
  FillProfiles(0);
  test::TempDir expected;
  WriteOldProfiles({{5, Path("K5T.PF2"), expected / "2", {}}});
  EXPECT_EQ(LoadOrConvertProfiles(dir.path()), ProfilesOrigin::Converted);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(OldBillingProfiles, CurrentFileWinsOverTheOldOnes) {
  FillProfiles(0);
  SetProfilePlanName(2, 5, "Bieżący");
  ASSERT_TRUE(SaveProfiles(Path("Rozlicz.K5P")));
  FillProfiles(0);
  WriteOldProfiles({{4, Path("K5T.PF2"), Path("want2"), {}}});
  EXPECT_EQ(LoadOrConvertProfiles(dir.path()), ProfilesOrigin::Current);
  EXPECT_EQ(GetProfilePlanName(2, 5), "Bieżący");
  EXPECT_EQ(GetProfilePlanName(2, 0), "");
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace orv
