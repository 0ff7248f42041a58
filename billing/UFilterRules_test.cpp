#include "billing/UFilterRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "billing/URecRequests.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using regtest::Call;

TEST(FilterRules, NextListItemTakesTheTextUpToTheFirstComma) {
  std::string list = "a,b\x01 c,,d";
  std::vector<std::string> items;
  while (!list.empty()) items.push_back(NextListItem(list));
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b c", "", "d"}));
}

TEST(FilterRules, ValueLists) {
  const struct {
    const char* list;
    const char* value;
    bool match;
  } cases[] = {
      {"*", "", true},  // "*" matches even an empty value
      {"100,*", "5", true},
      {"100,200", "", false},
      {"", "100", false},
      {"100,200", "200", true},
      {"100,200", "20", false},
      {"100, 200", "200", false},  // the blank belongs to the item
      {"1\t00", "100", true},      // characters below blank are dropped
      {"[100..199]", "150", true},
      {"[100..199]", "1500", true},  // compared as strings
      {"[100..199]", "99", false},   // "99" is greater than "199"
      {"[100..199]", "20", false},
      {"[100..199]", "100", true},
      {"[100..199]", "199", true},
      {"[100..199]", "1990", false},
      {"[..199]", "150", false},
      {"[100..]", "150", false},
      {"[100-199]", "150", false},
      {"[1a0..199]", "150", false},
      {"[100..199]x", "150", false},
      {"[100..199", "150", false},
      {"7,[100..199],8", "8", true},
      {"7,[100..199],8", "170", true},
      {"[", "[", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchValueList(c.list, c.value), c.match) << c.list << " / " << c.value;
}

TEST(FilterRules, EvaluatesRulesAndReportsSyntaxErrors) {
  TRozRecEx call = Call("100", 0, 0, kTypOutgoing);
  call.KodKonta.Set("77");
  call.NumerDDI_MSN.Set("5551234");
  const struct {
    const char* rules;
    const char* extension;
    std::uint8_t type;
    const char* digits;
    int result;
  } cases[] = {
      {"{100,200(+AB ALL)}", "100", 0, "", kRuleAccept},
      {"{100,200(+AB ALL)}", "200", 1, "", kRuleAccept},
      {"{100,200(+AB ALL)}", "300", 0, "", kRuleNoDecision},
      {"{*(-WB IN)}{*(+ALL)}", "300", 1, "", kRuleReject},
      {"{*(-WB IN)}{*(+ALL)}", "300", 9, "", kRuleReject},
      {"{*(-WB IN)}{*(+ALL)}", "300", 0, "", kRuleAccept},
      {"{*(-WB IN)}{*(+ALL)}", "300", 3, "", kRuleAccept},
      {"{*(-OUT)}", "300", 8, "", kRuleReject},
      {"{*(-OUT)}", "300", 1, "", kRuleNoDecision},
      {"{[500..599](~AB T=#)}{*(+ALL)}", "550", 0, "12#", kRuleNoDecision},
      {"{[500..599](~AB T=#)}{*(+ALL)}", "550", 0, "12", kRuleAccept},
      {"{[500..599](~AB T=#)}{*(+ALL)}", "600", 0, "#", kRuleAccept},
      {"{*(-T=*)}", "1", 0, "5*", kRuleReject},
      {"{77(+KD ALL)}", "1", 0, "", kRuleAccept},
      {"{78(+KD ALL)}", "1", 0, "", kRuleNoDecision},
      {"{5551234(-DI ALL)}", "1", 0, "", kRuleReject},
      {"rules {100(+AB ALL)} between", "100", 0, "", kRuleAccept},
      {"", "100", 0, "", kRuleNoDecision},
      {"no rules here", "100", 0, "", kRuleNoDecision},
      {"{100(AB)}", "100", 0, "", kRuleNoAction},
      {"{100+AB}", "100", 0, "", kRuleNoFlags},
      {"}{100(+AB ALL)}", "100", 0, "", kRuleNotClosed},
      {"{100(+AB ALL)", "100", 0, "", kRuleNotClosed},
      {"{100)+AB(}", "100", 0, "", kRuleFlagsOpen},
      {"{100(+AB}", "100", 0, "", kRuleFlagsOpen},
      // A later rule's syntax does not disturb an earlier rule that decides.
      {"{100(+AB ALL)}{(x}", "100", 0, "", kRuleAccept},
      {"{100(+AB ALL)}{bad}", "200", 0, "", kRuleNoFlags},
  };
  for (const auto& c : cases) {
    call.NumerAbonenta.Set(c.extension);
    call.TypRozmowy = c.type;
    EXPECT_EQ(EvalFilterRules(c.rules, call, c.digits), c.result) << c.rules << " / " << c.extension;
  }
}

TEST(FilterRules, WbTestsTheNumberAsStored) {
  TRozRecEx call = Call("1", 0, 0);
  call.NumerWybrany.SetRaw(NumberToBCD("123"));
  EXPECT_EQ(EvalFilterRules("{123(+WB ALL)}", call, ""), kRuleNoDecision);
  EXPECT_EQ(EvalFilterRules("{*(+WB ALL)}", call, ""), kRuleAccept);
}

TEST(FilterRules, TranslatesNumbers) {
  const struct {
    const char* rules;
    const char* number;
    bool applied;
    const char* result;
    bool error;
  } cases[] = {
      {"12--->5+++", "6712345", true, "5345", false},
      {"12--->5+++", "2345", false, "2345", false},  // shorter than the pattern
      {"12--->5+++", "6713345", false, "6713345", false},
      {"--->+++", "98765", true, "765", false},
      {"--->+++", "765", true, "765", false},
      {"--->+++", "12", false, "12", false},
      {"99>1,12--->5+++", "6712345", true, "5345", false},
      {"45>0,5>1", "12345", true, "0", false},  // the first rule that applies
      {"1>2", "1", true, "2", false},
      {"-->+0+", "ab", true, "a0b", false},
      {"", "123", false, "123", false},
      {"12-5", "125", false, "125", true},  // no ">"
      {"1a>2", "1", false, "1", true},
      {"1>2a", "1", false, "1", true},
      {"1>2+", "1", false, "1", true},  // counts differ
      {"1->++", "1", false, "1", true},
      {"x,1>2", "1", false, "1", true},  // an error ends the translation
      {"1>2,", "1", true, "2", false},
      {"12--->5+++", "", false, "", false},  // the syntax check of the settings
      {"12-->5+++", "", false, "", true},
      // A character outside the alphabets stops the rule instead of being left out of it.
      {"1\t2>3", "12", false, "12", true},
      {"1>3,1\x7F" "2>3", "2", false, "2", true},
      {"1ł>3", "1ł", false, "1ł", true},
  };
  for (const auto& c : cases) {
    std::string n = c.number;
    bool error = !c.error;
    EXPECT_EQ(TranslateNumber(c.rules, n, error), c.applied) << c.rules << " / " << c.number;
    EXPECT_EQ(n, c.result) << c.rules << " / " << c.number;
    EXPECT_EQ(error, c.error) << c.rules << " / " << c.number;
  }
}

// A "-" takes one character of the number, whatever its width in UTF-8 (the registers hold
// Windows-1250, one byte a character): letters of one to four bytes, and a stray byte that starts
// no character, which passes through whole.
TEST(FilterRules, TranslationCountsCharactersNotBytes) {
  const struct {
    const char* rules;
    const char* number;
    bool applied;
    const char* result;
  } cases[] = {
      {"-->++", "1ł", true, "1ł"},
      {"->+", "1ł", true, "ł"},
      {"->+", "ł", true, "ł"},
      {"-->++", "ł", false, "ł"},
      {"1->+", "51€", true, "€"},
      {"5->+", "51€", false, "51€"},
      {"-1>+", "€1", true, "€"},
      {"--->+++", "a€𝄞", true, "a€𝄞"},
      {"--->+0++", "ąę€", true, "ą0ę€"},
      {"---->++++", "ż𝄞", false, "ż𝄞"},
      {"->+", "1\xC5", true, "\xC5"},
      {"-->++", "\xE2\x82", true, "\xE2\x82"},  // a cut sequence: two characters
      {"2->+", "2\xC5\x82", true, "ł"},
  };
  for (const auto& c : cases) {
    std::string n = c.number;
    bool error = true;
    EXPECT_EQ(TranslateNumber(c.rules, n, error), c.applied) << c.rules << " / " << c.number;
    EXPECT_EQ(n, c.result) << c.rules << " / " << c.number;
    EXPECT_FALSE(error) << c.rules << " / " << c.number;
  }
}

// The two filter stages with their masks from the recording settings, and the requests that keep
// a rejected recording.
class RecordingFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecFilter1Mode(1);  // the extension must match
    SetRecFilter1Mask(1, "[100..199]");
    SetRecFilter1Mask(2, "300");
    for (std::uint8_t m = 3; m <= 8; ++m) SetRecFilter1Mask(m, "");
    SetRecFilter2Mode(0);
    for (std::uint8_t m = 1; m <= 8; ++m) SetRecFilter2Mask(m, "");
  }
  TRozRecEx CallOf(const std::string& extension) const {
    TRozRecEx c = Call(extension, start, 60);
    c.NumerLinii = 6;  // channel 7
    return c;
  }
  TRecordingSlot Recording(std::int32_t pairing = 0, const std::string& dtmf = "") const {
    TRecordingSlot s = regtest::Slot(7, "/nonexistent", start, 60 * 8000, pairing);
    s.Dtmf.Set(dtmf);
    return s;
  }

  regtest::RegisterScope scope;
  const TDateTime start = EncodeDateTime(2024, 5, 6, 10, 0, 0);
  test::ManualClock clock{start + 30 * kOneSecond};
};

