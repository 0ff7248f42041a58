// Saving all settings: the nine files, the backup archive read by Python's zipfile, files that
// cannot be written, and the copies taken while other threads change the tables.
#include "server/USaveSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "k5/UK5Inst.h"
#include "server/UAccounts.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::CountContaining;
using test::EngineRun;
using test::Mode;
using test::Size;

// One expected file of a save: its name in the data folder and its exact length in bytes. The
// lengths are literals, not the program's constants, so a record layout that changes size fails
// the comparisons below.
struct SettingsFile {
  const char* name;
  std::uintmax_t size;
};
// In the order they are written, which is also the archive's order of the *.K5P mask here.
constexpr SettingsFile kNine[] = {
    {"Nagrywanie.K5P", 125619}, {"Profil.K5P", 80},        {"NetUsers.K5P", 33928},
    {"Rozlicz.K5P", 107298},    {"Rejestr.K5P", 657072},   {"NumerGrp.K5P", 39168},
    {"UserGrp.K5P", 2012672},   {"RulesGrp.K5P", 5120},    {"SipTab.K5P", 14344},
};

// Clears away earlier files, so that a file found after the save was written by that save. A name
// that is already missing is no error for remove.
void RemoveNine(const EngineRun& engine) {
  for (const SettingsFile& f : kNine) std::filesystem::remove(engine / f.name);
}

// The "Rera_" archives of the folder.
std::vector<std::string> Archives(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    // rfind with position 0 tests the start of the name only: "Rera_20260102030405.K5AA" counts,
    // "old_Rera_1" does not. The directory iterator gives no fixed order, so callers should rely
    // on the count.
    if (n.rfind("Rera_", 0) == 0) out.push_back(n);
  }
  return out;
}

TEST(SaveAllSettings, WritesTheNineFilesTheArchiveAndTheMarker) {
  EngineRun engine([](const std::string& folder) {
    std::filesystem::create_directories(folder + "prompts");
    std::filesystem::create_directories(folder + "progs");
    // One non-empty file for each further file type the archive takes from the data folder. Their
    // order here is the order expected of the members below.
    for (const char* f : {"z.PRX", "y.TRF", "x.SWX", "w.CLI", "v.K5X", "u.K5XX"})
      test::WriteText(folder + f, std::string("table ") + f);
    test::WriteText(folder + "empty.TRF", "");  // left out: empty
    test::WriteText(folder + "prompts/dzwonek.wav", "RIFF audio");
    test::WriteText(folder + "progs/Prg01.K6Z", "on_start:\r\n");
  });
  // SaveAllSettings passes these two folders to the backup through GetPromptsDir and
  // GetProgramsDir, so they have to be set before the save.
  SetPromptsDir(engine / "prompts/");
  SetProgramsDir(engine / "progs/");
  // The archive's name carries the time of the save: 2026-01-02 03:04:05 becomes 20260102030405.
  // With the clock fixed, the exact name can be checked.
  test::ManualClock clock(EncodeDateTime(2026, 1, 2, 3, 4, 5));
  RemoveNine(engine);

  EXPECT_TRUE(SaveAllSettings());
  for (const SettingsFile& f : kNine) {
    EXPECT_EQ(Size(engine / f.name), f.size) << f.name;
    EXPECT_EQ(Mode(engine / f.name), 0600u) << f.name << ": may hold passwords";
  }
  EXPECT_TRUE(std::filesystem::exists(engine / "Change.set"));
  const std::string archive = engine / "Rera_20260102030405.K5AA";
  ASSERT_TRUE(std::filesystem::exists(archive));
  EXPECT_EQ(Mode(archive), 0600u);

  std::string out;
  // A separate zip implementation reads the archive, so a mistake shared by the program's own
  // writer and reader cannot hide. The first output line is the verdict and each later line
  // describes one member.
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "core/testdata/zip_list.py", {archive}, &out),
            0);
  const auto lines = test::TraceLines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ok") << "every member passes its CRC";
  std::vector<std::string> names;
  // Starts at 1 to skip the verdict. The name is the text before the first space, so "UserGrp.K5P
  // 2012672 ..." gives "UserGrp.K5P".
  for (std::size_t i = 1; i < lines.size(); ++i)
    names.push_back(lines[i].substr(0, lines[i].find(' ')));
  // The nine settings files come in alphabetical order, which differs from the order of kNine.
  // Prompts and programs come last, under their bare names without a folder.
  const std::vector<std::string> expected = {
      "Nagrywanie.K5P", "NetUsers.K5P", "NumerGrp.K5P", "Profil.K5P", "Rejestr.K5P",
      "Rozlicz.K5P",    "RulesGrp.K5P", "SipTab.K5P",   "UserGrp.K5P", "z.PRX",
      "y.TRF",          "x.SWX",        "w.CLI",        "v.K5X",       "u.K5XX",
      "dzwonek.wav",    "Prg01.K6Z"};
  EXPECT_EQ(names, expected) << "members in mask order";
  // The space after the number ends the match, so a longer number such as 20126720 would not pass.
  EXPECT_EQ(CountContaining(lines, "UserGrp.K5P 2012672 "), 1) << "members hold whole files";
}

