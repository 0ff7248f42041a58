#include "core/UFiles.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/ULogConsole.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constexpr std::size_t kCopyBlock = 65536;

void FileError(const std::string& words, const std::string& name, bool fullStop) {
  (void)ShowMessageBox(words + " \"" + name + "\"" + (fullStop ? "." : ""), "Błąd", 16, 30000, 1);
}

void PauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One lock for both journals: two threads never lose or interleave each other's lines.
Mutex& JournalMutex() {
  static constinit Mutex m{lock_ranks::kJournal};
  return m;
}

void AppendLine(const std::string& path, const std::string& line) {
  const std::string out = ToAnsi(line) + "\r\n";
  MutexLock g(JournalMutex());
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}

// Where each of the 8 id bytes and its filler byte sit in a key record.
constexpr int kIdPos[8] = {3, 10, 5, 14, 0, 9, 12, 7};
constexpr int kFillPos[8] = {8, 1, 15, 6, 11, 2, 4, 13};
constexpr bool PositionsUsedOnce() {
  int seen = 0;
  for (int k = 0; k < 8; ++k) seen |= 1 << kIdPos[k] | 1 << kFillPos[k];
  return seen == 0xFFFF;
}
static_assert(PositionsUsedOnce());

Mutex& RemoteMutex() {
  static constinit Mutex m{lock_ranks::kRemoteFiles};
  return m;
}
TKontoD& Remote() {
  static TKontoD k{};
  return k;
}

std::uint8_t* Bytes(TKontoD& k) { return reinterpret_cast<std::uint8_t*>(&k); }

void SetMask(TKontoD& k, std::size_t offset, const char* value) {
  std::memset(Bytes(k) + offset, 0, 1025);
  std::memcpy(Bytes(k) + offset, value, std::strlen(value));
}

void ApplyTemplate(TKontoD& k, bool installer) {
  std::memset(Bytes(k) + offsetof(TKontoD, KeyNr), 0, 16);
  k.Login.Set(installer ? "Instalator" : "Ograniczony");
  k.Haslo.Clear();
  k.Enabled = 1;
  k.ParvoEnter = 1;
  k.ParvoMini = installer;
  k.ParvoRemote = installer;
  k.ParvoStop = installer;
  const char* mask = installer ? "*" : "";
  SetMask(k, offsetof(TKontoD, AbMask), mask);
  SetMask(k, offsetof(TKontoD, KdMask), mask);
  SetMask(k, offsetof(TKontoD, LoMask), mask);
  k.ExtraMask1.Clear();
  k.ExtraMask2.Clear();
  k.AbEdit = installer;
  k.HideA = k.HideK = k.HideL = !installer;
  const std::size_t first = offsetof(TKontoD, EAbonent);
  const std::size_t end = offsetof(TKontoD, Group);
  static_assert(offsetof(TKontoD, Group) - offsetof(TKontoD, EAbonent) == 34);
  std::memset(Bytes(k) + first, installer ? 1 : 0, end - first);
}

}  // namespace

void DeleteFileRetry(const std::string& FileName, int attempts, std::uint32_t waitMs, Mutex* lock) {
  auto gone = [&FileName] {
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
    return !std::filesystem::exists(std::filesystem::symlink_status(FileName, ec));
  };
  for (int i = 0; i < attempts; ++i) {
    if (lock != nullptr) {
      MutexLock held(*lock);
      if (gone()) return;
    } else if (gone()) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
}

bool ReadFileToBuf(void* Buf, std::int32_t Count, const std::string& FileName, bool Silent) {
  if (Count < 0) return false;
  std::memset(Buf, 0, static_cast<std::size_t>(Count));
  FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) {
    if (!Silent) FileError("Nie można odczytać pliku", FileName, false);
    return false;
  }
  const std::size_t got = std::fread(Buf, 1, static_cast<std::size_t>(Count), f);
  std::fclose(f);
  if (got != static_cast<std::size_t>(Count)) {
    if (!Silent) FileError("Błąd odczytu pliku", FileName, false);
    return false;
  }
  return true;
}

