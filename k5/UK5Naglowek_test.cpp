#include "k5/UK5Naglowek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"

namespace orv {
namespace {

constexpr std::uint8_t kInst = 2;
constexpr std::uint8_t kH = 5;

class K5Naglowek : public ::testing::Test {
 protected:
  void SetUp() override { ClearK5InstTable(); }

  static std::vector<std::uint8_t> Format(std::uint8_t h = kH) {
    std::vector<std::uint8_t> b(kK5NagSize);
    EXPECT_TRUE(K5ReadNaglowek(kInst, h, b.data()));
    return b;
  }
  static void Put(std::uint8_t off, std::uint8_t v) {
    auto b = Format();
    b[off] = v;
    ASSERT_TRUE(K5WriteNaglowek(kInst, kH, b.data()));
  }
  static std::vector<std::uint8_t> WholeImage() {
    auto k = std::make_unique<TKonfig>();
    EXPECT_TRUE(ReadK5Konfig(kInst, *k));
    return std::vector<std::uint8_t>(k->RBuf.Bytes, k->RBuf.Bytes + kK5MemSize);
  }
};

TEST(K5FieldCoding, PositionAndFieldNumber) {
  struct Case {
    const char* name;
    bool sep;
    std::uint8_t mask;
    std::uint8_t posIn, extIn;  // bytes before storing
    std::uint8_t pos, no;       // stored
    std::uint8_t posOut, extOut;
    std::uint8_t readPos, readNo;
  };
  const Case cases[] = {
      {"separators off, field off", false, 48, 0x12, 0xFF, 255, 9, 0xFF, 0xCF, 255, 31},
      {"separators off, plain position", false, 3, 0x00, 0xFF, 40, 3, 40, 0xFC, 40, 31},
      {"separators on, first slot", true, 48, 0x00, 0x00, 5, 10, 0x45, 0x10, 5, 10},
      {"separators on, second slot", true, 12, 0x00, 0xF3, 7, 31, 0xE7, 0xFF, 7, 31},
      {"separators on, third slot keeps others", true, 3, 0x00, 0x30, 1, 8, 0x01, 0x31, 1, 8},
      {"31 with field 7 reads as off", true, 48, 0x00, 0x00, 31, 7, 0xFF, 0x00, 255, 7},
  };
  for (const Case& c : cases) {
    std::uint8_t p = c.posIn, e = c.extIn;
    K5EncodeFieldPos(p, c.pos, c.sep);
    K5EncodeFieldNo(p, e, c.mask, c.no, c.sep);
    EXPECT_EQ(p, c.posOut) << c.name;
    EXPECT_EQ(e, c.extOut) << c.name;
    EXPECT_EQ(K5DecodeFieldPos(p, c.sep), c.readPos) << c.name;
    EXPECT_EQ(K5DecodeFieldNo(p, e, c.mask, c.sep), c.readNo) << c.name;
  }
  // A mask that names no slot adds nothing and changes no extension bit.
  std::uint8_t p = 0, e = 0x5A;
  K5EncodeFieldNo(p, e, 5, 31, true);
  EXPECT_EQ(p, 0xE0);
  EXPECT_EQ(e, 0x5A);
  EXPECT_EQ(K5DecodeFieldNo(0xE0, 0xFF, 5, true), 7);
}

// Every position group: the setter writes its own position byte and extension bits and nothing
// else, with separators on and off.
TEST_F(K5Naglowek, PositionGroupsTouchOnlyTheirBytes) {
  struct Group {
    const char* name;
    std::function<bool(std::uint8_t, std::uint8_t)> set;
    std::function<std::uint8_t()> pos, no;
    std::uint8_t posOff, extOff, mask;
  };
  std::vector<Group> groups;
#define ORV_GROUP(Name, PosOff, ExtOff, MaskV)                                                    \
  groups.push_back({#Name,                                                                 \
                    [](std::uint8_t p, std::uint8_t n) { return K5SetNag##Name##Pos(kInst, kH, p, n); }, \
                    [] { return K5GetNag##Name##Pos(kInst, kH); },                         \
                    [] { return K5GetNag##Name##FieldNo(kInst, kH); }, PosOff, ExtOff, MaskV});
  ORV_K5_NAG_POSITIONS(ORV_GROUP)
#undef ORV_GROUP
  groups.push_back({"IdField0",
                    [](std::uint8_t p, std::uint8_t n) { return K5SetNagIdFieldPos(kInst, kH, 0, p, n); },
                    [] { return K5GetNagIdFieldPos(kInst, kH, 0); },
                    [] { return K5GetNagIdFieldNo(kInst, kH, 0); }, 20, 23, 48});
  groups.push_back({"IdField1",
                    [](std::uint8_t p, std::uint8_t n) { return K5SetNagIdFieldPos(kInst, kH, 7, p, n); },
                    [] { return K5GetNagIdFieldPos(kInst, kH, 7); },
                    [] { return K5GetNagIdFieldNo(kInst, kH, 7); }, 21, 23, 12});
  ASSERT_EQ(groups.size(), 45u);
  for (bool sep : {false, true}) {
    for (const Group& g : groups) {
      ClearK5InstTable();
      ASSERT_TRUE(K5SetNagSeparators(kInst, kH, sep ? 1 : 0));
      const auto before = WholeImage();
      ASSERT_TRUE(g.set(21, 26)) << g.name;
      const auto after = WholeImage();
      const std::size_t base = kK5SmdrFormats + kK5NagSize * kH;
      for (std::size_t i = 0; i < kK5MemSize; ++i) {
        if (i == base + g.posOff || i == base + g.extOff) continue;
        ASSERT_EQ(before[i], after[i]) << g.name << " changed byte " << i;
      }
      if (sep) {
        EXPECT_EQ(after[base + g.posOff], 21 + 32 * (26 & 7)) << g.name;
        EXPECT_EQ(g.pos(), 21) << g.name;
        EXPECT_EQ(g.no(), 26) << g.name;
      } else {
        EXPECT_EQ(after[base + g.posOff], 21) << g.name;
        EXPECT_EQ(after[base + g.extOff] & g.mask, 0) << g.name;
        EXPECT_EQ(g.pos(), 21) << g.name;
        EXPECT_EQ(g.no(), 31) << g.name;
      }
    }
  }
}

TEST_F(K5Naglowek, SwitchingSeparatorsOffKeepsTheBytes) {
  ASSERT_TRUE(K5SetNagSeparators(kInst, kH, 1));
  ASSERT_TRUE(K5SetNagRokPos(kInst, kH, 5, 10));
  EXPECT_EQ(Format()[kNagRokPos], 0x45);
  ASSERT_TRUE(K5SetNagSeparators(kInst, kH, 0));
  EXPECT_EQ(Format()[kNagRokPos], 0x45);
  EXPECT_EQ(K5GetNagRokPos(kInst, kH), 0x45);
  EXPECT_EQ(K5GetNagRokFieldNo(kInst, kH), 31);
}

TEST_F(K5Naglowek, StatusFlagsAndKind) {
  ASSERT_TRUE(K5SetNagRegisterAs(kInst, kH, 0x1C));
  EXPECT_EQ(Format()[0], 0x0C);
  ASSERT_TRUE(K5SetNagAnalyse(kInst, kH, 1));
  ASSERT_TRUE(K5SetNagInitBuffer(kInst, kH, 1));
  ASSERT_TRUE(K5SetNagReleaseBuffer(kInst, kH, 1));
  ASSERT_TRUE(K5SetNagSeparators(kInst, kH, 1));
  EXPECT_EQ(Format()[0], 0xFC);
  ASSERT_TRUE(K5SetNagInitBuffer(kInst, kH, 2));  // any value but 1 clears
  EXPECT_EQ(Format()[0], 0xBC);
  EXPECT_EQ(K5GetNagAnalyse(kInst, kH), 1);
  EXPECT_EQ(K5GetNagInitBuffer(kInst, kH), 0);
  EXPECT_EQ(K5GetNagRegisterAs(kInst, kH), 12);
  ASSERT_TRUE(K5SetNagRegisterAs(kInst, kH, 1));
  EXPECT_EQ(Format()[0], 0xB1);
}

TEST_F(K5Naglowek, IdentificationAndMasks) {
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, kH, 3, 1));
  EXPECT_EQ(Format()[2], 0x08);
  EXPECT_FALSE(K5SetNagIdCharAccept(kInst, kH, 3, 2));
  EXPECT_EQ(Format()[2], 0x08);
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, kH, 3, 0));
  EXPECT_EQ(Format()[2], 0x00);
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, kH, 7, 40));
  ASSERT_TRUE(K5SetNagIdChar(kInst, kH, 7, 'X'));
  EXPECT_EQ(Format()[17], 40);
  EXPECT_EQ(Format()[18], 'X');
  EXPECT_FALSE(K5SetNagIdChar(kInst, kH, 8, 'X'));

