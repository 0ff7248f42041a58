#pragma once
// Folder and file-name helpers. A folder text always ends with '/'.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The folder with exactly one '/' at its end ("" stays "").
std::string IncludeTrailingSlash(std::string_view folder);

// Case-insensitive ASCII comparison of names, as on the original's file system.
bool SameNameNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

// The folder of the running program, with its trailing '/'.
std::string ProgramFolder();

// Per cent used (0-100) of the file system that holds the folder; 0 when it cannot be read.
int DriveUsagePercent(const std::string& folder);

// Reads up to `max` bytes from the start of a file; empty when it cannot be opened.
std::vector<unsigned char> ReadFileHead(const std::string& path, std::size_t max);

}  // namespace orv
