#include "ui/dialogs/UMasterKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/UTypy.h"
#include "server/UClientSession.h"

namespace orv {
namespace {

std::string KeysPath() { return GetDataFolder() + kMasterKeysFile; }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string ReadKeyList() {
  std::ifstream in(KeysPath());
  std::string line, list;
  // A few short lines; a runaway file is read no further than this.
  for (int n = 0; n < 64 && std::getline(in, line); ++n) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && Trim(line.substr(0, eq)) == "MasterKeys") list = Trim(line.substr(eq + 1));
  }
  return list;
}

}  // namespace

bool IsMasterKey(const std::string& keyId) { return KeyListHolds(ReadKeyList(), keyId); }

bool WriteMasterKeys(const std::string& keyIds) {
  const std::string path = KeysPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0600);
  const std::string text = "MasterKeys=" + keyIds + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return (::close(fd) == 0) && ok;
}

}  // namespace orv