  ASSERT_TRUE(K5SetNagIdFieldText(kInst, kH, 0, "ABC"));
  const std::vector<std::uint8_t> abc = {'A', 'B', 'C', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const auto f = Format();
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 112, f.begin() + 120), abc);
  ASSERT_TRUE(K5SetNagIdFieldText(kInst, kH, 1, "0123456789"));
  EXPECT_EQ(K5GetNagIdFieldText(kInst, kH, 1), "01234567");
  EXPECT_EQ(K5GetNagIdFieldText(kInst, kH, 0), "ABC");
  Put(113, 0xFF);  // a hole reads as skipped
  EXPECT_EQ(K5GetNagIdFieldText(kInst, kH, 0), "AC");

  ASSERT_TRUE(K5SetNagLocationMask(kInst, kH, 2, "KLMN"));
  ASSERT_TRUE(K5SetNagLocationShift(kInst, kH, 2, -3));
  EXPECT_EQ(Format()[104], 'K');
  EXPECT_EQ(Format()[106], 'M');
  EXPECT_EQ(Format()[107], 0xFD);
  EXPECT_EQ(K5GetNagLocationMask(kInst, kH, 2), "KLM");
  EXPECT_EQ(K5GetNagLocationShift(kInst, kH, 2), -3);
  ASSERT_TRUE(K5SetNagLocationMask(kInst, kH, 2, "K"));
  EXPECT_EQ(Format()[105], 0xFF);
  EXPECT_EQ(Format()[106], 0xFF);
  EXPECT_FALSE(K5SetNagLocationMask(kInst, kH, 4, "K"));
}

