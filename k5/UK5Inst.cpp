#include "k5/UK5Inst.h"

#include <dirent.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/Paths.h"
#include "core/UMessage.h"
#include "core/USafeConfig.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

// Plain bytes, zero at process start: no constructor runs before the start-up.
TK5InstTable g_table;

constexpr std::uint32_t kConversionMessageMs = 30000;

// Loads one file of the older layout; zero when it cannot be loaded.
bool LoadLegacyPart(const std::string& folder, const std::string& name, void* dest,
                    std::size_t len) {
  std::vector<unsigned char> buf(len);
  if (SafeConfigLoadOrKeep(ResolveNameNoCase(folder, name), buf.data(),
                           static_cast<std::int32_t>(len))) {
    std::memcpy(dest, buf.data(), len);
    return true;
  }
  std::memset(dest, 0, len);
  return false;
}

}  // namespace


TK5InstRec* K5InstRecLocked(std::uint8_t inst) {
  return inst < kK5InstCount ? &g_table.Rec[inst] : nullptr;
}

void ReadK5InstTable(TK5InstTable& out) {
  RecursiveLock device(K5AccessLock());
  MutexLock lk(K5InstTableLock());
  std::memcpy(&out, &g_table, sizeof g_table);
}

void WriteK5InstTable(const TK5InstTable& in) {
  RecursiveLock device(K5AccessLock());
  MutexLock lk(K5InstTableLock());
  std::memcpy(&g_table, &in, sizeof g_table);
}

void ClearK5InstTable() {
  RecursiveLock device(K5AccessLock());
  MutexLock lk(K5InstTableLock());
  std::memset(&g_table, 0, sizeof g_table);
}

std::vector<std::uint8_t> ReadK5InstTableBytes() {
  std::vector<std::uint8_t> v(sizeof(TK5InstTable));
  RecursiveLock device(K5AccessLock());
  MutexLock lk(K5InstTableLock());
  std::memcpy(v.data(), &g_table, v.size());
  return v;
}

bool WriteK5InstTableBytes(const void* data, std::size_t len) {
  if (data == nullptr || len != sizeof(TK5InstTable)) return false;
  RecursiveLock device(K5AccessLock());
  MutexLock lk(K5InstTableLock());
  std::memcpy(&g_table, data, len);
  return true;
}

bool ReadK5InstRec(std::uint8_t inst, TK5InstRec& out) {
  if (inst >= kK5InstCount) return false;
  MutexLock lk(K5InstTableLock());
  std::memcpy(&out, &g_table.Rec[inst], sizeof out);
  return true;
}

bool WriteK5InstRec(std::uint8_t inst, const TK5InstRec& in) {
  if (inst >= kK5InstCount) return false;
  MutexLock lk(K5InstTableLock());
  std::memcpy(&g_table.Rec[inst], &in, sizeof in);
  return true;
}

bool ReadK5Konfig(std::uint8_t inst, TKonfig& out) {
  if (inst >= kK5InstCount) return false;
  MutexLock lk(K5InstTableLock());
  std::memcpy(&out, &g_table.Rec[inst].Konfig, sizeof out);
  return true;
}

bool WriteK5Konfig(std::uint8_t inst, const TKonfig& in) {
  if (inst >= kK5InstCount) return false;
  MutexLock lk(K5InstTableLock());
  std::memcpy(&g_table.Rec[inst].Konfig, &in, sizeof in);
  return true;
}

TK5InstLoad LoadK5InstTable(const std::string& dataFolder) {
  const std::string folder = IncludeTrailingSlash(dataFolder);
  // 657 KB: on the heap, not on a thread's stack.
  auto table = std::make_unique<TK5InstTable>();
  // The assembled table is saved over the file below: a damaged one is kept aside first.
  if (SafeConfigLoadOrKeep(folder + kK5InstTableFile, table.get(),
                           static_cast<std::int32_t>(sizeof(TK5InstTable)))) {
    WriteK5InstTable(*table);
    return TK5InstLoad::Loaded;
  }

  bool converted = false;
  for (std::uint8_t i = 0; i < kK5InstCount; ++i) {
    const std::string ext = i == 0 ? ".K5C" : ".PF" + std::to_string(i);
    TK5InstRec& r = table->Rec[i];
    // The options are the record's first 939 bytes; the configuration follows them.
    converted |= LoadLegacyPart(folder, "K5O" + ext, &r, kK5InstOptionsSize);
    converted |= LoadLegacyPart(folder, "K5R" + ext,
                                reinterpret_cast<unsigned char*>(&r) + kK5InstOptionsSize,
                                kKonfigSize);
  }
  WriteK5InstTable(*table);
  // A fresh installation has nothing to convert: telling the operator otherwise, and holding the
  // start-up for the box's 30 s, helps nobody.
  if (converted)
    ShowMessageBox("Dokonano konwersji konfiguracji rejestratorów na nowy format.", "Informacja",
                   kMbIconInformation, kConversionMessageMs, 1);
  return SaveK5InstTable(folder) ? TK5InstLoad::Assembled : TK5InstLoad::AssembledNotSaved;
}

bool SaveK5InstTable(const std::string& dataFolder) {
  auto table = std::make_unique<TK5InstTable>();
  ReadK5InstTable(*table);
  return SafeConfigSaveJournalled(IncludeTrailingSlash(dataFolder) + kK5InstTableFile,
                                  table.get(), static_cast<std::int32_t>(sizeof(TK5InstTable)));
}

}  // namespace orv
