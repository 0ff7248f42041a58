#include "billing/UBillingTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/BillingTables.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using billtest::Clip;
using billtest::Holiday;
using billtest::MakeTable;
using billtest::Prefix;

// An independent reader and writer of the four formats, written from the layouts alone (offsets
// and struct formats), so a field moved by one byte on our side shows up as a difference.
std::string PyTables() { return test::SourceDir() + "billing/testdata/billing_tables.py"; }

std::string PyRead(const std::string& kind, const std::string& path) {
  std::string out;
  EXPECT_EQ(test::RunPythonFile(PyTables(), {"read", kind, path}, &out), 0) << out;
  return out;
}

std::vector<std::uint8_t> PyWrite(const std::string& kind, const std::string& path) {
  std::string out;
  EXPECT_EQ(test::RunPythonFile(PyTables(), {"write", kind, path}, &out), 0) << out;
  return test::ReadFile(path);
}

TEST(BillingTableFiles, PrefixFileIsSortedAndReadsBackInPython) {
  test::TempDir dir;
  // Stored order: a prefix precedes every shorter prefix that begins it; the empty one is last.
  auto t = MakeTable<TPrefiksRec>("Krajowe", {Prefix("0", 1, "Krajowe", 2), Prefix("", 0, "Inne"),
                                              Prefix("0221", 5, "Łódź lok.", 4, 9, 12),
                                              Prefix("022", 4, "Warszawa", 3)});
  const auto bytes = EncodePrefixTable(t);
  ASSERT_EQ(bytes.size(), kTableHeaderSize + 4 * kPrefixRecSize);
  billtest::WriteBytes(dir / "k.PRX", bytes);
  EXPECT_EQ(PyRead("prx", dir / "k.PRX"),
            "H|K5PPrx|Krajowe|4\n"
            "E|0221|5|Łódź lok.|4|9|12\n"
            "E|022|4|Warszawa|3|0|0\n"
            "E|0|1|Krajowe|2|0|0\n"
            "E||0|Inne|0|0|0\n");
  // Read and written again, the file is the same byte for byte.
  PrefixTableFile back;
  ASSERT_EQ(DecodePrefixTable(bytes.data(), bytes.size(), back), TableCheck::Ok);
  EXPECT_EQ(EncodePrefixTable(back), bytes);
}

TEST(BillingTableFiles, HolidayAndClipFilesReadBackInPython) {
  test::TempDir dir;
  auto h = MakeTable<TSwietoRec>("Święta", {Holiday(EncodeDateTime(2024, 5, 3), "Konstytucja"),
                                            Holiday(EncodeDateTime(2024, 5, 1), "Święto Pracy")});
  const auto hb = EncodeHolidayTable(h);
  ASSERT_EQ(hb.size(), kTableHeaderSize + 2 * kHolidayRecSize);
  billtest::WriteBytes(dir / "s.SWX", hb);
  EXPECT_EQ(PyRead("swx", dir / "s.SWX"),
            "H|K5PSwx|Święta|2\nE|45413.0|Święto Pracy\nE|45415.0|Konstytucja\n");

  auto c = MakeTable<TClipRec>("Klienci", {Clip("0", "Kraj", 1), Clip("0601", "Komórka", 7)});
  const auto cb = EncodeClipTable(c);
  ASSERT_EQ(cb.size(), kTableHeaderSize + 2 * kClipRecSize);
  billtest::WriteBytes(dir / "c.CLI", cb);
  EXPECT_EQ(PyRead("cli", dir / "c.CLI"), "H|K5PCli|Klienci|2\nE|0601|Komórka|7\nE|0|Kraj|1\n");

  HolidayTableFile hback;
  ASSERT_EQ(DecodeHolidayTable(hb.data(), hb.size(), hback), TableCheck::Ok);
  EXPECT_EQ(EncodeHolidayTable(hback), hb);
  ClipTableFile cback;
  ASSERT_EQ(DecodeClipTable(cb.data(), cb.size(), cback), TableCheck::Ok);
  EXPECT_EQ(EncodeClipTable(cback), cb);
}