TEST_F(K5Naglowek, NextTest) {
  ASSERT_TRUE(K5SetNagNextTest(kInst, kH, 9, 1));
  EXPECT_EQ(Format()[95], 0x02);
  ASSERT_TRUE(K5SetNagNextTest(kInst, kH, 0, 7));
  EXPECT_EQ(Format()[94], 0x01);
  EXPECT_EQ(K5GetNagNextTest(kInst, kH, 9), 1);
  EXPECT_EQ(K5GetNagNextTest(kInst, kH, 16), 0);
  EXPECT_FALSE(K5SetNagNextTest(kInst, kH, 16, 1));
  ASSERT_TRUE(K5SetNagNextTest(kInst, kH, 9, 0));
  EXPECT_EQ(Format()[95], 0x00);
}

TEST_F(K5Naglowek, PlainBytesAtTheirOffsets) {
  struct Case {
    const char* name;
    bool (*set)(std::uint8_t, std::uint8_t, std::uint8_t);
    std::uint8_t (*get)(std::uint8_t, std::uint8_t);
    std::uint8_t off;
  };
  const Case cases[] = {
      {"MinChars", K5SetNagMinChars, K5GetNagMinChars, 1},
      {"NumerLiniiLen", K5SetNagNumerLiniiLen, K5GetNagNumerLiniiLen, 24},
      {"PmChar", K5SetNagPmChar, K5GetNagPmChar, 25},
      {"NumerAbonentaLen", K5SetNagNumerAbonentaLen, K5GetNagNumerAbonentaLen, 26},
      {"NumerWybranyLen", K5SetNagNumerWybranyLen, K5GetNagNumerWybranyLen, 27},
      {"KodKontaLen", K5SetNagKodKontaLen, K5GetNagKodKontaLen, 28},
      {"NumerDDILen", K5SetNagNumerDDILen, K5GetNagNumerDDILen, 29},
      {"TransferChar", K5SetNagTransferChar, K5GetNagTransferChar, 30},
  };
  for (const Case& c : cases) {
    ClearK5InstTable();
    ASSERT_TRUE(c.set(kInst, kH, 0xA7)) << c.name;
    const auto f = Format();
    for (std::size_t i = 0; i < kK5NagSize; ++i)
      EXPECT_EQ(f[i], i == c.off ? 0xA7 : 0) << c.name << " byte " << i;
    EXPECT_EQ(c.get(kInst, kH), 0xA7) << c.name;
  }
}

TEST_F(K5Naglowek, OutOfRangeIsRefused) {
  const auto before = WholeImage();
  EXPECT_FALSE(K5SetNagMinChars(kInst, 16, 3));
  EXPECT_FALSE(K5SetNagMinChars(9, 0, 3));
  EXPECT_FALSE(K5SetNagRokPos(kInst, 16, 3, 0));
  EXPECT_FALSE(K5SetNagIdFieldText(kInst, kH, 2, "A"));
  EXPECT_EQ(K5GetNagRokPos(kInst, 200), 0);
  EXPECT_EQ(K5GetNagIdFieldText(9, 0, 0), "");
  EXPECT_EQ(WholeImage(), before);
  // Formats sit one after the other from byte 2,048.
  ASSERT_TRUE(K5SetNagMinChars(kInst, 15, 9));
  EXPECT_EQ(WholeImage()[2048 + 15 * 128 + 1], 9);
}

}  // namespace
}  // namespace orv
