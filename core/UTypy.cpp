#include "core/UTypy.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constinit Mutex g_mutex{lock_ranks::kTypyGlobals};  // guards the globals of this unit; each access is one copy
std::string g_dataFolder GUARDED_BY(g_mutex);
TEngineInfo g_engineInfo GUARDED_BY(g_mutex);
std::array<std::uint8_t, kVersionBlockSize> g_versionBlock GUARDED_BY(g_mutex);
std::array<std::string, 256> g_portNames GUARDED_BY(g_mutex);

constexpr const char* kEngineVersions[6] = {"Engine V3.1", "Engine V4.2", "Engine V1.1",
                                            "Engine V2.5", "Engine V1.2", "Engine V1.1"};

}  // namespace

std::string GetDataFolder() {
  MutexLock l(g_mutex);
  return g_dataFolder;
}

bool LoadWorkFolder() { return LoadWorkFolderFrom(ProgramFolder()); }

bool LoadWorkFolderFrom(const std::string& programFolder) {
  const std::string program = IncludeTrailingSlash(programFolder);
  std::string folder = program;
  // Only a whole record counts: a shorter file is ignored, a longer one read for its first 515
  // bytes.
  const auto rec = ReadFileHead(program + kServerFolderInfoFile, kFolderInfoSize);
  if (rec.size() == kFolderInfoSize) {
    TFolderInfo info;
    std::memcpy(&info, rec.data(), sizeof info);
    std::string named = info.DataDir.Get();
    // The installer writes Windows paths; the separator here is '/'.
    for (char& c : named)
      if (c == '\\') c = '/';
    // An empty text names no folder: the program folder stays.
    if (!named.empty()) folder = named;
  }
  folder = IncludeTrailingSlash(folder);
  bool ok = ::chdir(folder.c_str()) == 0;
  if (!ok && folder != program) {
    // The named folder is gone or not ours: run from the program folder rather than not at all.
    std::fprintf(stderr, "data folder %s cannot be used, using %s\n", folder.c_str(),
                 program.c_str());
    folder = program;
    (void)::chdir(folder.c_str());
  }
  MutexLock l(g_mutex);
  g_dataFolder = folder;
  return ok;
}

void InitEngineInfo() {
  MutexLock l(g_mutex);
  std::memset(&g_engineInfo, 0, sizeof g_engineInfo);
  for (int i = 0; i < 6; ++i) g_engineInfo.VersionText[i].SetRaw(kEngineVersions[i]);
  g_engineInfo.ScriptVersion = kScriptLanguageVersion;
}

TEngineInfo ReadEngineInfo() {
  MutexLock l(g_mutex);
  return g_engineInfo;
}

std::string GetEngineVersionText(EngineText which) {
  MutexLock l(g_mutex);
  return g_engineInfo.VersionText[static_cast<int>(which)].Get();
}

std::uint8_t GetScriptLanguageVersion() {
  MutexLock l(g_mutex);
  return g_engineInfo.ScriptVersion;
}

std::array<std::uint8_t, 16> GetInstallerKey(int n) {
  std::array<std::uint8_t, 16> key{};
  MutexLock l(g_mutex);
  if (n == 1) std::memcpy(key.data(), g_engineInfo.InstallerKey1, 16);
  if (n == 2) std::memcpy(key.data(), g_engineInfo.InstallerKey2, 16);
  return key;
}

void SetInstallerKey(int n, const std::array<std::uint8_t, 16>& key) {
  MutexLock l(g_mutex);
  if (n == 1) std::memcpy(g_engineInfo.InstallerKey1, key.data(), 16);
  if (n == 2) std::memcpy(g_engineInfo.InstallerKey2, key.data(), 16);
}

std::uint8_t GetDriveUsage(DriveUsage which) {
  MutexLock l(g_mutex);
  return g_engineInfo.DriveUsage[static_cast<int>(which)];
}

void SetDriveUsage(DriveUsage which, std::uint8_t percent) {
  MutexLock l(g_mutex);
  g_engineInfo.DriveUsage[static_cast<int>(which)] = percent;
}

void InitVersionBlock() {
  MutexLock l(g_mutex);
  for (std::size_t i = 0; i < kVersionBlockSize; i += 8) g_versionBlock[i] = 0;
}

std::array<std::uint8_t, kVersionBlockSize> ReadVersionBlock() {
  MutexLock l(g_mutex);
  return g_versionBlock;
}

TDateTime OneSecond() { return kOneSecond; }

void BuildPortNames() {
  MutexLock l(g_mutex);
  for (int n = 1; n <= 256; ++n) g_portNames[n - 1] = "Port " + ZeroPad(n, 3);
}

std::string GetPortName(int n) {
  if (n < 1 || n > 256) return {};
  MutexLock l(g_mutex);
  return g_portNames[n - 1];
}

}  // namespace orv