TEST(BillingTableFiles, TariffFileReadsBackInPython) {
  test::TempDir dir;
  static TTablicaTaryf trf;
  InitTariffTable(trf, "Taryfa główna");
  trf.TaryfaHeader.IleTaryfWPliku = 7;
  trf.Taryfy[5].Okresy[3][2] = TOkresTaryfy{600, 60.0f, 0.25f, 2, 30.0f, 0.125f};
  trf.Taryfy[63].Okresy[7][7] = TOkresTaryfy{1380, 1.5f, 0.01f, 255, 0.5f, 2.0f};
  trf.Taryfy2[5][3][2] = TOplatyOkresu{0.5f, 1.2f};
  trf.Taryfy2[63][7][7] = TOplatyOkresu{3.0f, 0.06f};
  trf.Taryfy[5].Algorytm = 1;
  trf.Taryfy[5].CzasBezplatny = 10;
  trf.Taryfy[5].ProwizjaZl = 0.1f;
  trf.Taryfy[5].ProwizjaProc = 10;
  trf.Taryfy[63].Algorytm = 5;
  trf.Taryfy[63].CzasBezplatny = 65535;
  trf.TablicaVAT[5] = 23;
  trf.TablicaJed[5] = 0.35f;
  trf.TablicaVAT[63] = 8;
  trf.TablicaJed[63] = 1.25f;
  trf.TaryfaNazwa[5].Set("Komórkowe");
  trf.TaryfaNazwa[63].Set("Satelitarne");
  trf.Telezaliczanie[63] = 1;
  trf.TaryfaLocal = 4;
  trf.Jednostka = 0.35f;
  trf.Podatek = 23;
  const auto bytes = EncodeTariffTable(trf);
  ASSERT_EQ(bytes.size(), kTariffFileSize);
  billtest::WriteBytes(dir / "t.TRF", bytes);
  EXPECT_EQ(PyRead("trf", dir / "t.TRF"),
            "H|K5PTrf|Taryfa główna|7\n"
            "O|5|3|2|600|60.0000|0.2500|2|30.0000|0.1250\n"
            "F|0.5000|1.2000\n"
            "O|63|7|7|1380|1.5000|0.0100|255|0.5000|2.0000\n"
            "F|3.0000|0.0600\n"
            "T|5|1|10|0.1000|10.0000|23.0000|0.3500|Komórkowe|0\n"
            "T|63|5|65535|0.0000|0.0000|8.0000|1.2500|Satelitarne|1\n"
            "L|4|0.3500|23.0000\n");
}

