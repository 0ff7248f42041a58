#include "cti/UCtiPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "cti/UPluginName.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

struct Binding {
  void* handle = nullptr;
  std::array<void*, kCtiEntryCount> entries{};
};

// Under CtiPluginLock().
Binding gBinding;

void* Entry(CtiEntry e) { return gBinding.entries[static_cast<int>(e)]; }

template <class Fn>
Fn As(void* p) {
  return reinterpret_cast<Fn>(p);
}

TCtiText Text(std::string_view utf8) {
  TCtiText t{};
  t.Set(utf8);  // cut to 255 bytes, as the plug-in's strings hold them
  return t;
}

// Runs call(entry) under the lock when the entry point is bound.
template <class Fn, class Call>
std::optional<std::int32_t> WithEntry(CtiEntry e, Call call) {
  MutexLock g(CtiPluginLock());
  void* p = Entry(e);
  if (p == nullptr) return std::nullopt;
  return call(As<Fn>(p));
}

// The same without waiting: a busy lock calls nothing.
template <class Fn, class Call>
std::optional<std::int32_t> TryWithEntry(CtiEntry e, bool* busy, Call call) {
  const bool taken = CtiPluginLock().try_lock();
  if (busy) *busy = !taken;
  if (!taken) return std::nullopt;
  MutexLock g(CtiPluginLock(), kAdoptLock);
  void* p = Entry(e);
  if (p == nullptr) return std::nullopt;
  return call(As<Fn>(p));
}

}  // namespace

int LoadCtiPlugin(const std::string& folder, const std::string& driver) {
  UnloadCtiPlugin();
  if (driver.empty()) return 0;
  const std::string place = PluginFolder(folder);
  if (!IsPlainPluginName(driver)) {
    JournalRefusedPlugin(place, "CTI", driver);
    return 0;
  }
  // The library is opened by its path, never through the search path, and outside the lock: its
  // start-up code may take its time.
  const std::string path = ResolveNameNoCase(place, driver + ".cti");
  Binding fresh;
  fresh.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  int bound = 0;
  if (fresh.handle != nullptr) {
    for (int i = 0; i < kCtiEntryCount; ++i) {
      fresh.entries[i] = ::dlsym(fresh.handle, kCtiEntryNames[i]);
      if (fresh.entries[i] != nullptr) ++bound;
    }
  }
  Binding old;
  {
    MutexLock g(CtiPluginLock());
    old = std::exchange(gBinding, fresh);
  }
  if (old.handle != nullptr) ::dlclose(old.handle);  // another loader raced us; its library goes
  return bound;
}

int LoadCtiPlugin() { return LoadCtiPlugin(GetDataFolder(), GetCtiDriver()); }

void UnloadCtiPlugin() {
  Binding old;
  {
    MutexLock g(CtiPluginLock());
    old = std::exchange(gBinding, Binding{});
  }
  // No call can be inside the library now: every call holds the lock taken above.
  if (old.handle != nullptr) ::dlclose(old.handle);
}

bool CtiEntryBound(CtiEntry entry) {
  MutexLock g(CtiPluginLock());
  return Entry(entry) != nullptr;
}

std::optional<std::int32_t> CallCTISetup(const TCtiSetupArgs& a) {
  TCtiText host = Text(a.TcpHost), ext = Text(a.Extensions), trunks = Text(a.Trunks);
  return WithEntry<TCTISetup>(CtiEntry::Setup, [&](TCTISetup f) {
    return f(a.ComPort, a.DataBits, a.Parity, a.StopBits, a.Speed, &host, a.TcpPort, a.Options1,
             a.Options2, &ext, &trunks);
  });
}

std::optional<std::int32_t> CallCTIConnect() {
  return WithEntry<TCTINoArgs>(CtiEntry::Connect, [](TCTINoArgs f) { return f(); });
}

std::optional<std::int32_t> CallCTIProcess() {
  return WithEntry<TCTINoArgs>(CtiEntry::Process, [](TCTINoArgs f) { return f(); });
}

std::optional<std::int32_t> TryCallCTIProcess(bool* busy) {
  return TryWithEntry<TCTINoArgs>(CtiEntry::Process, busy, [](TCTINoArgs f) { return f(); });
}

std::optional<std::int32_t> CallCTIDisconnect() {
  return WithEntry<TCTINoArgs>(CtiEntry::Disconnect, [](TCTINoArgs f) { return f(); });
}

