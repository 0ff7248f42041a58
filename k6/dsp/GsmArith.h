#pragma once
// The basic arithmetic operations of the GSM 06.10 full-rate coder: 16-bit words and 32-bit long
// words with saturation instead of wrap-around. The encoder is written only in these operations,
// so its results are the standard's bit for bit; GsmArith_test.cpp holds the overflow cases.
#include <cstdint>

namespace orv::gsm {

using Word = std::int16_t;
using LongWord = std::int32_t;

inline constexpr Word kMinWord = -32768;
inline constexpr Word kMaxWord = 32767;
inline constexpr LongWord kMinLongWord = INT32_MIN;
inline constexpr LongWord kMaxLongWord = INT32_MAX;

// add, sub: 16-bit sum and difference, saturated. (An overflow can only go towards the sign of
// a, which the overflow check turns into one rarely taken branch on the coder's hot paths.)
constexpr Word add(Word a, Word b) {
  Word r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    return a < 0 ? kMinWord : kMaxWord;
  return r;
}
constexpr Word sub(Word a, Word b) {
  Word r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    return a < 0 ? kMinWord : kMaxWord;
  return r;
}

// mult: (a x b) >> 15, the product of two Q15 fractions; -1 x -1 saturates to 32,767 (the only
// product whose result leaves the word range, so a clamp at the top is the whole rule).
constexpr Word mult(Word a, Word b) {
  const std::int32_t p = (std::int32_t{a} * b) >> 15;
  if (p > kMaxWord) [[unlikely]]
    return kMaxWord;
  return static_cast<Word>(p);
}

// mult_r: mult with rounding, (a x b + 16,384) >> 15.
constexpr Word mult_r(Word a, Word b) {
  const std::int32_t p = (std::int32_t{a} * b + 16384) >> 15;
  if (p > kMaxWord) [[unlikely]]
    return kMaxWord;
  return static_cast<Word>(p);
}

// mult_r where one factor is known not to be -32,768, so no product can leave the range: the same
// result as mult_r without its check. (The short-term filter's coefficients rp are such factors:
// their transformation gives -32,767..32,767.)
constexpr Word mult_r_nosat(Word a, Word b) {
  return static_cast<Word>((std::int32_t{a} * b + 16384) >> 15);
}

// abs_s: |a|, with |-32,768| = 32,767.
constexpr Word abs_s(Word a) {
  return a == kMinWord ? kMaxWord : static_cast<Word>(a < 0 ? -a : a);
}

// L_mult: (a x b) << 1 as a long word; -32,768 x -32,768 saturates.
constexpr LongWord L_mult(Word a, Word b) {
  const std::int32_t p = std::int32_t{a} * b;
  return p == 0x40000000 ? kMaxLongWord : p * 2;
}

constexpr LongWord L_add(LongWord a, LongWord b) {
  LongWord r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    return a < 0 ? kMinLongWord : kMaxLongWord;
  return r;
}
constexpr LongWord L_sub(LongWord a, LongWord b) {
  LongWord r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    return a < 0 ? kMinLongWord : kMaxLongWord;
  return r;
}

// Arithmetic shifts of a word by a signed count: a negative count shifts the other way. A left
// shift keeps the low 16 bits, as the standard's "<<" on a word does where it cannot overflow.
constexpr Word asr(Word a, int n);
constexpr Word asl(Word a, int n) {
  if (n >= 16) return 0;
  if (n <= -16) return static_cast<Word>(a < 0 ? -1 : 0);
  if (n < 0) return asr(a, -n);
  return static_cast<Word>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) << n));
}
constexpr Word asr(Word a, int n) {
  if (n >= 16) return static_cast<Word>(a < 0 ? -1 : 0);
  if (n <= -16) return 0;
  if (n < 0) return asl(a, -n);
  return static_cast<Word>(a >> n);
}

// The same for long words (no saturation; the coder only shifts values that fit).
constexpr LongWord L_asl(LongWord a, int n) {
  if (n >= 32) return 0;
  if (n <= -32) return a < 0 ? -1 : 0;
  if (n < 0) return a >> -n;
  return static_cast<LongWord>(static_cast<std::uint32_t>(a) << n);
}
constexpr LongWord L_asr(LongWord a, int n) {
  if (n >= 32) return a < 0 ? -1 : 0;
  if (n <= -32) return 0;
  if (n < 0) return static_cast<LongWord>(static_cast<std::uint32_t>(a) << -n);
  return a >> n;
}

// norm: the left shifts that bring a non-zero long word to 0x40000000..0x7FFFFFFF (or
// -0x80000000..-0x40000001 when negative). The coder never asks for 0; it gives 0 then.
constexpr Word norm(LongWord a) {
  if (a == 0) return 0;
  if (a <= -0x40000000) return 0;
  std::uint32_t v = static_cast<std::uint32_t>(a < 0 ? ~a : a);
  if (v == 0) return 31;  // a = -1
  Word n = 0;
  while (!(v & 0x40000000u)) {
    v <<= 1;
    ++n;
  }
  return n;
}

// div_s: num / denum as a Q15 fraction, for 0 <= num <= denum, denum > 0 (num == denum gives
// 32,767). Arguments outside that range give 0.
constexpr Word div_s(Word num, Word denum) {
  if (num <= 0 || denum <= 0 || num > denum) return 0;
  LongWord L_num = num;
  const LongWord L_denum = denum;
  Word div = 0;
  for (int k = 0; k < 15; ++k) {
    div = static_cast<Word>(div << 1);
    L_num <<= 1;
    if (L_num >= L_denum) {
      L_num = L_sub(L_num, L_denum);
      div = add(div, 1);
    }
  }
  return div;
}

}  // namespace orv::gsm
