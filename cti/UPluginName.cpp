#include "cti/UPluginName.h"

#include "core/UFiles.h"

namespace orv {

bool IsPlainPluginName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string PluginFolder(const std::string& folder) { return folder.empty() ? "./" : folder; }

void JournalRefusedPlugin(const std::string& folder, std::string_view kind, std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  WriteOvlLogIn(folder, "Odrzucona nazwa wtyczki " + std::string(kind) + ": \"" + shown + "\"", 0);
}

}  // namespace orv
