#include "cti/UW8Programs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "cti/UScriptProgram.h"

namespace orv {

std::string ReadChannelProgram(std::uint16_t channel) {
  if (!ValidChannel(channel)) return {};
  std::string text;
  if (!ReadWholeFile(ChannelProgramPath(channel), text)) return {};
  return text;
}

bool WriteChannelProgram(std::uint16_t channel, const std::string& text) {
  if (!ValidChannel(channel)) return false;
  const std::string path = ChannelProgramPath(channel);
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, text.data(), text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    (void)std::remove(temp.c_str());
    return false;
  }
  TouchChangeMarker();
  return true;
}

TProgramCheck CheckChannelProgram(std::uint16_t channel) {
  if (!ValidChannel(channel)) return {};
  return CheckProgramLines(SplitScriptText(ReadChannelProgram(channel)), channel);
}

void ReloadChannelProgram(std::uint16_t channel) { LoadChannelProgram(channel); }

}  // namespace orv
