/*
 * Each test writes small table files into a temporary folder, names them in the profile settings,
 * loads the store while holding the tables lock, then looks up call records and checks the fields
 * written into them. Settings must be made before the load, because the load takes the file names
 * from the profiles. Message boxes are captured, so a test can check both that an error was
 * reported and that nothing else was. The store and the profiles are shared by the whole process,
 * so the fixture resets them around each test.
 */
#include "billing/UBillingStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tests/support/BillingTables.h"
#include "core/UConvert.h"
#include "core/UNetUsers.h"
#include "core/USettingsStore.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using billtest::Clip;
using billtest::Holiday;
using billtest::MakeTable;
using billtest::Prefix;

class BillingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { billtest::ResetBilling(); }
  void TearDown() override { billtest::ResetBilling(); }

  // The lock covers only the load, as the store's contract asks. The checks that follow read the
  // store without it. Settings changed after this call have no effect on the tables until the next
  // one.
  void Load() {
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(dir.path());
  }
  // The encoder sorts by descending prefix, so the position of an entry in the file can differ
  // from its position in the argument. More entries than the table allows would encode to no bytes
  // at all.
  void WritePrx(const std::string& name, std::vector<TPrefiksRec> entries) {
    billtest::WriteBytes(dir / (name + ".PRX"), EncodePrefixTable(MakeTable(name, std::move(entries))));
  }
  void WriteCli(const std::string& name, std::vector<TClipRec> entries) {
    billtest::WriteBytes(dir / (name + ".CLI"), EncodeClipTable(MakeTable(name, std::move(entries))));
  }
  // Entries are written in ascending date order, whatever order they are given in, so a zero date
  // lands ahead of the real ones.
  void WriteSwx(const std::string& name, std::vector<TSwietoRec> entries) {
    billtest::WriteBytes(dir / (name + ".SWX"), EncodeHolidayTable(MakeTable(name, std::move(entries))));
  }
  // Tests compare the whole list, so an extra or a missing box fails as surely as a wrong text.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes.boxes) t.push_back(b.text);
    return t;
  }

  // The number is stored as plain text here; tests of packed numbers pass an empty one and then
  // write the raw bytes themselves. The profile is not set, and the tests using this helper
  // configure profile 0.
  static TRozRecEx Call(std::uint8_t type, const std::string& number, std::uint8_t plan = 0) {
    TRozRecEx r = ZeroRozRec();
    r.TypRozmowy = type;
    r.PlanTaryfikacji = plan;
    r.NumerWybrany.Set(number);
    return r;
  }

  test::TempDir dir;
  billtest::MessageCapture boxes;
};

// ---- Loading ------------------------------------------------------------------------------

TEST_F(BillingStoreTest, LoadErrorsAreShownAndLeaveTheTableAbsent) {
  const auto good = EncodePrefixTable(MakeTable<TPrefiksRec>("ok", {Prefix("0", 1, "Kraj")}));
  // A well-formed caller-number table, so that under a .PRX name its magic is what gets it
  // rejected.
  auto wrongKind = EncodeClipTable(MakeTable<TClipRec>("c", {Clip("0", "x", 1)}));
  struct Case {
    const char* name;
    std::string table;                   // the name in the profile
    std::vector<std::uint8_t> contents;  // written as table + ".PRX" unless empty
    std::string text;                    // the box shown, or empty for none
  };
  const std::string path = dir / "t.PRX";
  // Files cut inside the header or inside the last entry both count as read errors; only a wrong
  // magic is a format error. The two names that mean "no table" must stay silent.
  const std::vector<Case> cases = {
      {"no table", "( brak )", {}, ""},
      {"empty name", "", {}, ""},
      {"missing file", "t", {}, TableReadErrorText(path)},
      {"shorter than the header", "t", std::vector<std::uint8_t>(good.begin(), good.begin() + 40),
       TableReadErrorText(path)},
      {"wrong kind", "t", wrongKind, TableFormatErrorText(path)},
      {"entries cut short", "t", std::vector<std::uint8_t>(good.begin(), good.end() - 3),
       TableReadErrorText(path)},
  };
  for (const Case& c : cases) {
    // The cases share one path, so the file left by the previous case has to go, or "missing file"
    // would find it.
    std::filesystem::remove(path);
    if (!c.contents.empty()) billtest::WriteBytes(path, c.contents);
    boxes.boxes.clear();
    {
      std::lock_guard lock(BillingTablesLock());
      LoadBillingTableFrom(dir.path(), 2, 5, TableKind::Prefix, c.table);
    }
    EXPECT_FALSE(PrefixTablePresent(2, 5)) << c.name;
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.name;
    } else {
      // ASSERT rather than EXPECT, because the lines below index the first box and must not run
      // without one.
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes.boxes[0].text, c.text) << c.name;
      EXPECT_EQ(boxes.boxes[0].caption, "Błąd");
      EXPECT_EQ(boxes.boxes[0].flags, 16u);
      EXPECT_EQ(boxes.boxes[0].timeoutMs, 30000u);
      EXPECT_EQ(boxes.boxes[0].defaultResult, 1);
    }
  }
  EXPECT_EQ(TableReadErrorText("/d/t.PRX"), "Błąd odczytu pliku \"/d/t.PRX\".");
  EXPECT_EQ(TableFormatErrorText("/d/t.PRX"), "Niewłaściwy format pliku \"/d/t.PRX\".");
}

