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

std::string KeysPath() { return GetDataFolder() + kSupervisorKeysFile; }

std::string Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::array<std::string, kSupervisorKeyCount> ReadSupervisorKeyIds() {
  std::array<std::string, kSupervisorKeyCount> ids;
  std::ifstream in(KeysPath());
  std::string line, list;
  // A few short lines; a runaway file is read no further than this.
  for (int n = 0; n < 64 && std::getline(in, line); ++n) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && Trim(std::string_view(line).substr(0, eq)) == kKey) list = line.substr(eq + 1);
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < ids.size() && start <= list.size(); ++i) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    ids[i] = Trim(std::string_view(list).substr(start, end - start));
    start = end + 1;
  }
  return ids;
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
  const std::string text = std::string(kKey) + "=" + keyIds + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return (::close(fd) == 0) && ok;
}

}  // namespace orv
