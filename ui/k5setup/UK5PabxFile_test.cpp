// PABX definition files as bytes: the legacy converter against files that Python builds from the
// record's documented layout, the loader's size checks, and the rules of the PABX list's names.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Naglowek.h"
#include "ui/k5setup/UK5PabxFile.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

// Gives each test a legacy file made by the Python script and a way to put a converted
// configuration into the test instance. The K5Get accessors read the instance and not a TKonfig,
// so a test must call Install before it uses them.
class K5PabxFile : public K5SetupTest {
 protected:
  // A legacy definition built by the Python script.
  std::vector<std::uint8_t> Legacy(const std::string& name, bool ports) {
    // Each call writes the same path again, which is harmless because the bytes are returned in
    // memory.
    const std::string out = GetDataFolder() + "fixture.K5X";
    std::vector<std::string> args = {"legacy", out, name};
    if (ports) args.push_back("ports");
    std::string text;
    EXPECT_EQ(RunPythonFile(SourceDir() + "ui/k5setup/testdata/pabx_files.py", args, &text), 0) << text;
    std::ifstream f(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  // The configuration as the instance's, to read it through the accessors.
  void Install(const TKonfig& k) {
    SetRec([&](TK5InstRec& r) { std::memcpy(&r.Konfig, &k, sizeof k); });
  }
  // Starts a test from the instance's present configuration, as a conversion needs. It lives on
  // the heap because a TKonfig is about 72 KB.
  std::unique_ptr<TKonfig> Live() {
    auto k = std::make_unique<TKonfig>();
    EXPECT_TRUE(ReadK5Konfig(kInst, *k));
    return k;
  }
};

TEST_F(K5PabxFile, ALegacyDefinitionConvertsItsLineHeadersAndNames) {
  const auto bytes = Legacy("Centrala testowa", false);
  ASSERT_EQ(bytes.size(), kK5PabxLegacySize);
  auto k = Live();
  // A copy taken before the conversion, to show that a false withPorts leaves the port record as
  // it was.
  const TKonfigPort portBefore = k->Port[0];
  ASSERT_TRUE(K5ConvertLegacyPabx(bytes.data(), bytes.size(), *k, false));
  EXPECT_EQ(0, std::memcmp(&portBefore, &k->Port[0], sizeof portBefore)) << "ports only on request";
  Install(*k);

  EXPECT_EQ(k->Centrala.Nazwa.Raw(), "Centrala testowa");
  // The legacy type field holds up to 64 characters, and the converter keeps the first 32.
  EXPECT_EQ(k->Centrala.Typ.Raw().size(), 32u) << "type cut to 32 characters";
  EXPECT_EQ(k->Centrala.Wersja.Raw(), "1.2");
  EXPECT_EQ(k->Centrala.NagNam[0].Raw(), "Nag01");
  EXPECT_EQ(k->Centrala.NagNam[15].Raw(), "Nag16");

  EXPECT_EQ(K5GetSmdrSpeed(kInst), 9600u);
  // The file stores 7 data bits; the parity code raises them to 8 and leaves parity itself at 0.
  EXPECT_EQ(K5GetSmdrDataBits(kInst), 8) << "parity code 4: no parity and one data bit more";
  EXPECT_EQ(K5GetSmdrParity(kInst), 0);
  EXPECT_EQ(K5GetSmdrSynch(kInst, 0), 13);
  for (std::uint8_t t = 0; t < 4; ++t) EXPECT_EQ(K5GetSmdrPulapka(kInst, t), t);

  // Header 0: flags, identification and positions.
  EXPECT_EQ(K5GetNagAnalyse(kInst, 0), 1);
  EXPECT_EQ(K5GetNagReleaseBuffer(kInst, 0), 1);
  EXPECT_EQ(K5GetNagInitBuffer(kInst, 0), 0);
  EXPECT_EQ(K5GetNagSeparators(kInst, 0), 0);
  // Stored in the file as 1, since the converter adds one.
  EXPECT_EQ(K5GetNagRegisterAs(kInst, 0), 2);
  EXPECT_EQ(K5GetNagMinChars(kInst, 0), 0);
  EXPECT_EQ(K5GetNagIdCharPos(kInst, 0, 0), 0);
  EXPECT_EQ(K5GetNagIdChar(kInst, 0, 0), 'A');
  EXPECT_EQ(K5GetNagIdCharAccept(kInst, 0, 0), 1);
  EXPECT_EQ(K5GetNagIdCharAccept(kInst, 0, 4), 1);

  struct Pos {
    std::uint8_t off;
    std::uint8_t want;
    const char* what;
  };
  // Every expected 255 here is the 0xFF fill showing through or a position stored as off. The
  // pairs show the units following at the next character: 33 and 34 for minutes, 43 and 44 for
  // grosz.
  const Pos header0[] = {
      {kNagNumerLiniiPos, 5, "trunk"},
      {kNagRokPos, 10, "year"},
      {kNagPmPos, 255, "PM"},
      {kNagMinutaPos, 22, "minute"},
      {kNagNumerAbonentaPos, 30, "extension"},
      {kNagNumerWybranyPos, 60, "dialled"},
      {kNagDzwonkiTensPos, 25, "rings tens (bit 1)"},
      {kNagDzwonkiUnitsPos, 26, "rings units (bit 0)"},
      {kNagCzasHourTensPos, 255, "hours tens off"},
      {kNagCzasHourUnitsPos, 255, "tens of hours 255 sets no units"},
      {kNagCzasMinTensPos, 33, "minutes tens"},
      {kNagCzasMinUnitsPos, 34, "minutes units"},
      {kNagCena1000Pos, 255, "2 digits: no thousands"},
      {kNagCena100Pos, 255, "2 digits: no hundreds"},
      {kNagCena10Pos, 40, "2 digits: tens at the position"},
      {kNagCena1Pos, 41, "2 digits: units after"},
      {kNagCenaGrTensPos, 43, "grosz tens"},
      {kNagCenaGrUnitsPos, 44, "grosz units"},
      {kNagImpUnitsPos, 255, "absent"},
  };
  for (const Pos& p : header0) {
    EXPECT_EQ(K5GetNagPosAt(kInst, 0, p.off), p.want) << p.what;
    // A converted position is a fixed one, so it must carry no field number as well as the right
    // offset.
    EXPECT_EQ(K5GetNagFieldNoAt(kInst, 0, p.off, 0, 0), kNagNoFieldNo) << p.what;
  }
  EXPECT_EQ(K5GetNagNumerLiniiLen(kInst, 0), 4);
  EXPECT_EQ(K5GetNagNumerWybranyLen(kInst, 0), 20);

  // Header 1: a units digit of the ring counter alone, a 4-digit price.
  const Pos header1[] = {
      {kNagDzwonkiTensPos, 255, "bit 1 clear"}, {kNagDzwonkiUnitsPos, 71, "bit 0 set"},
      {kNagCena1000Pos, 50, "thousands"},       {kNagCena100Pos, 51, "hundreds"},
      {kNagCena10Pos, 52, "tens"},              {kNagCena1Pos, 53, "units"},
  };
  // Four price digits from 50 fill all the places up to 53, while the ring position 70 yields only
  // units, at 71.
  for (const Pos& p : header1) EXPECT_EQ(K5GetNagPosAt(kInst, 1, p.off), p.want) << p.what;
  EXPECT_EQ(K5GetNagInitBuffer(kInst, 1), 1);
  EXPECT_EQ(K5GetNagRegisterAs(kInst, 1), 3);
  // Bytes the legacy header has no field for stay unused.
  std::uint8_t n[128];
  // Header 2 is read raw, because these bytes are written by nothing but the fill that precedes
  // the conversion.
  ASSERT_TRUE(K5ReadNaglowek(kInst, 2, n));
  EXPECT_EQ(n[kNagLocation], 0xFF);
  EXPECT_EQ(n[kNagIdFieldText], 0xFF);
}

TEST_F(K5PabxFile, LegacyPortsConvertOnlyOnRequestAndKeepAZeroCorrection) {
  const auto bytes = Legacy("P", true);
  EXPECT_TRUE(K5LegacyPabxHasPorts(bytes.data(), bytes.size()));
  EXPECT_FALSE(K5LegacyPabxHasPorts(Legacy("P", false).data(), kK5PabxLegacySize));
  auto k = Live();
  // Both corrections are planted where the file holds 0, so they survive only if a zero magnitude
  // is skipped.
  k->Port[0].PortPrefixRule[0].TimeCorr = 77;
  k->Port[1].PortTimeCorr = 9;
  // Dirties the 2048 bytes of device port entries, so that the check of e[8] below proves they are
  // cleared before being filled.
  std::memset(k->RBuf.Bytes, 0x5A, 2048);
  ASSERT_TRUE(K5ConvertLegacyPabx(bytes.data(), bytes.size(), *k, true));
  const std::uint8_t* e = k->RBuf.Bytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 2), 4), "P001");
  // "P001" takes bytes 2 to 5 of the entry, so byte 6 is the first one of padding.
  EXPECT_EQ(e[6], 0xFF);
  EXPECT_EQ(e[0] & 0x07, 1) << "service mode";
  // Direction 3 in the file sets the outgoing bit 0x80 and the incoming bit 0x40 together.
  EXPECT_EQ(e[0] & 0xC0, 0xC0) << "both directions";
  EXPECT_EQ(e[0] & 0x10, 0x10) << "unanswered";
  EXPECT_EQ(e[0] & 0x08, 0x08) << "port kind";
  // The mask covers three bits: 0x10 for zero time is always cleared, while 0x08 and 0x04 both
  // follow one legacy byte that is 0 here.
  EXPECT_EQ(e[1] & 0x1C, 0x0C) << "zero pulses and charge, not zero time";
  EXPECT_EQ(e[8], 0) << "the other entries are cleared";
  EXPECT_EQ(k->Port[0].PortExtension.Raw(), "123");
  EXPECT_EQ(k->Port[0].LineName.Raw(), "Linia 1");
  EXPECT_EQ(int{k->Port[0].PortPlan}, 2);
  // The file holds the magnitude 5, which the converter negates.
  EXPECT_EQ(int{k->Port[0].PortTimeCorr}, -5);
  EXPECT_EQ(k->Port[0].PortPrefixRule[0].Pattern.Raw(), "00");
  EXPECT_EQ(int{k->Port[0].PortPrefixRule[0].Plan}, 3);
  EXPECT_EQ(int{k->Port[0].PortPrefixRule[0].TimeCorr}, 77) << "a legacy 0 keeps the record's value";
  EXPECT_EQ(int{k->Port[1].PortTimeCorr}, 9);
}