// Uses the two corners of the store, profile 0 plan 0 and profile 8 plan 15, so an index mixed up
// between profile and plan would show up as a wrong tariff or a missing table.
TEST_F(BillingStoreTest, EveryProfileAndPlanLoadsItsOwnTables) {
  WritePrx("A", {Prefix("0", 1, "A")});
  WritePrx("B", {Prefix("0", 2, "B")});
  SetProfilePrefixTable(0, 0, "A");
  SetProfilePrefixTable(8, 15, "B");
  SetProfileClipTable(3, 7, "( brak )");
  Load();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(PrefixTablePresent(0, 0));
  EXPECT_TRUE(PrefixTablePresent(8, 15));
  EXPECT_FALSE(PrefixTablePresent(0, 1));
  EXPECT_EQ(PlanTables(8, 15).Prx.Wpisy[0].Taryfa, 2);
  EXPECT_EQ(PlanTables(0, 0).Prx.Wpisy[0].Taryfa, 1);
  // A reload with the name gone clears the slot.
  SetProfilePrefixTable(8, 15, "");
  Load();
  EXPECT_FALSE(PrefixTablePresent(8, 15));
  // The entry itself must be zero again, not just reported absent: tariff 2 from the first load
  // may not survive in the slot.
  EXPECT_EQ(PlanTables(8, 15).Prx.Wpisy[0].Taryfa, 0);
}

// Tariff tables follow looser rules than the list tables: the store uses them whatever their
// magic, and surplus bytes go unreported. DecodeTariffTable, by contrast, does reject a wrong
// magic.
TEST_F(BillingStoreTest, TariffTablesAreReadWholeWithoutAMagicCheck) {
  static TTablicaTaryf trf;
  InitTariffTable(trf, "T");
  trf.TaryfaLocal = 9;
  auto bytes = EncodeTariffTable(trf);
  bytes[1] = 'Q';  // not our magic: still used
  bytes.push_back(1);  // longer: read up to the table's size without a word
  billtest::WriteBytes(dir / "T.TRF", bytes);
  // A tariff table is one fixed block, so a file of 1000 bytes is refused as a whole instead of
  // being used in part.
  billtest::WriteBytes(dir / "S.TRF", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1000));
  SetProfileTariffTable(1, 2, "T");
  SetProfileTariffTable(1, 3, "S");
  Load();
  EXPECT_EQ(PlanTables(1, 2).Trf.TaryfaLocal, 9);
  EXPECT_EQ(Texts(), std::vector<std::string>{TableReadErrorText(dir / "S.TRF")});
  EXPECT_EQ(PlanTables(1, 3).Trf.TaryfaHeader.NazwaPliku.len, 0);  // a short one is not used
}

