#include "billing/UFilterRules.h"

#include <vector>

#include "billing/URecRequests.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/UTextSetting.h"

namespace orv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The item up to the first comma of rest, with only the characters from blank to 127; rest moves
// past the item and its comma.
std::string TakeItem(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view raw = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  std::string item;
  item.reserve(raw.size());
  for (char c : raw) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u <= 127) item.push_back(c);
  }
  return item;
}

// The characters of a UTF-8 text, each as its bytes. A byte that starts no well-formed sequence
// is a character of its own, so every byte belongs to exactly one character.
std::vector<std::string_view> SplitCharacters(std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    if (n > 1) {
      bool whole = i + n <= text.size();
      for (std::size_t k = 1; whole && k < n; ++k)
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (!whole) n = 1;
    }
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// "[" lower digits ".." upper digits "]", nothing else; both bounds non-empty.
bool RangeHolds(std::string_view item, std::string_view value) {
  std::size_t i = 1;
  const std::size_t lowerStart = i;
  while (i < item.size() && IsDigit(item[i])) ++i;
  const std::string_view lower = item.substr(lowerStart, i - lowerStart);
  if (item.substr(i, 2) != "..") return false;
  i += 2;
  const std::size_t upperStart = i;
  while (i < item.size() && IsDigit(item[i])) ++i;
  const std::string_view upper = item.substr(upperStart, i - upperStart);
  if (i + 1 != item.size() || item[i] != ']') return false;
  if (lower.empty() || upper.empty()) return false;
  // As strings, character by character in code order.
  return lower <= value && value <= upper;
}

std::string DialledNumber(const TRozRecEx& call) {
  return SpecialPackDtmf() ? BCDToNumber(call.NumerWybrany.Raw()) : call.NumerWybrany.Get();
}

bool AppliesTo(std::string_view flags, const TRozRecEx& call, std::string_view digits) {
  const std::uint8_t type = call.TypRozmowy;
  if (Contains(flags, "ALL")) return true;
  if (Contains(flags, "OUT") && (type == 0 || type == 8)) return true;
  if (Contains(flags, "IN") && (type == 1 || type == 9)) return true;
  for (char d : std::string_view("0123456789*#")) {
    const char tone[] = {'T', '=', d, '\0'};
    if (Contains(flags, tone) && digits.find(d) != std::string_view::npos) return true;
  }
  return false;
}

bool AnyMaskMatches(const std::string (&masks)[8], std::string_view value) {
  for (const auto& m : masks)
    if (MatchValueList(m, value)) return true;
  return false;
}

void ReadMasks(std::string (&masks)[8], std::string (*get)(std::uint8_t)) {
  for (std::uint8_t i = 0; i < 8; ++i) masks[i] = get(static_cast<std::uint8_t>(i + 1));
}

}  // namespace

std::string NextListItem(std::string& list) {
  std::string_view rest = list;
  std::string item = TakeItem(rest);
  list = std::string(rest);
  return item;
}

bool MatchValueList(std::string_view list, std::string_view value) {
  if (Contains(list, "*")) return true;
  if (value.empty()) return false;
  while (!list.empty()) {
    const std::string item = TakeItem(list);
    if (item.empty() || item[0] != '[') {
      if (item == value) return true;
    } else if (RangeHolds(item, value)) {
      return true;
    }
  }
  return false;
}

int EvalFilterRules(std::string_view rules, const TRozRecEx& call, std::string_view digits) {
  std::string_view text = rules;
  for (;;) {
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) return kRuleNoDecision;
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos || close < open) return kRuleNotClosed;
    const std::string_view rule = text.substr(open + 1, close - open - 1);
    text = text.substr(close + 1);

    const std::size_t lp = rule.find('(');
    if (lp == std::string_view::npos) return kRuleNoFlags;
    const std::size_t rp = rule.find(')');
    if (rp == std::string_view::npos || rp < lp) return kRuleFlagsOpen;
    const std::string_view flags = rule.substr(lp + 1, rp - lp - 1);
    const std::string list = std::string(rule.substr(0, lp)) + std::string(rule.substr(rp + 1));
    if (!Contains(flags, "+") && !Contains(flags, "-") && !Contains(flags, "~")) return kRuleNoAction;

    std::string field;
    bool hasField = true;
    if (Contains(flags, "AB")) field = call.NumerAbonenta.Get();
    else if (Contains(flags, "WB")) field = std::string(call.NumerWybrany.Raw());  // as stored
    else if (Contains(flags, "KD")) field = call.KodKonta.Get();
    else if (Contains(flags, "DI")) field = call.NumerDDI_MSN.Get();
    else hasField = false;
    if (hasField && !MatchValueList(list, field)) continue;
    if (!AppliesTo(flags, call, digits)) continue;

    if (Contains(flags, "+")) return kRuleAccept;
    if (Contains(flags, "~")) return kRuleNoDecision;
    return kRuleReject;
  }
}

