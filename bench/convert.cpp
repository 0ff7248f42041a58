// The conversions made for every call: packed numbers, money and dates.
#include <benchmark/benchmark.h>

#include "core/UConvert.h"

namespace {

void BM_NumberToBCDAndBack(benchmark::State& state) {
  // The text is built once outside the loop, so a pass times only the packing and unpacking.
  const std::string number = "0048221234567#";
  for (auto _ : state) {
    const std::string packed = orv::NumberToBCD(number);
    benchmark::DoNotOptimize(orv::BCDToNumber(packed));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberToBCDAndBack);

void BM_MoneyTextAndBack(benchmark::State& state) {
  std::int64_t m = 123456789;
  for (auto _ : state) {
    const std::string s = orv::CurrToStrSigned(m);
    // Each parsed amount plus 1 is the next pass's input: if the round trip is exact, 123456789 is
    // followed by 123456790, so the passes depend on one another and cannot be folded into one.
    benchmark::DoNotOptimize(m = orv::StrToCurrDot(s) + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyTextAndBack);

void BM_DateAndTimeTexts(benchmark::State& state) {
  orv::TDateTime t = orv::EncodeDateTime(2024, 5, 6, 7, 8, 9);
  for (auto _ : state) {
    benchmark::DoNotOptimize(orv::FormatDateYMD(t));
    benchmark::DoNotOptimize(orv::FormatTimeHMSApos(t));
    // Read as tenths, 37230 is 3723 s, or 1 h 2 min 3 s.
    benchmark::DoNotOptimize(orv::TenthsToHMS(37230));
    // Moves the clock on so that the date and time texts are not made from the same value twice.
    t += orv::kOneSecond;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateAndTimeTexts);

void BM_FuzzyCompare(benchmark::State& state) {
  // The two numbers differ only in the leading 00.
  for (auto _ : state)
    benchmark::DoNotOptimize(orv::FuzzyCompare("0048221234567", "48221234567"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FuzzyCompare);

}  // namespace