TEST_F(BillingStoreTest, AFileLongerThanItsSlotIsUsedAndReported) {
  auto bytes = EncodeHolidayTable(MakeTable<TSwietoRec>("H", {Holiday(EncodeDateTime(2024, 5, 1), "x")}));
  // Pads the one-entry table with zeros to ten bytes past the slot. The entry count in the header
  // is still 1, so the surplus never becomes an entry.
  bytes.resize(kHolidayFileSize + 10, 0);
  billtest::WriteBytes(dir / "H.SWX", bytes);
  SetProfileHolidayTable(0, 0, "H");
  Load();
  // The text is the same as for a failed read, so the box alone does not tell the operator whether
  // the table is in use.
  EXPECT_EQ(Texts(), std::vector<std::string>{TableReadErrorText(dir / "H.SWX")});
  EXPECT_TRUE(IsHolidayDay(0, 0, EncodeDateTime(2024, 5, 1)));
}

// Table names reach the profiles from clients: anything but a plain name of the data folder is
// refused before a file is opened.
TEST_F(BillingStoreTest, NamesThatLeaveTheDataFolderAreRefused) {
  std::filesystem::create_directory(dir / "data");
  std::filesystem::create_directory(dir / "data/sub");
  // Both files are valid tables with an empty prefix. If a refused name were followed to one of
  // them, the table would load and the presence check would catch it.
  const auto bytes = EncodePrefixTable(MakeTable<TPrefiksRec>("x", {Prefix("", 1, "x")}));
  billtest::WriteBytes(dir / "out.PRX", bytes);
  billtest::WriteBytes(dir / "data/sub/in.PRX", bytes);
  // The literal "a\x01" "b" is split because a hex escape takes as many hex digits as follow, and
  // b is one. The last name ends in DEL, a control character above the printable range.
  const std::string names[] = {"../out", "sub/in", "sub\\in", "..", "a\x01" "b", std::string("in\x7f")};
  for (const std::string& n : names) {
    boxes.boxes.clear();
    {
      std::lock_guard lock(BillingTablesLock());
      LoadBillingTableFrom(dir / "data/", 0, 0, TableKind::Prefix, n);
    }
    EXPECT_FALSE(PrefixTablePresent(0, 0)) << n;
    ASSERT_EQ(boxes.boxes.size(), 1u) << n;
    // The message quotes the refused name unchanged, joined to the folder and the extension.
    EXPECT_EQ(boxes.boxes[0].text, TableReadErrorText(dir / "data/" + n + ".PRX")) << n;
  }
  EXPECT_TRUE(IsPlainTableName("Taryfy 2024 (nowe)"));
  EXPECT_TRUE(IsPlainTableName("Łódź.v2"));
  // An empty name is not plain, yet an empty name in a profile means "no table" and shows no box,
  // so the load has to tell the two apart.
  EXPECT_FALSE(IsPlainTableName(""));
}

// The profile asks for CENNIK with the extension .PRX while the file is Cennik.prx, so both the
// name and the extension differ in case. This matters on file systems that distinguish case.
TEST_F(BillingStoreTest, NamesMatchFilesWhateverTheirLetterCase) {
  const auto bytes = EncodePrefixTable(MakeTable<TPrefiksRec>("x", {Prefix("", 7, "x")}));
  billtest::WriteBytes(dir / "Cennik.prx", bytes);
  SetProfilePrefixTable(0, 0, "CENNIK");
  Load();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(PrefixTablePresent(0, 0));
}

// Table E has a name but no entries, table N has an entry but no name in its header. Both files
// read correctly, hence no box, but neither can be used for matching.
TEST_F(BillingStoreTest, ATableWithoutANameOrEntriesIsAbsent) {
  WritePrx("E", {});
  auto t = MakeTable<TPrefiksRec>("", {Prefix("0", 1, "x")});
  // Written by hand because WritePrx gives the file and the header the same name, and here only
  // the header's is empty.
  billtest::WriteBytes(dir / "N.PRX", EncodePrefixTable(t));
  SetProfilePrefixTable(0, 0, "E");
  SetProfilePrefixTable(0, 1, "N");
  Load();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(PrefixTablePresent(0, 0));
  EXPECT_FALSE(PrefixTablePresent(0, 1));
}

