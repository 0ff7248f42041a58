/*
 * Checks the record's byte layout, its recording key and its name texts against fixed
 * expectations. SampleRecord fills a record, RozRecToBytes flattens it, and Hex turns the bytes
 * into text that is compared with what a Python script prints. The script repeats the sample's
 * values, so a value changed here must change there too.
 */
#include "core/URozRecEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Every field set to a value whose bytes are distinct from its neighbours', so a field moved by
// one byte shows up in the comparison.
TRozRecEx SampleRecord() {
  // Starting from zero gives the bytes that no line below sets, such as Rezerwa1, a known value;
  // the comparison covers them as well.
  TRozRecEx r = ZeroRozRec();
  r.RozmRozliczona = 0x29;
  r.AtrybutRozmowy = 7;
  r.Zaznaczenie = 0xA5;
  r.Profil = 3;
  r.VAT = 23.0f;
  r.VATB = 8.5f;
  r.TapiId = 0x11223344;
  r.TapiCn = 0x5566;
  r.WlascicielPortu = 5;
  r.NumerNaglowka = 15;
  r.TrybLinii = 3;
  r.Transfer = 1;
  r.TypRozmowy = 11;
  r.PlanTaryfikacji = 9;
  r.PlanTaryfikacjiB = 10;
  r.DataRozmowy = EncodeDateTime(2024, 12, 31, 23, 59, 0);
  r.NumerLinii = 0xC8;
  r.NazwaLinii.Set("Linia Łódź");
  r.NumerAbonenta.Set("201");
  // 31 characters, the full capacity of this field.
  r.NumerWybrany.Set("0221234567890123456789012345678");
  r.KodKonta.Set("77");
  r.NumerDDI_MSN.Set("5551234");
  r.CzasTrwania = 0xABCD;
  r.LicznikTTX = 0x0102;
  r.LicznikImp = 0x0304;
  r.LicznikImpB = 0x0506;
  r.LicznikDzwonkow = 0x3F;
  r.CenaRozmowy = 123456789012LL;
  // Negative, so the sign bytes are compared too.
  r.CenaRozmowyB = -98765;
  r.NumerTaryfy = 63;
  r.NazwaTaryfy.Set("Komórkowe");
  r.NumerTaryfyB = 62;
  r.Notatka.Set("Koniec przełączonej rozmowy");
  r.RecSize = 96048;
  r.RecPos = 0x1F400;
  r.RecPosEx = 0x01;
  for (int i = 0; i < 32; ++i) r.RawSource[i] = static_cast<std::uint8_t>(0x80 + i);
  r.Osoba.Set("Jan");
  for (int g = 0; g < kGroupNames; ++g) r.Grupa[g].Set("G" + std::to_string(g + 1));
  r.Source = 0xCAFEBABE;
  r.IdRozmowcy = 424242;
  r.KodZakonczenia = kEndUnassigned;
  // 256 is 0x0100: its two bytes differ, so a swapped byte order shows.
  r.Channel = 256;
  r.KodEnd1 = 0x81;
  r.KodEnd2 = 0x90;
  r.RecLink = 0xDEADBEEF;
  r.Location = 4;
  r.IdDialer.Set("dialer-1");
  r.IdRecord.Set(std::string(64, 'x'));
  return r;
}

// The same record written from the layout table alone, by Python's struct module.
std::string RozRecWriter() { return test::SourceDir() + "core/testdata/roz_rec_writer.py"; }

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, lower case: 0xA5 becomes "a5". The script's output has to use the same
    // form.
    s.push_back(d[p[i] >> 4]);
    s.push_back(d[p[i] & 15]);
  }
  return s;
}

TEST(RozRecEx, MatchesAnIndependentWriterByteForByte) {
  std::string out;
  ASSERT_EQ(test::RunPythonFile(RozRecWriter(), {}, &out), 0) << out;
  std::uint8_t bytes[kTRozRecExSize];
  RozRecToBytes(SampleRecord(), bytes);
  const std::string mine = Hex(bytes, sizeof bytes);
  // Checked before the loop so that each two-digit slice exists in both texts.
  ASSERT_EQ(out.size(), mine.size());
  for (std::size_t i = 0; i < mine.size(); i += 2)
    ASSERT_EQ(mine.substr(i, 2), out.substr(i, 2)) << "first difference at byte " << i / 2;

  TRozRecEx back;
  RozRecFromBytes(back, bytes);
  // The unary plus makes a copy: the macro takes references, and these packed fields sit at
  // unaligned offsets (25 and 151).
  EXPECT_EQ(+back.DataRozmowy, +SampleRecord().DataRozmowy);
  EXPECT_EQ(+back.CenaRozmowyB, -98765);
  EXPECT_EQ(back.Notatka.Get(), "Koniec przełączonej rozmowy");
}

TEST(RozRecEx, RecordingKey) {
  TRozRecEx r = ZeroRozRec();
  r.DataRozmowy = EncodeDateTime(2024, 12, 31, 10, 0, 0);
  r.RecPos = 0x1F400;
  r.RecSize = 96048;
  // 2024, 12 and 31 give 07E8, 0C and 1F; RecPosEx stays 0 and 96048 is 0x17730. The hour, 10:00,
  // leaves no trace.
  EXPECT_EQ(RecordingKey(r), "{~07E80C1F000000000001F40000017730~}");
  EXPECT_EQ(RecordingKey(r).size(), 36u);
  // Values that fill 8 digits leave the length unchanged, and the deleted mark is written like a
  // size.
  r.RecPosEx = 0xFFFFFFFF;
  r.RecPos = 0xABCDEF01;
  r.RecSize = kRecSizeDeleted;
  r.DataRozmowy = EncodeDateTime(2031, 1, 2);
  EXPECT_EQ(RecordingKey(r), "{~07EF0102FFFFFFFFABCDEF01FFFFFFFF~}");
}

TEST(RozRecEx, NameTables) {
  struct Case {
    std::uint8_t type;
    const char* name;
  };
  // Types 5, 10 and 11 hit the repeated groups of the table, 15 its last entry, and 19 the
  // numbered fallback.
  const Case types[] = {{0, "Wychodząca  "},  {5, "Przychodząca"}, {10, "Niedoszła   "},
                        {11, "Nieodebrana "}, {12, "Nagranie    "}, {13, "Komunikat   "},
                        {14, "Inna        "}, {15, "Nietaryfiko."}, {19, "Typ 19      "}};
  // The cast prints the type as a number; a std::uint8_t would be streamed as a character.
  for (const Case& c : types) EXPECT_EQ(TypRozmowyName(c.type), c.name) << int(c.type);
  EXPECT_EQ(AtrybutName(0), "Atrybut 00");
  EXPECT_EQ(AtrybutName(15), "Atrybut 15");
  // 0x1F is 31; its low four bits are 15.
  EXPECT_EQ(AtrybutName(0x1F), "Atrybut 15");
}

}  // namespace
}  // namespace orv
