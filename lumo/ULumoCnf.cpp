#include "lumo/ULumoCnf.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Paths.h"
#include "core/UFolderInfo.h"
#include "core/USafeConfig.h"
#include "platform/Mutex.h"

namespace orv {

void LumoCnfDefaults(TLumoCnf& cnf, const std::string& workDir) {
  std::memset(&cnf, 0, sizeof(cnf));
  cnf.CnfSerClient.Speed = 9600;
  cnf.CnfSerClient.Data = 3;
  cnf.CnfSerClient.DTR_Out = 1;
  cnf.CnfSerClient.RTS_Out = 1;
  cnf.CnfFtpClient.Port = 21;
  cnf.CnfFtpClient.Pasiv = 1;
  cnf.CnfFtpServer.Port = 21;
  cnf.CnfFtpServer.DataPort = 20;
  cnf.CnfFtpServer.VDir.Set(workDir);  // cut to 128 characters, as the field holds
  cnf.Port = kLumoDefaultPort;
}

bool DecodeLumoCnf(const void* data, std::size_t len, TLumoCnf& cnf) {
  if (data == nullptr || len != sizeof(TLumoCnf)) return false;
  std::memcpy(&cnf, data, sizeof(cnf));
  return true;
}

namespace {

// Every password field of a record beside the same field of another, so the two rules below
// cannot miss one.
template <typename Fn>
void ForEachPassword(TLumoCnf& cnf, const TLumoCnf& other, Fn&& fn) {
  fn(cnf.CnfTcpClient.Pass, other.CnfTcpClient.Pass);
  fn(cnf.CnfTcpServer.Pass, other.CnfTcpServer.Pass);
  fn(cnf.CnfFtpClient.Pass, other.CnfFtpClient.Pass);
  fn(cnf.CnfFtpServer.Pass, other.CnfFtpServer.Pass);
}

}  // namespace

TLumoCnf LumoCnfWithoutPasswords(const TLumoCnf& cnf) {
  TLumoCnf out = cnf;
  ForEachPassword(out, cnf, [](auto& pass, const auto&) { std::memset(&pass, 0, sizeof(pass)); });
  return out;
}

void KeepBlankLumoPasswords(TLumoCnf& incoming, const TLumoCnf& stored) {
  ForEachPassword(incoming, stored, [](auto& pass, const auto& kept) {
    if (pass.Length() == 0) pass = kept;
  });
}

std::string LumoCnfFileName(const std::string& workDir, const std::string& serviceName) {
  return IncludeTrailingSlash(workDir) + serviceName + ".K5P";
}

bool LoadLumoCnf(const std::string& fileName, const std::string& workDir, TLumoCnf& cnf) {
  if (SafeConfigLoadOrKeep(fileName, &cnf, sizeof(cnf))) return true;
  LumoCnfDefaults(cnf, workDir);
  return false;
}

bool SaveLumoCnf(const std::string& fileName, const TLumoCnf& cnf) {
  const bool ok = SafeConfigSave(fileName, &cnf, sizeof(cnf));
  // A file left by an older installation may be readable by others; it holds passwords.
  ::chmod(fileName.c_str(), 0600);
  return ok;
}

bool ApplyLumoStartParameter(TLumoCnf& cnf, const std::vector<std::string>& startArgs) {
  if (startArgs.size() != 1) return false;
  const std::string& a = startArgs[0];
  // A whole decimal number, as the 32-bit conversion takes it; anything else counts as 0.
  std::size_t i = 0;
  while (i < a.size() && a[i] == ' ') ++i;
  if (i == a.size()) return false;
  const char* begin = a.c_str() + i;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  if (v <= 0) return false;
  cnf.Port = static_cast<std::uint16_t>(v & 0xFFFF);
  return true;
}

std::string FindLumoWorkFolder(const std::string& programDir) {
  const std::string prog = IncludeTrailingSlash(programDir);
  if (auto dir = ReadFolderInfoDataDir(prog + kLumoFolderInfoFile)) return *dir;
  return prog;
}

TLumoCnfStore::TLumoCnfStore() { LumoCnfDefaults(cnf_, std::string()); }

TLumoCnf TLumoCnfStore::Get() const {
  MutexLock lock(lock_);
  return cnf_;
}

void TLumoCnfStore::Set(const TLumoCnf& cnf) {
  MutexLock lock(lock_);
  cnf_ = cnf;
}

std::uint16_t TLumoCnfStore::Port() const {
  MutexLock lock(lock_);
  return cnf_.Port;
}

bool TLumoCnfStore::LogFile() const {
  MutexLock lock(lock_);
  return cnf_.LogFile != 0;
}

}  // namespace orv