// ---- Matching -----------------------------------------------------------------------------

TEST_F(BillingStoreTest, TheLongestPrefixTakesTheNumber) {
  // The file order is 0221, 022, 0, since a longer prefix sorts ahead of the one it extends. The
  // first match is therefore the longest: 0229999 fails on 0221 and is taken by 022.
  WritePrx("P", {Prefix("0", 1, "Krajowe", 1), Prefix("022", 2, "Warszawa", 2),
                 Prefix("0221", 3, "Centrum", 3)});
  SetProfilePrefixTable(0, 0, "P");
  Load();
  struct Case {
    const char* number;
    int result;
    int tariff;
    const char* name;
  };
  const Case cases[] = {
      {"0221234", 0, 3, "Centrum"},
      {"0229999", 0, 2, "Warszawa"},
      {"02", 0, 1, "Krajowe"},  // shorter than 022: only 0 begins it
      {"123", -1, 0, "Brak prefiksu"},
      {"", -1, 0, "Brak prefiksu"},
  };
  for (const Case& c : cases) {
    TRozRecEx r = Call(kTypOutgoing, c.number);
    // A value left from earlier, so the cases expecting tariff 0 prove that it is overwritten and
    // not just left at zero.
    r.NumerTaryfy = 55;
    EXPECT_EQ(MatchCallPrefix(r, 0), c.result) << c.number;
    EXPECT_EQ(r.NumerTaryfy, c.tariff) << c.number;
    EXPECT_EQ(r.NazwaTaryfy.Get(), c.name) << c.number;
    // In this table each entry's attribute equals its tariff, so one expected number serves for
    // both.
    EXPECT_EQ(r.AtrybutRozmowy, c.result == 0 ? c.tariff : 0) << c.number;
  }
}

// An empty prefix begins any number, even an empty one. It sorts last, so it gets only what the
// other entries leave: 777 falls through to tariff 9, while 0777 is taken by prefix 0 first.
TEST_F(BillingStoreTest, AnEmptyPrefixIsTheDefaultEntry) {
  WritePrx("P", {Prefix("", 9, "Inne"), Prefix("0", 1, "Krajowe")});
  SetProfilePrefixTable(0, 0, "P");
  Load();
  TRozRecEx r = Call(kTypOutgoing, "");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Inne");
  r = Call(kTypOutgoing, "777");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 9);
  r = Call(kTypOutgoing, "0777");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 1);
}

TEST_F(BillingStoreTest, OutgoingNumbersAreCorrected) {
  // The empty prefix takes whatever number the corrections produce, so the cases check only the
  // rewriting. The file stays in the folder through the resets below; the profile settings are
  // made again for each case.
  WritePrx("P", {Prefix("", 1, "x")});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> corrections;
    std::string local, localInsert, otherInsert;
    std::uint8_t cut;
    std::string dialled, stored;
  };
  // Corrections run in order, each on the result of the one before: 0048221 becomes +48221, then
  // 0221. After that a number beginning with the local prefix gets the local digits, with the
  // prefix cut off first if asked: 22123456 becomes 123456, then 0123456. A number that does not
  // begin with it gets the other digits instead.
  const std::vector<Case> cases = {
      {"00 becomes +", {{"00", "+"}}, "", "", "", 0, "0048221234567", "+48221234567"},
      {"empty replacement only removes", {{"9", ""}}, "", "", "", 0, "9022123", "022123"},
      {"corrections chain", {{"00", "+"}, {"+48", "0"}}, "", "", "", 0, "0048221", "0221"},
      {"local prefix cut", {}, "22", "0", "", 1, "22123456", "0123456"},
      {"local prefix kept", {}, "22", "0", "", 0, "22123456", "022123456"},
      {"other numbers", {}, "22", "0", "9", 1, "603111222", "9603111222"},
  };
  for (const Case& c : cases) {
    billtest::ResetBilling();
    SetProfilePrefixTable(0, 0, "P");
    for (std::size_t k = 0; k < c.corrections.size(); ++k) {
      // Correction slots are numbered from 1, hence k + 1.
      SetProfilePrefixCorrectionFrom(0, 0, static_cast<std::uint8_t>(k + 1), c.corrections[k].first);
      SetProfilePrefixCorrectionTo(0, 0, static_cast<std::uint8_t>(k + 1), c.corrections[k].second);
    }
    SetProfileLocalPrefix(0, 0, c.local);
    SetProfileLocalInsertDigits(0, 0, c.localInsert);
    SetProfileOtherInsertDigits(0, 0, c.otherInsert);
    SetProfileCutLocalPrefix(0, 0, c.cut);
    Load();
    TRozRecEx r = Call(kTypOutgoing, c.dialled);
    EXPECT_EQ(MatchCallPrefix(r, 0), 0) << c.name;
    EXPECT_EQ(r.NumerWybrany.Get(), c.stored) << c.name;
    // Call types 12 and above get no corrections.
    r = Call(kTypRecordingOnly, c.dialled);
    MatchCallPrefix(r, 0);
    EXPECT_EQ(r.NumerWybrany.Get(), c.dialled) << c.name;
  }
}

