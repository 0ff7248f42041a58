#pragma once
// The fixed name lists of the billing editors and the billing configuration dialog, and the
// number texts their fields share. The editors show and recognise attributes and tariffs only by
// these names: a cell text that is no name counts as entry 0.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

inline constexpr int kAttributeCount = 16;
inline constexpr int kTariffNameCount = 64;

// Index = attribute number 0-15.
extern const std::array<const char*, kAttributeCount> AttributeNames;
// "Taryfa  00" .. "Taryfa  63" (two blanks), index = tariff number.
const std::array<const char*, kTariffNameCount>& TariffNames();

// "Plan A" .. "Plan P".
extern const std::array<const char*, 16> PlanNames;
extern const std::array<const char*, 3> OperatorModeNames;
extern const std::array<const char*, 2> TransferModeNames;
extern const std::array<const char*, 2> LocalCallModeNames;

// The local-tariff list of the tariff editor starts with this item (no local tariff).
inline constexpr char kNoLocalTariff[] = "---- brak ----";

// The index of the first name that equals the text exactly, 0 when none does.
int AttributeIndex(std::string_view text);
int TariffIndex(std::string_view text);

// A decimal number read from the start of a text as far as it forms one: blanks, a sign, digits,
// one point and more digits. An empty text, or one that starts with no number, reads as 0.
double ReadLeadingDecimal(std::string_view text);
// The same for a whole number (no point), saturated to 32 bits.
std::int64_t ReadLeadingInteger(std::string_view text);
// A number with exactly four decimals and the decimal comma: 12,5000; -0,2500.
std::string FormatAmount4(double value);

}  // namespace orv
