#pragma once
// The service key chord of the K5 setup dialog from the text of its settings file (K5Setup.ini
// of the data folder): the line "ServiceChord=" (any case) followed by three letters A-Z (any
// case, blanks around them allowed). The first such line decides; a value that is not three
// letters, or no line at all, gives no chord (an empty text). Qt-free, so the fuzz target takes
// it as it is.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The value of the first line "key=" of the settings file's text (the key compared without
// regard to case: give it in lower case), blanks around it removed; nullopt without such a line.
inline std::optional<std::string_view> K5SettingValue(std::string_view text,
                                                     std::string_view lowerKey) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (line.size() < lowerKey.size()) continue;
    bool key = true;
    for (std::size_t i = 0; i < lowerKey.size() && key; ++i)
      key = std::tolower(static_cast<unsigned char>(line[i])) == lowerKey[i];
    if (!key) continue;
    std::string_view value = line.substr(lowerKey.size());
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    return value;
  }
  return std::nullopt;
}

inline std::string K5ParseServiceChord(std::string_view text) {
  const std::optional<std::string_view> value = K5SettingValue(text, "servicechord=");
  if (!value || value->size() != 3) return {};
  std::string chord;
  for (const char c : *value) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u < 'A' || u > 'Z') return {};
    chord += u;
  }
  return chord;
}

}  // namespace orv