// An incoming call returns 0 whether or not an entry is found, so callers cannot learn from the
// result that the number is unknown. Without an entry the old name and attribute are cleared, and
// the tariff becomes 0 in either case. The insert digits go in before the lookup: 601234567 is
// found as 0601234567.
TEST_F(BillingStoreTest, IncomingCallsAreLookedUpInTheClipTable) {
  WriteCli("C", {Clip("0601", "Komórka", 5), Clip("0", "Kraj", 2)});
  SetProfileClipTable(0, 0, "C");
  SetProfileClipInsertDigits(0, 0, "0");
  Load();
  struct Case {
    const char* number;
    const char* stored;
    const char* name;
    int attribute;
  };
  const Case cases[] = {
      {"601234567", "0601234567", "Komórka", 5},
      {"221234", "0221234", "Kraj", 2},
      {"*601", "*601", "", 0},  // no insert digits before '*' or a letter
      {"A601", "A601", "", 0},
      {":1", "0:1", "Kraj", 2},  // the code points after '9' count as digits
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    TRozRecEx r = Call(kTypIncoming, c.number);
    r.NumerTaryfy = 9;
    r.AtrybutRozmowy = 9;
    r.NazwaTaryfy.Set("stare");
    EXPECT_EQ(MatchCallPrefix(r, 0), 0) << c.number;
    EXPECT_EQ(r.NumerWybrany.Get(), c.stored) << c.number;
    EXPECT_EQ(r.NazwaTaryfy.Get(), c.name) << c.number;
    EXPECT_EQ(r.AtrybutRozmowy, c.attribute) << c.number;
    EXPECT_EQ(r.NumerTaryfy, 0) << c.number;
  }
}

TEST_F(BillingStoreTest, DigitLimits) {
  // The arguments after the name are the attribute, the minimum and the maximum number of digits.
  // So prefix 0 needs nine digits, and numbers under 022 are cut to five.
  WritePrx("P", {Prefix("0", 4, "Krajowe", 6, 9, 0), Prefix("022", 5, "Warszawa", 7, 0, 5)});
  SetProfilePrefixTable(0, 0, "P");
  Load();
  // Fewer digits than the minimum (blanks not counted).
  TRozRecEx r = Call(kTypNotConnected, "0 44 123");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Brak prefiksu");
  EXPECT_EQ(r.NumerTaryfy, 0);
  EXPECT_EQ(r.AtrybutRozmowy, 0);
  r = Call(kTypOutgoing, "0 44 123");
  EXPECT_EQ(MatchCallPrefix(r, 0), -2);
  // The name of the matched entry is kept although the tariff is 0, so the record still shows
  // where the short call was going.
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Krajowe");
  EXPECT_EQ(r.NumerTaryfy, 0);
  r = Call(4, "0 44 123");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Wewnętrzna   ");
  r = Call(200, "0 44 123");
  EXPECT_EQ(MatchCallPrefix(r, 0), -2);
  // Exactly nine digits: the minimum itself is enough.
  r = Call(kTypOutgoing, "044123456");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 4);
  // The number is cut to the maximum.
  r = Call(kTypOutgoing, "0221234567");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerWybrany.Get(), "02212");
  EXPECT_EQ(r.NumerTaryfy, 5);
}

