#include "ui/window/USupervisorKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/UTypy.h"
#include "server/UClientSession.h"

namespace orv {
namespace {

constexpr char kKey[] = "SupervisorKeyIds";
constexpr std::size_t kMaxFileBytes = 16384;  // six ids need a line; a larger file is read no further

std::string KeysPath() { return GetDataFolder() + kSupervisorKeysFile; }

std::string Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::array<std::string, kSupervisorKeyCount> ParseSupervisorKeyIds(std::string_view text) {
  std::array<std::string, kSupervisorKeyCount> ids;
  std::string_view list;
  // A few short lines; a runaway file is read no further than this.
  for (int n = 0; n < 64 && !text.empty(); ++n) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && Trim(line.substr(0, eq)) == kKey) list = line.substr(eq + 1);
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < ids.size() && start <= list.size(); ++i) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    ids[i] = Trim(list.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

std::array<std::string, kSupervisorKeyCount> ReadSupervisorKeyIds() {
  std::ifstream in(KeysPath(), std::ios::binary);
  std::string text(kMaxFileBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseSupervisorKeyIds(text);
}

bool IsSupervisorKeyId(std::string_view id) {
  bool found = false;
  for (const std::string& key : ReadSupervisorKeyIds())
    if (!key.empty() && ConstantTimeEqual(key, id)) found = true;
  return found && !id.empty();
}

bool WriteSupervisorKeyIds(const std::string& keyIds) {
  const std::string path = KeysPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0600);
  std::string text(kKey);
  text.append(1, '=').append(keyIds).append(1, '\n');
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return (::close(fd) == 0) && ok;
}

}  // namespace orv