TEST(BillingTableFiles, FilesWrittenInPythonDecode) {
  test::TempDir dir;
  {
    const auto b = PyWrite("prx", dir / "p.PRX");
    PrefixTableFile t;
    ASSERT_EQ(DecodePrefixTable(b.data(), b.size(), t), TableCheck::Ok);
    EXPECT_EQ(t.Header.NazwaPliku.Get(), "Z Pythona");
    ASSERT_EQ(t.Entries.size(), 2u);
    EXPECT_EQ(t.Entries[0].Prefiks.Get(), "0601");
    EXPECT_EQ(t.Entries[0].Taryfa, 7);
    EXPECT_EQ(t.Entries[0].Kierunek.Get(), "Komórka");
    EXPECT_EQ(t.Entries[0].Atrybut, 3);
    EXPECT_EQ(t.Entries[0].MinCyfr, 9);
    EXPECT_EQ(t.Entries[0].MaxCyfr, 12);
    EXPECT_EQ(t.Entries[1].Kierunek.Get(), "Krajowe");
    EXPECT_EQ(EncodePrefixTable(t), b);
  }
  {
    const auto b = PyWrite("swx", dir / "s.SWX");
    HolidayTableFile t;
    ASSERT_EQ(DecodeHolidayTable(b.data(), b.size(), t), TableCheck::Ok);
    ASSERT_EQ(t.Entries.size(), 1u);
    EXPECT_EQ(+t.Entries[0].Data, EncodeDateTime(2024, 5, 1));
    EXPECT_EQ(t.Entries[0].Opis.Get(), "Święto Pracy");
    EXPECT_EQ(EncodeHolidayTable(t), b);
  }
  {
    const auto b = PyWrite("cli", dir / "c.CLI");
    ClipTableFile t;
    ASSERT_EQ(DecodeClipTable(b.data(), b.size(), t), TableCheck::Ok);
    ASSERT_EQ(t.Entries.size(), 1u);
    EXPECT_EQ(t.Entries[0].Numer.Get(), "0221234");
    EXPECT_EQ(t.Entries[0].Nazwa.Get(), "Żabka");
    EXPECT_EQ(t.Entries[0].Atrybut, 15);
    EXPECT_EQ(EncodeClipTable(t), b);
  }
  {
    const auto b = PyWrite("trf", dir / "t.TRF");
    static TTablicaTaryf t;
    ASSERT_EQ(DecodeTariffTable(b.data(), b.size(), t), TableCheck::Ok);
    EXPECT_EQ(t.TaryfaHeader.IleTaryfWPliku, 9);
    const TOkresTaryfy o = t.Taryfy[2].Okresy[6][3];
    EXPECT_EQ(+o.PoczatekMin, 480);
    EXPECT_EQ(+o.OkresZal, 60.0f);
    EXPECT_EQ(+o.CenaOkresu, 0.25f);
    EXPECT_EQ(o.IleOkresow2, 2);
    EXPECT_EQ(+o.OkresZal2, 30.0f);
    EXPECT_EQ(+o.CenaOkresu2, 0.1f);
    EXPECT_EQ(t.Taryfy[2].Algorytm, 4);
    EXPECT_EQ(+t.Taryfy[2].CzasBezplatny, 15);
    EXPECT_EQ(+t.Taryfy[2].ProwizjaZl, 0.5f);
    EXPECT_EQ(+t.Taryfy[2].ProwizjaProc, 10.0f);
    EXPECT_EQ(+t.TablicaVAT[2], 23.0f);
    EXPECT_EQ(+t.TablicaJed[2], 0.35f);
    EXPECT_EQ(t.TaryfaLocal, 3);
    EXPECT_EQ(t.TaryfaNazwa[2].Get(), "Międzynarodowe");
    EXPECT_EQ(+t.Taryfy2[2][6][3].OplataIni, 0.2f);
    EXPECT_EQ(+t.Taryfy2[2][6][3].Cena60s, 1.5f);
    EXPECT_EQ(t.Telezaliczanie[2], 1);
    EXPECT_EQ(EncodeTariffTable(t), b);
  }
}

TEST(BillingTableFiles, BytesAfterAStringsLengthSurviveARoundTrip) {
  auto t = MakeTable<TPrefiksRec>("x", {Prefix("0", 1, "A")});
  std::memset(t.Entries[0].Kierunek.data, 'Z', sizeof t.Entries[0].Kierunek.data);
  t.Entries[0].Kierunek.SetRaw("A");
  const auto bytes = EncodePrefixTable(t);
  EXPECT_EQ(bytes[kTableHeaderSize + 18 + 1 + 1], 'Z');
  PrefixTableFile back;
  ASSERT_EQ(DecodePrefixTable(bytes.data(), bytes.size(), back), TableCheck::Ok);
  EXPECT_EQ(EncodePrefixTable(back), bytes);
}

TEST(BillingTableFiles, PrefixOrder) {
  struct Case {
    const char* name;
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"longer with the same start is greater", "022", "0", 1},
      {"empty is the least", "", "0", -1},
      {"equal", "0221", "0221", 0},
      {"bytes decide before length", "1", "0999", 1},
      {"bytes compare unsigned", "\xB9", "9", 1},
  };
  for (const Case& c : cases) {
    const int r = ComparePrefix(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.name;
  }
}

