#include "ui/window/USysSetTexts.h"

namespace orv {

std::string NameOrNumber(NameTable table, std::uint32_t code) {
  if (code < table.size()) return std::string(table[code]);
  return std::to_string(code);
}

std::string BitNames(NameTable table, std::uint32_t bits, const char* between, const char* after) {
  std::string out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!out.empty()) out += between;
    out += table[i];
    out += after;
  }
  return out;
}

}  // namespace orv
