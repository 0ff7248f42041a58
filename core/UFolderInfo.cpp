#include "core/UFolderInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/Paths.h"

namespace orv {

TFolderInfo MakeFolderInfo(const std::string& programDir, const std::string& dataDir) {
  TFolderInfo info;
  std::memset(&info, 0, sizeof(info));
  info.RecSize = kFolderInfoSize;
  info.ProgramDir.Set(IncludeTrailingSlash(programDir));
  info.DataDir.Set(IncludeTrailingSlash(dataDir));
  return info;
}

bool WriteFolderInfo(const std::string& path, const TFolderInfo& info) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool whole = WriteFully(fd, &info, sizeof(info));
  return ::close(fd) == 0 && whole;
}

std::optional<std::string> ReadFolderInfoDataDir(const std::string& path) {
  // One byte more than the record is asked for, so a longer file is told from an exact one.
  const std::vector<unsigned char> bytes = ReadFileHead(path, sizeof(TFolderInfo) + 1);
  if (bytes.size() != sizeof(TFolderInfo)) return std::nullopt;
  TFolderInfo info;
  std::memcpy(&info, bytes.data(), sizeof(info));
  const std::string dir = info.DataDir.Get();
  if (dir.empty()) return std::nullopt;
  return IncludeTrailingSlash(dir);
}

}  // namespace orv
