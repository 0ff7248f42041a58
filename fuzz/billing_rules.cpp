// The three rule languages of the finished-call filter, fed whatever an operator or a client may
// type: the first byte picks the language, the rest is the rules text and, after the first line
// end, the value, the DTMF digits or the number. Every call must end, stay inside the text and give
// one of the results the language has.
#include <cstdint>
#include <string>
#include <string_view>

#include "billing/UFilterRules.h"

namespace {

bool WellFormedUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nl = all.find('\n');
  const std::string_view text = all.substr(0, nl);
  const std::string otherText(nl == std::string_view::npos ? std::string_view("") : all.substr(nl + 1));
  const std::string_view other = otherText;
  switch (data[0] % 3) {
    case 0: {
      (void)MatchValueList(text, other);
      std::string list(text);
      std::size_t before = list.size() + 1;
      while (!list.empty()) {
        // Each item takes at least one character (its comma) off the list.
        if (list.size() >= before) __builtin_trap();
        before = list.size();
        const std::string item = NextListItem(list);
        for (char c : item)
          if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 127)
            __builtin_trap();
      }
      // "*" anywhere matches everything.
      if (text.find('*') != std::string_view::npos && !MatchValueList(text, other)) __builtin_trap();
      break;
    }
    case 1: {
      TRozRecEx call = ZeroRozRec();
      call.NumerAbonenta.SetRaw(other.substr(0, 16));
      call.NumerWybrany.SetRaw(other.substr(0, 31));
      call.KodKonta.SetRaw(other.substr(0, 16));
      call.NumerDDI_MSN.SetRaw(other.substr(0, 16));
      call.TypRozmowy = static_cast<std::uint8_t>(size % 16);
      const int r = EvalFilterRules(text, call, other);
      if (r < kRuleNoAction || r > kRuleAccept) __builtin_trap();
      break;
    }
    default: {
      std::string number(other);
      const std::string before = number;
      bool error = false;
      const bool applied = TranslateNumber(text, number, error);
      if ((error || !applied) && number != before) __builtin_trap();
      if (applied && error) __builtin_trap();
      // A "-" takes whole characters: a well-formed number gives a well-formed result.
      if (applied && WellFormedUtf8(before) && !WellFormedUtf8(number)) __builtin_trap();
      break;
    }
  }
  return 0;
}