// A length byte beyond its field in a table never reaches the call record: the record would
// carry it to the registers and the clients.
TEST_F(BillingStoreTest, DamagedLengthBytesStayInsideTheRecordsFields) {
  TPrefiksRec p = Prefix("0", 1, "Kierunek");
  // The encoder copies records byte for byte and sorts only by prefix, so the bad length reaches
  // the file and then the store.
  p.Kierunek.len = 200;
  WritePrx("P", {p});
  TClipRec c = Clip("0", "Nazwa", 1);
  c.Nazwa.len = 99;
  WriteCli("C", {c});
  SetProfilePrefixTable(0, 0, "P");
  SetProfileClipTable(0, 0, "C");
  Load();
  TRozRecEx r = Call(kTypOutgoing, "0123");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  // The length is limited to the 16 characters of the record's field, not taken over as 200.
  EXPECT_EQ(r.NazwaTaryfy.len, 16);
  r = Call(kTypIncoming, "0123");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NazwaTaryfy.len, 16);
}

TEST_F(BillingStoreTest, UnmatchedLabelsByCallType) {
  WritePrx("P", {Prefix("5", 1, "x")});
  SetProfilePrefixTable(0, 0, "P");
  Load();
  // The labels are padded with blanks to 13 characters. Types above 15 have no label, and then the
  // name already in the record stays as it was.
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0, "Brak prefiksu"}, {2, "Brak prefiksu"}, {4, "Wewnętrzna   "}, {6, "Wewnętrzna   "},
      {8, "Rozmowa ISDN "}, {10, "Rozmowa ISDN "}, {12, "Nagranie     "}, {13, "Komunikat    "},
      {14, "Inna         "}, {15, "Nietaryfikow."}, {16, "bez zmian"}, {255, "bez zmian"}};
  for (const auto& [type, label] : cases) {
    TRozRecEx r = Call(type, "123");
    r.NazwaTaryfy.Set("bez zmian");
    EXPECT_EQ(MatchCallPrefix(r, 0), -1) << int(type);
    EXPECT_EQ(r.NazwaTaryfy.Get(), label) << int(type);
  }
  // Without a prefix table every type gets "Brak prefiksu".
  TRozRecEx r = Call(13, "5");
  r.PlanTaryfikacji = 1;
  EXPECT_EQ(MatchCallPrefix(r, 0), -1);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Brak prefiksu");
}

TEST_F(BillingStoreTest, LocalCallsTakeTheLocalTariff) {
  WritePrx("P", {Prefix("22", 7, "Lokalne")});
  static TTablicaTaryf trf;
  InitTariffTable(trf, "T");
  // The table's local tariff 4 is expected in the record as 3, one less than the value stored
  // here.
  trf.TaryfaLocal = 4;
  billtest::WriteBytes(dir / "T.TRF", EncodeTariffTable(trf));
  SetProfilePrefixTable(0, 0, "P");
  SetProfileTariffTable(0, 0, "T");
  SetProfileLocalCallMode(0, 1);
  Load();
  // The local tariff applies when the dialled number and the subscriber's number share their first
  // three digits: 221 and 221 here, but 223 and 221 in the next call, which keeps the entry's
  // tariff 7.
  TRozRecEx r = Call(kTypOutgoing, "2215555");
  r.NumerAbonenta.Set("2210");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 3);
  r = Call(kTypOutgoing, "2235555");  // matched, but another exchange
  r.NumerAbonenta.Set("2210");
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 7);
  r = Call(kTypOutgoing, "2215555");
  r.NumerAbonenta.Set("2210");
  r.NumerWybrany.Set("2215555");
  r.PlanTaryfikacjiB = 0;
  r.TypRozmowy = kTypOutgoing;
  // Unmatched: tariff 0 even with the same first three digits.
  WritePrx("P", {Prefix("9", 7, "x")});
  Load();
  EXPECT_EQ(MatchCallPrefix(r, 0), -1);
  EXPECT_EQ(r.NumerTaryfy, 0);
}