TEST_F(RecordingFilterTest, StagesDecideAndSomeRecordingsAreNeverFiltered) {
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("150"), Recording()));
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("300"), Recording()));
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("250"), Recording(-1))) << "no pairing: never";
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("Kanał 07"), Recording())) << "no call data: never";
  SetRecFilter1Mode(2);
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("150"), Recording()));
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  SetRecFilter1Mode(9);
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("150"), Recording()));
  SetRecFilter1Mode(10);  // stage 1 has no rules: passes
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  SetRecFilter1Mode(0);
  SetRecFilter2Mode(10);
  SetRecFilter2Mask(1, "{*(~T=5)}");  // no decision: on to the next mask
  SetRecFilter2Mask(2, "{*(-T=#)}");
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("150"), Recording(0, "5#")));
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("150"), Recording(0, "5")));
  SetRecFilter2Mask(1, "{*(+T=5)}");
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("150"), Recording(0, "5#"))) << "first decision wins";
  SetRecFilter2Mode(3);
  SetRecFilter2Mask(1, "600");
  TRozRecEx packed = CallOf("150");
  packed.NumerWybrany.SetRaw(NumberToBCD("600"));
  MutableTextSettings().special_pack_dtmf = true;
  EXPECT_FALSE(IsRecordingFilteredOut(packed, Recording())) << "stage modes unpack the number";
}

