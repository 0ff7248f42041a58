#include "cardlaunch/UCardCheck.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "core/Paths.h"

extern char** environ;

namespace orv {
namespace {

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int OpenReadOnly(const std::string& folder, const char* name) {
  return ::open(ResolveNameNoCase(folder, name).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

const char* CardStatusText(TCardStatus status) {
  switch (status) {
    case TCardStatus::kNoCard: return "Status : Brak dostępu do karty";
    case TCardStatus::kReadError: return "Status : Błąd odczytu karty.";
    case TCardStatus::kUnknownFormat: return "Status : Nie rozpoznano formatu.";
    case TCardStatus::kNoData: return "Status : Brak dostępu do danych.";
    case TCardStatus::kEmpty: return "Status : Karta pusta, brak rejestracji.";
    case TCardStatus::kRecordings: return "Status : Karta zawiera rejestrację.";
  }
  return "";
}

TCardCheck CheckCard(const std::string& folder) {
  TCardCheck c;
  std::memset(&c.Header, 0, sizeof c.Header);
  const int header = OpenReadOnly(folder, kCardHeaderFile);
  if (header < 0) {
    c.Status = TCardStatus::kNoCard;
    return c;
  }
  TSD_MMC_K5AT h;
  const std::size_t got = ReadFully(header, &h, sizeof h);
  if (got != sizeof h) {
    ::close(header);
    c.Status = TCardStatus::kReadError;
    return c;
  }
  c.Header = h;
  if (std::memcmp(h.Id, kCardFormatMark, sizeof h.Id) != 0) {
    ::close(header);
    c.Status = TCardStatus::kUnknownFormat;
    return c;
  }
  const int data = OpenReadOnly(folder, kCardDataFile);
  ::close(header);
  if (data < 0) {
    c.Status = TCardStatus::kNoData;
    return c;
  }
  ::close(data);
  c.Status = h.Sec_st == h.Sec_wr ? TCardStatus::kEmpty : TCardStatus::kRecordings;
  return c;
}

bool MayStartReading(const TSD_MMC_K5AT& header) {
  if (header.Sec_st == header.Sec_wr) return false;
  return std::memcmp(header.Id, kCardFormatMark, sizeof header.Id) == 0;
}

TCardLauncherConfig ParseLauncherConfig(const std::string& text) {
  TCardLauncherConfig c;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "program") c.Program = value;
    else if (key == "workdir") c.WorkDir = value;
    else if (key == "webaddress") c.WebAddress = value;
  }
  return c;
}

TCardLauncherConfig ReadLauncherConfig(const std::string& path) {
  // A few lines; more than this is not a launcher's settings file.
  const std::vector<unsigned char> head = ReadFileHead(path, 65536);
  return ParseLauncherConfig(std::string(head.begin(), head.end()));
}

bool StartCardReader(const TCardLauncherConfig& config) {
  if (config.Program.empty()) return false;
  std::string program = config.Program;
  std::string mode = "-mcr";
  char* argv[] = {program.data(), mode.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!config.WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, config.WorkDir.c_str());
  // The client outlives the launcher: it gets its own session, and nobody waits for it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0;
}

bool IsWebAddress(const std::string& address) {
  const std::string lower = Lower(address);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace orv
