// A channel program file of any content: it loads into lines, every line reads back, and the
// line count matches the line ends the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/UScriptLines.h"

namespace {
// One scratch file for the whole run, removed when the program ends.
struct ScratchFile {
  std::string path;
  ScratchFile() {
    char tmpl[] = "/tmp/orv-fuzz-script-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd >= 0) ::close(fd);
    path = tmpl;
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const std::string& path = scratch.path;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  constexpr std::uint16_t kChannel = 1;
  if (!orv::CreateScriptLines(kChannel) || !orv::LoadScriptLines(kChannel, path)) std::abort();
  std::size_t ends = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') ++ends;
    else if (data[i] == '\r') {
      ++ends;
      if (i + 1 < size && data[i + 1] == '\n') ++i;
    }
  }
  const bool lastOpen = size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r';
  const std::size_t n = orv::GetScriptLineCount(kChannel);
  if (n != ends + (lastOpen ? 1 : 0)) std::abort();
  for (std::size_t i = 0; i <= n; ++i) (void)orv::GetScriptLine(kChannel, i);
  while (orv::GetScriptLineCount(kChannel) > 0) orv::DeleteScriptLine(kChannel, 0);
  orv::FreeScriptLines(kChannel);
  return 0;
}