// Readers refuse what is cut short, count what the header says within the capacity, and never
// read past the end of what they were given.
TEST(BillingTableFiles, ReaderChecks) {
  auto good = EncodePrefixTable(MakeTable<TPrefiksRec>("p", {Prefix("1", 1, "a"), Prefix("2", 2, "b")}));
  auto withCount = [&](std::int32_t n) {
    auto b = good;
    std::memcpy(b.data() + 72, &n, 4);
    return b;
  };
  auto wrongMagic = good;
  wrongMagic[6] = 'X';
  auto shortMagicLength = good;
  shortMagicLength[0] = 5;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TableCheck want;
    int count;
  };
  std::vector<Case> cases = {
      {"whole file", good, TableCheck::Ok, 2},
      {"empty file", {}, TableCheck::ShortHeader, 0},
      {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 75),
       TableCheck::ShortHeader, 0},
      {"wrong magic", wrongMagic, TableCheck::BadMagic, 0},
      {"magic length byte not 6", shortMagicLength, TableCheck::BadMagic, 0},
      {"last entry cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
       TableCheck::ShortEntries, 0},
      {"count above the entries present", withCount(3), TableCheck::ShortEntries, 0},
      {"negative count is none", withCount(-5), TableCheck::Ok, 0},
      {"count beyond the capacity", withCount(1 << 30), TableCheck::ShortEntries, 0},
  };
  for (const Case& c : cases) {
    // A copy of exactly the given size, so a read past its end is caught by the sanitizers.
    std::vector<std::uint8_t> exact(c.bytes);
    int n = -1;
    EXPECT_EQ(CheckListTable(exact.data(), exact.size(), TableKind::Prefix, &n), c.want) << c.name;
    EXPECT_EQ(n, c.count) << c.name;
  }
  // A file at the capacity with a count beyond it uses the capacity's entries; bytes beyond the
  // capacity are ignored.
  std::vector<std::uint8_t> full(kPrefixFileSize + 100, 0);
  std::memcpy(full.data(), good.data(), kTableHeaderSize);
  const std::int32_t many = 99999;
  std::memcpy(full.data() + 72, &many, 4);
  int n = 0;
  EXPECT_EQ(CheckListTable(full.data(), full.size(), TableKind::Prefix, &n), TableCheck::Ok);
  EXPECT_EQ(n, kMaxPrefixes);
  EXPECT_EQ(EffectiveEntryCount(-1, TableKind::Holiday), 0);
  EXPECT_EQ(EffectiveEntryCount(300, TableKind::Holiday), kMaxHolidays);
  EXPECT_EQ(EffectiveEntryCount(3000, TableKind::Clip), kMaxClips);
}

TEST(BillingTableFiles, TariffReader) {
  static TTablicaTaryf t;
  InitTariffTable(t, "Nowa");
  auto bytes = EncodeTariffTable(t);
  // A new table: algorithm "Typ 1", no periods after period 0, all prices 0.
  EXPECT_EQ(t.TaryfaHeader.IleTaryfWPliku, 0);
  EXPECT_EQ(t.Taryfy[0].Algorytm, 0);
  static TTablicaTaryf back;
  EXPECT_EQ(DecodeTariffTable(bytes.data(), bytes.size() - 1, back), TableCheck::ShortHeader);
  bytes.push_back(0xEE);  // longer: only the table's size counts
  EXPECT_EQ(DecodeTariffTable(bytes.data(), bytes.size(), back), TableCheck::Ok);
  EXPECT_EQ(back.TaryfaHeader.NazwaPliku.Get(), "Nowa");
  bytes[3] = 'x';
  EXPECT_EQ(DecodeTariffTable(bytes.data(), bytes.size(), back), TableCheck::BadMagic);
}

TEST(BillingTableFiles, WriterRefusesMoreThanTheCapacity) {
  HolidayTableFile t;
  t.Entries.resize(kMaxHolidays + 1);
  EXPECT_TRUE(EncodeHolidayTable(t).empty());
  t.Entries.resize(kMaxHolidays);
  EXPECT_EQ(EncodeHolidayTable(t).size(), kHolidayFileSize);
}

}  // namespace
}  // namespace orv
