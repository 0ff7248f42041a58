#pragma once
// The three small languages that decide what happens to a finished call:
//   value lists        "*", or items separated by commas, each a text compared whole or a range
//                      "[lower..upper]" of digit strings compared as strings ("1500" lies in
//                      [100..199], "20" does not);
//   filter rules       "{" value list "(" flags ")" "}" ..., flags "+" accept, "-" reject,
//                      "~" no decision, a field (AB, WB, KD, DI) and the calls they apply to (ALL,
//                      OUT, IN, T=digit);
//   translation rules  pattern ">" replacement, ...: the pattern's digits must equal the end of the
//                      number, each "-" takes any character, and each "+" of the replacement puts
//                      back the next character taken ("12--->5+++" turns 6712345 into 5345).
// The operator window tests rules with the same functions. All of them are pure except the two
// mask matchers, which read the recording settings, and IsRecordingFilteredOut, which also takes
// record-on-demand requests.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/URozRecEx.h"
#include "k6/URecordingSlots.h"

namespace orv {

// Results of EvalFilterRules.
enum : int {
  kRuleAccept = 1,
  kRuleNoDecision = 0,
  kRuleReject = -1,
  kRuleNotClosed = -2,     // a "}" before the first "{", or none after it
  kRuleNoFlags = -3,       // a rule without "("
  kRuleFlagsOpen = -4,     // a rule whose ")" is missing or comes before its "("
  kRuleNoAction = -5,      // flags without "+", "-" or "~"
};

// The first item of the list (the text up to the first comma, keeping only the characters from
// blank to 127), removed from the list with its comma; without a comma the list becomes empty.
std::string NextListItem(std::string& list);

// True when the value matches the list: a list holding "*" anywhere matches everything, an empty
// value nothing else, then an item equal to the value or a range holding it.
bool MatchValueList(std::string_view list, std::string_view value);

// Runs the rules over the call: the first rule whose field matches its list and that applies to
// the call decides (kRuleAccept, kRuleNoDecision, kRuleReject); kRuleNoDecision also when none
// applies; a syntax error gives its negative code. digits are the DTMF digits heard on the call's
// channel.
int EvalFilterRules(std::string_view rules, const TRozRecEx& call, std::string_view digits);

// Applies the first translation rule that matches the end of the number (replacing the number
// whole) and returns true; false with the number unchanged when none does. A rule without ">",
// a character outside its alphabet (a control character or a letter included) or different
// counts of "-" and "+" sets error and ends (false). The number is counted in characters, so a
// "-" takes a whole Polish letter, never a part of one.
bool TranslateNumber(std::string_view rules, std::string& number, bool& error);

// True when the value matches at least one of the eight masks of filter stage 1 (or 2).
bool MatchRecFilterMasks1(std::string_view value);
bool MatchRecFilterMasks2(std::string_view value);

// The filter stage modes.
inline constexpr std::uint8_t kFilterStageRules = 10;  // stage 2: the masks are filter rules

// Whether the call passes one filter stage (mode, its eight masks); mode 10 evaluates the masks
// as filter rules in order with the DTMF digits. Pure: the masks are given.
bool FilterStagePasses(std::uint8_t mode, const std::string (&masks)[8], const TRozRecEx& call,
                       std::string_view digits, bool rulesAllowed);

// True when the recording is to be kept out of the day files: the call fails a filter stage and
// no record-on-demand request of the call (by extension, else by channel) overrides it. A request
// taken for the first stage also covers the second. Recordings without pairing (pairing number
// below 0) and recordings without call data ("Kanał..." extension) are never filtered.
bool IsRecordingFilteredOut(const TRozRecEx& call, const TRecordingSlot& recording);

}  // namespace orv
