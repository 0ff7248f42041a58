// A program of any content (programs come from clients) through the syntax checker: every line
// gets a result, a failing line a message of at most 255 Windows-1250 bytes, a passing one none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "cti/UScriptCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> program;
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      program.push_back(orv::FromAnsi(cur));
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  program.push_back(orv::FromAnsi(cur));
  for (std::size_t i = 0; i < program.size(); ++i) {
    std::string message;
    const orv::CheckResult r =
        orv::CheckProgramLine(program[i], program, 7, static_cast<std::int32_t>(i), message);
    if (r == orv::CheckResult::Pass && !message.empty()) std::abort();
    if (r == orv::CheckResult::Fail && (message.empty() || orv::ToAnsi(message).size() > 255))
      std::abort();
  }
  const orv::TProgramCheck all = orv::CheckProgramLines(program, 7);
  if ((all.Result == orv::CheckResult::Pass) != all.Message.empty()) std::abort();
  return 0;
}
