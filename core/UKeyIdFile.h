#pragma once
// The key-id files of the data folder: settings of the installation that name keys (master keys,
// supervisor keys, the installer keys of the reader memory). Each is a file of a few lines, mode
// 0600, in which one line
//   Name=0123456789ABCDEF,FEDCBA9876543210
// lists the ids of its kind; within the file's first 64 lines (and 16 KiB) the last such line
// counts. Ids are secrets: nothing here ever logs them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The list of the name's line in the file's text, blanks around it removed; empty without one.
std::string KeyIdListFromText(std::string_view text, std::string_view name);
// The same from the file (empty when it is missing).
std::string ReadKeyIdList(const std::string& path, std::string_view name);
// The first max comma-separated entries of a list, blanks around each removed; an empty entry
// stays empty.
std::vector<std::string> SplitKeyIdList(std::string_view list, std::size_t max);
// Writes the file (mode 0600, a link in its place is not followed) with the one line.
[[nodiscard]] bool WriteKeyIdList(const std::string& path, std::string_view name,
                                  const std::string& list);

}  // namespace orv
