#include "cti/UW8Programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "cti/UScriptProgram.h"

namespace orv {

// Program files are named by the server in the programs folder; a link planted in their place is
// neither read through nor written through.
std::string ReadChannelProgram(std::uint16_t channel) {
  if (!ValidChannel(channel)) return {};
  const int fd = ::open(ChannelProgramPath(channel).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.resize(static_cast<std::size_t>(st.st_size));
    text.resize(ReadFully(fd, text.data(), text.size()));
  }
  ::close(fd);
  return text;
}

bool WriteChannelProgram(std::uint16_t channel, const std::string& text) {
  if (!ValidChannel(channel)) return false;
  const std::string path = ChannelProgramPath(channel);
  const std::string temp = path + ".new";
  // A replaced program keeps its mode; a new one is readable as before.
  struct stat old {};
  const mode_t mode = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644;
  (void)::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  (void)::fchmod(fd, mode);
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
