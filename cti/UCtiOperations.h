#pragma once
// The CTI plug-in's query calls as the client commands and the CTI trace window use them, with
// their text forms. Each returns -1 without calling when no plug-in is loaded or it lacks the
// entry point; every call holds CtiPluginLock(), shared with the W8 engine and the scripts.
// Texts are UTF-8 here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cti/UCtiPlugin.h"

namespace orv {

inline constexpr std::int32_t kCtiNotBound = -1;

// "H " / "R " / "C " or two blanks for each flag, then Numb, " ", Ddi, " " and, when OnTime is
// set, "yyyy-mm-dd_hh:mm:ss".
std::string CtiExtensionStateText(const TAbInfo& info);
// The three flag marks, then Numb and " ".
std::string CtiLineStateText(const TLmInfo& info);
// "Ext<n><->Ext<n>", "Ext<n><->Col<n>", "Col<n><->Col<n>" by the first pair present, else empty.
std::string CtiConnectionText(const TCnInfo& info);

std::int32_t GetCtiExtensionState(std::string_view extension, std::string& text);
std::int32_t SetCtiExtensionState(std::string_view extension, std::uint8_t code,
                                  std::string_view text);
std::int32_t GetCtiLineState(std::string_view line, std::string& text);
std::int32_t CtiProcessOnce();
// Asks with mode index + 1; the text stays empty when the result is negative.
std::int32_t GetCtiConnectionState(std::string_view name, std::uint8_t index, std::string& text);
// The plug-in's debug text (Windows-1250 bytes as written, at most 16,384); the result is the
// plug-in's length, cut to the buffer.
std::int32_t GetCtiDebug(std::string& buffer, std::int32_t argument);

// Adds the data folder's "*.cti" files (any letter case), each without its ".cti", sorted.
void ListCtiPlugins(std::vector<std::string>& list);
// The same for a given folder (ending in '/').
void ListCtiPluginsIn(const std::string& folder, std::vector<std::string>& list);

}  // namespace orv