std::optional<std::int32_t> CallCTIGetAbState(std::string_view extension, TAbInfo& info,
                                              std::uint8_t mode) {
  TCtiText name = Text(extension);
  return WithEntry<TCTIGetAbState>(CtiEntry::GetAbState,
                                   [&](TCTIGetAbState f) { return f(&name, &info, mode); });
}

std::optional<std::int32_t> CallCTIGetLmState(std::string_view line, TLmInfo& info,
                                              std::uint8_t mode) {
  TCtiText name = Text(line);
  return WithEntry<TCTIGetLmState>(CtiEntry::GetLmState,
                                   [&](TCTIGetLmState f) { return f(&name, &info, mode); });
}

std::optional<std::int32_t> CallCTISetAbState(std::string_view extension, std::string_view data,
                                              std::uint8_t code) {
  TCtiText name = Text(extension), text = Text(data);
  return WithEntry<TCTISetState>(CtiEntry::SetAbState,
                                 [&](TCTISetState f) { return f(&name, &text, code); });
}

std::optional<std::int32_t> TryCallCTISetAbState(std::string_view extension,
                                                 std::string_view data, std::uint8_t code,
                                                 bool* busy) {
  TCtiText name = Text(extension), text = Text(data);
  return TryWithEntry<TCTISetState>(CtiEntry::SetAbState, busy,
                                    [&](TCTISetState f) { return f(&name, &text, code); });
}

std::optional<std::int32_t> CallCTIGetCnState(std::string_view name, TCnInfo& info,
                                              std::uint8_t mode) {
  TCtiText text = Text(name);
  return WithEntry<TCTIGetCnState>(CtiEntry::GetCnState,
                                   [&](TCTIGetCnState f) { return f(&text, &info, mode); });
}

std::optional<std::int32_t> CallCTIGetAbList(std::array<TAbInfo, kCtiAbListSlots>& slots) {
  std::memset(slots.data(), 0, sizeof(TAbInfo) * slots.size());
  auto r = WithEntry<TCTIGetAbList>(CtiEntry::GetAbList, [&](TCTIGetAbList f) {
    return f(slots.data(), static_cast<std::int32_t>(kCtiAbListSlots - 1));
  });
  if (r) *r = std::clamp<std::int32_t>(*r, 0, static_cast<std::int32_t>(kCtiAbListSlots));
  return r;
}

std::optional<std::int32_t> CallCTIGetNewRoz(std::uint8_t (&record)[kCtiCallRecordSize]) {
  return WithEntry<TCTIGetRecord>(CtiEntry::GetNewRoz, [&](TCTIGetRecord f) { return f(record); });
}

std::optional<std::int32_t> CallCTIGetNewSmdr(std::uint8_t (&record)[kCtiCallRecordSize]) {
  return WithEntry<TCTIGetRecord>(CtiEntry::GetNewSmdr, [&](TCTIGetRecord f) { return f(record); });
}

std::optional<std::int32_t> TryCallCTIGetNewRoz(std::uint8_t (&record)[kCtiCallRecordSize],
                                                bool* busy) {
  return TryWithEntry<TCTIGetRecord>(CtiEntry::GetNewRoz, busy,
                                     [&](TCTIGetRecord f) { return f(record); });
}

std::optional<std::int32_t> TryCallCTIGetNewSmdr(std::uint8_t (&record)[kCtiCallRecordSize],
                                                 bool* busy) {
  return TryWithEntry<TCTIGetRecord>(CtiEntry::GetNewSmdr, busy,
                                     [&](TCTIGetRecord f) { return f(record); });
}

std::optional<std::int32_t> CallCTIGetDebug(std::int32_t argument, std::string& text) {
  std::string buffer(kCtiDebugBufferSize, '\0');
  auto r = WithEntry<TCTIGetText>(CtiEntry::GetDebug, [&](TCTIGetText f) {
    return f(buffer.data(), argument, static_cast<std::int32_t>(kCtiDebugBufferSize));
  });
  const std::int32_t n =
      r ? std::clamp<std::int32_t>(*r, 0, static_cast<std::int32_t>(kCtiDebugBufferSize)) : 0;
  text.assign(buffer.data(), static_cast<std::size_t>(n));
  return r;
}

}  // namespace orv