TEST(SaveAllSettings, AFileThatCannotBeWrittenStopsNeitherTheOthersNorTheArchive) {
  EngineRun engine;
  // Both passwords start with "TajneHaslo", so the single search of the logs at the end finds
  // either one.
  SetNetUserPassword(1, "TajneHaslo1");
  SetAlarmSmtpPassword("TajneHaslo2");
  RemoveNine(engine);
  std::filesystem::create_directory(engine / "NetUsers.K5P");  // a rename onto it fails

  EXPECT_FALSE(SaveAllSettings()) << "the save did not hold";
  for (const SettingsFile& f : kNine) {
    // This path is now a directory, so it has no settings file whose size could be compared.
    if (std::string(f.name) == "NetUsers.K5P") continue;
    EXPECT_EQ(Size(engine / f.name), f.size) << f.name;
  }
  EXPECT_EQ(Archives(engine.folder()).size(), 1u);
  const auto journal = engine.JournalLines();
  EXPECT_EQ(CountContaining(journal, "Błąd zapisu pliku konfiguracji "), 1);
  EXPECT_EQ(CountContaining(journal, engine / "NetUsers.K5P"), 1);
  for (const std::string& log : {engine / "Parvo32.OVL", engine / "Files.log"}) {
    const std::string text = FromAnsi(test::ReadText(log));
    EXPECT_EQ(text.find("TajneHaslo"), std::string::npos) << log;
  }
}

TEST(SaveAllSettings, ACopyThatCannotBeWrittenMakesTheSaveNotHold) {
  EngineRun engine;
  // With a plain file in place of the _Store folder, no copy can be created under it, while the
  // settings files beside it can still be written.
  std::filesystem::remove_all(engine / "_Store");
  test::WriteText(engine / "_Store", "not a folder");
  RemoveNine(engine);

  EXPECT_FALSE(SaveAllSettings()) << "without its copy the next load would roll a file back";
  for (const SettingsFile& f : kNine) EXPECT_EQ(Size(engine / f.name), f.size) << f.name;
  // One line for each of the nine files: a failed copy is journalled even though the file itself
  // was written in full.
  EXPECT_EQ(CountContaining(engine.JournalLines(), "Błąd zapisu pliku konfiguracji "), 9);
  EXPECT_EQ(Archives(engine.folder()).size(), 1u);
}

TEST(SaveAllSettings, ResetSlotSettingsClearsTheLinkStatisticsAndKeepsTheTotals) {
  EngineRun engine;
  AddK6BytesReceivedAll(100);
  AddK6BytesSentAll(200);
  SetK6CommandsReceived(3);
  SetUsbResetCount(4);
  SetSystemResetCount(5);
  // Modules 8, 1 and 2 get values so that the per-module loop is checked at its first index, 1,
  // and as far as 8.
  SetModuleLinkQuality(8, 6);
  SetModuleWatchdog2Count(1, 7);
  SetModuleSyncCount(2, 8);
  SetModuleState(3, 9);
  IncRecordingsTotal();
  IncCallsTotal();
  IncRegistrationsTotal();
  // The totals are compared with this snapshot and not with fixed numbers, because counts from
  // earlier tests in the same process may be included.
  const auto totals = std::tuple(GetRecordingsTotal(), GetCallsTotal(), GetRegistrationsTotal());

  ResetSlotSettings();
  EXPECT_EQ(GetK6BytesReceived(), 0u);
  EXPECT_EQ(GetK6BytesSent(), 0u);
  EXPECT_EQ(GetK6WindowBytesReceived(), 0u);
  EXPECT_EQ(GetK6CommandsReceived(), 0u);
  EXPECT_EQ(GetUsbResetCount(), 0u);
  EXPECT_EQ(GetSystemResetCount(), 0u);
  EXPECT_EQ(GetModuleLinkQuality(8), 0u);
  EXPECT_EQ(GetModuleWatchdog2Count(1), 0u);
  EXPECT_EQ(GetModuleSyncCount(2), 0u);
  EXPECT_EQ(GetModuleState(3), 9) << "the module's state is not a statistic";
  EXPECT_EQ(std::tuple(GetRecordingsTotal(), GetCallsTotal(), GetRegistrationsTotal()), totals);
}

