#include "core/UCommandLine.h"

#include <cstdio>
#include <string>

#include "core/Paths.h"

namespace orv {
namespace {

bool IsHelp(std::string_view a) {
  return a == "--help" || a == "-h" || a == "-?" || SameNameNoCase(a, "-help");
}

bool Same(std::string_view a, std::string_view b, bool anyCase) {
  return anyCase ? SameNameNoCase(a, b) : a == b;
}

// The option a word names, or nullptr.
const TCommandOption* Find(std::span<const TCommandOption> options, std::string_view a) {
  for (const TCommandOption& o : options) {
    const std::string_view n = o.name;
    if (n.empty()) continue;
    if (n.back() == '=') {
      if (a.size() >= n.size() && Same(a.substr(0, n.size()), n, o.windows)) return &o;
      continue;
    }
    if (Same(a, n, o.windows)) return &o;
    if (o.windows && a.size() > 1 && a[0] == '/' && n[0] == '-' &&
        SameNameNoCase(a.substr(1), n.substr(1)))
      return &o;
  }
  return nullptr;
}

TCommandLineVerdict Refuse(const TCommandLineRules& rules, const std::string& why) {
  std::fprintf(stderr, "%.*s: %s\n%.*s", static_cast<int>(rules.program.size()),
               rules.program.data(), why.c_str(), static_cast<int>(rules.usage.size()),
               rules.usage.data());
  return {true, kExitUsage};
}

}  // namespace

TCommandLineVerdict CheckCommandLine(const TCommandLineRules& rules, int argc,
                                     const char* const* argv) {
  // A help request anywhere wins: a newcomer's "--help" is never taken for a folder or a value.
  for (int i = 1; i < argc; ++i)
    if (IsHelp(argv[i])) {
      std::fwrite(rules.usage.data(), 1, rules.usage.size(), stdout);
      std::fflush(stdout);
      return {true, kExitHelp};
    }
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const TCommandOption* o = Find(rules.options, a);
    if (o == nullptr) o = Find(rules.toolkitOptions, a);
    if (o == nullptr) {
      // A word that is no option: the program's argument where it takes any. A '/' word stays
      // a path unless it names a Windows-style switch (found above).
      if (rules.operands && (a.empty() || a[0] != '-')) continue;
      return Refuse(rules, a.size() > 1 && a[0] == '-'
                               ? "unknown option " + std::string(a)
                               : "unexpected argument " + std::string(a));
    }
    if (o->values > argc - 1 - i)
      return Refuse(rules, "option " + std::string(a) + " needs a value");
    i += o->values;
  }
  return {};
}

}  // namespace orv
