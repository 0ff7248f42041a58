#include "core/USettingsTexts.h"

namespace orv {

std::string CtiOptions1Text(std::uint8_t bits) {
  std::string text;
  for (std::size_t i = 0; i < kCtiOptions1BitTexts.size(); ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!text.empty()) text += '+';
    text += kCtiOptions1BitTexts[i];
  }
  return text;
}

std::string ModuleKindText(std::uint8_t kind, std::string_view portDescription) {
  std::string text;
  switch (kind) {
    case 'N': text = "NORM "; break;
    case 'O': text = "OLD  "; break;
    case 'P': text = "PRI  "; break;
    case 'V': text = "K6_V4"; break;
    default: return text;
  }
  if (portDescription.find("USBb") != std::string_view::npos) text += "baza";
  if (portDescription.find("USBm") != std::string_view::npos) text += "mini";
  return text;
}

}  // namespace orv
