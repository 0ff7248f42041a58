#pragma once
// The name tables of the system window: a stored code is shown by its name, and a code outside
// its table by its number in decimal (so an unknown value is visible as what it is, never as a
// neighbouring entry). Texts are UTF-8.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/USettingsTexts.h"

namespace orv {

using NameTable = std::span<const std::string_view>;

// The name of `code` in `table`, or the code in decimal when the table has no such entry.
std::string NameOrNumber(NameTable table, std::uint32_t code);
// The names of the set bits (bit i = table[i]) in bit order, each followed by `after` and
// separated by `between` ("MAC IPV6 ", "Miejskie+SMDR_z_TAPI").
std::string BitNames(NameTable table, std::uint32_t bits, const char* between, const char* after);

// Channel settings (the other name tables are core's, USettingsTexts.h).
inline constexpr std::array<std::string_view, 3> kVoipCheckBits = {"MAC", "IPV4", "IPV6"};
inline constexpr std::array<std::string_view, 2> kVoipTransportBits = {"UDP", "TCP"};

// "Tak" / "Nie".
inline const char* YesNo(bool v) { return v ? "Tak" : "Nie"; }

// What a password shows in a tree: eight asterisks whatever its length, nothing when empty.
inline std::string MaskedSecret(const std::string& secret) {
  return secret.empty() ? std::string() : std::string(8, '*');
}

}  // namespace orv
