#pragma once
// The first look every program takes at its command line, before it starts anything: a help
// request (--help, -help, -h, -?) prints the usage on stdout and ends the program with 0; an
// option the program does not take, or one whose value is missing, is named on stderr with the
// usage and ends it with 2. The program's own parser reads the values afterwards, as before.
#include <span>
#include <string_view>

namespace orv {

// One option a program takes.
struct TCommandOption {
  std::string_view name;  // as typed, dashes included: "--levels", "-install", "-instance="
  int values = 0;         // words after it that are its values (a name ending in '=' carries
                          // its value in the same word)
  bool windows = false;   // a Windows-style switch: any letter case, and one without '=' also
                          // with '/' for '-'
};

struct TCommandLineRules {
  std::string_view program = {};  // names the program in a refusal
  std::string_view usage = {};    // whole lines, each ending in '\n'
  std::span<const TCommandOption> options = {};
  std::span<const TCommandOption> toolkitOptions = {};  // those the toolkit takes (Qt's), if any
  bool operands = false;  // words that do not begin with '-' are the program's arguments
};

// The status of a program that stops at its command line: a help request, or a refusal.
inline constexpr int kExitHelp = 0;
inline constexpr int kExitUsage = 2;

// Empty when the program goes on; otherwise the status to exit with, the text printed.
struct TCommandLineVerdict {
  bool stop = false;
  int status = 0;
};
[[nodiscard]] TCommandLineVerdict CheckCommandLine(const TCommandLineRules& rules, int argc,
                                                   const char* const* argv);

}  // namespace orv
