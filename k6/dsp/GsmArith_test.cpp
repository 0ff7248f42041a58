/*
 * Checks the saturating arithmetic in three ways. Tables pair calls with literal results at the
 * edges of the word and long-word ranges, the unchecked rounding product is compared with the
 * checked one over a grid of factors, and the shift-and-subtract division is compared with plain
 * integer division. The tests share no state, so they can run in any order.
 */
#include "k6/dsp/GsmArith.h"

#include <gtest/gtest.h>

namespace orv::gsm {
namespace {

// The overflow cases of each operation: where it saturates instead of wrapping, and the values
// just inside the range.
TEST(GsmArith, WordOverflowCases) {
  // Both rounding rules are pinned by -1 x 1: mult gives -1 >> 15 = -1, while mult_r gives (-1 +
  // 16,384) >> 15 = 0.
  const struct {
    const char* name;
    Word got;
    Word want;
  } cases[] = {
      {"add at the top", add(32767, 1), 32767},
      {"add just inside", add(32766, 1), 32767},
      {"add at the bottom", add(-32768, -1), -32768},
      {"add of both extremes", add(-32768, 32767), -1},
      {"sub at the bottom", sub(-32768, 1), -32768},
      {"sub of the minimum from zero", sub(0, -32768), 32767},
      {"sub at the top", sub(32767, -1), 32767},
      {"mult of -1 by -1", mult(-32768, -32768), 32767},
      {"mult rounds down", mult(-1, 1), -1},
      {"mult of 1/2 by 1/2", mult(16384, 16384), 8192},
      {"mult_r of -1 by -1", mult_r(-32768, -32768), 32767},
      {"mult_r rounds to nearest", mult_r(-1, 1), 0},
      {"mult_r of the largest", mult_r(32767, 32767), 32766},
      {"abs of the minimum", abs_s(-32768), 32767},
      {"abs of -32767", abs_s(-32767), 32767},
      {"div of equals", div_s(100, 100), 32767},
      {"div of a half", div_s(1, 2), 16384},
      {"div of zero", div_s(0, 7), 0},
      {"asl by a negative count shifts right", asl(1, -1), 0},
      {"asl by 16 or more", asl(1, 16), 0},
      {"asr by 16 or more of a negative", asr(-5, 16), -1},
      {"asr by a negative count shifts left", asr(3, -2), 12},
      {"asl keeps the low 16 bits", asl(16384, 1), -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Doubling overflows in L_mult for one product only, 0x40000000. The next largest case, 32,767 x
// 32,767 x 2 = 2,147,352,578, must come through unsaturated.
TEST(GsmArith, LongWordOverflowCases) {
  const struct {
    const char* name;
    LongWord got;
    LongWord want;
  } cases[] = {
      {"L_mult of -1 by -1", L_mult(-32768, -32768), INT32_MAX},
      {"L_mult of the largest", L_mult(32767, 32767), 2147352578},
      {"L_mult of the extremes", L_mult(-32768, 32767), -2147418112},
      {"L_add at the top", L_add(INT32_MAX, 1), INT32_MAX},
      {"L_add at the bottom", L_add(INT32_MIN, -1), INT32_MIN},
      {"L_add doubling the minimum", L_add(INT32_MIN, INT32_MIN), INT32_MIN},
      {"L_sub at the bottom", L_sub(INT32_MIN, 1), INT32_MIN},
      {"L_sub of the minimum from zero", L_sub(0, INT32_MIN), INT32_MAX},
      {"L_asr of a negative", L_asr(-3, 1), -2},
      {"L_asl by 32", L_asl(1, 32), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// mult_r_nosat is mult_r wherever one factor is not -32,768.
TEST(GsmArith, MultRWithoutCheckAgreesAwayFromTheMinimum) {
  // The counter is an int because the step after 32,708 is 32,805, which a Word cannot hold.
  for (int a = -32767; a <= 32767; a += 97)
    for (int b : {-32768, -32767, -16384, -1, 0, 1, 12345, 32767}) {
      ASSERT_EQ(mult_r_nosat(static_cast<Word>(a), static_cast<Word>(b)),
                mult_r(static_cast<Word>(a), static_cast<Word>(b)))
          << a << " x " << b;
    }
}

TEST(GsmArith, Norm) {
  const struct {
    LongWord in;
    Word want;
  } cases[] = {{1, 30},          {0x40000000, 0},  {0x7FFFFFFF, 0},  {0x3FFFFFFF, 1},
               {-1, 31},         {INT32_MIN, 0},   {-0x40000000, 0}, {-0x40000001, 0},
               {-0x3FFFFFFF, 1}, {32767 << 16, 0}, {1 << 16, 14}};
  for (const auto& c : cases) EXPECT_EQ(norm(c.in), c.want) << c.in;
  // Normalising by the count never loses the sign or overflows.
  for (LongWord v : {1, 5, 12345, 0x1FFFFFFF, -2, -12345, -0x1FFFFFFF}) {
    // L_asl drops high bits silently, so a count one too large shows up as a changed sign: 5 needs
    // 28 shifts to reach 0x50000000, and a 29th would make it negative.
    const LongWord n = L_asl(v, norm(v));
    EXPECT_TRUE(v > 0 ? (n >= 0x40000000) : (n < -0x40000000 + 1)) << v;
  }
}

TEST(GsmArith, DivMatchesTheFraction) {
  // Small denominators step by 1 and so reach num == denum; 100 steps by 3 and stops at 99.
  for (Word denum : {1, 3, 100, 12345, 32767})
    for (int n = 0; n <= denum; n += 1 + denum / 37) {
      const Word num = static_cast<Word>(n);
      // Equal operands would give 32,768, one past the word range. Otherwise the quotient is
      // truncated: 1/3 gives 10,922.
      const int want = num == denum ? 32767 : static_cast<int>((std::int64_t{num} << 15) / denum);
      EXPECT_EQ(div_s(num, denum), want) << num << "/" << denum;
    }
}

}  // namespace
}  // namespace orv::gsm
