#pragma once
// Folder and file-name helpers. A folder text always ends with '/'.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The folder with exactly one '/' at its end ("" stays "").
std::string IncludeTrailingSlash(std::string_view folder);

// A path of a system prepared under the folder root (an image), as that system will see it once
// it runs from "/": path without the root's own part ("" root, or a path outside it: path itself).
// What is written into installed files is this; only the files' own places carry the root.
std::string FinalSystemPath(const std::string& root, const std::string& path);

// Case-insensitive ASCII comparison of names, as on the original's file system.
bool SameNameNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

// The folder of the running program, with its trailing '/'.
std::string ProgramFolder();

// Per cent used (0-100) of the file system that holds the folder; 0 when it cannot be read.
int DriveUsagePercent(const std::string& folder);

// Reads until len bytes came or the file ended; returns the count read (EINTR retried).
std::size_t ReadFully(int fd, void* dest, std::size_t len);
// Writes all len bytes; false on any error.
bool WriteFully(int fd, const void* data, std::size_t len);
// The whole file; false when it cannot be opened or any part of it cannot be read (a folder, an
// input/output error).
bool ReadWholeFile(const std::string& path, std::string& out);

// The file `name` of the folder (ending in '/', or empty for the current folder) as it exists:
// its exact name when there is one, else the entry that differs only in letter case (the files
// were written on a case-insensitive file system), else folder + name.
std::string ResolveNameNoCase(const std::string& folder, const std::string& name);

// Reads up to `max` bytes from the start of a file; empty when it cannot be opened.
std::vector<unsigned char> ReadFileHead(const std::string& path, std::size_t max);

}  // namespace orv