// Side 1 takes its plan from PlanTaryfikacjiB and writes NumerTaryfyB, leaving side A's tariff
// alone. Plan 19 reads the tables of plan 3.
TEST_F(BillingStoreTest, SideBWritesItsOwnTariff) {
  WritePrx("P", {Prefix("0", 11, "x")});
  SetProfilePrefixTable(0, 19 % 16, "P");
  Load();
  TRozRecEx r = Call(kTypOutgoing, "0123");
  r.PlanTaryfikacjiB = 19;  // taken mod 16
  EXPECT_EQ(MatchCallPrefix(r, 1), 0);
  EXPECT_EQ(r.NumerTaryfyB, 11);
  EXPECT_EQ(r.NumerTaryfy, 0);
}

TEST_F(BillingStoreTest, PackedNumbersAreMatchedOnTheirDigitsAndStoredPacked) {
  MutableTextSettings().special_pack_dtmf = true;
  WritePrx("P", {Prefix("+48", 3, "Polska")});
  SetProfilePrefixTable(0, 0, "P");
  SetProfilePrefixCorrectionFrom(0, 0, 1, "00");
  SetProfilePrefixCorrectionTo(0, 0, 1, "+");
  Load();
  TRozRecEx r = Call(kTypOutgoing, "");
  // SetRaw stores the packed bytes as they are; Set would store the digits as text.
  r.NumerWybrany.SetRaw(NumberToBCD("0048221234567"));
  // Matched on the corrected digits; '+' has no packed form, so the stored number drops it.
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NumerTaryfy, 3);
  EXPECT_EQ(r.NumerWybrany.Raw(), NumberToBCD("48221234567"));

  // The second half starts from a reset, so the packing switch and the table name are set again.
  // Here the maximum of six digits is counted on the unpacked number: 0048221234567 is cut to
  // 004822 and then packed.
  billtest::ResetBilling();
  MutableTextSettings().special_pack_dtmf = true;
  WritePrx("Q", {Prefix("0048", 3, "Polska", 0, 0, 6)});
  SetProfilePrefixTable(0, 0, "Q");
  Load();
  r = Call(kTypOutgoing, "");
  r.NumerWybrany.SetRaw(NumberToBCD("0048221234567"));
  EXPECT_EQ(MatchCallPrefix(r, 0), 0);
  EXPECT_EQ(r.NazwaTaryfy.Get(), "Polska");
  EXPECT_EQ(r.NumerWybrany.Raw(), NumberToBCD("004822"));
  EXPECT_EQ(ReadDialledNumber(r), "004822");
}

// The index must give exactly what a scan in table order gives, whatever order the file has.
TEST_F(BillingStoreTest, IndexAgreesWithAScanInTableOrder) {
  // A fixed seed gives the same tables and numbers on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  auto digits = [&](int len) {
    std::string s;
    // Only the digits 0 to 2 are used, so that short random prefixes often repeat or begin one
    // another, the cases where table order decides.
    for (int i = 0; i < len; ++i) s += static_cast<char>('0' + rng() % 3);
    return s;
  };
  std::vector<TPrefiksRec> entries;
  for (int i = 0; i < 300; ++i)
    entries.push_back(Prefix(digits(static_cast<int>(rng() % 6)), static_cast<std::uint8_t>(i % 64), "e"));
  // Written unsorted (as a damaged or foreign file might be), duplicates included.
  auto t = MakeTable<TPrefiksRec>("U", entries);
  // The image is put together by hand because EncodePrefixTable would sort the entries. The magic
  // and the count, which the encoder normally fills in, must then be set here.
  std::vector<std::uint8_t> bytes(kTableHeaderSize + entries.size() * kPrefixRecSize);
  t.Header.IDPliku.SetRaw(kPrefixMagic);
  t.Header.IleWpisow = static_cast<std::int32_t>(entries.size());
  std::memcpy(bytes.data(), &t.Header, sizeof t.Header);
  std::memcpy(bytes.data() + kTableHeaderSize, entries.data(), entries.size() * kPrefixRecSize);
  billtest::WriteBytes(dir / "U.PRX", bytes);
  SetProfilePrefixTable(4, 9, "U");
  Load();
  for (int i = 0; i < 2000; ++i) {
    const std::string number = digits(static_cast<int>(rng() % 20));
    // The reference answer is a plain scan that stops at the first entry beginning the number, so
    // among duplicates the lowest index wins.
    int want = -1;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const std::string_view p = entries[e].Prefiks.Raw();
      if (number.size() >= p.size() && number.compare(0, p.size(), p) == 0) {
        want = static_cast<int>(e);
        break;
      }
    }
    ASSERT_EQ(FindPrefixEntry(4, 9, number), want) << number;
  }
}