bool TranslateNumber(std::string_view rules, std::string& number, bool& error) {
  error = false;
  // The rules are split at every comma as they stand: a character outside the alphabets (a TAB,
  // a letter) must reach its rule and stop the translation, not vanish and let the rule apply.
  std::string_view rest = rules;
  std::vector<std::string_view> chars;
  bool split = false;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view rule = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t gt = rule.find('>');
    if (gt == std::string_view::npos) {
      error = true;
      return false;
    }
    const std::string_view pattern = rule.substr(0, gt);
    const std::string_view replacement = rule.substr(gt + 1);
    std::size_t wild = 0, puts = 0;
    for (char c : pattern) {
      if (c == '-') ++wild;
      else if (!IsDigit(c)) error = true;
    }
    for (char c : replacement) {
      if (c == '+') ++puts;
      else if (!IsDigit(c)) error = true;
    }
    if (error || wild != puts) {
      error = true;
      return false;
    }
    // The pattern counts characters of the number, not bytes: a Polish letter is one character.
    if (!split) {
      chars = SplitCharacters(number);
      split = true;
    }
    if (chars.size() < pattern.size()) continue;
    const std::size_t from = chars.size() - pattern.size();
    std::vector<std::string_view> taken;
    bool match = true;
    for (std::size_t i = 0; i < pattern.size() && match; ++i) {
      const std::string_view c = chars[from + i];
      if (pattern[i] == '-') taken.push_back(c);
      else match = c.size() == 1 && c[0] == pattern[i];
    }
    if (!match) continue;
    std::string result;
    std::size_t next = 0;
    for (char c : replacement) {
      if (c == '+') result.append(taken[next++]);
      else result.push_back(c);
    }
    number = std::move(result);
    return true;
  }
  return false;
}

bool MatchRecFilterMasks1(std::string_view value) {
  std::string masks[8];
  ReadMasks(masks, &GetRecFilter1Mask);
  return AnyMaskMatches(masks, value);
}

bool MatchRecFilterMasks2(std::string_view value) {
  std::string masks[8];
  ReadMasks(masks, &GetRecFilter2Mask);
  return AnyMaskMatches(masks, value);
}

bool FilterStagePasses(std::uint8_t mode, const std::string (&masks)[8], const TRozRecEx& call,
                       std::string_view digits, bool rulesAllowed) {
  switch (mode) {
    case 1: return AnyMaskMatches(masks, call.NumerAbonenta.Get());
    case 2: return !AnyMaskMatches(masks, call.NumerAbonenta.Get());
    case 3: return AnyMaskMatches(masks, DialledNumber(call));
    case 4: return !AnyMaskMatches(masks, DialledNumber(call));
    case 5: return AnyMaskMatches(masks, call.KodKonta.Get());
    case 6: return !AnyMaskMatches(masks, call.KodKonta.Get());
    case 7: return AnyMaskMatches(masks, call.NumerDDI_MSN.Get());
    case 8: return !AnyMaskMatches(masks, call.NumerDDI_MSN.Get());
    case 9: return false;
    case kFilterStageRules:
      if (!rulesAllowed) return true;
      for (const auto& m : masks) {
        const int r = EvalFilterRules(m, call, digits);
        if (r == kRuleReject) return false;
        if (r == kRuleAccept) return true;
      }
      return true;
    default: return true;
  }
}

bool IsRecordingFilteredOut(const TRozRecEx& call, const TRecordingSlot& recording) {
  const std::uint8_t mode1 = GetRecFilter1Mode(), mode2 = GetRecFilter2Mode();
  const std::int32_t pairing = recording.PairingNumber;
  if ((mode1 == 0 && mode2 == 0) || pairing < 0 || call.NumerAbonenta.Get().starts_with("Kanał"))
    return false;
  std::string masks1[8], masks2[8];
  ReadMasks(masks1, &GetRecFilter1Mask);
  ReadMasks(masks2, &GetRecFilter2Mask);
  // The digits heard during this recording, as the recording kept them: the channel itself may
  // already be on its next call.
  const std::string digits = recording.Dtmf.Get();

  // A request to keep the recording is consumed once and then holds for both stages.
  bool kept = false;
  auto overridden = [&] {
    if (!kept) kept = TakeNumberRecordRequest(call) || TakeChannelRecordRequest(call);
    return kept;
  };
  if (!FilterStagePasses(mode1, masks1, call, digits, false) && !overridden()) return true;
  if (!FilterStagePasses(mode2, masks2, call, digits, true) && !overridden()) return true;
  return false;
}

}  // namespace orv