TEST_F(K5PabxFile, AFileOfAnyOtherSizeLoadsNothing) {
  // One byte longer than the largest valid file, so that even the oversized case passes a size the
  // buffer really has.
  std::vector<std::uint8_t> bytes(kK5PabxFileSize + 1, 0x33);
  auto k = std::make_unique<TKonfig>();
  std::memset(k.get(), 0x11, sizeof(TKonfig));
  // The two valid sizes are left out of the list, as each of them is accepted by one of the
  // functions called in the loop.
  for (const std::size_t size : {std::size_t{0}, kK5PabxLegacySize - 1, kK5PabxLegacySize + 1,
                                 kK5PabxFileSize - 1, kK5PabxFileSize + 1}) {
    EXPECT_FALSE(K5LoadPabxDefinition(bytes.data(), size, *k)) << size;
    EXPECT_FALSE(K5ConvertLegacyPabx(bytes.data(), size, *k, true)) << size;
    EXPECT_FALSE(K5LegacyPabxHasPorts(bytes.data(), size)) << size;
  }
  // The configuration was filled with 0x11 and the file with 0x33, so any write by a refused call
  // would show at this byte.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(k.get())[100], 0x11) << "untouched";
  EXPECT_TRUE(K5LoadPabxDefinition(bytes.data(), kK5PabxFileSize, *k));
  EXPECT_EQ(int{k->Centrala.DefPort}, 0x33);
  EXPECT_FALSE(K5PabxSizeFits(TK5PabxKind::None, kK5PabxFileSize));
  EXPECT_TRUE(K5PabxSizeFits(TK5PabxKind::Legacy, kK5PabxLegacySize));
  EXPECT_FALSE(K5PabxSizeFits(TK5PabxKind::Legacy, kK5PabxFileSize));
}

