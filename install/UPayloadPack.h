#pragma once
// The payload packer: compresses each product file on its own, writes the catalogue and appends
// header, catalogue and data to the installer program. A tool of the tree (InstallPack), not
// part of the installer.
//
// The pack list has one line per file, five fields separated by TABs (UTF-8):
//   KINDS  FILE-NAME  SUB-DIR  TARGET  SOURCE
// KINDS as in the catalogue ("0123______"), SUB-DIR with "\" between levels (may be empty),
// TARGET "P" or "D", SOURCE the file to pack (relative to the list's folder unless absolute).
// Empty lines and lines beginning with "#" are skipped.
#include <string>
#include <vector>

namespace orv {

struct TPackItem {
  std::string Kinds;
  std::string FileName;
  std::string SubDir;
  std::string Target;
  std::string Source;  // path of the file to pack
};

// Reads a pack list; false with *error set on a line that does not have five fields.
bool ReadPackList(const std::string& path, std::vector<TPackItem>& items, std::string* error);

// The payload (header, catalogue stream, data area) of the items, streams at the given zlib
// level, back to back in list order. False with *error set when a file cannot be read or the
// payload would not fit the format's 32-bit fields.
bool BuildPayload(const std::vector<TPackItem>& items, int level, std::string& payload,
                  std::string* error);

// Writes program image + payload as a new executable file at out. Refuses a program image that
// already holds the magic (the reader takes the first match).
bool WriteInstaller(const std::string& program, const std::string& payload, const std::string& out,
                    std::string* error);

// The packer program: InstallPack PROGRAM LIST OUT [-level=N].
int InstallPackMain(int argc, char** argv);

}  // namespace orv
