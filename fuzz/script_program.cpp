// A channel program of any content (programs come from clients): it is prepared as the loader
// prepares it, and the result keeps its promises: no empty or comment line is left, every handler
// names a line within the program (or its end), and a load of the same bytes from the programs
// folder gives the same lines.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "core/URecordingSettings.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "cti/UScriptProgram.h"

namespace {
// One scratch programs folder for the whole run, removed when the program ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char tmpl[] = "/tmp/orv-fuzz-program-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    path = std::string(tmpl) + "/";
    orv::SetProgramsDir(path);
    orv::SetChannelControlMode(1, 1);
  }
  ~ScratchFolder() {
    std::remove((path + orv::ChannelProgramFileName(1)).c_str());
    ::rmdir(path.c_str());
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (FILE* f = std::fopen((folder.path + orv::ChannelProgramFileName(1)).c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::vector<std::string> lines;
  (void)orv::ReadScriptLinesFile(folder.path + orv::ChannelProgramFileName(1), lines);
  const orv::TPreparedProgram p = orv::PrepareProgram(lines);

  const auto count = static_cast<std::int64_t>(p.Lines.size());
  for (const std::string& l : p.Lines)
    if (l.empty() || l.starts_with("//")) std::abort();
  for (std::int32_t h : p.Handlers)
    if (h < -1 || h > count) std::abort();

  orv::LoadChannelProgram(1);
  const orv::TScriptLinesRef loaded = orv::GetScriptLinesRef(1);
  if (!loaded || *loaded != p.Lines) std::abort();
  if (orv::GetScriptRunning(1) != (p.Lines.empty() ? 0 : 1)) std::abort();
  return 0;
}