// A save while a K5 device routine changes an instance record and the operator deletes accounts:
// the file holds the record either before or after the change, and every account once.
TEST(SaveAllSettingsConcurrency, SavesCopyWholeRecordsWhileOthersChangeThem) {
  EngineRun engine;
  for (int n = 0; n < 300; ++n) {
    TKontoD a;
    std::memset(&a, 0, sizeof a);
    // Keys run from 1 to 300. Zero is left out because the check below takes a zero key for a free
    // slot.
    const std::uint32_t key = 1 + n;
    std::memcpy(a.KeyNr, &key, sizeof key);
    AddAccount(a);
  }
  std::atomic<bool> done{false};
  std::thread device([&] {
    // The counter wraps from 255 to 0, which does no harm: both writes of one pass use the same
    // value, and only their equality is checked.
    for (std::uint8_t i = 1; !done; ++i) {
      {
        // A device routine holds the K5 device lock for its whole run and changes the record's
        // options and its device image in two steps.
        std::lock_guard l(K5AccessLock());
        (void)UpdateK5InstRec(2,
                              [i](TK5InstRec& r) { reinterpret_cast<std::uint8_t*>(&r)[0] = i; });
        std::this_thread::sleep_for(std::chrono::microseconds(300));  // the device answers
        (void)UpdateK5InstRec(2, [i](TK5InstRec& r) {
          // The first and last bytes are equal before and after a pass, and differ only between
          // its two steps. A copy taken in that gap shows up as unequal bytes.
          reinterpret_cast<std::uint8_t*>(&r)[kK5InstRecSize - 1] = i;
        });
      }
      // The pause is outside the lock's scope, which gives the save a chance to take the lock
      // between passes.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  // Deletes at the front of the table while it is being copied. At most 200 calls are made against
  // the 300 accounts added.
  std::thread operatorWindow([&] {
    for (int i = 0; i < 200 && !done; ++i) DeleteAccount(0);
  });
  for (int save = 0; save < 3; ++save) {
    (void)SaveAllSettings();
    const auto table = test::ReadFile(engine / kK5InstTableFile);
    ASSERT_EQ(table.size(), kK5InstTableSize);
    // Offset of the record with index 2, counted from zero.
    const std::uint8_t* rec = table.data() + 2 * kK5InstRecSize;
    EXPECT_EQ(rec[0], rec[kK5InstRecSize - 1]) << "a record half-changed was saved";
    const auto users = test::ReadFile(engine / "UserGrp.K5P");
    ASSERT_EQ(users.size(), static_cast<std::size_t>(kUserGrpFileSize));
    std::set<std::uint32_t> keys;
    int used = 0;
    for (int n = 0; n < kAccountSlots; ++n) {
      std::uint32_t k = 0;
      // Reads the key from the first bytes of each account record in the file.
      std::memcpy(&k, users.data() + n * sizeof(TKontoD), sizeof k);
      if (k == 0) continue;
      ++used;
      keys.insert(k);
    }
    // A repeated key raises the count but not the set: 250 used slots with 249 different keys
    // would fail.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(used)) << "an account saved twice";
  }
  // The device thread ends only when it sees this flag, so it must be set before the joins.
  done = true;
  device.join();
  operatorWindow.join();
  // The account table outlives this test, so every slot is cleared for the tests that follow.
  for (std::uint16_t n = 0; n < kAccountSlots; ++n) ClearAccount(n);
}

}  // namespace
}  // namespace orv