bool CopyFileChunked(const std::string& Source, const std::string& Dest, bool Move) {
  FILE* out = std::fopen(Dest.c_str(), "wb");
  if (!out) {
    FileError("Nie można utworzyć pliku", Dest, true);
    return false;
  }
  FILE* in = std::fopen(Source.c_str(), "rb");
  if (!in) {
    FileError("Nie można otworzyć pliku", Source, true);
    std::fclose(out);
    return false;
  }
  std::vector<char> buf(kCopyBlock);
  auto piece = [&](std::size_t n) {
    if (std::fread(buf.data(), 1, n, in) != n) {
      FileError("Błąd odczytu pliku", Source, true);
      return false;
    }
    if (std::fwrite(buf.data(), 1, n, out) != n) {
      FileError("Błąd zapisu pliku", Dest, true);
      return false;
    }
    return true;
  };
  std::error_code ec;
  std::uint64_t left = std::filesystem::file_size(Source, ec);
  if (ec) left = 0;
  bool ok = true;
  while (ok && left > kCopyBlock) {
    ok = piece(kCopyBlock);
    left -= kCopyBlock;
    PauseMs(10);
    PauseMs(10);
  }
  if (ok) {
    ok = piece(static_cast<std::size_t>(left));
    PauseMs(10);
  }
  std::fclose(in);
  // A write error may only show when the buffered rest reaches the disk.
  if (std::fclose(out) != 0 && ok) {
    FileError("Błąd zapisu pliku", Dest, true);
    ok = false;
  }
  if (!ok) return false;
  if (!Move) return true;
  if (std::remove(Source.c_str()) != 0) {
    FileError("Nie można usunąć pliku", Source, true);
    return false;
  }
  return true;
}

std::int64_t FileSizeByName(const std::string& FileName) {
  FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return 0;
  std::int64_t size = 0;
  if (::fseeko(f, 0, SEEK_END) == 0) size = ::ftello(f);
  std::fclose(f);
  return size < 0 ? 0 : size;
}

void TouchChangeMarkerIn(const std::string& folder) {
  if (FILE* f = std::fopen((IncludeTrailingSlash(folder) + kChangeMarkerName).c_str(), "wb"))
    std::fclose(f);
}
void TouchChangeMarker() { TouchChangeMarkerIn(GetDataFolder()); }

void WriteOvlLogIn(const std::string& folder, const std::string& Text, TDateTime Time) {
  const TDateTime t = Time == 0 ? Now() : Time;
  const std::string line = FormatDateYMD(t) + " " + FormatTimeHMS(t) + "  " + Text;
  MirrorLogLine(line);
  AppendLine(IncludeTrailingSlash(folder) + kOvlJournalName, line);
}
void WriteOvlLog(const std::string& Text, TDateTime Time) {
  WriteOvlLogIn(GetDataFolder(), Text, Time);
}

void WriteLogSysIn(const std::string& folder, const std::string& Text) {
  const TDateTime t = Now();
  const std::string line = FormatShortDate(t) + " " + FormatLongTime(t) + " " + Text;
  MirrorLogLine(line);
  AppendLine(IncludeTrailingSlash(folder) + kLogSysJournalName, line);
}
void WriteLogSys(const std::string& Text) { WriteLogSysIn(GetDataFolder(), Text); }

void InitInstallerAccount(TKontoD& Account) { ApplyTemplate(Account, true); }
void InitLimitedAccount(TKontoD& Account) { ApplyTemplate(Account, false); }

TKontoD ReadRemoteAccount() {
  MutexLock g(RemoteMutex());
  return Remote();
}
void WriteRemoteAccount(const TKontoD& Account) {
  MutexLock g(RemoteMutex());
  Remote() = Account;
}
void SetInstallerAccount() {
  MutexLock g(RemoteMutex());
  InitInstallerAccount(Remote());
}

bool HexToKeyRecord(const std::string& KeyId, std::uint8_t* Record) {
  std::memset(Record, 0, 16);
  if (KeyId.size() != 16) return true;
  std::uint8_t id[8];
  for (int k = 0; k < 8; ++k) {
    std::int32_t v;
    if (!TryStrToIntStrict("$" + KeyId.substr(2 * k, 2), v)) return false;
    id[k] = static_cast<std::uint8_t>(v);
  }
  // Seeded once: a reseed from the clock gave equal fillers for records made in one tick.
  static constinit Mutex m{lock_ranks::kKeyFiller};
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> dist(0, 254);
  MutexLock g(m);
  for (int k = 0; k < 8; ++k) {
    const auto filler = static_cast<std::uint8_t>(dist(gen));
    Record[kFillPos[k]] = filler;
    Record[kIdPos[k]] = static_cast<std::uint8_t>(id[k] ^ filler);
  }
  return true;
}

std::string KeyRecordToHex(const std::uint8_t* Record) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int k = 0; k < 8; ++k) {
    const unsigned v = Record[kIdPos[k]] ^ Record[kFillPos[k]];
    s += kHex[v >> 4];
    s += kHex[v & 15];
  }
  return s;
}

}  // namespace orv