TEST_F(K5PabxFile, ListRulesAndFileNames) {
  struct Case {
    const char* name;
    TK5PabxKind kind;
    bool legacy, current;
  };
  // Kind and listing are separate rules: the kind looks for the extension anywhere in the name,
  // the lists only at its end. The fourth and fifth names therefore have a kind but appear in
  // neither list.
  const Case cases[] = {
      {"A.K5X", TK5PabxKind::Legacy, true, false},
      {"a.k5x", TK5PabxKind::Legacy, true, false},
      {"A.K5XX", TK5PabxKind::Current, false, true},
      {"B.K5XX.K5X", TK5PabxKind::Current, false, false},
      {"A.K5XX.tmp~", TK5PabxKind::Current, false, false},  // a save under way
      {"A.XLL", TK5PabxKind::None, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(K5PabxKindOf(c.name), c.kind) << c.name;
    EXPECT_EQ(K5PabxLegacyListed(c.name), c.legacy) << c.name;
    EXPECT_EQ(K5PabxCurrentListed(c.name), c.current) << c.name;
  }
  // The last name is made of bytes above 0x7F only, which must not be taken for control
  // characters.
  for (const char* ok : {"Slican CCA", "Centrala-1.2", "Ąę"})
    EXPECT_TRUE(K5PabxNameUsable(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x..y", "c:d", "tab\there"})
    EXPECT_FALSE(K5PabxNameUsable(bad)) << bad;
}

TEST_F(K5PabxFile, ApplyingADefinitionCopiesItsPartsOnly) {
  auto live = std::make_unique<TKonfig>();
  auto def = std::make_unique<TKonfig>();
  // Different fills make the origin of each byte visible: 0x01 was kept from the live
  // configuration, 0x02 was copied from the definition.
  std::memset(live.get(), 0x01, sizeof(TKonfig));
  std::memset(def.get(), 0x02, sizeof(TKonfig));
  K5ApplyPabxDefinition(*live, *def, false);
  EXPECT_EQ(live->RBuf.Bytes[0], 0x01);
  EXPECT_EQ(live->RBuf.Bytes[2048], 0x02);
  // Bytes 4143 and 4144 are the two sides of the line block's end, 4096 + 48, so an error of one
  // in its size fails here.
  EXPECT_EQ(live->RBuf.Bytes[4143], 0x02);
  EXPECT_EQ(live->RBuf.Bytes[4144], 0x01);
  EXPECT_EQ(int{live->Port[5].PortPlan}, 0x01);
  EXPECT_EQ(int{live->Centrala.Korekta}, 0x02);
  EXPECT_TRUE(K5PabxHeadersEqual(*live, *def));
  K5ApplyPabxDefinition(*live, *def, true);
  EXPECT_EQ(live->RBuf.Bytes[0], 0x02);
  EXPECT_EQ(int{live->Port[5].PortPlan}, 0x02);
  // 4095 is the last byte of the headers, 2048 + 2048 - 1, which proves that the comparison
  // reaches their end.
  live->RBuf.Bytes[4095] = 0;
  EXPECT_FALSE(K5PabxHeadersEqual(*live, *def));
}

}  // namespace
}  // namespace orv::test
