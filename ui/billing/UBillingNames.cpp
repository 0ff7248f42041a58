/*
 * Keeps the fixed name lists as constant tables, finds a text in them by exact comparison, and
 * turns field texts into numbers and amounts into text. The tariff names are put together at
 * compile time: one table holds the characters, a second one points into it. Both number readers
 * let NumberPart cut out the digits, convert them in their own way and apply the sign last. No
 * call changes any shared state.
 */
#include "ui/billing/UBillingNames.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orv {

// AttributeIndex returns positions in this list, so moving an entry changes the number its text
// stands for.
const std::array<const char*, kAttributeCount> AttributeNames = {
    "Bez atrybutu", "Kontrahent", "Klient",   "Odbiorca", "Dostawca", "Współpracownik",
    "Akwizytor",    "Osobisty",   "Prywatny", "Domowy",   "Kontakt",  "Ukryty",
    "Atrybut1",     "Atrybut2",   "Atrybut3", "Atrybut4"};

namespace {

// 11 bytes for each name: the 8 characters of the stem, two digits and the closing zero.
struct TariffNameTexts {
  char text[kTariffNameCount][11];
};

constexpr TariffNameTexts MakeTariffNames() {
  TariffNameTexts t{};
  constexpr char kStem[] = "Taryfa  ";
  for (int i = 0; i < kTariffNameCount; ++i) {
    for (int c = 0; c < 8; ++c) t.text[i][c] = kStem[c];
    // Tariff 7 gives '0' and '7', tariff 63 gives '6' and '3'. Two digits suffice only while there
    // are at most 100 names.
    t.text[i][8] = static_cast<char>('0' + i / 10);
    t.text[i][9] = static_cast<char>('0' + i % 10);
    t.text[i][10] = '\0';
  }
  return t;
}

// Must stay an object with static storage: the pointers in kTariffNames lead into it.
constexpr TariffNameTexts kTariffNameTexts = MakeTariffNames();

constexpr std::array<const char*, kTariffNameCount> MakeTariffNamePointers() {
  std::array<const char*, kTariffNameCount> p{};
  for (int i = 0; i < kTariffNameCount; ++i) p[static_cast<std::size_t>(i)] = kTariffNameTexts.text[i];
  return p;
}

constexpr std::array<const char*, kTariffNameCount> kTariffNames = MakeTariffNamePointers();

}  // namespace

const std::array<const char*, kTariffNameCount>& TariffNames() { return kTariffNames; }

const std::array<const char*, 16> PlanNames = {
    "Plan A", "Plan B", "Plan C", "Plan D", "Plan E", "Plan F", "Plan G", "Plan H",
    "Plan I", "Plan J", "Plan K", "Plan L", "Plan M", "Plan N", "Plan O", "Plan P"};
const std::array<const char*, 3> OperatorModeNames = {"Operator wyłączony", "Tylko cena operatora",
                                                      "Dodaj cenę operatora"};
const std::array<const char*, 2> TransferModeNames = {"Normalne taryfikowanie",
                                                      "Część kosztów na łączącego"};
const std::array<const char*, 2> LocalCallModeNames = {"Na podstawie prefiksów",
                                                       "Wg numeru abonenta"};

// A result of 0 can mean the first name or no match; the caller can't tell them apart.
int AttributeIndex(std::string_view text) {
  for (int i = 0; i < kAttributeCount; ++i)
    if (text == AttributeNames[static_cast<std::size_t>(i)]) return i;
  return 0;
}

int TariffIndex(std::string_view text) {
  const auto& names = TariffNames();
  for (int i = 0; i < kTariffNameCount; ++i)
    if (text == names[static_cast<std::size_t>(i)]) return i;
  return 0;
}

namespace {

// The part of the text that forms a number: [blanks][sign]digits[.digits] (or .digits).
std::string_view NumberPart(std::string_view text, bool allowPoint, bool* negative) {
  // "  -12.5x" gives "12.5" with negative set. Only spaces are skipped, so a leading TAB leaves no
  // number.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    *negative = text[i] == '-';
    ++i;
  }
  // The sign stays outside the returned part, as std::from_chars takes no '+'.
  const std::size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (allowPoint && i < text.size() && text[i] == '.') {
    const std::size_t point = i++;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == point + 1 && point == start) return {};  // "." alone is no number
  }
  return text.substr(start, i - start);
}

}  // namespace

double ReadLeadingDecimal(std::string_view text) {
  bool negative = false;
  const std::string_view part = NumberPart(text, true, &negative);
  // Leaves before the sign is applied, so a lone "-" reads as plain 0 and not as -0.
  if (part.empty()) return 0;
  double v = 0;
  // A number too large for a double leaves v at its initial 0.
  std::from_chars(part.data(), part.data() + part.size(), v, std::chars_format::fixed);
  if (!std::isfinite(v)) v = 0;
  return negative ? -v : v;
}

std::int64_t ReadLeadingInteger(std::string_view text) {
  bool negative = false;
  const std::string_view part = NumberPart(text, false, &negative);
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t v = 0;
  for (char c : part) {
    v = v * 10 + (c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    // "2147483648" gives 2147483647, and with a minus -2147483647.
    if (v > kMax) {
      v = kMax;
      break;
    }
  }
  return negative ? -v : v;
}

std::string FormatAmount4(double value) {
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  std::string s = buf;
  // A small negative value such as -0.00001 rounds to "-0.0000"; the sign is dropped here, before
  // the point becomes a comma.
  if (s == "-0.0000") s = "0.0000";
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace orv
