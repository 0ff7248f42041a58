#pragma once
// Where plug-ins come from. A plug-in name reaches the server from the settings, which clients
// write, so it is only ever a plain file name resolved in the data folder: the library search path
// is never used, and a name that could reach elsewhere loads nothing and is journalled.
#include <string>
#include <string_view>

namespace orv {

// Not empty, not ".", no folder separator ('/' or '\'), no "..", no control character.
bool IsPlainPluginName(std::string_view name);

// The folder plug-ins are opened from: the given one (ending in '/'), or "./" for an empty one,
// so a path always holds a separator and dlopen never searches.
std::string PluginFolder(const std::string& folder);

// Journals (Parvo32.OVL of the folder) a plug-in name that was refused; control characters of the
// name are shown as '?'.
void JournalRefusedPlugin(const std::string& folder, std::string_view kind, std::string_view name);

}  // namespace orv
