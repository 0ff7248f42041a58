#include "core/UCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// A service with Windows-style switches and a start argument, as the virtual recorder has them.
constexpr TCommandOption kService[] = {
    {"-instance=", 0, true}, {"-install", 0, true}, {"-silent", 0, true}, {"-unitdir=", 0, true}};
// A peer with GNU-style options and values in the following words.
constexpr TCommandOption kPeer[] = {{"--all"}, {"--levels", 1}, {"--ports-map", 2}};
// The toolkit's own.
constexpr TCommandOption kToolkit[] = {{"-platform", 1}, {"-style="}, {"-reverse"}};

struct Case {
  const char* name;
  bool service;  // the service's rules; otherwise the peer's, with the toolkit's options
  std::vector<const char*> args;
  bool stop;
  int status;
  const char* stderrHas;  // for a refusal
};

const Case kCases[] = {
    {"nothing", false, {}, false, 0, ""},
    {"switches in any case and with a slash", true, {"-install", "/SILENT", "-Instance=north"}, false, 0, ""},
    {"a start argument", true, {"4000"}, false, 0, ""},
    {"a slash word that is no switch is an argument", true, {"/var/x"}, false, 0, ""},
    {"values in the following words", false, {"--levels", "100", "--ports-map", "/tmp", "1", "--all"}, false, 0, ""},
    {"the toolkit's options", false, {"-platform", "offscreen", "-style=fusion", "-reverse"}, false, 0, ""},
    {"help", false, {"--help"}, true, kExitHelp, ""},
    {"help after other words, even a wrong one", false, {"--bogus", "-h"}, true, kExitHelp, ""},
    {"help in a service's way", true, {"-HELP"}, true, kExitHelp, ""},
    {"help as the value a folder would take", false, {"--ports-map", "--help", "1"}, true, kExitHelp, ""},
    {"an unknown option", false, {"--all", "--bogus"}, true, kExitUsage, "unknown option --bogus"},
    {"an unknown single-dash option", true, {"-verbose"}, true, kExitUsage, "unknown option -verbose"},
    {"a missing value", false, {"--levels"}, true, kExitUsage, "option --levels needs a value"},
    {"a missing second value", false, {"--ports-map", "/tmp"}, true, kExitUsage, "needs a value"},
    {"a toolkit option without its value", false, {"-platform"}, true, kExitUsage, "needs a value"},
    {"an argument where none is taken", false, {"folder"}, true, kExitUsage, "unexpected argument folder"},
    {"a value switch never takes a slash", true, {"/instance=north"}, false, 0, ""},
    {"the toolkit's options are exact", false, {"-PLATFORM", "x"}, true, kExitUsage, "unknown option -PLATFORM"},
};

TEST(CommandLine, HelpRunsNothingAndUnknownOptionsAreRefused) {
  constexpr char kUsage[] = "Usage: prog [options]\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TCommandLineRules rules;
    rules.program = "prog";
    rules.usage = kUsage;
    if (c.service) {
      rules.options = kService;
      rules.operands = true;
    } else {
      rules.options = kPeer;
      rules.toolkitOptions = kToolkit;
    }
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const TCommandLineVerdict v = CheckCommandLine(rules, static_cast<int>(argv.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.stop, c.stop);
    EXPECT_EQ(v.status, c.status);
    if (!c.stop) {
      EXPECT_EQ(out + err, "");
    } else if (c.status == kExitHelp) {
      EXPECT_EQ(out, kUsage);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err.rfind("prog: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
      EXPECT_NE(err.find(kUsage), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace orv