TEST_F(RecordingFilterTest, RequestsKeepRejectedRecordingsOnce) {
  // Made during the call by extension: kept, and only once.
  ASSERT_GE(AddNumberRecordRequest("250", kRecordRequestKeep), 0);
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("250"), Recording()));

  // By channel, channel 256 included.
  ASSERT_GE(AddChannelRecordRequest(256, kRecordRequestKeep), 0);
  TRozRecEx last = CallOf("250");
  last.NumerLinii = 255;
  EXPECT_FALSE(IsRecordingFilteredOut(last, Recording()));
  EXPECT_TRUE(IsRecordingFilteredOut(last, Recording()));

  // One request covers both stages of the call.
  SetRecFilter2Mode(9);
  ASSERT_GE(AddNumberRecordRequest("250", kRecordRequestKeep), 0);
  EXPECT_FALSE(IsRecordingFilteredOut(CallOf("250"), Recording()));

  // Another mode is consumed without effect.
  ASSERT_GE(AddNumberRecordRequest("250", 2), 0);
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  EXPECT_EQ(GetNumberRecordRequestTime(0), 0);

  // Made before the call: belonged to an earlier call, discarded.
  clock.Set(start - kOneSecond);
  ASSERT_EQ(AddNumberRecordRequest("250", kRecordRequestKeep), 0);
  clock.Set(start + 61 * kOneSecond);
  EXPECT_TRUE(IsRecordingFilteredOut(CallOf("250"), Recording()));
  EXPECT_EQ(GetNumberRecordRequestTime(0), 0);
}

}  // namespace
}  // namespace orv