// ---- Holidays -----------------------------------------------------------------------------

TEST_F(BillingStoreTest, Holidays) {
  WriteSwx("S", {Holiday(EncodeDateTime(2024, 5, 1), "Święto Pracy"),
                 Holiday(EncodeDateTime(2024, 12, 25), "Boże Narodzenie")});
  SetProfileHolidayTable(2, 3, "S");
  Load();
  TRozRecEx r = ZeroRozRec();
  // The profile comes from the record but the plan is an argument, since the two sides of a call
  // can have different plans.
  r.Profil = 2;
  struct Case {
    TDateTime start;
    bool today, tomorrow;
  };
  // Only the day counts, not the time: 10:15 on 1 May is still the holiday, and one minute before
  // midnight on 30 April the next day already is.
  const Case cases[] = {
      {EncodeDateTime(2024, 5, 1, 10, 15), true, false},
      {EncodeDateTime(2024, 4, 30, 23, 59), false, true},
      {EncodeDateTime(2024, 12, 25, 0, 0), true, false},
      {EncodeDateTime(2024, 5, 2, 0, 0), false, false},
  };
  for (const Case& c : cases) {
    r.DataRozmowy = c.start;
    EXPECT_EQ(IsHoliday(r, 3), c.today) << FormatShortDate(c.start);
    EXPECT_EQ(IsHolidayNextDay(r, 3), c.tomorrow) << FormatShortDate(c.start);
    EXPECT_FALSE(IsHoliday(r, 4));  // another plan's table
  }
}

// Sorting puts the zero date first, so the search ends there and never reaches 1 May, although the
// header counts two entries.
TEST_F(BillingStoreTest, AZeroDateEndsTheHolidayList) {
  WriteSwx("S", {Holiday(0, "koniec"), Holiday(EncodeDateTime(2024, 5, 1), "za końcem")});
  SetProfileHolidayTable(0, 0, "S");
  Load();
  EXPECT_FALSE(IsHolidayDay(0, 0, EncodeDateTime(2024, 5, 1)));
}

TEST(BillingCallStart, DayAndMinute) {
  const CallStart s = SplitCallStart(EncodeDateTime(2024, 6, 1, 7, 59, 30));
  EXPECT_EQ(s.day, EncodeDateTime(2024, 6, 1));
  // 7 * 60 + 59 is 479; the 30 seconds are dropped, not rounded up.
  EXPECT_EQ(s.minute, 479);
  EXPECT_EQ(WeekdayOfDay(EncodeDateTime(2024, 6, 1)), 5);  // a Saturday
  EXPECT_EQ(WeekdayOfDay(EncodeDateTime(2024, 6, 3)), 0);  // a Monday
  // Day 0 of a TDateTime is 30 December 1899, a Saturday.
  EXPECT_EQ(WeekdayOfDay(0), 5);
  // Converting such values to an integer is undefined in C++, so they have to be caught before the
  // split.
  const double bad[] = {std::nan(""), 1e300, -1e300};
  for (double b : bad) {
    EXPECT_EQ(SplitCallStart(b).day, 0);
    EXPECT_EQ(SplitCallStart(b).minute, 0);
  }
}

}  // namespace
}  // namespace orv
